// Moves of many control points: constraints, falloff, normals, transforms and the change record.
#include "surface/point_move.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <numbers>

Point3 constraintAxis(MoveConstraint constraint) {
    switch (constraint) {
    case MoveConstraint::AxisX:
        return {1.0, 0.0, 0.0};
    case MoveConstraint::AxisY:
        return {0.0, 1.0, 0.0};
    case MoveConstraint::AxisZ:
        return {0.0, 0.0, 1.0};
    default:
        return {};
    }
}

// An axis constraint is a projection onto a unit vector: (3, 4, 5) under AxisY has the dot product
// 4 and becomes (0, 4, 0). Normal gets a zero axis, so the product is zero as well.
Point3 constrainDisplacement(const Point3& displacement, MoveConstraint constraint) {
    if (constraint == MoveConstraint::ViewPlane) {
        return displacement;
    }
    const Point3 axis = constraintAxis(constraint);
    return axis * dot(displacement, axis);
}

// The match is exact and case-sensitive; another spelling gives nullopt and leaves the choice of
// what to do to the caller.
std::optional<FalloffShape> falloffShapeNamed(std::string_view name) {
    if (name == "smooth") {
        return FalloffShape::Smooth;
    }
    if (name == "linear") {
        return FalloffShape::Linear;
    }
    if (name == "constant") {
        return FalloffShape::Constant;
    }
    return std::nullopt;
}

double falloffWeight(FalloffShape shape, double distance, double radius) {
    // The comparisons are negated so that a NaN radius or distance fails them and gets weight 0
    // too. Past this line t lies in [0, 1).
    if (!(radius > 0.0) || !(distance >= 0.0) || !(distance < radius)) {
        return 0.0;
    }
    const double t = distance / radius;
    switch (shape) {
    case FalloffShape::Linear:
        return 1.0 - t;
    case FalloffShape::Smooth:
        // Halfway out, t = 0.5, this gives 0.75 * 0.75 = 0.5625 where Linear gives 0.5.
        return (1.0 - t * t) * (1.0 - t * t);
    case FalloffShape::Constant:
        return 1.0;
    }
    return 0.0;
}

// For order 4 and knots 0 0 0 0 1 1 1 1, index 1 averages knots 2 to 4, which is (0 + 0 + 1) / 3.
// The index is not checked here: index + order - 1, or index + 1 for order 1, must lie within the
// knots.
double grevilleParameter(const KnotVector& knots, int order, int index) {
    const int degree = order - 1;
    if (degree < 1) {
        return 0.5 * (knots[static_cast<std::size_t>(index)] +
                      knots[static_cast<std::size_t>(index + 1)]);
    }
    double sum = 0.0;
    for (int k = 1; k <= degree; ++k) {
        sum += knots[static_cast<std::size_t>(index + k)];
    }
    return sum / degree;
}

bool normalAtControlPoint(const BSplineSurface& surface, int row, int column, Point3& normal) {
    const auto [orderU, orderV] = surface.getOrders();
    const KnotVector knotsU = surface.getKnotsU();
    const KnotVector knotsV = surface.getKnotsV();
    const auto [columns, rows] = surface.getControlPointCounts();
    if (!surface.isUsable() || row < 0 || column < 0 || row >= rows || column >= columns) {
        return false;
    }
    const std::vector<double> r = surface.getParamRanges();
    // Columns run along u and rows along v. With knots that are not clamped at the ends a Greville
    // average can fall outside the surface's range, so it is brought back to the nearest bound
    // before evaluating.
    const double u = std::clamp(grevilleParameter(knotsU, orderU, column), r[0], r[1]);
    const double v = std::clamp(grevilleParameter(knotsV, orderV, row), r[2], r[3]);
    try {
        const Point3 su = surface.firstDerivative(ParamDirection::U, u, v);
        const Point3 sv = surface.firstDerivative(ParamDirection::V, u, v);
        const Point3 n = cross(su, sv);
        // The length of the cross product is |su| |sv| times the sine of their angle, so the test
        // below is relative and does not depend on the model's units. Its negated form also
        // refuses a zero tangent and NaN.
        const double size = length(n);
        // Tangents that span no plane (a pole, a fold) give no direction to move along.
        if (!(size > 1e-12 * length(su) * length(sv)) || !std::isfinite(size)) {
            return false;
        }
        normal = n / size;
        return true;
    } catch (const std::exception&) {
        // A failed evaluation counts as having no normal, so one bad place does not stop a caller
        // that is going through many points.
        return false;
    }
}

namespace {

// The parameter along the line (origin, unit direction) of its point nearest the ray.
bool nearestOnLine(const Point3& origin, const Point3& direction, const Point3 ray[2], double& t) {
    // Solves for the closest points of two lines, the ray being taken as endless both ways. For a
    // line along X through the origin and a ray from (3, 0, 5) to (3, 0, 0), b is 0 and w is (-3,
    // 0, -5), so t is 3.
    const Point3 d = ray[1] - ray[0];
    const double dd = dot(d, d);
    // Two coinciding ray points give no direction, and dividing by their distance would give NaN.
    if (!(dd > 0.0)) {
        return false;
    }
    const Point3 e = d / std::sqrt(dd);
    const double b = dot(direction, e);
    // With both directions of unit length, b is the cosine of the angle between them and this is
    // its squared sine, which is also the divisor of t. The limit of 1e-6 stands for a sine of
    // 0.001.
    const double denominator = 1.0 - b * b;
    // Seen end-on (within about a tenth of a degree): the cursor says nothing along the line.
    if (!(denominator > 1e-6)) {
        return false;
    }
    const Point3 w = origin - ray[0];
    t = (b * dot(e, w) - dot(direction, w)) / denominator;
    return std::isfinite(t);
}

} // namespace

bool dragAlongLine(const Point3& origin, const Point3& direction, const Point3 start[2],
                   const Point3 current[2], double& amount) {
    // Set before the first check, so that each failing return leaves 0 behind.
    amount = 0.0;
    const double size = length(direction);
    if (!(size > 0.0) || !std::isfinite(size)) {
        return false;
    }
    // With a unit direction t0 and t1 are lengths in model units, whatever the length of the
    // direction passed in.
    const Point3 unit = direction / size;
    double t0 = 0.0;
    double t1 = 0.0;
    if (!nearestOnLine(origin, unit, start, t0) || !nearestOnLine(origin, unit, current, t1)) {
        return false;
    }
    // Taking the difference cancels the place where the line was grabbed: from 2 to 5 is a move of
    // 3, so a drag starts at 0 without a jump.
    amount = t1 - t0;
    return true;
}

void applyChanges(BSplineSurface& surface, const std::vector<PointChange>& changes,
                  bool backwards) {
    std::vector<GridIndex> places;
    std::vector<Point3> points;
    places.reserve(changes.size());
    points.reserve(changes.size());
    for (const PointChange& c : changes) {
        // One record serves both ways: `to` applies the change and `from` takes it back. The
        // places and points are filled in step, as they are handed over as two arrays of one
        // length.
        const double* p = backwards ? c.from : c.to;
        places.push_back({c.row, c.column});
        points.push_back(Point3{p[0], p[1], p[2]});
    }
    surface.setControlPoints(places.data(), points.data(), places.size());
}

PointMove::PointMove(const BSplineSurface& surface, const PointSelection& selection,
                     const Falloff& falloff, bool withNormals) {
    // The counter is shared by all moves and atomic, so moves prepared on different threads still
    // get different serials. It is raised before it is read, so the first is 1 and 0 stays free
    // for a default-constructed move.
    static std::atomic<std::uint64_t> serials{0};
    m_serial = ++serials;
    const ControlGrid& grid = surface.controlGrid();
    const auto [columns, rows] = surface.getControlPointCounts();
    // A selection made for a grid of another size would index the wrong points, so the move stays
    // without targets, and applying it then moves nothing.
    if (selection.rows() != rows || selection.columns() != columns || selection.empty()) {
        return;
    }
    const std::vector<GridIndex> selected = selection.indices();
    // One weight for each grid point, 0 meaning not moved. Collecting them here first merges
    // overlapping reaches, so a point near several selected ones becomes a single target.
    std::vector<double> weights(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns),
                                0.0);
    const auto flat = [columns = columns](int row, int column) {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
               static_cast<std::size_t>(column);
    };
    for (const GridIndex& g : selected) {
        weights[flat(g.row, g.column)] = 1.0;
    }
    if (falloff.radius > 0.0) {
        // The nearest selected point decides: the largest weight over the selected points
        // within reach, since every shape falls with the distance.
        const int reach = static_cast<int>(std::ceil(falloff.radius));
        // Only the square of indices within reach is visited, clipped to the grid. A radius of 2.5
        // gives a reach of 3, and falloffWeight gives 0 to the places in that square that lie
        // beyond the radius.
        for (const GridIndex& g : selected) {
            for (int row = std::max(0, g.row - reach); row <= std::min(rows - 1, g.row + reach);
                 ++row) {
                for (int column = std::max(0, g.column - reach);
                     column <= std::min(columns - 1, g.column + reach); ++column) {
                    double& w = weights[flat(row, column)];
                    // Nothing can exceed 1, so selected points and those already at full weight
                    // skip the distance calculation.
                    if (w >= 1.0) {
                        continue;
                    }
                    const double d = std::hypot(row - g.row, column - g.column);
                    // The largest weight counts, not the sum: with a linear radius of 3, a point
                    // at distances 1 and 2 from two selected points gets 2/3, not 1.
                    w = std::max(w, falloffWeight(falloff.shape, d, falloff.radius));
                }
            }
        }
    }
    // This scan fixes the order of the targets, row by row. The comparison below drops points of
    // weight 0.
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const double w = weights[flat(row, column)];
            if (!(w > 0.0)) {
                continue;
            }
            Target t;
            t.index = {row, column};
            t.weight = w;
            t.start = grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
            if (withNormals) {
                t.hasNormal = normalAtControlPoint(surface, row, column, t.normal);
            }
            m_targets.push_back(t);
            // These three vectors must grow together with m_targets: moveBy and place match
            // places, starts, weights and positions by index alone.
            m_places.push_back(t.index);
            m_starts.push_back(t.start);
            m_weights.push_back(t.weight);
            // The first target replaces the initial box, whose maxima of -1 mark it as empty;
            // taking minima with its zeros would pull the box to row and column 0.
            if (m_targets.size() == 1) {
                m_box = {row, row, column, column};
            } else {
                m_box = {std::min(m_box[0], row), std::max(m_box[1], row),
                         std::min(m_box[2], column), std::max(m_box[3], column)};
            }
        }
    }
}

namespace {

const char* const kNotFinite =
    "The move would give a control point a coordinate that is not a finite number.";

} // namespace

bool PointMove::place(BSplineSurface& surface, const std::vector<Point3>& positions,
                      std::string& reason) const {
    // The whole list is checked before anything is written, so a refusal cannot leave the points
    // half moved. The positions must be in the order of m_places.
    for (const Point3& p : positions) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            reason = kNotFinite;
            return false;
        }
    }
    surface.setControlPoints(m_places.data(), positions.data(), positions.size());
    return true;
}

// The displacement is the total since the move was prepared, not a step since the last call. A
// start at x = 10 with weight 0.5 and displacement 2 lands on 11 however often this is called, so
// rounding does not pile up during a drag.
bool PointMove::moveBy(BSplineSurface& surface, const Point3& displacement,
                       std::string& reason) const {
    std::vector<Point3>& positions = m_positions;
    const std::size_t count = m_starts.size();
    // The buffer belongs to the object and is overwritten even though the method is const, so two
    // threads must not apply the same move at once.
    positions.resize(count);
    const Point3* starts = m_starts.data();
    const double* weights = m_weights.data();
    Point3* out = positions.data();
    // Checked as they are made, coordinate by coordinate (a whole record built on the stack
    // and copied stalled every point): a drag of many points reads them once less.
    const double dx = displacement.x;
    const double dy = displacement.y;
    const double dz = displacement.z;
    bool finite = true;
    for (std::size_t k = 0; k < count; ++k) {
        const double w = weights[k];
        const double x = starts[k].x + dx * w;
        const double y = starts[k].y + dy * w;
        const double z = starts[k].z + dz * w;
        out[k].x = x;
        out[k].y = y;
        out[k].z = z;
        finite = finite && std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
    }
    // The loop has written only to the buffer so far, so returning here leaves the surface
    // untouched.
    if (!finite) {
        reason = kNotFinite;
        return false;
    }
    surface.setControlPoints(m_places.data(), out, count);
    return true;
}

bool PointMove::moveAlongNormals(BSplineSurface& surface, double amount,
                                 std::string& reason) const {
    std::vector<Point3>& positions = m_positions;
    positions.resize(m_targets.size());
    for (std::size_t k = 0; k < m_targets.size(); ++k) {
        const Target& t = m_targets[k];
        const double a = t.hasNormal ? amount * t.weight : 0.0;
        // The start itself where there is no normal, not start + 0 (which turns -0 into +0).
        positions[k].x = t.hasNormal ? t.start.x + t.normal.x * a : t.start.x;
        positions[k].y = t.hasNormal ? t.start.y + t.normal.y * a : t.start.y;
        positions[k].z = t.hasNormal ? t.start.z + t.normal.z * a : t.start.z;
    }
    return place(surface, positions, reason);
}

// Writes back the stored starts instead of subtracting a displacement, so no rounding error
// remains. It skips the finite check of place, because these are positions the grid already held.
void PointMove::restore(BSplineSurface& surface) const {
    std::vector<Point3> positions;
    positions.reserve(m_targets.size());
    for (const Target& t : m_targets) {
        positions.push_back(t.start);
    }
    surface.setControlPoints(m_places.data(), positions.data(), positions.size());
}

std::vector<PointChange> PointMove::changes(const BSplineSurface& surface) const {
    std::vector<PointChange> result;
    const ControlGrid& grid = surface.controlGrid();
    for (const Target& t : m_targets) {
        const Point3& now =
            grid[static_cast<std::size_t>(t.index.row)][static_cast<std::size_t>(t.index.column)];
        // 0.0 == -0.0 is true, so the sign bits are compared as well and a coordinate that changed
        // only its zero's sign is still recorded. A NaN coordinate equals nothing, so its target
        // is always listed.
        if (now.x == t.start.x && now.y == t.start.y && now.z == t.start.z &&
            std::signbit(now.x) == std::signbit(t.start.x) &&
            std::signbit(now.y) == std::signbit(t.start.y) &&
            std::signbit(now.z) == std::signbit(t.start.z)) {
            continue;
        }
        result.push_back({t.index.row,
                          t.index.column,
                          {t.start.x, t.start.y, t.start.z},
                          {now.x, now.y, now.z}});
    }
    return result;
}

namespace {

bool finite(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

bool transformPoints(BSplineSurface& surface, const std::vector<GridIndex>& points,
                     const PointTransform& transform, std::vector<PointChange>& changes,
                     std::string& reason) {
    // Emptied before the checks, so a refused call returns no changes left over from an earlier
    // one.
    changes.clear();
    const ControlGrid& grid = surface.controlGrid();
    std::vector<GridIndex> chosen = points;
    if (chosen.empty()) {
        for (std::size_t row = 0; row < grid.size(); ++row) {
            for (std::size_t column = 0; column < grid[row].size(); ++column) {
                chosen.push_back({static_cast<int>(row), static_cast<int>(column)});
            }
        }
    }
    for (const GridIndex& g : chosen) {
        // The row is tested before the column because the column's limit is read from that row.
        if (g.row < 0 || g.column < 0 || static_cast<std::size_t>(g.row) >= grid.size() ||
            static_cast<std::size_t>(g.column) >= grid[static_cast<std::size_t>(g.row)].size()) {
            reason = "There is no control point " + std::to_string(g.column) + ", " +
                     std::to_string(g.row) + ".";
            return false;
        }
    }
    // Still empty here means the grid itself has no points; going on would divide by zero at the
    // centroid.
    if (chosen.empty()) {
        reason = "There are no control points to transform.";
        return false;
    }
    switch (transform.kind) {
    case PointTransform::Kind::Move:
        if (!finite(transform.vector)) {
            reason = "The move must be finite numbers.";
            return false;
        }
        break;
    case PointTransform::Kind::Scale:
        if (!finite(transform.vector)) {
            reason = "The scale factors must be finite numbers.";
            return false;
        }
        // Only exact zeros are refused. Negative factors pass and mirror the points through the
        // centroid.
        if (transform.vector.x == 0.0 || transform.vector.y == 0.0 || transform.vector.z == 0.0) {
            reason = "A scale factor of 0 would flatten the points; choose another factor.";
            return false;
        }
        break;
    case PointTransform::Kind::Rotate:
        if (!std::isfinite(transform.degrees)) {
            reason = "The angle must be a finite number.";
            return false;
        }
        if (transform.axis < 0 || transform.axis > 2) {
            reason = "The axis must be X, Y or Z.";
            return false;
        }
        break;
    }
    // Returns a reference into the live grid, so what it gives changes once the surface is
    // written. The centroid, the new positions and the change record must therefore be finished
    // before applyChanges.
    const auto at = [&](const GridIndex& g) -> const Point3& {
        return grid[static_cast<std::size_t>(g.row)][static_cast<std::size_t>(g.column)];
    };
    Point3 centroid;
    // A point listed twice counts twice in the centroid.
    for (const GridIndex& g : chosen) {
        centroid += at(g);
    }
    centroid = centroid / static_cast<double>(chosen.size());
    // Exact quarter turns keep exact coordinates.
    double c = 1.0;
    double s = 0.0;
    if (transform.kind == PointTransform::Kind::Rotate) {
        const double turns = transform.degrees / 90.0;
        // The cosine of a rounded pi/2 is tiny but not 0 and would smear one coordinate into
        // another, so whole quarter turns take their values from tables. The bound on turns keeps
        // the cast to long long in range.
        if (turns == std::round(turns) && std::fabs(turns) < 1e15) {
            static constexpr double kCos[4] = {1.0, 0.0, -1.0, 0.0};
            static constexpr double kSin[4] = {0.0, 1.0, 0.0, -1.0};
            // The remainder of a negative number is negative in C++, so 4 is added before the
            // second one: -90 degrees is -1 turn and gives index 3, cosine 0 and sine -1, while
            // 450 degrees gives index 1.
            const long long q = ((static_cast<long long>(turns) % 4) + 4) % 4;
            c = kCos[q];
            s = kSin[q];
        } else {
            const double radians = transform.degrees * std::numbers::pi / 180.0;
            c = std::cos(radians);
            s = std::sin(radians);
        }
    }
    std::vector<Point3> positions;
    positions.reserve(chosen.size());
    for (const GridIndex& g : chosen) {
        const Point3& p = at(g);
        Point3 q = p;
        switch (transform.kind) {
        case PointTransform::Kind::Move:
            q = p + transform.vector;
            break;
        case PointTransform::Kind::Scale: {
            const Point3 d = p - centroid;
            q = centroid + Point3{d.x * transform.vector.x, d.y * transform.vector.y,
                                  d.z * transform.vector.z};
            break;
        }
        case PointTransform::Kind::Rotate: {
            const Point3 d = p - centroid;
            Point3 r = d;
            // Positive angles follow the right-hand rule: a quarter turn takes Y to Z about X, Z
            // to X about Y, and X to Y about Z. The last branch can only be Z, since other axes
            // were refused above.
            if (transform.axis == 0) {
                r = {d.x, c * d.y - s * d.z, s * d.y + c * d.z};
            } else if (transform.axis == 1) {
                r = {c * d.x + s * d.z, d.y, -s * d.x + c * d.z};
            } else {
                r = {c * d.x - s * d.y, s * d.x + c * d.y, d.z};
            }
            q = centroid + r;
            break;
        }
        }
        if (!finite(q)) {
            reason = "The transform would give a control point a coordinate that is not a "
                     "finite number.";
            return false;
        }
        positions.push_back(q);
    }
    // Each change is taken from the old position, so a point listed twice yields the same change
    // twice and is not transformed twice over. Points that stay where they were are left out.
    for (std::size_t k = 0; k < chosen.size(); ++k) {
        const Point3& p = at(chosen[k]);
        const Point3& q = positions[k];
        if (p.x == q.x && p.y == q.y && p.z == q.z) {
            continue;
        }
        changes.push_back({chosen[k].row, chosen[k].column, {p.x, p.y, p.z}, {q.x, q.y, q.z}});
    }
    applyChanges(surface, changes);
    return true;
}

double nudgeStep(const ControlGrid& grid) {
    bool any = false;
    Point3 low;
    Point3 high;
    for (const std::vector<Point3>& row : grid) {
        for (const Point3& p : row) {
            if (!any) {
                // The first point sets both corners; starting from the default point would stretch
                // the box to include the origin.
                low = high = p;
                any = true;
                continue;
            }
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
    }
    const double diagonal = any ? length(high - low) : 0.0;
    // A box from (0, 0, 0) to (3, 4, 0) has the diagonal 5 and gives 0.05. Without an extent, or
    // with one that is not finite, the step falls back to 0.01 so that a nudge still moves
    // something.
    return diagonal > 0.0 && std::isfinite(diagonal) ? diagonal / 100.0 : 0.01;
}

void showSelectionColours(const BSplineSurface& surface, const PointSelection& selection,
                          const PointMove* move, SelectionColours& state) {
    const auto [columns, rows] = surface.getControlPointCounts();
    const std::size_t size = 3 * static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
    const std::array<std::uint8_t, 3> red = controlPointColour(0.0);
    // The buffer holds three bytes a point. A grid of another size invalidates the remembered
    // places, so everything is painted red anew and `shown` is cleared, or old indices would be
    // repainted in the new layout.
    if (!state.colours || state.colours->size() != size) {
        state.colours = std::make_shared<std::vector<std::uint8_t>>(size);
        for (std::size_t k = 0; k < size; k += 3) {
            std::copy(red.begin(), red.end(),
                      state.colours->begin() + static_cast<std::ptrdiff_t>(k));
        }
        state.shown.clear();
        state.move = 0;
    }
    std::vector<std::uint8_t>& colours = *state.colours;
    // Nothing to paint when the points and their weights are those shown (a drag's moves):
    // those of the same move, or the same ones of another.
    bool same = false;
    // An equal serial settles it without comparing targets, as `!same` stops the loop at once.
    // Otherwise indices and weights are compared in order up to the first difference. Without a
    // move, `same` stays false and the selection is repainted.
    if (move != nullptr && move->targets().size() == state.shown.size()) {
        same = move->serial() != 0 && move->serial() == state.move;
        const std::vector<PointMove::Target>& targets = move->targets();
        bool equal = true;
        for (std::size_t k = 0; k < targets.size() && !same && equal; ++k) {
            equal = targets[k].index == state.shown[k] && targets[k].weight == state.weights[k];
        }
        same = same || equal;
    }
    std::vector<GridIndex> now;
    std::vector<double> weights;
    if (same) {
        // As shown.
    } else if (move != nullptr) {
        now.reserve(move->targets().size());
        weights.reserve(move->targets().size());
        for (const PointMove::Target& t : move->targets()) {
            now.push_back(t.index);
            weights.push_back(t.weight);
        }
    } else {
        now = selection.indices();
        weights.assign(now.size(), 1.0);
    }
    const auto paint = [&](const GridIndex& g, double weight) {
        const std::array<std::uint8_t, 3> c = controlPointColour(weight);
        // Points lie row by row: row 2, column 3 of a grid with 10 columns is point 23, whose
        // bytes start at 69. The test below skips places past the end of the buffer.
        const std::size_t k =
            3 * (static_cast<std::size_t>(g.row) * static_cast<std::size_t>(columns) +
                 static_cast<std::size_t>(g.column));
        if (k + 2 < size) {
            std::copy(c.begin(), c.end(), colours.begin() + static_cast<std::ptrdiff_t>(k));
        }
    };
    if (!same) {
        // The old points must go red before the new ones are painted: a point in both lists would
        // otherwise end up red.
        for (const GridIndex& g : state.shown) {
            paint(g, 0.0);
        }
        for (std::size_t k = 0; k < now.size(); ++k) {
            paint(now[k], weights[k]);
        }
        state.shown = std::move(now);
        state.weights = std::move(weights);
    }
    // Stored even when nothing was painted, so that a move with equal targets but a new serial
    // takes the quick comparison on the next call.
    state.move = move != nullptr ? move->serial() : 0;
    // Every point red needs no colours of its own: the objects keep their one colour.
    displayObjectTable().setPointColours(surface.getControlPointIds().stretches(),
                                         &surface.controlGrid(),
                                         state.shown.empty() ? nullptr : state.colours);
}

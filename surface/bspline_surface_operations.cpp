// Shape operations on the whole surface: the kernel's knot operations applied to every row
// (direction U) or every column (direction V) of the control grid, of homogeneous points
// (x w, y w, z w, w) where the surface is rational.
#include "surface/bspline_surface.h"

#include "kernel/knot_operations.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// Any value other than U reads as V, so shapeProblem turns away unknown directions before it asks
// for a name.
const char* nameOf(ParamDirection direction) {
    return direction == ParamDirection::U ? "U" : "V";
}

// The shortest text that reads back as the value: what the knot boxes and files show.
std::string exact(double value) {
    char buffer[64];
    // The shortest form of a double takes at most 24 characters, so 64 are enough. to_chars writes
    // no terminating zero, which is why the string is built from the end pointer it returns.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Three significant digits, for a measured amount.
std::string brief(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3g", value);
    return buffer;
}

std::string timesText(int n) {
    return n == 1 ? "once" : n == 2 ? "twice" : std::to_string(n) + " times";
}

// The lines a direction's knots run along: the grid's rows for U; for V its columns, as the
// rows of its transpose, kept in storage.
const ControlGrid& linesOf(const ControlGrid& grid, ParamDirection direction,
                           ControlGrid& storage) {
    // The result refers either to the grid itself, without a copy, or to the caller's storage, so
    // both must outlive its use.
    if (direction == ParamDirection::U) {
        return grid;
    }
    storage = transposeGrid(grid);
    return storage;
}

// Applies a planned row operation (a DegreeElevation or a KnotRefinement) to every line.
template <class Plan, class Point>
std::vector<std::vector<Point>> mapLines(const std::vector<std::vector<Point>>& lines,
                                         const Plan& plan) {
    // The plan depends on the degree, the knots and the number of points, not on the points
    // themselves, so one plan serves all lines. The result is sized first because apply fills each
    // line in place.
    std::vector<std::vector<Point>> result(lines.size());
    for (std::size_t j = 0; j < lines.size(); ++j) {
        plan.apply(lines[j], result[j]);
    }
    return result;
}

} // namespace

// Returns an empty string when value is a knot strictly inside the domain, otherwise a sentence
// saying why it can't be removed. With order 4 and knots 0 0 0 0 1 2 2 2 2 the domain is [0, 2]: 1
// is accepted, 2 is an end, 3 lies outside, and 1.5 is answered with the nearest interior knot, 1.
std::string interiorKnotRefusal(ParamDirection direction, int order, const KnotVector& knots,
                                double value) {
    // With 2 * order knots or more, index order - 1 lies below index size - order. Order 4 with 8
    // knots gives indices 3 and 4; with fewer, the two would meet, cross or leave the vector.
    if (order < 1 || knots.size() < 2 * static_cast<std::size_t>(order)) {
        return std::string("The knots of ") + nameOf(direction) + " have no domain.";
    }
    const std::string name = nameOf(direction);
    const double low = knots[order - 1];
    const double high = knots[knots.size() - order];
    // Appended piece by piece: GCC 12 warns, wrongly, about "[" + a string at -O2.
    std::string domain = "[";
    domain += exact(low);
    domain += ", ";
    domain += exact(high);
    domain += "]";
    const std::vector<double> interior = interiorKnots(order - 1, knots);
    if (value > low && value < high && knotMultiplicity(knots, value) > 0) {
        return {};
    }
    if (value == low || value == high) {
        return exact(value) + " is an end of the domain " + domain + " of " + name +
               "; only interior knots can be removed.";
    }
    // Written as a negation so that a value that is not a number, which fails every comparison, is
    // refused here and does not reach the search below.
    if (!(value > low && value < high)) {
        return exact(value) + " lies outside the domain " + domain + " of " + name +
               "; only interior knots can be removed.";
    }
    if (interior.empty()) {
        return exact(value) + " is not a knot of " + name + ", which has no interior knots.";
    }
    // The first interior knot above value and the one just before it are its neighbours. As
    // interior is not empty, near gets one or two entries: with interior knots 1 and 2, the value
    // 1.5 names both, while 0.5 names only 1.
    const auto above = std::upper_bound(interior.begin(), interior.end(), value);
    std::vector<double> near;
    if (above != interior.begin()) {
        near.push_back(*(above - 1));
    }
    if (above != interior.end()) {
        near.push_back(*above);
    }
    return exact(value) + " is not a knot of " + name +
           (near.size() == 1
                ? "; the nearest interior knot is " + exact(near[0])
                : "; the interior knots near it are " + exact(near[0]) + " and " + exact(near[1])) +
           ".";
}

// Returns the first problem found as a sentence, or an empty string. elevateDegree, removeKnot,
// refine and reverse call it before anything else and index the grid and knots on the strength of
// it. The order of the tests matters: the first row must exist before its length is compared, and
// the rows must agree before that length can count the points along U.
std::string BSplineSurface::shapeProblem(ParamDirection direction) const {
    if (direction != ParamDirection::U && direction != ParamDirection::V) {
        return "There is no such direction.";
    }
    const std::string name = nameOf(direction);
    if (grid->empty() || (*grid)[0].empty()) {
        return "The surface has no control points.";
    }
    for (const std::vector<Point3>& row : *grid) {
        if (row.size() != (*grid)[0].size()) {
            return "The rows of control points differ in length.";
        }
    }
    const bool inU = direction == ParamDirection::U;
    const int order = inU ? orderU : orderV;
    const KnotVector& knots = inU ? knotsU : knotsV;
    // A row runs along U, so its length counts the points in U; the number of rows counts those in
    // V.
    const std::size_t count = inU ? (*grid)[0].size() : grid->size();
    if (order < 1) {
        return "The order in " + name + " is " + std::to_string(order) + "; it must be 1 or more.";
    }
    if (count < static_cast<std::size_t>(order)) {
        return name + " has " + std::to_string(count) + " control points, fewer than its order " +
               std::to_string(order) + ".";
    }
    // For example, 5 control points of order 4 need 9 knots. Together with the test above, this
    // ensures at least 2 * order knots.
    if (knots.size() != count + static_cast<std::size_t>(order)) {
        return name + " has " + std::to_string(knots.size()) + " knots, but " +
               std::to_string(count) + " control points of order " + std::to_string(order) +
               " need " + std::to_string(count + order) + ".";
    }
    for (std::size_t i = 0; i < knots.size(); ++i) {
        // Finiteness is tested on its own because a comparison with a NaN is false and would pass
        // for non-decreasing.
        if (!std::isfinite(knots[i]) || (i > 0 && knots[i - 1] > knots[i])) {
            return "The knots of " + name + " are not finite and non-decreasing.";
        }
        const int copies = knotMultiplicity(knots, knots[i]);
        if (copies > order) {
            return "The knot " + exact(knots[i]) + " occurs " + std::to_string(copies) +
                   " times in " + name + ", more often than its order " + std::to_string(order) +
                   ".";
        }
    }
    // Non-decreasing knots can still leave no domain: order 2 with knots 0 1 1 2 has 2 points, and
    // both ends, knots[1] and knots[2], are 1.
    if (!(knots[order - 1] < knots[count])) {
        return "The domain of " + name + " is empty.";
    }
    return weightSentence();
}

std::string BSplineSurface::weightSentence() const {
    if (weightsFitGrid && badWeights == 0) {
        return {};
    }
    std::string problem = weightProblem();
    // The cast keeps toupper defined for characters that are negative as a plain char.
    problem[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(problem[0])));
    return problem + ".";
}

// Stores the result of an operation along one direction. The lines run along that direction, so
// for V they are columns and are transposed back into rows. The points go into a new ControlGrid
// instead of the current one, so that other holders of the shared grid keep what they have. Empty
// weightLines mean a surface without weights.
void BSplineSurface::replaceDirection(ParamDirection direction, int order, const KnotVector& knots,
                                      ControlGrid&& lines, WeightGrid&& weightLines) {
    if (direction == ParamDirection::U) {
        orderU = order;
        grid = std::make_shared<ControlGrid>(std::move(lines));
        weights = std::move(weightLines);
        setKnotsU(knots);
    } else {
        orderV = order;
        grid = std::make_shared<ControlGrid>(transposeGrid(lines));
        weights = transposeWeights(weightLines);
        setKnotsV(knots);
    }
    // Both summaries describe the stored data, so they are taken once the new points and weights
    // are in place.
    summarizeGrid();
    summarizeWeights();
}

// Gives each line along the direction as points (x w, y w, z w, w), with the offset subtracted
// before the weight is multiplied in. A grid of 2 rows and 3 columns gives 2 lines of 3 points for
// U and 3 lines of 2 for V. replaceHomogeneous undoes this and must be given the same offset.
std::vector<std::vector<Point4>> BSplineSurface::homogeneousLines(ParamDirection direction,
                                                                  const Point3& offset) const {
    const bool inU = direction == ParamDirection::U;
    const std::size_t rows = grid->size();
    const std::size_t columns = rows == 0 ? 0 : (*grid)[0].size();
    std::vector<std::vector<Point4>> lines(inU ? rows : columns,
                                           std::vector<Point4>(inU ? columns : rows));
    for (std::size_t j = 0; j < rows; ++j) {
        for (std::size_t i = 0; i < columns; ++i) {
            // Without stored weights each point counts with weight 1, which leaves its coordinates
            // unchanged.
            const double w = weights.empty() ? 1.0 : weights[j][i];
            (inU ? lines[j][i] : lines[i][j]) = homogeneous((*grid)[j][i] - offset, w);
        }
    }
    return lines;
}

// Divides each point by its weight, adds the offset back and keeps the fourth coordinate as the
// new weight. The weights must not be 0 here; removeKnot tests for that before it calls.
void BSplineSurface::replaceHomogeneous(ParamDirection direction, int order,
                                        const KnotVector& knots,
                                        const std::vector<std::vector<Point4>>& lines,
                                        const Point3& offset) {
    ControlGrid points(lines.size());
    WeightGrid weightLines(lines.size());
    for (std::size_t j = 0; j < lines.size(); ++j) {
        points[j].reserve(lines[j].size());
        weightLines[j].reserve(lines[j].size());
        for (const Point4& h : lines[j]) {
            points[j].push_back(cartesian(h) + offset);
            weightLines[j].push_back(h.w);
        }
    }
    replaceDirection(direction, order, knots, std::move(points), std::move(weightLines));
}

// Raises the order without changing the surface's shape: a line of 4 points with knots 0 0 0 0 1 1
// 1 1, raised by 1, becomes 5 points with each end knot five times. A refusal leaves the surface
// as it was and puts the cause in reason, which is empty on success.
bool BSplineSurface::elevateDegree(ParamDirection direction, int by, std::string& reason) {
    reason = shapeProblem(direction);
    if (!reason.empty()) {
        return false;
    }
    const bool inU = direction == ParamDirection::U;
    const int order = inU ? orderU : orderV;
    if (by < 1) {
        reason = "The order can only be raised by 1 or more.";
        return false;
    }
    // The sum is formed in long long, since a large by could overflow an int and slip past the
    // limit.
    if (static_cast<long long>(order) + by > kMaxOrder) {
        reason = "Raising the order in " + std::string(nameOf(direction)) + " by " +
                 std::to_string(by) + " would give " +
                 std::to_string(static_cast<long long>(order) + by) + ", above the largest order " +
                 std::to_string(kMaxOrder) + ".";
        return false;
    }
    DegreeElevation elevation;
    // The kernel plans with degrees, which are one less than the orders kept here.
    elevation.plan(order - 1, inU ? knotsU : knotsV, inU ? (*grid)[0].size() : grid->size(), by);
    if (isRational()) {
        replaceHomogeneous(direction, order + by, elevation.newKnots(),
                           mapLines(homogeneousLines(direction), elevation));
        return true;
    }
    ControlGrid storage;
    // For U this refers to the current grid. That holds because mapLines has built the whole new
    // grid before replaceDirection starts to replace the old one.
    const ControlGrid& lines = linesOf(*grid, direction, storage);
    replaceDirection(direction, order + by, elevation.newKnots(), mapLines(lines, elevation), {});
    return true;
}

// Tries the removal on scratch lines, bounds how far the surface would move, and stores the result
// only if that bound is within the tolerance. Each refusal returns before the surface is touched.
bool BSplineSurface::removeKnot(ParamDirection direction, double value, int times, double tolerance,
                                std::string& reason) {
    reason = shapeProblem(direction);
    if (!reason.empty()) {
        return false;
    }
    const bool inU = direction == ParamDirection::U;
    const int order = inU ? orderU : orderV;
    const KnotVector& knots = inU ? knotsU : knotsV;
    const std::string name = nameOf(direction);
    reason = interiorKnotRefusal(direction, order, knots, value);
    if (!reason.empty()) {
        return false;
    }
    const int copies = knotMultiplicity(knots, value);
    if (times < 1 || times > copies) {
        reason = times < 1 ? "A knot is removed once or more."
                           : exact(value) + " occurs " + timesText(copies) + " in " + name +
                                 "; it cannot be removed " + timesText(times) + ".";
        return false;
    }
    // The negation also refuses a tolerance that is not a number. A tolerance of 0 is allowed and
    // accepts only a removal whose computed bound is 0.
    if (!(tolerance >= 0.0)) {
        reason = "The tolerance must be a number of 0 or more.";
        return false;
    }
    // Every line moves by at most its bound, and the surface, a convex combination of its
    // lines' curves, by at most the largest of them.
    KnotVector newKnots;
    // Generic, so that it serves both plain and homogeneous lines, and returns the largest
    // deviation. The leading :: picks the kernel's function over this method of the same name.
    // Each line writes newKnots anew, from the same knots, value and times.
    const auto removeFromLines = [&](const auto& lines, auto& removed) {
        double moved = 0.0;
        for (std::size_t j = 0; j < lines.size(); ++j) {
            double deviation = 0.0;
            ::removeKnot(order - 1, knots, value, times, lines[j], newKnots, removed[j], deviation);
            // A deviation that is not a number is no reason to accept.
            moved = std::isnan(deviation) ? deviation : std::max(moved, deviation);
            // The lines after this one stay unfilled. They are not stored, because a NaN also
            // fails the tolerance test below.
            if (std::isnan(moved)) {
                break;
            }
        }
        return moved;
    };
    double moved = 0.0;
    ControlGrid removed;
    std::vector<std::vector<Point4>> removedHomogeneous;
    Point3 centre;
    if (isRational()) {
        // The homogeneous curves move by at most moved in four coordinates; the surface, their
        // quotient, by at most moved sqrt(1 + r^2) / w, r bounding its distance from the centre
        // and w the smallest new weight. Measured from the centre of the control points' box,
        // so that the bound does not grow with the distance from the origin.
        Point3 low;
        Point3 high;
        // The result can be ignored: shapeProblem has ruled out an empty grid, so both corners are
        // set.
        controlBox(low, high);
        centre = (low + high) * 0.5;
        double radius = 0.0;
        for (const std::vector<Point3>& row : *grid) {
            for (const Point3& p : row) {
                // With positive weights the surface lies in the convex hull of its control points,
                // so the farthest of them bounds its distance from the centre.
                radius = std::max(radius, length(p - centre));
            }
        }
        const std::vector<std::vector<Point4>> lines = homogeneousLines(direction, centre);
        removedHomogeneous.resize(lines.size());
        moved = removeFromLines(lines, removedHomogeneous);
        // The smallest new control weight is also a lower bound for the new denominator anywhere
        // on the surface, since that is a convex combination of these weights.
        double smallest = INFINITY;
        for (const std::vector<Point4>& line : removedHomogeneous) {
            for (const Point4& h : line) {
                smallest = std::min(smallest, h.w);
            }
        }
        // Removal runs knot insertion backwards and may extrapolate, so positive weights can come
        // out as 0 or less. The test comes before the division by smallest and before cartesian
        // divides by each weight.
        if (!(smallest > 0.0)) {
            reason = "Removing " + exact(value) + " from " + name +
                     (times == 1 ? std::string() : " " + timesText(times)) +
                     " would give a weight of " + brief(smallest) + "; weights must stay above 0.";
            return false;
        }
        // With C the old surface point measured from the centre, the new point differs from it by
        // (dP - C dw) / w, dP and dw being the changes in the homogeneous point and its weight.
        // The Cauchy-Schwarz inequality gives the factor. For moved 0.001, radius 3 and smallest
        // weight 0.5 the bound is 0.001 * 3.162 / 0.5, about 0.0063.
        moved = moved * std::sqrt(1.0 + radius * radius) / smallest;
    } else {
        ControlGrid storage;
        const ControlGrid& lines = linesOf(*grid, direction, storage);
        removed.resize(lines.size());
        moved = removeFromLines(lines, removed);
    }
    // Negated so that a bound that is not a number is refused as well.
    if (!(moved <= tolerance)) {
        std::string movedText = brief(moved);
        std::string toleranceText = brief(tolerance);
        // Three digits can make the two amounts look equal: 0.0010004 against a tolerance of 0.001
        // would read as 0.001 twice. Then both are shown in full.
        if (movedText == toleranceText) {
            movedText = exact(moved);
            toleranceText = exact(tolerance);
        }
        reason = "Removing " + exact(value) + " from " + name +
                 (times == 1 ? std::string() : " " + timesText(times)) +
                 " would move the surface by " + movedText + ", more than the tolerance " +
                 toleranceText + ".";
        return false;
    }
    // Nothing has been stored yet, so isRational answers as it did above and picks the result that
    // was filled.
    if (isRational()) {
        replaceHomogeneous(direction, order, newKnots, removedHomogeneous, centre);
    } else {
        replaceDirection(direction, order, newKnots, std::move(removed), {});
    }
    return true;
}

// Returns false and leaves both corners alone when the grid has no points.
bool BSplineSurface::controlBox(Point3& low, Point3& high) const {
    bool any = false;
    for (const std::vector<Point3>& row : *grid) {
        for (const Point3& p : row) {
            // The first point sets both corners, so whatever the caller passed in does not widen
            // the box.
            if (!any) {
                low = high = p;
                any = true;
            }
            low = Point3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
            high = Point3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
        }
    }
    return any;
}

// A billionth of the box's diagonal, so that it scales with the model: a box from (0, 0, 0) to (3,
// 4, 0) gives 5e-9. Without points it is 0.
double BSplineSurface::defaultRemovalTolerance() const {
    Point3 low;
    Point3 high;
    return controlBox(low, high) ? 1e-9 * length(high - low) : 0.0;
}

// Cuts each non-empty knot span into equal parts by inserting knots, which adds control points but
// keeps the shape. With order 4, knots 0 0 0 0 1 2 2 2 2 and 2 parts, the knots 0.5 and 1.5 are
// added and 5 points per line become 7.
bool BSplineSurface::refine(ParamDirection direction, int parts, std::string& reason) {
    reason = shapeProblem(direction);
    if (!reason.empty()) {
        return false;
    }
    if (parts < 2) {
        reason = "Refining needs 2 or more parts per span.";
        return false;
    }
    const bool inU = direction == ParamDirection::U;
    const int order = inU ? orderU : orderV;
    const KnotVector& knots = inU ? knotsU : knotsV;
    const std::string name = nameOf(direction);
    const std::size_t count = inU ? (*grid)[0].size() : grid->size();
    const std::size_t others = inU ? grid->size() : (*grid)[0].size();
    const std::vector<double> spans = interiorKnots(order - 1, knots);
    // Grid indices and display ids are ints: the grid must stay countable by them.
    const double newCount =
        static_cast<double>(count) + static_cast<double>(parts - 1) * (spans.size() + 1.0);
    // Tested in double and before anything is allocated, so that a huge number of parts can't
    // overflow the count itself.
    if (newCount * static_cast<double>(others) > INT_MAX) {
        reason = "Refining " + name + " into " + std::to_string(parts) +
                 " parts would give more control points than a surface can hold.";
        return false;
    }
    // The narrowest part: first as the narrowest span's share, before any knot is made, then
    // between the knots as they will be stored, where rounding may bring two together.
    double narrowest = INFINITY;
    // These indices cover the domain, from knots[order - 1] to knots[count]. Repeated knots make
    // spans of no width, which are not divided and must not count as the narrowest.
    for (std::size_t k = static_cast<std::size_t>(order) - 1; k < count; ++k) {
        if (knots[k] < knots[k + 1]) {
            narrowest = std::min(narrowest, (knots[k + 1] - knots[k]) / parts);
        }
    }
    std::vector<double> values;
    // If the share is already too narrow, no values are made and the test below refuses.
    if (narrowest > kTolerance) {
        values = spanDivisions(order - 1, knots, parts);
        // Runs on through all spans without restarting, so values must hold parts - 1 entries for
        // each non-empty span, in ascending order. For spans [0, 1] and [1, 2] in 3 parts, entries
        // 0 and 1 belong to the first and 2 and 3 to the second.
        std::size_t v = 0;
        for (std::size_t k = static_cast<std::size_t>(order) - 1; k < count; ++k) {
            if (!(knots[k] < knots[k + 1])) {
                continue;
            }
            double previous = knots[k];
            for (int j = 1; j < parts; ++j, ++v) {
                narrowest = std::min(narrowest, values[v] - previous);
                previous = values[v];
            }
            // The last part of the span, from its last new knot to the old knot that ends it.
            narrowest = std::min(narrowest, knots[k + 1] - previous);
        }
    }
    if (!(narrowest > kTolerance)) {
        reason = "Refining " + name + " into " + std::to_string(parts) +
                 " parts would make spans of " + brief(narrowest) + ", not wider than " +
                 brief(kTolerance) + ", which evaluation takes for one knot.";
        return false;
    }
    KnotRefinement refinement;
    refinement.plan(order - 1, knots, count, values);
    if (isRational()) {
        replaceHomogeneous(direction, order, refinement.newKnots(),
                           mapLines(homogeneousLines(direction), refinement));
        return true;
    }
    ControlGrid storage;
    const ControlGrid& lines = linesOf(*grid, direction, storage);
    replaceDirection(direction, order, refinement.newKnots(), mapLines(lines, refinement), {});
    return true;
}

// Makes the surface run the other way along one direction: the point once at t is then at low +
// high - t. The knots are mirrored and the points and weights of each line reversed together;
// order 2 knots 0 0 1 3 3 become 0 0 2 3 3.
bool BSplineSurface::reverse(ParamDirection direction, std::string& reason) {
    reason = shapeProblem(direction);
    if (!reason.empty()) {
        return false;
    }
    const bool inU = direction == ParamDirection::U;
    const int order = inU ? orderU : orderV;
    const double low = inU ? uMin : vMin;
    const double high = inU ? uMax : vMax;
    const KnotVector mirrored = mirroredKnots(order - 1, inU ? knotsU : knotsV);
    ControlGrid storage;
    // A copy, not a reference as elsewhere: for U the lines are the shared grid itself, which must
    // not be reversed in place under its other holders.
    ControlGrid lines = linesOf(*grid, direction, storage);
    for (std::vector<Point3>& line : lines) {
        std::reverse(line.begin(), line.end());
    }
    // Brought into the same layout as lines, so that each weight stays with its point. Without
    // weights the loop has nothing to do.
    WeightGrid weightLines = inU ? weights : transposeWeights(weights);
    for (std::vector<double>& line : weightLines) {
        std::reverse(line.begin(), line.end());
    }
    replaceDirection(direction, order, mirrored, std::move(lines), std::move(weightLines));
    // The parameters of the evaluation point and the path ends, mirrored alike.
    auto mirror = [&](double t) { return clampToRange(low + high - t, low, high); };
    // On a domain [0, 3] the parameter 1 becomes 2, so each of these stays on the same place of
    // the surface. The clamp catches rounding at the ends, and the other parameter is left alone.
    for (ParamPoint* p : {&evalPoint, &pathStart, &pathEnd}) {
        (inU ? p->u : p->v) = mirror(inU ? p->u : p->v);
    }
    return true;
}

// Exchanges the two parameters: what was at (0.2, 0.7) is then at (0.7, 0.2). It does not call
// shapeProblem, as orders and knots merely change places; only a grid and weights that can be
// transposed are required.
bool BSplineSurface::swapDirections(std::string& reason) {
    for (const std::vector<Point3>& row : *grid) {
        if (row.size() != (*grid)[0].size()) {
            reason = "The rows of control points differ in length.";
            return false;
        }
    }
    // Only the shape of the weights matters here. Weights that fit the grid but have unusable
    // values are exchanged like any others.
    if (!weightsFitGrid) {
        reason = weightSentence();
        return false;
    }
    std::swap(orderU, orderV);
    std::swap(knotsU, knotsV);
    std::swap(uMin, vMin);
    std::swap(uMax, vMax);
    std::swap(samplesPerCurveU, samplesPerCurveV);
    std::swap(isocurveCountU, isocurveCountV);
    weights = transposeWeights(weights);
    // By this call the orders, knots, ranges and weights already belong to the transposed grid.
    setGrid(transposeGrid(*grid));
    for (ParamPoint* p : {&evalPoint, &pathStart, &pathEnd}) {
        std::swap(p->u, p->v);
    }
    // No call to shapeProblem has emptied reason here, so an older message would otherwise remain
    // after success.
    reason.clear();
    return true;
}

// Moving many control points at once: the constraint a move keeps to, the falloff that takes
// the neighbours along, the typed transforms, and the record of what changed. Plain C++ over a
// surface's grid, shared by the editor and velorin-tool.
#pragma once

#include "surface/bspline_surface.h"
#include "surface/point_selection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What a move keeps to: the view's plane (the displacement as given), one axis, or each
// point's own surface normal.
enum class MoveConstraint { ViewPlane, AxisX, AxisY, AxisZ, Normal };

// The unit axis of AxisX, AxisY and AxisZ; the zero point for the others.
Point3 constraintAxis(MoveConstraint constraint);
// The displacement a constraint lets through: for an axis its component along that axis, for
// the view plane all of it. Normal has no fixed direction: the zero point.
Point3 constrainDisplacement(const Point3& displacement, MoveConstraint constraint);

// How the move fades out around the selection.
enum class FalloffShape { Smooth, Linear, Constant };
struct Falloff {
    // In control-point steps of the grid; 0 (or less) turns the falloff off.
    double radius = 0.0;
    FalloffShape shape = FalloffShape::Smooth;
};
// The share of the move a point at grid distance d from the selection takes: for d < r,
// 1 - d/r (Linear), (1 - (d/r)^2)^2 (Smooth) or 1 (Constant); 0 from r on.
double falloffWeight(FalloffShape shape, double distance, double radius);
// The shape a script or the command line names: "smooth", "linear" or "constant".
std::optional<FalloffShape> falloffShapeNamed(std::string_view name);

// The Greville parameter of control point `index` of one direction: the average of its
// order - 1 knots after knots[index] (the middle of its span for order 1).
double grevilleParameter(const KnotVector& knots, int order, int index);
// The unit normal of the surface at the Greville parameters of control point (row, column);
// false where the surface cannot be evaluated there or its tangents are (nearly) parallel.
bool normalAtControlPoint(const BSplineSurface& surface, int row, int column, Point3& normal);

// How far along the line through origin with direction `direction` the point nearest the ray
// current lies, less the same for the ray start: what a drag along that line has moved so far.
// Rays are (near point, far point) pairs as the view unprojects them. False, amount 0, when the
// line is seen end-on (parallel to either ray), so nothing can be read from the cursor.
bool dragAlongLine(const Point3& origin, const Point3& direction, const Point3 start[2],
                   const Point3 current[2], double& amount);

// One control point's change: its place and both positions, kept small for the undo history.
struct PointChange {
    int row = 0;
    int column = 0;
    double from[3] = {0.0, 0.0, 0.0};
    double to[3] = {0.0, 0.0, 0.0};
};

// Sets every changed point to its `to` position (or `from` with backwards) on the surface.
void applyChanges(BSplineSurface& surface, const std::vector<PointChange>& changes,
                  bool backwards = false);

// A move of the selected points, and with a falloff of the points around them, from where
// they stood when it was prepared. Each application places the points anew from there, so a
// drag can change its mind (constraint, radius) and Escape can put everything back.
class PointMove {
public:
    struct Target {
        GridIndex index;
        // 1 for a selected point, w(d) for one the falloff takes along.
        double weight = 1.0;
        Point3 start;
        // The unit normal at its Greville parameters; only where hasNormal.
        Point3 normal;
        bool hasNormal = false;
    };

    PointMove() = default;
    // The selection's points and those within the falloff's radius (grid distance, Euclidean
    // in (row, column) steps, to the nearest selected point), with the normals when asked.
    PointMove(const BSplineSurface& surface, const PointSelection& selection,
              const Falloff& falloff, bool withNormals);

    bool empty() const { return m_targets.empty(); }
    // Tells this move's targets from any other move's: moves prepared apart differ, copies share
    // it; 0 for none prepared.
    std::uint64_t serial() const { return m_serial; }
    const std::vector<Target>& targets() const { return m_targets; }
    // The bounding box of the targets' indices (rowMin, rowMax, columnMin, columnMax).
    std::array<int, 4> indexBox() const { return m_box; }

    // Every target to start + weight * displacement. Refused, with the surface as it was
    // before this call, when a position would not be finite.
    bool moveBy(BSplineSurface& surface, const Point3& displacement, std::string& reason) const;
    // Every target with a normal to start + weight * amount * normal; the others stay.
    bool moveAlongNormals(BSplineSurface& surface, double amount, std::string& reason) const;
    // Every target back to its start.
    void restore(BSplineSurface& surface) const;
    // The targets that stand elsewhere than at their start, with both positions.
    std::vector<PointChange> changes(const BSplineSurface& surface) const;

private:
    bool place(BSplineSurface& surface, const std::vector<Point3>& positions,
               std::string& reason) const;

    std::vector<Target> m_targets;
    // The targets' places, in their order, for the surface's moves of many points.
    std::vector<GridIndex> m_places;
    // The targets' starts and weights side by side, which a drag's moves read on every move.
    std::vector<Point3> m_starts;
    std::vector<double> m_weights;
    // The positions of the last move, kept so that a drag's moves allocate nothing.
    mutable std::vector<Point3> m_positions;
    std::array<int, 4> m_box{0, -1, 0, -1};
    std::uint64_t m_serial = 0;
};

// A typed transform of control points.
struct PointTransform {
    enum class Kind { Move, Scale, Rotate };
    Kind kind = Kind::Move;
    // Move: the displacement; Scale: the factors along x, y and z.
    Point3 vector;
    // Rotate: about the axis 0 (X), 1 (Y) or 2 (Z) through the centroid, by degrees.
    int axis = 2;
    double degrees = 0.0;
};

// Applies transform to the points (every control point when points is empty), scaling and
// rotating about their centroid, and returns what changed. Refused, changing nothing, with the
// reason in words: a scale factor of 0 or not finite, an angle or displacement not finite, or
// a result that would not be finite.
bool transformPoints(BSplineSurface& surface, const std::vector<GridIndex>& points,
                     const PointTransform& transform, std::vector<PointChange>& changes,
                     std::string& reason);

// The step of a nudge: 1/100 of the diagonal of the box around the control points (1/100 for a
// single point or none).
double nudgeStep(const ControlGrid& grid);

// The colours the selection gives a surface's control points: one colour per point of the grid,
// shared with the display table, which shows the points in them. Kept between calls, so that
// each call changes only what it must.
struct SelectionColours {
    std::shared_ptr<std::vector<std::uint8_t>> colours;
    // The points not red at the last call, and the weights they were shown with.
    std::vector<GridIndex> shown;
    std::vector<double> weights;
    // The serial of the move they came from, 0 when from a selection.
    std::uint64_t move = 0;
};

// Shows the selection on the surface's control points: selected ones in controlPointColour(1),
// and while a move is under way the points its falloff takes along in the blend of their weight;
// the others red. Nothing where the objects no longer show the surface's grid.
void showSelectionColours(const BSplineSurface& surface, const PointSelection& selection,
                          const PointMove* move, SelectionColours& state);

// The one tensor-product B-spline surface the editor shows: model, evaluation, display, frame.
// Each control point has a weight; where some weight is not 1 the surface is rational, and its
// evaluation and operations run on homogeneous points (x w, y w, z w, w).
#pragma once

#include "io/surface_file_data.h"
#include "kernel/bspline.h"
#include "kernel/knot_vector.h"
#include "kernel/point3.h"
#include "kernel/point4.h"
#include "render/display_table.h"
#include "surface/control_point_ids.h"
#include "surface/kept_surface.h"
#include "surface/surface_snapshot.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A point of the parameter plane.
struct ParamPoint {
    double u = 0.0;
    double v = 0.0;
};

// U: the parameter u, knotsU and the position within a row; V: v, knotsV and the row index.
enum class ParamDirection : int { U = 0, V = 1 };

// The partial derivative partialDerivative computes.
enum class DerivativeKind : int { Du = 0, Dv = 1, Duu = 2, Dvv = 3, Duv = 4 };

// What the last frame update found at the evaluation point, beyond the stored frame vectors.
// `computed` is false when it stopped before the curvatures (no point, no tangents, no normal).
struct FrameCurvature {
    bool computed = false;
    Point3 suu;
    Point3 svv;
    Point3 suv;
    double k1 = 0.0;
    double k2 = 0.0;
    Point3 d1;
    Point3 d2;
};

class RationalEvaluator;
class IsocurveObserver;
struct GridIndex;
struct IsocurveSampling;

// A display revision no surface of this process has had yet.
std::uint64_t nextDisplayStamp();

// Returns g with rows and columns exchanged: result[i][j] = g[j][i]. A grid without rows is
// returned unchanged; the first row's length gives the number of result rows.
ControlGrid transposeGrid(const ControlGrid& g);
// The same for a grid of weights.
WeightGrid transposeWeights(const WeightGrid& g);

// Why value cannot be removed from these knots of one direction: it is not a knot (naming the
// interior knots near it), or not an interior one. Empty when it is an interior knot.
std::string interiorKnotRefusal(ParamDirection direction, int order, const KnotVector& knots,
                                double value);

class BSplineSurface {
public:
    // Construction, assignment, destruction

    // The empty surface: nothing shown, isUsable false.
    BSplineSurface() = default;
    // A surface from a file or the new-surface dialog: default knots for empty knot vectors,
    // 300 samples per curve, 40 curves per direction, evaluation point (0.5, 0.5) clamped.
    // Creates no display object.
    explicit BSplineSurface(const SurfaceFileData& data);
    // The same, taking over the data's grid instead of copying it.
    explicit BSplineSurface(SurfaceFileData&& data);
    // Takes over the model, settings, selection, ids, evaluation point and ranges; keeps its own
    // path ends, path-end toggle and frame vectors. Self-assignment changes nothing.
    BSplineSurface& operator=(const BSplineSurface& other);
    // The same, moving the model instead of copying it; other is left naming no display object.
    BSplineSurface& operator=(BSplineSurface&& other);
    // A surface names display objects; two live copies would free each other's objects.
    BSplineSurface(const BSplineSurface&) = delete;
    // Frees the isoparametric curves and the frame objects (not the control points).
    ~BSplineSurface();

    // State

    // Clears `defined` and the selection; the model stays.
    void reset();
    // True from construction from data until reset, usable or not.
    bool isDefined() const { return defined; }
    // Defined, non-empty ranges, a rectangular grid of finite points, 1 <= order <= control-point
    // count and order <= kMaxOrder in each direction, finite, non-decreasing knot vectors
    // of at least order knots whose interior knots appear at most order times, and weights
    // (if any) in the grid's shape, every one a finite number above 0.
    bool isUsable() const;
    // Why the surface is not usable, in words a person can act on ("the order in U is 4,
    // above the number of control points in U (3)"); empty when it is usable.
    std::string unusableReason() const;

    // Accessors and setters (setters store what they are given)

    std::pair<int, int> getOrders() const { return {orderU, orderV}; }
    // The ranges follow at the next setKnotsU / setKnotsV.
    void setOrders(int u, int v);
    std::pair<int, int> getIsocurveCounts() const { return {isocurveCountU, isocurveCountV}; }
    void setIsocurveCounts(int countU, int countV);
    std::pair<int, int> getSamplesPerCurve() const { return {samplesPerCurveU, samplesPerCurveV}; }
    void setSamplesPerCurve(int samplesU, int samplesV);
    KnotVector getKnotsU() const { return knotsU; }
    KnotVector getKnotsV() const { return knotsV; }
    // An empty vector puts in the default clamped uniform one for the current order and grid.
    void setKnotsU(const KnotVector& knots);
    void setKnotsV(const KnotVector& knots);
    ControlGrid getGrid() const { return *grid; }
    // (points per row, rows): the control points in U and in V, without copying the grid.
    std::pair<int, int> getControlPointCounts() const {
        return {grid->empty() ? 0 : static_cast<int>((*grid)[0].size()),
                static_cast<int>(grid->size())};
    }
    // The grid itself, for passes over every point that a copy would slow down.
    const ControlGrid& controlGrid() const { return *grid; }
    // Knots, ranges, weights and display objects are not touched.
    void setGrid(const ControlGrid& g);

    // The weights, in the grid's layout; empty when every weight is 1.
    const WeightGrid& weightGrid() const { return weights; }
    WeightGrid getWeights() const { return weights; }
    // Stores the weights as given (empty for all 1); isUsable decides whether they fit.
    void setWeights(const WeightGrid& w);
    // The weight of one control point (row along V, column along U): 1 without weights, NaN
    // for indices outside the weights.
    double getWeight(int row, int column) const;
    // Sets one weight in time independent of the grid's size (the first weight other than 1 of
    // a surface without weights fills them with 1 first); isUsable refuses a weight that is not
    // a finite number above 0. False, changing nothing, for indices outside the grid.
    bool setWeight(int row, int column, double w);
    // Some weight is not 1: the evaluation and the operations take the weights into account.
    // Where every weight is 1 the surface is polynomial, and evaluated as one.
    bool isRational() const { return weightsBesidesOne > 0; }
    // The factor the rational evaluation scales every weight by (which leaves the surface as it
    // is): 1, or where a weight or a coordinate is so large that a weighted point could
    // overflow, 1 over the largest weight.
    double homogeneousWeightScale() const;
    // Moves one control point (row along V, column along U) and its display object, in time
    // independent of the grid's size; the curves follow at the next update. False, changing
    // nothing, for indices outside the grid.
    bool setControlPoint(int row, int column, const Point3& p);
    // Moves many control points at once, points[k] to places[k], as setControlPoint would one
    // by one; where the objects show the grid itself it changes in place, with no object of its
    // own for any point. False, changing nothing, when a place lies outside the grid.
    bool setControlPoints(const GridIndex* places, const Point3* points, std::size_t count);
    ParamPoint getEvalPoint() const { return evalPoint; }
    // Clamps p into the ranges; recomputes nothing.
    void setEvalPoint(ParamPoint p);
    // (uMin, uMax, vMin, vMax).
    std::vector<double> getParamRanges() const { return {uMin, uMax, vMin, vMax}; }
    Point3 getSurfacePoint() const { return surfacePoint; }
    Point3 getDerivU() const { return derivU; }
    Point3 getDerivV() const { return derivV; }
    Point3 getUnitNormal() const { return unitNormal; }
    FrameCurvature getFrameCurvature() const { return curvature; }
    // True when the tangents the last frame update stored span a plane, so that the unit normal
    // belongs to them.
    bool frameHasNormal() const;
    // Unit principal directions of the last frame update, e1 for k1 and e2 = n x e1, wherever
    // it found a normal: where one curvature is below kTolerance (no direction of its own) the
    // other one's direction decides, and where both are, e1 lies along Su. False, leaving them,
    // without a normal.
    bool unitPrincipalDirections(Point3& e1, Point3& e2) const;

    ParamPoint getPathStart() const { return pathStart; }
    ParamPoint getPathEnd() const { return pathEnd; }
    bool getNextPickSetsStart() const { return nextPickSetsStart; }
    DisplayId getSelectedId() const { return selectedId; }
    Point3 getSelectedPosition() const { return selectedPosition; }

    // Display ids the surface holds (they may name freed objects after freeAllDisplayObjects):
    // an ordered map from each control point's id to its (row, column).
    const ControlPointIds& getControlPointIds() const { return controlPointIds; }
    const std::vector<DisplayId>& getIsocurveIds() const { return isocurveIds; }
    // For each drawn isoparametric curve, the (u, v) of its vertices in vertex order.
    const std::map<DisplayId, std::vector<ParamPoint>>& getSampleParamsByCurve() const {
        return sampleParamsByCurve;
    }
    DisplayId getTangentUId() const { return tangentUId; }
    DisplayId getTangentVId() const { return tangentVId; }
    DisplayId getNormalId() const { return normalId; }
    DisplayId getCircle1Id() const { return circle1Id; }
    DisplayId getCircle2Id() const { return circle2Id; }

    // Evaluation. On the closing edges (u = uMax, v = vMax), where every basis value of a
    // clamped range is 0, the last span gives the point. Failures (a parameter outside its
    // range, an order below 1, knots a curve refuses) throw std::exception from the curve.

    // U: the curve at u = t, running along V; V: the curve at v = t, running along U.
    BSpline isocurve(ParamDirection direction, double t) const;
    Point3 pointAt(double u, double v) const;
    // dS/du for U, dS/dv for V; the zero point for any other direction value.
    Point3 firstDerivative(ParamDirection direction, double u, double v) const;
    // Duv is exact: the rows' u-derivatives, taken as a curve in V, differentiated in v.
    // A kind outside Du ... Duv gives the zero point.
    Point3 partialDerivative(DerivativeKind kind, double u, double v) const;

    // Display objects and updates

    // Frees the isoparametric curves and the five frame objects; the control points stay.
    void releaseDisplayObjects();
    // Replaces the control-point objects and the isoparametric curves.
    void rebuildDisplay();
    void buildControlPointObjects();
    // U: the curves at constant u; V: those at constant v. A negative curve count or a
    // non-positive sample count draws no curve of that family.
    void buildIsocurves(ParamDirection direction);
    // The full update after a change of the model: clears the selection, rebuilds the display
    // and the frame. A failing evaluation stops it silently, keeping what was built.
    void update();
    // Changes whenever the display is rebuilt (and when a surface is assigned), never to a value
    // it had before in this process: what is derived from the displayed surface is current
    // while it stays the same.
    std::uint64_t displayRevision() const { return displayStamp; }
    // Told of every isoparametric curve as it is drawn, until set to null; it must outlive that.
    // Not carried by a copy or an assignment: it observes this object.
    void setIsocurveObserver(IsocurveObserver* o) { observer = o; }
    IsocurveObserver* isocurveObserver() const { return observer; }
    // The frame update at the evaluation point alone; failures reach the caller.
    void refreshFrame();
    // During a drag, after the point moved: the curves that the moved point reaches redrawn
    // (all of them when that cannot be done) and the frame rebuilt, the selection and the
    // dragged point's green kept. Nothing without a selection.
    void followDrag();
    // The end of a drag: when a control point was selected, what a full update shows, with the
    // curves near it redrawn as followPointChange does.
    void finishDrag();
    // After control point (row, column) alone moved (an undo or redo of a move): what update()
    // shows, with only the curves the point reaches redrawn, as a drag's move redraws them (all
    // of them when that cannot be done), and the selection cleared.
    void followPointChange(int row, int column);
    // During a move of many points, after they moved: the curves that the points of rows
    // rowLow ... rowHigh and columns columnLow ... columnHigh reach redrawn (all of them when
    // that cannot be done) and the frame rebuilt; the control points are shown red again.
    void followMove(int rowLow, int rowHigh, int columnLow, int columnHigh);

    // Knot insertion: one knot in one direction, keeping the shape. False, changing nothing,
    // when the curve insertion refuses the value (outside [min, max) of the range) or the value
    // already appears as often as the order allows. Creates and frees no display object.
    bool insertSurfaceKnot(ParamDirection direction, double value);
    // The same; on refusal reason says why in a sentence ("The value must lie in [0, 1).").
    bool insertSurfaceKnot(ParamDirection direction, double value, std::string& reason);

    // Shape operations. Each keeps the surface (reverse and swap as a point set, at the
    // mirrored or exchanged parameters) and, like insertSurfaceKnot, creates and frees no
    // display object: the caller runs the update. Those that can refuse return false with the
    // reason in words in `reason` and change nothing: a direction whose knots do not fit its
    // control points (count + order knots, non-decreasing, none more often than the order, a
    // domain that is not empty) is refused by all of them.

    // Raises the order in one direction by `by` (1 or more) up to kMaxOrder; each distinct knot
    // of the domain gains `by` copies, the domain stays.
    bool elevateDegree(ParamDirection direction, int by, std::string& reason);
    // Removes the interior knot `value` `times` times (1 or more, at most its multiplicity);
    // refused when that would move the surface by more than `tolerance` (absolute), the
    // refusal naming both, and for a value that is not an interior knot, naming those near it.
    bool removeKnot(ParamDirection direction, double value, int times, double tolerance,
                    std::string& reason);
    // The tolerance a removal takes unless told otherwise: 1e-9 of the diagonal of the box
    // around the control points.
    double defaultRemovalTolerance() const;
    // Splits every non-empty span of the domain into `parts` (2 or more) equal parts, all the
    // knots inserted at once; refused where parts would come out no wider than kTolerance,
    // which evaluation takes for one knot.
    bool refine(ParamDirection direction, int parts, std::string& reason);
    // u becomes uMin + uMax - u (or v alike): knots mirrored within the range, control points
    // reversed along the direction. The evaluation point and the path ends follow, so they
    // stay on the same points of the surface.
    bool reverse(ParamDirection direction, std::string& reason);
    // Exchanges U and V: orders, knots, ranges, samples per curve and curve counts, the grid
    // transposed, the evaluation point and the path ends. Refused for rows of unequal length.
    bool swapDirections(std::string& reason);

    // The frame at the evaluation point

    // Nothing when the surface is not usable.
    void updateFrame(double u, double v);
    void buildTangentSegments(double u, double v);
    // Needs non-zero, non-parallel tangents.
    void buildNormalSegment();
    void buildCurvatureCircles(double u, double v);
    // The direction of curvature k in space (derivU, derivV combined) from the better-
    // conditioned of (L - kE) du + (M - kF) dv = 0 and (M - kF) du + (N - kG) dv = 0; the zero
    // point when |k| < kTolerance, at an umbilic (both vanish) or without a direction.
    Point3 principalDirection(double E, double F, double G, double L, double M, double N,
                              double k) const;

    // Picking and dragging (need the view's OpenGL context current)

    // A left click: a control point in the pick window is selected; else a picked
    // isoparametric curve sets one end of the animation path; else nothing is selected.
    void pickSurfaceAt(int x, int y);
    void selectControlPoint(DisplayId id);
    // Sets pathStart or pathEnd, alternately, to the (u, v) of the curve's vertex nearest to
    // the cursor.
    void setPathEndFromCurve(int x, int y, DisplayId id);
    // Moves the selected control point (its object turns green); nothing else is rebuilt.
    void dragSelectedPoint(const Point3& delta);

    // The defining data: orders, knot vectors, grid and weights, as a file holds them.
    SurfaceFileData toFileData() const;
    // The surface as ".dat" text: orders, knot vectors, grid, and the weights block when the
    // surface is rational; every number reads back as the same double.
    std::string toFileText() const;
    // The same text handed to sink piece by piece, never whole; false when the sink refused one.
    bool writeFileText(const TextSink& sink) const;
    // The same data held without a copy of the grid, for a reader on another thread; the next
    // change of a control point copies the grid first while a snapshot holds it.
    SurfaceSnapshot snapshot() const;
    // The defining data as they are now, kept without a copy of the grid: while the keeper
    // lives, the surface notes in it what a point held before changing it in place (a new
    // keeper ends this for the one before). It stays valid whatever the surface does next.
    std::shared_ptr<KeptSurface> keep();

private:
    // Evaluates many parameters at once from the surface's own data, as the frame update does.
    friend class SurfaceProbe;

    // The members both assignments take over, copied or moved as other is given.
    template <typename Source> void takeOver(Source&& other);
    // isUsable, and with reason given, why not.
    bool usability(std::string* reason) const;
    // Why the knots and control points of one direction cannot take a shape operation; empty
    // when they can.
    std::string shapeProblem(ParamDirection direction) const;
    // Replaces one direction's order, knots and lines (rows for U, columns for V) with their
    // weights (empty for a polynomial surface).
    void replaceDirection(ParamDirection direction, int order, const KnotVector& knots,
                          ControlGrid&& lines, WeightGrid&& weightLines);
    // The lines of one direction (rows for U, columns for V) as homogeneous points of the
    // control points less offset.
    std::vector<std::vector<Point4>> homogeneousLines(ParamDirection direction,
                                                      const Point3& offset = Point3()) const;
    // replaceDirection with lines of homogeneous points, offset added back to every point.
    void replaceHomogeneous(ParamDirection direction, int order, const KnotVector& knots,
                            const std::vector<std::vector<Point4>>& lines,
                            const Point3& offset = Point3());
    void updateParamRange(ParamDirection direction);
    void makeDefaultKnots(ParamDirection direction);
    // Records whether the grid is rectangular with finite points, and the largest coordinate.
    void summarizeGrid();
    // Counts the weights that are not 1 and those that are not finite numbers above 0, and
    // records whether they have the grid's shape.
    void summarizeWeights();
    // Why the weights do not fit the grid; empty when they do.
    std::string weightProblem() const;
    // The same as a sentence, for the operations' refusals.
    std::string weightSentence() const;
    // The box around the control points; false when there are none.
    bool controlBox(Point3& low, Point3& high) const;
    // True when the shared-basis evaluation applies: a usable polynomial surface whose
    // coordinates are small enough that no weighted sum of them overflows.
    bool evaluatesFast() const;
    // True when no sum of a usable rational surface's weighted points and weights can overflow,
    // nor a weight sum come out as 0: its samples are finite without a look.
    bool rationalSumsBounded() const;
    // The evaluation of a usable rational surface; throws std::exception for one that is not.
    RationalEvaluator rationalEvaluator() const;
    // Redraws, after control points of rows row ... rowHigh and columns column ... columnHigh
    // alone moved, only the curves their basis functions reach, each as a full build would draw it,
    // with the control-point objects reset as a rebuild resets them. False when that cannot be done
    // on what is shown (the grid was copied, a curve is missing, the step-by-step evaluation is in
    // use); a full rebuild is then needed.
    bool redrawCurvesNear(int row, int rowHigh, int column, int columnHigh);
    // Draws the curves of one family; with redraw, only those whose parameter lies in
    // [redraw->first, redraw->second], each replacing the shown curve at its parameter (false
    // when there is none, or the evaluation is the step-by-step one).
    bool drawIsocurves(ParamDirection direction, const std::pair<double, double>* redraw);
    // Stores p in the grid and moves display object id (0 for none) to it.
    bool placeControlPoint(int row, int column, const Point3& p, DisplayId id);
    // The frame's steps from values already evaluated.
    void placeTangentSegments(const Point3& P, const Point3& Su, const Point3& Sv);
    void placeCurvatureCircles(const Point3& Suu, const Point3& Svv, const Point3& Suv);

    ParamPoint pathStart;
    ParamPoint pathEnd;
    int orderU = 0;
    int orderV = 0;
    KnotVector knotsU;
    KnotVector knotsV;
    // Shared with the display table, which shows the control points from it: a point is changed
    // in place only while nothing but this surface's own control-point objects hold it.
    std::shared_ptr<ControlGrid> grid = std::make_shared<ControlGrid>();
    // The keepers of earlier states; each shares grid while it is this surface's current grid.
    std::vector<std::weak_ptr<KeptSurface>> kept;
    // How many live keepers share the current grid; the others are let go.
    std::size_t keepersOfGrid();
    // Before (row, column) changes in place: each keeper sharing the grid notes what it holds.
    void noteForKeepers(std::size_t row, std::size_t column);
    // Keepers that would note a quarter of the grid once `coming` more points change take a
    // copy of their own instead.
    void keepersTakeGridsBefore(std::size_t coming);
    // The grid is about to be replaced by copy, which holds the same points: the keepers
    // sharing it follow the copy.
    void keepersFollow(const std::shared_ptr<ControlGrid>& copy);
    bool gridFinite = false;
    double gridMagnitude = 0.0;
    WeightGrid weights;
    std::size_t weightsBesidesOne = 0;
    std::size_t badWeights = 0;
    // Weights below 1e-100 or above 1e100 (or not numbers).
    std::size_t extremeWeights = 0;
    bool weightsFitGrid = true;
    ControlPointIds controlPointIds;
    std::map<DisplayId, std::vector<ParamPoint>> sampleParamsByCurve;
    // Entries of curves no longer shown, kept with their storage for the next build.
    std::map<DisplayId, std::vector<ParamPoint>> spareSampleParams;
    std::vector<DisplayId> isocurveIds;
    std::uint64_t displayStamp = 0;
    // During a rebuild, the point buffers of the curves it replaced, in reverse order of
    // creation: a buffer of the same size takes the new samples without a copy or allocation.
    std::vector<std::vector<Point3>> curveBuffers;
    // The samplings of the last build's two families (U, V), which the redraws of a drag reuse
    // while the knots, orders and sample counts stay: only the control points move.
    std::shared_ptr<const IsocurveSampling> isocurveSampling[2];
    IsocurveObserver* observer = nullptr;
    int isocurveCountU = 0;
    int isocurveCountV = 0;
    int samplesPerCurveU = 0;
    int samplesPerCurveV = 0;
    bool defined = false;
    Point3 selectedPosition;
    DisplayId selectedId = 0;
    bool nextPickSetsStart = true;
    double uMin = 0.0;
    double uMax = 0.0;
    double vMin = 0.0;
    double vMax = 0.0;
    ParamPoint evalPoint;
    Point3 derivU;
    Point3 derivV;
    Point3 unitNormal;
    Point3 surfacePoint;
    FrameCurvature curvature;
    DisplayId tangentUId = 0;
    DisplayId tangentVId = 0;
    DisplayId normalId = 0;
    DisplayId circle1Id = 0;
    DisplayId circle2Id = 0;
};

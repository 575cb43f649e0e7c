// The surface's construction, assignment, usability, default knots, ranges and setters.
#include "surface/bspline_surface.h"

#include "surface/isocurve_setup.h"

#include "kernel/number_text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

namespace {
// Larger orders than this with fewer control points get no default knot vector.
constexpr int kLargestDefaultOrder = 1 << 16;

// Outside the weights whose products with moderate coordinates can neither overflow nor vanish.
bool extremeWeight(double w) {
    return !(w >= 1e-100 && w <= 1e100);
}

template <typename T> std::vector<std::vector<T>> transposed(const std::vector<std::vector<T>>& g) {
    if (g.empty()) {
        return g;
    }
    const std::size_t rows = g.size();
    const std::size_t columns = g[0].size();
    std::vector<std::vector<T>> result(columns, std::vector<T>(rows));
    for (std::size_t i = 0; i < columns; ++i) {
        for (std::size_t j = 0; j < rows; ++j) {
            // A short row (not a usable grid) leaves zeros rather than reading past it.
            if (i < g[j].size()) {
                result[i][j] = g[j][i];
            }
        }
    }
    return result;
}
} // namespace

ControlGrid transposeGrid(const ControlGrid& g) {
    return transposed(g);
}

WeightGrid transposeWeights(const WeightGrid& g) {
    return transposed(g);
}

BSplineSurface::BSplineSurface(const SurfaceFileData& data)
    : BSplineSurface(SurfaceFileData(data)) {}

BSplineSurface::BSplineSurface(SurfaceFileData&& data) {
    orderU = data.orderU;
    orderV = data.orderV;
    selectedId = 0;
    grid = std::make_shared<ControlGrid>(std::move(data.grid));
    summarizeGrid();
    weights = std::move(data.weights);
    summarizeWeights();
    setKnotsU(data.knotsU);
    setKnotsV(data.knotsV);
    samplesPerCurveU = 300;
    samplesPerCurveV = 300;
    isocurveCountU = 40;
    isocurveCountV = 40;
    tangentUId = tangentVId = normalId = circle1Id = circle2Id = 0;
    nextPickSetsStart = true;
    setEvalPoint({0.5, 0.5});
    defined = true;
}

BSplineSurface& BSplineSurface::operator=(const BSplineSurface& other) {
    if (this != &other) {
        takeOver(other);
    }
    return *this;
}

BSplineSurface& BSplineSurface::operator=(BSplineSurface&& other) {
    if (this == &other) {
        return *this;
    }
    takeOver(std::move(other));
    // The ids are this surface's now: the source must not free their objects when it goes.
    other.controlPointIds.clear();
    other.isocurveIds.clear();
    other.sampleParamsByCurve.clear();
    other.tangentUId = other.tangentVId = other.normalId = other.circle1Id = other.circle2Id = 0;
    // Its grid is empty now; so are its weights, and the counts say so.
    other.weights.clear();
    other.summarizeWeights();
    return *this;
}

template <typename Source> void BSplineSurface::takeOver(Source&& other) {
    // Each member is taken from other once: copied from an lvalue, moved from an rvalue.
    orderU = other.orderU;
    orderV = other.orderV;
    knotsU = std::forward<Source>(other).knotsU;
    knotsV = std::forward<Source>(other).knotsV;
    if constexpr (std::is_lvalue_reference_v<Source>) {
        // A copy of its own: in-place edits of one surface must not show in the other.
        grid = std::make_shared<ControlGrid>(*other.grid);
        kept.clear();
    } else {
        grid = std::move(other.grid);
        other.grid = std::make_shared<ControlGrid>();
        // Whoever changes the grid in place from now on tells its keeper.
        kept = std::move(other.kept);
        other.kept.clear();
    }
    gridFinite = other.gridFinite;
    gridMagnitude = other.gridMagnitude;
    weights = std::forward<Source>(other).weights;
    weightsBesidesOne = other.weightsBesidesOne;
    badWeights = other.badWeights;
    extremeWeights = other.extremeWeights;
    weightsFitGrid = other.weightsFitGrid;
    isocurveCountU = other.isocurveCountU;
    isocurveCountV = other.isocurveCountV;
    samplesPerCurveU = other.samplesPerCurveU;
    samplesPerCurveV = other.samplesPerCurveV;
    defined = other.defined;
    selectedPosition = other.selectedPosition;
    selectedId = other.selectedId;
    controlPointIds = std::forward<Source>(other).controlPointIds;
    isocurveIds = std::forward<Source>(other).isocurveIds;
    // The vertex parameters describe the curves in isocurveIds, so they travel with them.
    sampleParamsByCurve = std::forward<Source>(other).sampleParamsByCurve;
    evalPoint = other.evalPoint;
    uMin = other.uMin;
    uMax = other.uMax;
    vMin = other.vMin;
    vMax = other.vMax;
    tangentUId = other.tangentUId;
    tangentVId = other.tangentVId;
    normalId = other.normalId;
    circle1Id = other.circle1Id;
    circle2Id = other.circle2Id;
    displayStamp = nextDisplayStamp();
}

BSplineSurface::~BSplineSurface() {
    releaseDisplayObjects();
}

void BSplineSurface::reset() {
    selectedId = 0;
    defined = false;
}

namespace {

// Why an order cannot be drawn with count control points, or empty when it can.
std::string orderProblem(int order, std::size_t count, const char* direction) {
    const std::string d = direction;
    if (order < 1) {
        return "the order in " + d + " is " + std::to_string(order) + "; it must be at least 1";
    }
    if (order > kMaxOrder) {
        return "the order in " + d + " is " + std::to_string(order) + ", above the largest order " +
               std::to_string(kMaxOrder);
    }
    if (static_cast<std::size_t>(order) > count) {
        return "the order in " + d + " is " + std::to_string(order) +
               ", above the number of control points in " + d + " (" + std::to_string(count) + ")";
    }
    return {};
}

// Why a knot vector cannot serve a curve of this order, or empty when it can. The curves refuse
// knots that are not finite or decrease, and an interior knot repeated more often than the
// order leaves a basis function that is zero everywhere: its control point would do nothing.
std::string knotProblem(const KnotVector& knots, int order, const char* direction) {
    const std::string d = direction;
    if (!knotsHoldRange(knots, order)) {
        return "the knot vector in " + d + " holds " + std::to_string(knots.size()) +
               " knots, fewer than the order " + std::to_string(order);
    }
    for (std::size_t i = 0; i < knots.size(); ++i) {
        if (!std::isfinite(knots[i])) {
            return "the knot vector in " + d + " holds a value that is not a finite number";
        }
        if (i > 0 && knots[i - 1] > knots[i]) {
            return "the knots in " + d + " decrease (" + shortestText(knots[i - 1]) + " before " +
                   shortestText(knots[i]) + ")";
        }
    }
    for (std::size_t i = 0; i < knots.size();) {
        std::size_t j = i;
        while (j < knots.size() && knots[j] == knots[i]) {
            ++j;
        }
        const bool interior = knots[i] != knots.front() && knots[i] != knots.back();
        if (interior && j - i > static_cast<std::size_t>(order)) {
            return "the knot " + shortestText(knots[i]) + " appears " + std::to_string(j - i) +
                   " times in " + d + ", more often than the order " + std::to_string(order) +
                   " allows";
        }
        i = j;
    }
    return {};
}

} // namespace

bool BSplineSurface::isUsable() const {
    return usability(nullptr);
}

std::string BSplineSurface::unusableReason() const {
    std::string reason;
    usability(&reason);
    return reason;
}

bool BSplineSurface::usability(std::string* reason) const {
    const auto refuse = [reason](std::string why) {
        if (reason != nullptr) {
            *reason = std::move(why);
        }
        return false;
    };
    if (!defined) {
        return refuse(grid->empty() ? "there is no surface" : "the surface has been reset");
    }
    if (grid->empty()) {
        return refuse("it has no control points");
    }
    const std::size_t rows = grid->size();
    const std::size_t columns = (*grid)[0].size();
    for (const std::string& problem :
         {orderProblem(orderU, columns, "U"), orderProblem(orderV, rows, "V")}) {
        if (!problem.empty()) {
            return refuse(problem);
        }
    }
    for (const std::string& problem :
         {knotProblem(knotsU, orderU, "U"), knotProblem(knotsV, orderV, "V")}) {
        if (!problem.empty()) {
            return refuse(problem);
        }
    }
    if (!(uMax > uMin)) {
        return refuse("the knots in U give the empty range [" + shortestText(uMin) + ", " +
                      shortestText(uMax) + "]");
    }
    if (!(vMax > vMin)) {
        return refuse("the knots in V give the empty range [" + shortestText(vMin) + ", " +
                      shortestText(vMax) + "]");
    }
    // Every curve and object is computed from the grid: a ragged grid or a point that is not
    // a number would reach the display as points that are not numbers.
    if (!gridFinite) {
        for (const std::vector<Point3>& row : *grid) {
            if (row.size() != columns) {
                return refuse("the rows of control points differ in length");
            }
        }
        return refuse("a control point has a coordinate that is not a finite number");
    }
    if (!weightsFitGrid || badWeights > 0) {
        return refuse(weightProblem());
    }
    return true;
}

std::string BSplineSurface::weightProblem() const {
    if (!weightsFitGrid) {
        const auto shape = [](std::size_t rows, std::size_t columns) {
            return std::to_string(rows) + " rows of " + std::to_string(columns);
        };
        for (std::size_t j = 0; j < weights.size() && j < grid->size(); ++j) {
            if (weights[j].size() != (*grid)[j].size()) {
                return "row J = " + std::to_string(j) + " holds " +
                       std::to_string(weights[j].size()) + " weights but " +
                       std::to_string((*grid)[j].size()) + " control points";
            }
        }
        return "there are weights in " +
               shape(weights.size(), weights.empty() ? 0 : weights[0].size()) +
               ", but control points in " +
               shape(grid->size(), grid->empty() ? 0 : (*grid)[0].size());
    }
    for (std::size_t j = 0; j < weights.size(); ++j) {
        for (std::size_t i = 0; i < weights[j].size(); ++i) {
            const double w = weights[j][i];
            if (!(w > 0.0) || !std::isfinite(w)) {
                return "the weight at I = " + std::to_string(i) + ", J = " + std::to_string(j) +
                       " is " + shortestText(w) + "; a weight must be a finite number above 0";
            }
        }
    }
    return {};
}

void BSplineSurface::summarizeWeights() {
    weightsBesidesOne = 0;
    badWeights = 0;
    extremeWeights = 0;
    weightsFitGrid = weights.empty() || weights.size() == grid->size();
    for (std::size_t j = 0; j < weights.size(); ++j) {
        if (j < grid->size() && weights[j].size() != (*grid)[j].size()) {
            weightsFitGrid = false;
        }
        for (double w : weights[j]) {
            weightsBesidesOne += w != 1.0 ? 1 : 0;
            badWeights += !(w > 0.0) || !std::isfinite(w) ? 1 : 0;
            extremeWeights += extremeWeight(w) ? 1 : 0;
        }
    }
}

void BSplineSurface::setWeights(const WeightGrid& w) {
    weights = w;
    summarizeWeights();
}

double BSplineSurface::getWeight(int row, int column) const {
    if (weights.empty()) {
        return 1.0;
    }
    if (row < 0 || static_cast<std::size_t>(row) >= weights.size() || column < 0 ||
        static_cast<std::size_t>(column) >= weights[row].size()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return weights[row][column];
}

bool BSplineSurface::setWeight(int row, int column, double w) {
    if (row < 0 || static_cast<std::size_t>(row) >= grid->size() || column < 0 ||
        static_cast<std::size_t>(column) >= (*grid)[row].size()) {
        return false;
    }
    if (weights.empty()) {
        if (w == 1.0) {
            return true;
        }
        weights.reserve(grid->size());
        for (const std::vector<Point3>& points : *grid) {
            weights.emplace_back(points.size(), 1.0);
        }
        weightsFitGrid = true;
    }
    if (static_cast<std::size_t>(row) >= weights.size() ||
        static_cast<std::size_t>(column) >= weights[row].size()) {
        return false;
    }
    const auto bad = [](double x) { return !(x > 0.0) || !std::isfinite(x); };
    double& held = weights[row][column];
    weightsBesidesOne = weightsBesidesOne - (held != 1.0 ? 1 : 0) + (w != 1.0 ? 1 : 0);
    badWeights = badWeights - (bad(held) ? 1 : 0) + (bad(w) ? 1 : 0);
    extremeWeights = extremeWeights - (extremeWeight(held) ? 1 : 0) + (extremeWeight(w) ? 1 : 0);
    held = w;
    return true;
}

void BSplineSurface::summarizeGrid() {
    gridFinite = true;
    gridMagnitude = 0.0;
    const std::size_t columns = grid->empty() ? 0 : (*grid)[0].size();
    // Without branches and with one maximum a coordinate, so that a grid of a million points
    // costs no more than reading it once. A NaN is no maximum and makes the grid not finite.
    double mx = 0.0;
    double my = 0.0;
    double mz = 0.0;
    bool finite = true;
    constexpr double kLargest = std::numeric_limits<double>::max();
    for (const std::vector<Point3>& row : *grid) {
        finite = finite && row.size() == columns;
        for (const Point3& p : row) {
            const double ax = std::fabs(p.x);
            const double ay = std::fabs(p.y);
            const double az = std::fabs(p.z);
            finite &= (ax <= kLargest) & (ay <= kLargest) & (az <= kLargest);
            mx = mx < ax ? ax : mx;
            my = my < ay ? ay : my;
            mz = mz < az ? az : mz;
        }
    }
    gridFinite = finite;
    gridMagnitude = std::max({mx, my, mz});
}

bool BSplineSurface::rationalSumsBounded() const {
    // A weighted point is at most 1e200 in each coordinate, the weight sums are at least 1e-100,
    // and their quotients at most 1e300.
    return extremeWeights == 0 && gridMagnitude <= 1e100;
}

double BSplineSurface::homogeneousWeightScale() const {
    if (rationalSumsBounded()) {
        return 1.0;
    }
    double largest = 0.0;
    for (const std::vector<double>& row : weights) {
        for (double w : row) {
            largest = std::max(largest, w);
        }
    }
    return largest > 0.0 && std::isfinite(largest) ? 1.0 / largest : 1.0;
}

bool BSplineSurface::evaluatesFast() const {
    // Basis values are at most about 1 and a basis sum that is not refused is at least
    // kTolerance, so below this no weighted sum of the points can overflow.
    constexpr double kLargestFastCoordinate = 1e280;
    return !isRational() && isUsable() && gridMagnitude <= kLargestFastCoordinate;
}

void BSplineSurface::setOrders(int u, int v) {
    orderU = u;
    orderV = v;
}

void BSplineSurface::setIsocurveCounts(int countU, int countV) {
    isocurveCountU = countU;
    isocurveCountV = countV;
}

void BSplineSurface::setSamplesPerCurve(int samplesU, int samplesV) {
    samplesPerCurveU = samplesU;
    samplesPerCurveV = samplesV;
}

void BSplineSurface::setKnotsU(const KnotVector& knots) {
    knotsU = knots;
    makeDefaultKnots(ParamDirection::U);
    updateParamRange(ParamDirection::U);
}

void BSplineSurface::setKnotsV(const KnotVector& knots) {
    knotsV = knots;
    makeDefaultKnots(ParamDirection::V);
    updateParamRange(ParamDirection::V);
}

void BSplineSurface::setGrid(const ControlGrid& g) {
    grid = std::make_shared<ControlGrid>(g);
    summarizeGrid();
    // Whether the weights still have the grid's shape.
    summarizeWeights();
}

void BSplineSurface::setEvalPoint(ParamPoint p) {
    evalPoint.u = clampToRange(p.u, uMin, uMax);
    evalPoint.v = clampToRange(p.v, vMin, vMax);
}

void BSplineSurface::updateParamRange(ParamDirection direction) {
    const bool isU = direction == ParamDirection::U;
    const KnotVector& knots = isU ? knotsU : knotsV;
    const int order = isU ? orderU : orderV;
    // Too few knots for the order leave the range as it was; isUsable refuses such knots.
    if (knots.empty() || !knotsHoldRange(knots, order)) {
        return;
    }
    const double low = knots[order - 1];
    const double high = knots[knots.size() - order];
    if (isU) {
        uMin = low;
        uMax = high;
    } else {
        vMin = low;
        vMax = high;
    }
}

void BSplineSurface::makeDefaultKnots(ParamDirection direction) {
    const bool isU = direction == ParamDirection::U;
    KnotVector& knots = isU ? knotsU : knotsV;
    if (!knots.empty()) {
        return;
    }
    const int k = isU ? orderU : orderV;
    const long long n = isU ? (grid->empty() ? 0 : static_cast<long long>((*grid)[0].size()))
                            : static_cast<long long>(grid->size());
    // An order above the control-point count leaves the surface unusable whatever its knots;
    // for orders no grid could reach, build none instead of billions of knots.
    if (k > n && k > kLargestDefaultOrder) {
        return;
    }
    for (int i = 0; i < k; ++i) {
        knots.push_back(0.0);
    }
    if (n > k) {
        const long long d = n - k;
        const double step = 1.0 / static_cast<double>(d + 1);
        double value = step;
        for (long long i = 0; i < d; ++i) {
            knots.push_back(value);
            value = value + step;
        }
    }
    for (int i = 0; i < k; ++i) {
        knots.push_back(1.0);
    }
    updateParamRange(direction);
}

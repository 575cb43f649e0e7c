// Surface points and derivatives by reduction to isoparametric curves, and knot insertion.
#include "surface/bspline_surface.h"

#include "kernel/knot_operations.h"
#include "kernel/number_text.h"
#include "surface/isocurve_setup.h"
#include "surface/rational_evaluation.h"
#include "surface/surface_evaluator.h"
#include "surface/window_basis.h"

#include <algorithm>
#include <exception>
#include <string>

namespace {

// Throws, as an evaluation there would, when t lies outside the domain the knots give.
void requireInDomain(const KnotVector& knots, int order, double t) {
    // The knots are checked before they are indexed. Both ends belong to the domain: with order 3
    // and knots 0 0 0 1 2 2 2 it runs from knots[2] = 0 to knots[4] = 2. The negated comparison
    // also refuses a t that is not a number.
    if (!knotsHoldRange(knots, order) ||
        !(t >= knots[order - 1] && t <= knots[knots.size() - order])) {
        throw std::exception();
    }
}

} // namespace

// Usability is tested before the grid is dereferenced, so callers get an exception in place of an
// evaluator over an unusable surface. The weight scale is set here after construction, which is
// why the rational paths in this class fetch their evaluator from this method.
RationalEvaluator BSplineSurface::rationalEvaluator() const {
    if (!isUsable()) {
        throw std::exception();
    }
    RationalEvaluator evaluator(orderU, orderV, knotsU, knotsV, *grid, weights);
    evaluator.weightScale = homogeneousWeightScale();
    return evaluator;
}

// The direction names the parameter held at t, so the curve returned runs along the other one: U
// gives the curve at u = t, with the knots, order and sample count of V.
BSpline BSplineSurface::isocurve(ParamDirection direction, double t) const {
    const bool atU = direction == ParamDirection::U;
    if (isRational()) {
        // Each line's homogeneous point at t is a weighted control point of the curve.
        const RationalEvaluator s = rationalEvaluator();
        const int order = atU ? orderU : orderV;
        const KnotVector& knots = atU ? knotsU : knotsV;
        const std::size_t count = atU ? (*grid)[0].size() : grid->size();
        const std::size_t lines = atU ? grid->size() : (*grid)[0].size();
        requireInDomain(knots, order, t);
        std::vector<double> R(static_cast<std::size_t>(order));
        BasisWorkspace ws;
        int start = 0;
        // The basis values are the same for every line, so they are worked out once. They apply to
        // order consecutive control points from start on: order 3 with start 2 blends points 2, 3
        // and 4.
        if (!windowBasis(knots, order - 1, static_cast<int>(count), t, 0, ws, start, R.data())) {
            throw std::exception();
        }
        std::vector<WeightedPoint> points;
        points.reserve(lines);
        for (std::size_t l = 0; l < lines; ++l) {
            Point4 h;
            for (int o = 0; o < order; ++o) {
                const int line = static_cast<int>(l);
                h += (atU ? s.homogeneousAt(line, start + o) : s.homogeneousAt(start + o, line)) *
                     R[o];
            }
            // The sum is split into a point and its weight, as the curve expects. Homogeneous x 0
            // with w 1 and x 12 with w 3, blended half and half, give x 6 with w 2, hence the
            // point 3 with weight 2.
            points.push_back({cartesian(h), h.w});
        }
        BSpline result;
        result.setDegree(degreeForOrder(atU ? orderV : orderU));
        result.setKnots(atU ? knotsV : knotsU);
        result.setStep(atU ? knotRangeWidth(knotsV, orderV) / samplesPerCurveV
                           : knotRangeWidth(knotsU, orderU) / samplesPerCurveU);
        result.setControlPoints(std::move(points));
        return result;
    }
    BSpline inner;
    BSpline result;
    if (atU) {
        inner.setDegree(degreeForOrder(orderU));
        inner.setKnots(knotsU);
        result.setDegree(degreeForOrder(orderV));
        result.setKnots(knotsV);
        result.setStep(knotRangeWidth(knotsV, orderV) / samplesPerCurveV);
        // Grid rows already run along U, so each can be evaluated at u = t as it stands. The
        // constant-v branch needs the columns as lines and therefore transposes first.
        loadIsocurvePoints(inner, result, *grid, t);
    } else {
        inner.setDegree(degreeForOrder(orderV));
        inner.setKnots(knotsV);
        result.setDegree(degreeForOrder(orderU));
        result.setKnots(knotsU);
        result.setStep(knotRangeWidth(knotsU, orderU) / samplesPerCurveU);
        loadIsocurvePoints(inner, result, transposeGrid(*grid), t);
    }
    return result;
}

// The rational case has to come first, because SurfaceEvaluator is handed no weights. When neither
// evaluator applies, the point is found on the curve at constant v, evaluated at u.
Point3 BSplineSurface::pointAt(double u, double v) const {
    if (isRational()) {
        return rationalEvaluator().at(u, v).point;
    }
    if (evaluatesFast()) {
        return SurfaceEvaluator(orderU, orderV, knotsU, knotsV, *grid).point(u, v);
    }
    const BSpline c = isocurve(ParamDirection::V, v);
    return pointToClosingEnd(c, u);
}

Point3 BSplineSurface::firstDerivative(ParamDirection direction, double u, double v) const {
    if (isRational() && (direction == ParamDirection::U || direction == ParamDirection::V)) {
        const SurfaceDerivatives d = rationalEvaluator().at(u, v);
        return direction == ParamDirection::U ? d.su : d.sv;
    }
    if (direction == ParamDirection::U || direction == ParamDirection::V) {
        if (evaluatesFast()) {
            return partialDerivative(
                direction == ParamDirection::U ? DerivativeKind::Du : DerivativeKind::Dv, u, v);
        }
    }
    // The directions cross over: the derivative in u is taken along the curve at constant v, and
    // the other way round. A direction that is neither U nor V reaches the default point at the
    // end without any evaluation.
    switch (direction) {
    case ParamDirection::U:
        return isocurve(ParamDirection::V, v).derivative(u, 1);
    case ParamDirection::V:
        return isocurve(ParamDirection::U, u).derivative(v, 1);
    }
    return Point3();
}

Point3 BSplineSurface::partialDerivative(DerivativeKind kind, double u, double v) const {
    if (isRational()) {
        switch (kind) {
        case DerivativeKind::Du:
            // Each call evaluates the whole set of derivatives and keeps one. Code that needs
            // several at the same place does better with a single at(), as updateFrame does.
            return rationalEvaluator().at(u, v).su;
        case DerivativeKind::Dv:
            return rationalEvaluator().at(u, v).sv;
        case DerivativeKind::Duu:
            return rationalEvaluator().at(u, v).suu;
        case DerivativeKind::Dvv:
            return rationalEvaluator().at(u, v).svv;
        case DerivativeKind::Duv:
            return rationalEvaluator().at(u, v).suv;
        }
        return Point3();
    }
    if (evaluatesFast()) {
        const SurfaceEvaluator evaluator(orderU, orderV, knotsU, knotsV, *grid);
        // Entry k receives the derivative of order k, so three entries are enough for the second
        // derivatives.
        Point3 d[3];
        switch (kind) {
        case DerivativeKind::Du:
            evaluator.alongU(u, v, 1, d);
            return d[1];
        case DerivativeKind::Dv:
            evaluator.alongV(u, v, 1, d);
            return d[1];
        case DerivativeKind::Duu:
            evaluator.alongU(u, v, 2, d);
            return d[2];
        case DerivativeKind::Dvv:
            evaluator.alongV(u, v, 2, d);
            return d[2];
        case DerivativeKind::Duv:
            return evaluator.mixed(u, v);
        }
        return Point3();
    }
    switch (kind) {
    case DerivativeKind::Du:
        return isocurve(ParamDirection::V, v).derivative(u, 1);
    case DerivativeKind::Dv:
        return isocurve(ParamDirection::U, u).derivative(v, 1);
    case DerivativeKind::Duu:
        return isocurve(ParamDirection::V, v).derivative(u, 2);
    case DerivativeKind::Dvv:
        return isocurve(ParamDirection::U, u).derivative(v, 2);
    case DerivativeKind::Duv: {
        // d/dv of dS/du: each row's u-derivative is a control point of the curve in V whose
        // v-derivative is the mixed derivative. Exact, unlike a difference quotient in v.
        requireInDomain(knotsU, orderU, u);
        requireInDomain(knotsV, orderV, v);
        // One curve object serves all rows, since they share the U knots and only the control
        // points change. For S = uv with order 2 both ways, the rows 0 0 and 0 1 have
        // u-derivatives 0 and 1, and the curve through those has v-derivative 1.
        BSpline row;
        row.setDegree(degreeForOrder(orderU));
        row.setKnots(knotsU);
        std::vector<Point3> rowDerivatives;
        rowDerivatives.reserve(grid->size());
        for (const std::vector<Point3>& points : *grid) {
            row.setControlPoints(points);
            rowDerivatives.push_back(row.derivative(u, 1));
        }
        BSpline column;
        column.setDegree(degreeForOrder(orderV));
        column.setKnots(knotsV);
        column.setControlPoints(rowDerivatives);
        return column.derivative(v, 1);
    }
    }
    return Point3();
}

bool BSplineSurface::insertSurfaceKnot(ParamDirection direction, double value) {
    std::string reason;
    return insertSurfaceKnot(direction, value, reason);
}

// Returns false with a reason when the knot is refused, and by then neither grid, knots nor
// weights have been replaced. On success the reason is left as the caller passed it. A direction
// that is neither U nor V counts as success with nothing done.
bool BSplineSurface::insertSurfaceKnot(ParamDirection direction, double value,
                                       std::string& reason) {
    const bool inU = direction == ParamDirection::U;
    if (!inU && direction != ParamDirection::V) {
        return true;
    }
    const int order = inU ? orderU : orderV;
    const KnotVector& knots = inU ? knotsU : knotsV;
    const double low = inU ? uMin : vMin;
    const double high = inU ? uMax : vMax;
    const std::string range =
        "The value must lie in [" + shortestText(low) + ", " + shortestText(high) + ").";
    // This must precede the multiplicity test: with order 0, a value that appears 0 times would
    // already count as appearing as often as allowed.
    if (order < 1) {
        reason = "The order in " + std::string(inU ? "U" : "V") +
                 " is below 1, so no knot can be inserted.";
        return false;
    }
    // A knot as often as the order is a break in the surface; once more would leave a control
    // point that does nothing.
    const auto multiplicity = std::count(knots.begin(), knots.end(), value);
    // The count compares exactly, so a value differing in its last digit is a new knot. With knots
    // 0 0 0 1 2 2 2, order 3 and range [0, 2), inserting 0 reports the three appearances, while 2
    // reports the range.
    if (multiplicity >= order) {
        reason = value >= low && value < high
                     ? "The knot " + shortestText(value) + " already appears " +
                           std::to_string(multiplicity) + " times, as often as the order allows."
                     : range;
        return false;
    }
    if (isRational()) {
        // In homogeneous coordinates, which the curve's insertion does not blend.
        const std::string problem = shapeProblem(direction);
        KnotRefinement insertion;
        // The plan reads the grid's dimensions, so it is made only once the shape has raised no
        // problem. It depends on knots and point count alone, which lets one plan serve every
        // line.
        if (!problem.empty() ||
            !insertion.plan(order - 1, knots, inU ? (*grid)[0].size() : grid->size(), {value})) {
            // A value outside the range is reported ahead of any problem of shape; the negation
            // puts a value that is not a number in the same case.
            reason = !(value >= low && value < high) ? range
                     : !problem.empty()              ? problem
                                        : "The knot vector in " + std::string(inU ? "U" : "V") +
                                              " does not suit the control points.";
            return false;
        }
        std::vector<std::vector<Point4>> lines = homogeneousLines(direction);
        for (std::vector<Point4>& line : lines) {
            std::vector<Point4> inserted;
            insertion.apply(line, inserted);
            line.swap(inserted);
        }
        // Knots and points are handed over together because both grow by one: at order 3, 4 points
        // with 7 knots become 5 points with 8.
        replaceHomogeneous(direction, order, insertion.newKnots(), lines);
        return true;
    }
    const ControlGrid lines = inU ? *grid : transposeGrid(*grid);
    ControlGrid newLines;
    newLines.reserve(lines.size());
    BSpline curve;
    curve.setDegree(degreeForOrder(order));
    curve.setKnots(knots);
    for (const std::vector<Point3>& line : lines) {
        curve.setControlPoints(line);
        // Every line starts from the surface's knots, not from the previous line's result.
        curve.setKnots(knots);
        // A refusal at any line abandons the whole insertion; the lines finished so far exist only
        // in newLines.
        if (!curve.insertKnot(value)) {
            reason = value >= low && value < high
                         ? "The knot vector in " + std::string(inU ? "U" : "V") +
                               " does not suit the control points."
                         : range;
            return false;
        }
        std::vector<Point3> points;
        for (const WeightedPoint& wp : curve.getControlPoints()) {
            points.push_back(wp.point);
        }
        newLines.push_back(points);
    }
    // Taken as a copy, because knots refers to the surface's own vector. With no lines the loop
    // inserted nothing, and the knots stay as they were.
    const KnotVector newKnots = lines.empty() ? knots : curve.getKnots();
    // Every weight is 1 here: none is needed for the new grid.
    weights.clear();
    // Between the two setters the grid already has the extra point per line while the knots lack
    // theirs, so both must run before the surface is evaluated. For V the lines are columns and
    // are turned back into rows first.
    if (inU) {
        setGrid(newLines);
        setKnotsU(newKnots);
    } else {
        setGrid(transposeGrid(newLines));
        setKnotsV(newKnots);
    }
    return true;
}

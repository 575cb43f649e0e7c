// A rational B-spline curve of any degree over a knot vector, with weighted control points.
#pragma once

#include "kernel/curve.h"
#include "kernel/knot_vector.h"

#include <string>
#include <utility>
#include <vector>

class BSpline : public Curve {
public:
    BSpline() = default;

    // Setters store what they are given, except setKnots, which refuses a decreasing pair.
    void setDegree(unsigned p) { degree = p; }
    void setStep(double h) { step = h; }
    // False, changing nothing, when some knot is greater than its successor. Clears autoKnots.
    bool setKnots(const KnotVector& v);
    // Replaces the polygon; every point gets weight 1. Knots are untouched.
    void setControlPoints(const std::vector<Point3>& points);
    // Replaces the polygon with points of their own weights. Knots are untouched.
    void setControlPoints(std::vector<WeightedPoint> points) { controlPoints = std::move(points); }

    // Accessors (copies)
    unsigned getDegree() const { return degree; }
    double getStep() const { return step; }
    KnotVector getKnots() const { return knots; }
    std::vector<WeightedPoint> getControlPoints() const { return controlPoints; }
    std::vector<double> getSampleParams() const { return sampleParams; }

    // K >= count + p + 1, K != 0 and K >= 2p + 1.
    bool isValid() const;

    // N(i, p)(u) on this curve's knots (Cox-de Boor, knot differences <= kTolerance count as 0);
    // 0 for any i or p outside the knot vector.
    double basisFunction(double u, int i, int p) const;
    // The curve point at u. Throws std::exception when K < 2p + 1, u lies outside the domain
    // [U[p], U[K-p-1]] or is NaN, or the weighted basis sum is within kTolerance of 0 (which
    // includes the closing end of a clamped knot vector and an empty polygon).
    Point3 evaluate(double u) const;
    // The k-th derivative at u; also defined at the upper domain end. The zero point when the
    // curve is not valid, has fewer than degree + 1 control points, or k < 0.
    Point3 derivative(double u, int k) const;

    // Samples from U[p] in steps of `step` while u <= U[K-p-1]; a parameter where the weighted
    // basis sum is 0 takes derivative(u, 0). Empty when K < 2p + 1, or when the step or the
    // domain ends cannot make progress (step not positive, NaN or infinite bounds).
    void sample() override;
    // 0 when the curve is not valid; otherwise as Curve's.
    DisplayId makeDisplayObject() override;

    // When autoKnots is set: count + p + 2 (or count + p + 1) knots 0, h, 2h, ... up to 1.
    void makeUniformKnots();
    // As Curve's, then makeUniformKnots when the point was added.
    bool addControlPoint(const Point3& point, double weight, int index) override;

    // Inserts knot u once, keeping the shape (one more control point and knot). False, changing
    // nothing, unless p < k <= count, k being u's place in the new knots, and the new knots
    // reach index k + p + 1.
    bool insertKnot(double u);

    // Bracketed object description; empty for a curve without control points.
    std::string toObjectText(int id) const override;
    // Order, knots and control points as plain lines; empty without control points.
    std::string toKnotListText(int unused) const override;

private:
    void weightedSums(double u, bool finiteKnots, bool skipZeros, Point3& numerator,
                      double& denominator, std::vector<double>& basis) const;

    KnotVector knots;
    unsigned degree = 1;
    bool autoKnots = true;
    double step = 0.01;
    std::vector<double> sampleParams;
};

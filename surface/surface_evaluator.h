// Evaluation of a usable surface on shared basis values: each basis value is computed once per
// parameter and only the rows and columns that a span needs are read. Internal to the surface.
#pragma once

#include "io/surface_file_data.h"
#include "kernel/knot_vector.h"
#include "kernel/point3.h"
#include "render/display_table.h"

#include <limits>
#include <memory>
#include <vector>

// The surface's data, read in place. Every result is the same double, and every failure the same
// std::exception, as the reduction to one-dimensional curves gives. Needs finite, non-decreasing
// knots, 1 <= order <= count in each direction, and a rectangular grid of finite points small
// enough that no sum of them overflows.
class SurfaceEvaluator {
public:
    SurfaceEvaluator(int orderU, int orderV, const KnotVector& knotsU, const KnotVector& knotsV,
                     const ControlGrid& grid)
        : orderU(orderU), orderV(orderV), knotsU(knotsU), knotsV(knotsV), grid(grid) {}

    // S(u, v).
    Point3 point(double u, double v) const;
    // The derivatives 0 .. k in u of the curve at v (k in u of the curve at u along v for
    // alongV) into out[0 .. k].
    void alongU(double u, double v, int k, Point3* out) const;
    void alongV(double u, double v, int k, Point3* out) const;
    // The exact mixed derivative.
    Point3 mixed(double u, double v) const;

    struct Frame {
        Point3 point;
        Point3 su;
        Point3 sv;
        Point3 suu;
        Point3 svv;
        Point3 suv;
    };
    // Everything the frame needs at (u, v); false, with f untouched, when S(u, v) cannot be
    // evaluated.
    bool frame(double u, double v, Frame& f) const;

    int orderU;
    int orderV;
    const KnotVector& knotsU;
    const KnotVector& knotsV;
    const ControlGrid& grid;
    // When known, at least the magnitude of every coordinate of the grid, all of them finite.
    double magnitude = std::numeric_limits<double>::infinity();

private:
    // frame for any span and degree, on the reused scratch storage.
    bool generalFrame(double u, double v, Frame& f) const;
};

// What the curves of one family share, which a move of control points leaves as it is: the
// sample parameters along the curves and the basis weights at each. They depend only on the
// knots, degree and control-point count along the curves and on the sample step.
struct IsocurveSampling {
    // What they were made for.
    KnotVector knots;
    int p = 0;
    int count = 0;
    double sampleStep = 0.0;

    bool valid = false;
    // The degree and control-point count of the curves, in the direction of the samples.
    int degree = 0;
    int lineCount = 0;
    // Every window of p + 1 weights lies inside the control points (there are at least p + 1).
    bool windowed = false;
    std::vector<double> sampleParams;
    // Per sample: the control point of its first weight and the reciprocal of the basis sum.
    // Within a window, a weight outside the sample's own basis range is +0, which changes no
    // sum of finite points.
    std::vector<int> windowStart;
    std::vector<double> reciprocals;
    // The largest sum of weight magnitudes times reciprocal over the samples outside closingEnds.
    double largestGain = 0.0;
    // p + 1 weights per sample.
    std::vector<double> weights;
    // The samples whose basis values are all 0, evaluated apart.
    std::vector<std::size_t> closingEnds;
};

// The isoparametric curves of one family (U: at constant u, running along V), which share the
// basis values of their common sample parameters.
class IsocurveFamily {
public:
    // A curve's samples are written into the last of buffers, if any, which it takes over. The
    // sampling is taken from `reuse` when that was made for the same knots, degree, count and
    // step along the curves (bit for bit), and made anew otherwise.
    IsocurveFamily(const SurfaceEvaluator& surface, bool atU, double sampleStep,
                   std::vector<std::vector<Point3>>& buffers,
                   std::shared_ptr<const IsocurveSampling> reuse = nullptr);

    // Registers the polyline of the curve at t and returns its id, 0 when the curve gives none
    // (not a valid curve, fewer than two samples or a sample that is not a finite point).
    // Throws like the curve's construction.
    DisplayId draw(double t);
    // The sample parameter of each vertex of the last polyline drawn.
    const std::vector<double>& params() const { return m_sampling->sampleParams; }
    // The last curve drawn as a B-spline of its own: its control points (the surface reduced at
    // its parameter), degree and knots.
    const std::vector<Point3>& controlPoints() const { return linePoints; }
    int curveDegree() const { return m_sampling->degree; }
    const KnotVector& curveKnots() const { return atU ? s.knotsV : s.knotsU; }
    // The sampling the curves were drawn with, for a later family of the same surface.
    const std::shared_ptr<const IsocurveSampling>& sampling() const { return m_sampling; }

private:
    const SurfaceEvaluator& s;
    bool atU;
    std::shared_ptr<const IsocurveSampling> m_sampling;
    std::vector<Point3> linePoints;
    std::vector<std::vector<Point3>>& buffers;
};

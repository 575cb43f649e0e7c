// The step-by-step surface evaluation kept as the reference: every basis value by the recursion
// over every control point, every curve built from every row, as plain data.
#pragma once

#include "io/surface_file_data.h"
#include "kernel/knot_vector.h"
#include "kernel/point3.h"

#include <vector>

namespace reference {

struct WeightedPoint {
    Point3 point;
    double weight = 1.0;
};

int findSpan(int n, int p, double u, const KnotVector& U);
std::vector<std::vector<double>> basisDerivatives(int span, double u, int p, int m,
                                                  const KnotVector& U);
int binomial(int n, int k);
std::vector<Point3> curveDerivatives(int n, int p, const KnotVector& U,
                                     const std::vector<Point3>& P, double u, int d);
std::vector<Point3> rationalDerivatives(const std::vector<Point3>& A, const std::vector<double>& w,
                                        int d);

// The curve's evaluation, sampling and derivatives, without display objects.
class BSpline {
public:
    void setDegree(unsigned p) { degree = p; }
    void setStep(double h) { step = h; }
    bool setKnots(const KnotVector& v);
    void setControlPoints(const std::vector<Point3>& points);
    bool isValid() const;
    double basisFunction(double u, int i, int p) const;
    Point3 evaluate(double u) const;
    // evaluate, or at the closing end of the domain, where it refuses, derivative(u, 0).
    Point3 pointToClosingEnd(double u) const;
    Point3 derivative(double u, int k) const;
    void sample();

    std::vector<Point3> samples;
    std::vector<double> sampleParams;

private:
    std::vector<WeightedPoint> controlPoints;
    KnotVector knots;
    unsigned degree = 1;
    double step = 0.01;
};

struct Param {
    double u = 0.0;
    double v = 0.0;
};

// One drawn isoparametric curve: its vertices and the (u, v) of each.
struct Isocurve {
    std::vector<Point3> points;
    std::vector<Param> params;
};

// The frame at the evaluation point as the surface stores it.
struct Frame {
    Point3 surfacePoint;
    Point3 derivU;
    Point3 derivV;
    Point3 unitNormal;
    bool computed = false;
    Point3 suu;
    Point3 svv;
    Point3 suv;
    double k1 = 0.0;
    double k2 = 0.0;
    Point3 d1;
    Point3 d2;
};

// The defining data and display settings of a surface (knots given in full).
struct SurfaceModel {
    int orderU = 0;
    int orderV = 0;
    KnotVector knotsU;
    KnotVector knotsV;
    ControlGrid grid;
    int isocurveCountU = 40;
    int isocurveCountV = 40;
    int samplesPerCurveU = 300;
    int samplesPerCurveV = 300;
};

enum class Direction { U, V };
enum class Kind { Du, Dv, Duu, Dvv, Duv };

class Surface {
public:
    explicit Surface(const SurfaceModel& model);

    bool isUsable() const;
    BSpline isocurve(Direction direction, double t) const;
    Point3 pointAt(double u, double v) const;
    Point3 firstDerivative(Direction direction, double u, double v) const;
    Point3 partialDerivative(Kind kind, double u, double v) const;

    // The full update: the curves of both families in creation order, then the frame. A failing
    // evaluation stops it, keeping what was computed; `failed` tells.
    void update(double u, double v);
    // The frame update alone; failures reach the caller.
    void updateFrame(double u, double v);

    std::vector<Isocurve> curves;
    Frame frame;
    bool failed = false;

private:
    void buildIsocurves(Direction direction);
    void buildTangentSegments(double u, double v);
    void buildNormalSegment();
    void buildCurvatureCircles(double u, double v);
    // The direction of curvature k; the zero vector for a flat k, or at an umbilic (umbilic set).
    Point3 principalDirection(double E, double F, double G, double L, double M, double N, double k,
                              bool& umbilic) const;

    SurfaceModel m;
    double uMin = 0.0;
    double uMax = 0.0;
    double vMin = 0.0;
    double vMax = 0.0;
};

} // namespace reference

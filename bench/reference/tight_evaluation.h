// The tight evaluation that the benchmarks hold the editor's to: plain loops over the non-zero
// basis values, no display objects and no failure rules, for a clamped surface.
#pragma once

#include "io/surface_file_data.h"
#include "kernel/knot_vector.h"
#include "kernel/point3.h"

#include <vector>

namespace tight {

// One family of isoparametric curves: the curve parameters and the shared sample parameters.
struct Family {
    bool atU = true;
    std::vector<double> curveParams;
    std::vector<double> sampleParams;
};

class Evaluator {
public:
    Evaluator(int orderU, int orderV, const KnotVector& knotsU, const KnotVector& knotsV,
              const ControlGrid& grid);

    // Every sample of every curve of the families into out, curve after curve.
    void sampleCurves(const std::vector<Family>& families, std::vector<Point3>& out);

    struct Frame {
        Point3 point, su, sv, suu, svv, suv, normal, d1, d2;
        double k1 = 0.0;
        double k2 = 0.0;
    };
    // The point, five derivatives, normal, principal curvatures and directions at (u, v).
    void frame(double u, double v, Frame& f);

private:
    int pU;
    int pV;
    const KnotVector& knotsU;
    const KnotVector& knotsV;
    int nU;
    int nV;
    // The grid row by row, flat.
    std::vector<Point3> points;
    std::vector<double> basis;
    std::vector<int> spans;
    std::vector<Point3> lines;
};

} // namespace tight

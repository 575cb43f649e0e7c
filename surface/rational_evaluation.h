// The evaluation of a rational surface: sums of homogeneous control points (x w, y w, z w, w)
// and the quotient rule that turns their derivatives into those of the surface. Internal to the
// surface; the polynomial surface keeps its own evaluation.
#pragma once

#include "io/surface_file_data.h"
#include "kernel/basis.h"
#include "kernel/knot_vector.h"
#include "kernel/point4.h"
#include "render/display_table.h"
#include "surface/surface_derivatives.h"

#include <vector>

// The homogeneous sums A(u, v) = sum of N_i(u) N_j(v) (w P, w)_ij and their derivatives, in the
// order of SurfaceDerivatives (A, Au, Av, Auu, Avv, Auv), as the surface S = A.xyz / A.w gives
// its own by the quotient rule.
SurfaceDerivatives quotientDerivatives(const Point4* A);

// A usable rational surface's data, read in place: orders, knots, a rectangular grid of finite
// points and weights of its shape, each a finite number above 0.
class RationalEvaluator {
public:
    RationalEvaluator(int orderU, int orderV, const KnotVector& knotsU, const KnotVector& knotsV,
                      const ControlGrid& grid, const WeightGrid& weights)
        : orderU(orderU), orderV(orderV), knotsU(knotsU), knotsV(knotsV), grid(grid),
          weights(weights) {}

    // The point and derivatives at (u, v); on the closing edges the last span gives them.
    // Throws std::exception for a parameter outside its range (or NaN) and where the basis
    // functions that have control points sum to less than kTolerance.
    SurfaceDerivatives at(double u, double v) const;

    // The control point of row j (along V), column i (along U) in homogeneous form, its weight
    // scaled by weightScale.
    Point4 homogeneousAt(int j, int i) const {
        return homogeneous(grid[j][i], weights[j][i] * weightScale);
    }

    int orderU;
    int orderV;
    const KnotVector& knotsU;
    const KnotVector& knotsV;
    const ControlGrid& grid;
    const WeightGrid& weights;
    // Every weight times the same factor gives the same surface: below 1 where the weights'
    // products with the coordinates could otherwise overflow.
    double weightScale = 1.0;
};

// The isoparametric curves of one family of a rational surface (U: at constant u, running
// along V), sampled at the parameters the polynomial family takes, sharing their basis values.
class RationalIsocurveFamily {
public:
    // A curve's samples are written into the last of buffers, if any, which it takes over.
    // Bounded: no sum of the surface's weighted points can overflow and no weight sum vanish,
    // so that the samples are finite wherever their basis is.
    RationalIsocurveFamily(const RationalEvaluator& surface, bool atU, double sampleStep,
                           bool bounded, std::vector<std::vector<Point3>>& buffers);

    // Registers the polyline of the curve at t and returns its id, 0 when the curve gives none
    // (not a valid curve, fewer than two samples or a sample that is not a finite point).
    // Throws std::exception for a t outside its range or where the basis fails, as the
    // surface's evaluation does.
    DisplayId draw(double t);
    // The sample parameter of each vertex of the last polyline drawn.
    const std::vector<double>& params() const { return sampleParams; }

private:
    const RationalEvaluator& s;
    bool atU;
    bool valid = false;
    // Every sample's basis is known and the sums are bounded: no sample needs a look.
    bool finiteSamples = false;
    int degree = 0;
    int lineCount = 0;
    std::vector<double> sampleParams;
    // Per sample, the first of its p + 1 lines and their values (not numbers where its basis
    // fails).
    std::vector<int> windowStart;
    std::vector<double> values;
    // The homogeneous points of the curve's control polygon at the last t.
    std::vector<Point4> linePoints;
    std::vector<double> sampleWeights;
    BasisWorkspace ws;
    std::vector<double> innerBasis;
    std::vector<const Point3*> pointRows;
    std::vector<const double*> weightRows;
    std::vector<std::vector<Point3>>& buffers;
};

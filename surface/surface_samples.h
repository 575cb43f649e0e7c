// The surface sampled on a lattice of parameters, for its shading and its analysis: the points,
// unit normals and curvatures (K, H, k1, k2) at every sample, each computed once.
#pragma once

#include "kernel/point3.h"
#include "surface/bspline_surface.h"

#include <cstddef>
#include <functional>
#include <vector>

// What the surface is at one sample.
struct SampleValues {
    Point3 point;
    // The unit normal; the zero vector where the tangents span no plane (a singular sample).
    Point3 normal;
    // Gaussian and mean curvature and the principal curvatures k1 <= k2, as the frame takes
    // them (signed against the normal Su x Sv); NaN at a singular sample.
    double gaussian = 0.0;
    double mean = 0.0;
    double k1 = 0.0;
    double k2 = 0.0;
    bool regular = false;
};

// `count` parameters from low to high in equal steps, both ends included exactly; count >= 2.
std::vector<double> latticeParams(double low, double high, int count);

// Samples a usable surface at every (us[i], vs[j]), row by row (j outer), and hands each row of
// us.size() values to `row` with its index j. On the closing edges the last span gives the
// values. False, calling nothing, when the surface is not usable or a list is empty.
bool sampleLattice(const BSplineSurface& surface, const std::vector<double>& us,
                   const std::vector<double>& vs,
                   const std::function<void(int j, const SampleValues* values)>& row);

// The samples the view shades and colours, kept as arrays that draw directly.
struct LatticeSamples {
    // Samples along u (columns) and along v (rows); the sample (i, j) is entry j * columns + i.
    int columns = 0;
    int rows = 0;
    std::vector<Point3> points;
    std::vector<Point3> normals;
    std::vector<double> gaussian;
    std::vector<double> mean;
    std::vector<double> k1;
    std::vector<double> k2;
    std::size_t singular = 0;

    bool empty() const { return points.empty(); }
};

// Lines of the shading lattice in a direction with `curves` isoparametric curves drawn: the
// curves' own parameters and, where they are few, lines between them, so that the shading is at
// least as fine as the curves and never coarser than 33 lines; at most 1025.
int shadingLines(int curves);

// The shading lattice of the whole domain, closing edges included, from the curve counts;
// empty for a surface that is not usable.
LatticeSamples shadingSamples(const BSplineSurface& surface);

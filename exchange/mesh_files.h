// OBJ and binary STL meshes of a surface: a lattice of samples with unit normals, two triangles a
// cell. Internal to exchange/ and its tests.
#pragma once

#include "exchange/exchange.h"
#include "io/surface_file_data.h"
#include "kernel/point3.h"

#include <string>
#include <vector>

// (cellsU + 1) x (cellsV + 1) samples over the whole domain, the ends included. Sample (i, j)
// lies at u[i], v[j] and is entry j * (cellsU + 1) + i of points and normals.
struct SurfaceSamples {
    int cellsU = 0;
    int cellsV = 0;
    double uMin = 0.0;
    double uMax = 0.0;
    double vMin = 0.0;
    double vMax = 0.0;
    std::vector<double> u;
    std::vector<double> v;
    std::vector<Point3> points;
    // Unit normals Su x Sv; at a singular sample (a tangent of zero length, parallel
    // tangents) the normalised average of its nearest regular neighbours'.
    std::vector<Point3> normals;
};

// Progress of one stage of a longer work: its share done maps to [from, to] of the whole.
struct ProgressStage {
    const ExchangeProgress& progress;
    double from;
    double to;
    // False when the callback asks to cancel.
    bool report(double share) const { return !progress || progress(from + (to - from) * share); }
};

// Samples a usable surface whose knot counts are control points plus order. The parameters are
// uMin + (uMax - uMin) i / cellsU, the last one exactly uMax. False, with the reason, for a
// surface without a regular point (order 1, collapsed to a curve or a point) and on a cancel.
bool sampleSurface(const SurfaceFileData& data, int cellsU, int cellsV,
                   const ProgressStage& progress, SurfaceSamples& samples, std::string& error);

// The cells of the coarsest mesh (within a few percent) whose triangles lie within tolerance of
// the surface everywhere, measured at sub samples of each cell; at least one cell a knot span.
// False, with the reason, when the mesh that needs exceeds the bounds of exchange.h.
bool cellsForTolerance(const SurfaceFileData& data, double tolerance, int& cellsU, int& cellsV,
                       std::string& error);

// The triangles of the mesh: two a cell, less those with two corners at one point (a cell at an
// edge collapsed to a point), which have no area and no normal.
std::size_t meshTriangleCount(const SurfaceSamples& samples);

// OBJ text: a comment naming the program and source, "o name", then every sample as "v", its
// normalised parameters as "vt" and its normal as "vn", and the triangles as "f a/a/a b/b/b
// c/c/c", wound counter-clockwise about the normal. Numbers are the shortest that read back as
// the same double. Source and name lose their line breaks and other control characters.
// False, leaving out unspecified, on a cancel.
bool objText(const SurfaceSamples& samples, const std::string& source, const std::string& name,
             const ProgressStage& progress, std::string& out);

// Binary STL of the same triangles and vertices: an 80-byte header that names the program
// (never beginning with "solid"), the triangle count, and per triangle its unit normal from
// the winding (the vertices' average for a triangle without area), its three vertices and a
// zero attribute, all little-endian. False on a cancel.
bool stlBytes(const SurfaceSamples& samples, const std::string& source,
              const ProgressStage& progress, std::string& out);

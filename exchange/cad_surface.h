// Between the editor's surface data and Open CASCADE's B-spline surfaces and faces. Internal to
// exchange/ and its tests.
#pragma once

#include "io/surface_file_data.h"

#include <Geom_BSplineSurface.hxx>
#include <Geom_Surface.hxx>
#include <TopoDS_Face.hxx>

#include <string>

// Why STEP and IGES cannot hold the data of a usable surface, or empty when they can: an order
// below 2 or above 26, a knot count other than control points plus order, or a knot repeated
// more often than Open CASCADE's B-splines allow (the order at the ends, the degree inside).
std::string cadRefusal(const SurfaceFileData& data);

// The data as a B-spline surface with the same degrees, knot values and multiplicities, and the
// control points and weights bit for bit (rational where some weight is not 1); null, with the
// reason, when cadRefusal or Open CASCADE refuses.
Handle(Geom_BSplineSurface) toGeomSurface(const SurfaceFileData& data, std::string& error);

// One untrimmed face over the whole domain of surface; null with the reason on failure.
TopoDS_Face wholeFace(const Handle(Geom_BSplineSurface) & surface, std::string& error);

// A non-periodic B-spline surface in the editor's layout: orders, flat knot vectors, rows of
// control points along V and, for a rational surface (weights not all equal), their weights.
bool fromGeomSurface(const Handle(Geom_BSplineSurface) & surface, SurfaceFileData& data,
                     std::string& error);

// The surface of face as a non-periodic B-spline, converted exactly: a B-spline or Bezier
// surface whole, a trimmed one over its trim, an unbounded or periodic one (plane, cylinder,
// swept surface) over the face's parameter bounds. trimmed tells whether the face's boundary
// leaves out part of that domain. Null, with the reason, for a surface that has no exact
// B-spline form (an offset of a free-form surface, a sweep of an offset curve).
Handle(Geom_BSplineSurface) faceSurface(const TopoDS_Face& face, bool& trimmed, std::string& error);

// True when GeomConvert turns surface into a B-spline without approximation: B-spline, Bezier
// and elementary surfaces, offsets that are again elementary, sweeps of lines, conics and
// B-spline curves. Otherwise false, with "its surface (...) has no exact B-spline form".
bool convertsExactly(Handle(Geom_Surface) surface, std::string& error);

// True when every edge of the face runs along the border of surface's parameter rectangle (its
// Bounds), so the face is the whole surface; sampled at a few points of each edge's curve.
bool boundedByDomain(const TopoDS_Face& face, const Handle(Geom_Surface) & surface);

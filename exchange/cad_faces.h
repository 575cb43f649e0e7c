// The faces of a CAD file as the user chooses among them: what each is, and its surface as our
// data, converted exactly or approximated within a tolerance. Internal to exchange/.
#pragma once

#include "exchange/exchange.h"

#include <TopoDS_Face.hxx>

#include <string>
#include <vector>

// The file's own type of the face's surface, as the face listing names it ("bspline", "plane",
// ... "other"); a trimmed surface is named after its basis.
std::string ownSurfaceType(const TopoDS_Face& face);

// The listing's entry for the face: types, orders and control points of its B-spline form
// (converted only for the analytic surfaces, whose conversion is a formula), size, area and the
// share its trim keeps. Never approximates.
FaceInfo describeFace(const TopoDS_Face& face, int index);
// describeFace of each face (index k + 1 for faces[k]), on several threads: describing a face
// only reads its shape and geometry (Open CASCADE's evaluation caches live in the adaptors each
// call makes, not in the shared curves and surfaces), so distinct faces, which share edges, are
// described at once.
std::vector<FaceInfo> describeFaces(const std::vector<TopoDS_Face>& faces);

// The face's surface as our data in result (data, warnings, deviation, tolerance, boundary,
// kept, face): exact where the surface has an exact B-spline form, else approximated within
// options.tolerance (0: 1e-7 of the face's size) unless options.exact. False with the reason in
// result.error ("face K: ..."; "the STEP file is damaged: ..." for a surface with a number that
// is not finite, format naming the file's format).
bool convertFace(const TopoDS_Face& face, int number, const char* format,
                 const ImportOptions& options, ImportResult& result);

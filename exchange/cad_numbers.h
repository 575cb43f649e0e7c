// Numbers a STEP or IGES file gives its geometry, checked before the translator makes anything
// of them: it would carry an infinity through, loop on it, or quietly turn a surface with a
// weight of 0 into a polynomial one of another shape. Internal to exchange/.
#pragma once

#include "io/surface_file_data.h"

#include <Interface_InterfaceModel.hxx>

#include <string>

// Why the model's numbers cannot make a surface, or empty when they can: a point coordinate,
// knot or weight that is not a finite number, a weight not above 0, a knot vector that
// decreases. The reason names the entity and the value.
std::string modelNumbersRefusal(const Handle(Interface_InterfaceModel) & model);

// The same of a surface as taken: every control point, knot and weight finite, weights above 0,
// knots that never decrease.
std::string surfaceNumbersRefusal(const SurfaceFileData& data);

// Makes every B-spline surface of the model read as its file writes it: the translator would
// otherwise make a surface that closes on itself periodic, and give it back with knots other
// than the file's (0 0 0 ... 1 1 1 as -0.25 0 0 ... 1 1 1.25). The closed and periodic flags
// are cleared; knots, weights and control points stay as they are.
void keepSurfacesAsWritten(const Handle(Interface_InterfaceModel) & model);

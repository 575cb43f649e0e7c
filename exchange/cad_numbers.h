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

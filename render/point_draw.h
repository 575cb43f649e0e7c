// Measured points drawn as small dots over the view, from a vertex array.
#pragma once

#include "kernel/point3.h"
#include "render/colour_map.h"

#include <cstddef>

// count points as round dots of diameter pixels, in one colour, unlit and depth tested.
void drawPointDots(const Point3* points, std::size_t count, Rgb colour, float pixels);
// The same with a colour a point.
void drawColouredPointDots(const Point3* points, const Rgb* colours, std::size_t count,
                           float pixels);

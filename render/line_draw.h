// Lines of analysis overlays from vertex arrays: segments in pairs and polylines, in one colour
// and width each, for combs and light lines.
#pragma once

#include "kernel/point3.h"
#include "render/colour_map.h"

#include <cstddef>

// GL_LINES over count points (pairs), and GL_LINE_STRIP over count points, in colour at width
// pixels. Nothing for fewer than two points. Restores the line width and the vertex array
// state; the current colour is left as set.
void drawLineSegments(const Point3* points, std::size_t count, Rgb colour, float width);
void drawLineStrip(const Point3* points, std::size_t count, Rgb colour, float width);

// Picking through the OpenGL selection buffer, and projection between window and world.
#pragma once

#include "kernel/point3.h"
#include "render/display_table.h"

#include <array>
#include <cstdint>

// Window positions here are in mouse convention: origin top left, y downward. Every conversion
// to OpenGL window coordinates uses winY = viewport height - y.

struct ViewportRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The OpenGL viewport, kept by the view on every resize with a positive size.
void setViewportRect(int x, int y, int width, int height);
ViewportRect viewportRect();

// The projection matrix (column order) as it was at the start of the latest pick; zeros before.
// Both conversions below use it, not the live projection.
const std::array<double, 16>& savedProjection();

// Draws the table in selection mode through a square window of 2 * pickFuzziness() pixels centred
// on (x, y) and keeps the hits for nextPickedId. The modelview matrix is left untouched. The
// selection buffer is sized from the table, so a pick never overflows however crowded it is.
// Objects that lie wholly outside the pick window are not drawn: the hits are the same.
void pickAt(const DisplayObjectTable& table, int x, int y);
void pickAt(int x, int y);
// How pickAt treats the objects outside its window. Drawing them all gives the same hits more
// slowly; it is kept as the plain form that the faster one is checked against.
enum class PickCulling { SkipOutside, DrawAll };
void pickAt(const DisplayObjectTable& table, int x, int y, PickCulling culling);
// The ids hit by the latest pick, highest first (the draw pass names them in ascending order);
// 0 when none is left.
DisplayId nextPickedId();

// The world points under (x, y) at the near (out[0]) and far (out[1]) planes, through the current
// modelview and the saved projection. False when a conversion fails; out[1] is written only
// after out[0] succeeded.
bool unprojectWindowPoint(int x, int y, Point3 out[2]);
// p in integer window coordinates (mouse convention), truncated toward zero. False when GLU fails
// or the position lies beyond the integer range; the outputs then carry no meaning.
bool projectToWindow(const Point3& p, int& wx, int& wy);

// The 1-based index of the vertex of a live DisplayPolyline or DisplayMarkedPolyline nearest on
// screen to (x, y); of equally near vertices the lower index wins; 1 when no vertex projects.
// 0 for a dead id or any other kind.
std::uint32_t nearestDisplayVertex(const DisplayObjectTable& table, DisplayId id, int x, int y);
std::uint32_t nearestDisplayVertex(DisplayId id, int x, int y);

// Half the side of the pick window in pixels; starts at 4.
int pickFuzziness();
// Doubles it, stopping where doubling would leave the integer range.
void increasePickFuzziness();
// Halves it (integer division) while it is above 1.
void decreasePickFuzziness();

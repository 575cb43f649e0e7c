// The draw pass: every visible display object in immediate-mode OpenGL, for painting or picking.
#pragma once

#include "render/display_table.h"

// What a GL_SELECT pass may leave out. With `skipOutside` set, an object none of whose points
// can reach the clip volume of the current modelview and projection is not drawn: it could
// not make a hit, and sending thousands of them through software selection is what makes a
// pick slow. Points count as inside when their centre lies within the volume widened by
// pointMarginX and pointMarginY (in normalised device units, each side), since a wide point's
// square may overlap the window with its centre outside.
struct SelectCulling {
    bool skipOutside = false;
    double pointMarginX = 0.0;
    double pointMarginY = 0.0;
};

// mode is GL_RENDER to paint or GL_SELECT inside a pick, where each object's id is its name.
// The caller owns the matrices, clearing and buffer swaps; the pass touches none of them.
// Every object is drawn.
void drawDisplayObjects(const DisplayObjectTable& table, unsigned mode);
// The same, leaving out in GL_SELECT what culling allows; GL_RENDER draws everything.
void drawDisplayObjects(const DisplayObjectTable& table, unsigned mode,
                        const SelectCulling& culling);
// The render pass with each object in its own glBegin / glEnd, as selection draws them: the
// same pixels as GL_RENDER, more slowly.
void drawDisplayObjectsSeparately(const DisplayObjectTable& table);
// The same pass over the process-wide table, every object drawn.
void drawDisplayObjects(unsigned mode);

// The size in pixels that the pass gives to points.
constexpr float kDisplayPointSize = 3.0f;

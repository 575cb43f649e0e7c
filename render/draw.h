// The draw pass: every visible display object in immediate-mode OpenGL, for painting or picking.
#pragma once

#include "render/display_table.h"

// mode is GL_RENDER to paint or GL_SELECT inside a pick, where each object's id is its name.
// The caller owns the matrices, clearing and buffer swaps; the pass touches none of them.
void drawDisplayObjects(const DisplayObjectTable& table, unsigned mode);
// The same pass over the process-wide table.
void drawDisplayObjects(unsigned mode);

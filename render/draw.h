// The draw pass: every visible display object in OpenGL (runs of points as vertex arrays, the
// rest in immediate mode), for painting or picking.
#pragma once

#include "render/colour_map.h"
#include "render/display_table.h"

#include <vector>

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

// The size in pixels that the pass gives to points, unless set otherwise.
constexpr float kDisplayPointSize = 3.0f;
// The size the pass gives to points from now on (the view shows a dense grid's points smaller),
// and the size it gives now.
void setDisplayPointSize(float pixels);
float displayPointSize();

// A surface sampled on a lattice, as drawShadedSurface takes it: columns x rows samples, sample
// (i, j) at entry j * columns + i, with unit normals (zero where there is none). At most one of
// colours (per sample) and stripes (zebra coordinates per sample) is given.
struct ShadedSurface {
    int columns = 0;
    int rows = 0;
    const Point3* points = nullptr;
    const Point3* normals = nullptr;
    const Rgb* colours = nullptr;
    const float* stripes = nullptr;
};

// The colours of the plain shaded surface: the side its normals point to, and the other.
inline constexpr Rgb kFrontFaceColour{150, 175, 215};
inline constexpr Rgb kBackFaceColour{215, 165, 110};

// Draws the lattice as opaque triangles from vertex arrays. Plain, it is lit by a light at the
// eye, front faces (the side of the normals) in kFrontFaceColour and back faces in
// kBackFaceColour; with colours each sample takes its colour on both sides, lit the same way;
// with stripes, unlit black and white stripes, one pair per unit of the coordinate. The
// triangles are pushed back in depth (polygon offset), so that curves, points and segments
// on the surface stay in front of it. Every OpenGL state it changes is restored but the current
// colour; the modelview must hold the camera.
void drawShadedSurface(const ShadedSurface& surface);

// The lines joining neighbouring points of a rows x columns lattice (point (i, j) at entry
// j * columns + i) in both directions, from vertex arrays, in one colour.
void drawLatticeLines(const Point3* points, int columns, int rows, Rgb colour);

// A legend's panel in window pixels (x, y the lower left corner, y up from the bottom of the
// viewport): a light translucent box, and inside it at (barX, barY) a bar of barWidth x
// barHeight through the colours from the bottom to the top, outlined. Drawn over everything
// (no depth test) with the matrices set up and restored here.
struct LegendLayout {
    int boxX = 0;
    int boxY = 0;
    int boxWidth = 0;
    int boxHeight = 0;
    int barX = 0;
    int barY = 0;
    int barWidth = 0;
    int barHeight = 0;
};
void drawLegendPanel(const std::vector<Rgb>& colours, const LegendLayout& layout, int viewportWidth,
                     int viewportHeight);

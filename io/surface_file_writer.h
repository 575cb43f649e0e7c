// Formats a surface's defining data as ".dat" text.
#pragma once

#include "io/surface_file_data.h"

#include <functional>
#include <string>
#include <string_view>

// The ".dat" text of data: the orders line, the u_knots and v_knots lines (each value followed
// by a blank), the points header "points[ROWS][COLUMNS] = " and one line per point, each row
// followed by an empty line. When some weight is not 1, the weights block follows in the same
// layout: the header "weights[ROWS][COLUMNS] = ", one weight a line, each row followed by an
// empty line; without it the text is that of a polynomial surface. Every number is the shortest
// text that reads back as the same double. The column count is the first row's length, 0
// without rows. Checks nothing.
std::string surfaceFileText(const SurfaceFileData& data);
// The same text from the parts read in place, for a holder of them other than SurfaceFileData
// (the surface), which then needs no copy of its grid.
std::string surfaceFileText(int orderU, int orderV, const KnotVector& knotsU,
                            const KnotVector& knotsV, const ControlGrid& grid,
                            const WeightGrid& weights);
// Takes the text piece by piece, in order; false stops the writing.
using TextSink = std::function<bool(std::string_view piece)>;
// The same text handed to sink in pieces of about kTextPieceBytes, so that a large surface's text
// never stands whole in memory. False as soon as the sink refuses a piece.
constexpr std::size_t kTextPieceBytes = 64 * 1024;
bool writeSurfaceFileText(int orderU, int orderV, const KnotVector& knotsU,
                          const KnotVector& knotsV, const ControlGrid& grid,
                          const WeightGrid& weights, const TextSink& sink);

// How the paint passes group consecutive points of several colours into draw calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Consecutive points of one colour: vertices first ... first + count - 1.
struct PointPiece {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::uint8_t color[3] = {0, 0, 0};
};

// A piece this long is drawn on its own, in its one colour; shorter neighbours go together in
// one call with a colour per vertex. A draw call costs a software renderer about as much as a
// few hundred points, so a falloff's blend (a few points of each colour) was mostly calls,
// while the colours of a long piece would only take memory.
inline constexpr std::uint32_t kPointPieceAlone = 256;

// Calls draw(begin, end) for each run of pieces[begin] ... pieces[end - 1] that goes as one
// draw call, in order: a piece of kPointPieceAlone points or more alone, the shorter ones
// between such pieces together.
template <typename Draw> void forEachPointRun(const std::vector<PointPiece>& pieces, Draw&& draw) {
    std::size_t k = 0;
    while (k < pieces.size()) {
        std::size_t end = k + 1;
        if (pieces[k].count < kPointPieceAlone) {
            while (end < pieces.size() && pieces[end].count < kPointPieceAlone) {
                ++end;
            }
        }
        draw(k, end);
        k = end;
    }
}

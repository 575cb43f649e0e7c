// Points of one draw call that can be left out without changing a pixel. A dense grid seen
// whole puts several points in every pixel, and a software renderer spends its frame on each
// of them; of the points in one pixel, only the ones the depth test may let win need sending.
#pragma once

#include "render/view_fit.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What decides the pixels a point reaches and which point wins them. The draw it describes is
// of square points of a whole number of pixels in one colour, without blending or smoothing,
// under a depth test that keeps the nearest fragment (GL_LESS or GL_LEQUAL) and writes its
// depth.
struct PointRaster {
    // Clip coordinates from object coordinates (projection times modelview), column-major.
    Matrix4 clipFromObject = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // x, y, width, height in window pixels.
    int viewport[4] = {0, 0, 0, 0};
    double depthNear = 0.0;
    double depthFar = 1.0;
    int pointSize = 1;
};

// Worth thinning: fewer points cost the renderer less than the pass over them.
inline constexpr std::size_t kThinnedPointsFrom = 65536;

class PointThinning {
public:
    // The points xyz[3k], xyz[3k+1], xyz[3k+2] (k < count) a draw under raster must send for
    // the same colour and depth buffers as with all of them, in their order, written to kept as
    // xyz. Left out: a point whose pixel holds another of the call that is nearer by more than
    // the driver's rounding, and a point the clip volume discards. Kept as they are: points within
    // rounding of a pixel's edge, of the clip volume's border, or at or behind the eye, where the
    // driver might decide otherwise than this.
    void thin(const float* xyz, std::size_t count, const PointRaster& raster,
              std::vector<float>& kept);
    // The same in two steps, for a caller that writes them elsewhere (a mapped buffer): how
    // many are kept, then those copied to `to` (room for 3 floats each), xyz and count the same.
    std::size_t select(const float* xyz, std::size_t count, const PointRaster& raster);
    void copySelected(const float* xyz, std::size_t count, float* to) const;

private:
    // Per pixel cell, the bits of the nearest window depth (non-negative floats order as their
    // bits do).
    std::vector<std::uint32_t> m_nearest;
    // Per point, whether it is kept; per thread's part, how many.
    std::vector<std::uint8_t> m_keep;
    std::vector<std::size_t> m_partKept;
};

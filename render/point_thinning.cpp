// Thinning a dense call of points to those that can still win a pixel.
//
// A point of odd size S covers the S x S pixels centred on the pixel its window position falls
// in, and one of even size those centred on the nearest pixel corner; every point of one cell
// (that pixel, or that corner) covers the same pixels at one depth. Where the depth test keeps
// the nearest fragment, a point nearer than another of its cell wins every pixel the other
// could, so the other changes nothing.
#include "render/point_thinning.h"

#include <algorithm>
#include <atomic>
#include <barrier>
#include <cmath>
#include <limits>
#include <thread>

namespace {

// In pixels: the driver computes window positions in single precision and may snap them to a
// sub-pixel grid (a 256th of a pixel, or coarser); a point this close to a cell's edge or to
// the clip volume's border is kept as it is.
constexpr double kEdgeMargin = 1.0 / 64.0;
// In normalised device depth, for the near and far planes.
constexpr double kDepthPlaneMargin = 1e-5;
// In window depth: the driver's depth may differ from this one's by its single precision; a
// point this close to the nearest of its cell is kept, so that the nearest by the driver's
// reckoning is always sent. Only the nearest matters: every point of a call has one colour, so
// the buffers after the call hold, at each pixel, its colour and the nearest depth its points
// reach there, or what they held, whichever the test keeps.
constexpr float kDepthMargin = 1e-5f;
// Points a thread takes at the least.
constexpr std::size_t kPointsPerThread = 1 << 16;

enum class Fate : std::uint8_t { Drop, Keep, Cell };

struct Placed {
    Fate fate = Fate::Keep;
    std::uint32_t cell = 0;
    float depth = 0.0f;
};

struct Setup {
    double m[16];
    double x0, y0, halfWidth, halfHeight;
    double left, right, bottom, top;
    double depthNear, depthScale;
    // A half for even sizes: cells are then centred on pixel corners.
    double offset;
    // The first cell column and row, and the number of columns and rows.
    long long cellX0, cellY0, columns, rows;
};

Setup setUp(const PointRaster& r) {
    Setup s{};
    std::copy(r.clipFromObject.begin(), r.clipFromObject.end(), s.m);
    s.x0 = r.viewport[0];
    s.y0 = r.viewport[1];
    s.halfWidth = 0.5 * r.viewport[2];
    s.halfHeight = 0.5 * r.viewport[3];
    s.left = r.viewport[0] + kEdgeMargin;
    s.right = r.viewport[0] + r.viewport[2] - kEdgeMargin;
    s.bottom = r.viewport[1] + kEdgeMargin;
    s.top = r.viewport[1] + r.viewport[3] - kEdgeMargin;
    s.depthNear = r.depthNear;
    s.depthScale = 0.5 * (r.depthFar - r.depthNear);
    s.offset = r.pointSize % 2 == 0 ? 0.5 : 0.0;
    s.cellX0 = r.viewport[0] - 1;
    s.cellY0 = r.viewport[1] - 1;
    s.columns = r.viewport[2] + 3;
    s.rows = r.viewport[3] + 3;
    return s;
}

// std::floor without the call it is on a processor of the baseline instruction set; x is
// finite and well within the range of long long here.
double floorOf(double x) {
    const double t = static_cast<double>(static_cast<long long>(x));
    return t > x ? t - 1.0 : t;
}

Placed place(const float* p, const Setup& s) {
    const double x = p[0], y = p[1], z = p[2];
    const double* m = s.m;
    const double cw = m[3] * x + m[7] * y + m[11] * z + m[15];
    Placed placed;
    // At or behind the eye (or not a number): left to the driver.
    if (!(cw > 0.0)) {
        return placed;
    }
    const double cx = m[0] * x + m[4] * y + m[8] * z + m[12];
    const double cy = m[1] * x + m[5] * y + m[9] * z + m[13];
    const double cz = m[2] * x + m[6] * y + m[10] * z + m[14];
    const double inverse = 1.0 / cw;
    const double nz = cz * inverse;
    const double wx = s.x0 + (cx * inverse + 1.0) * s.halfWidth;
    const double wy = s.y0 + (cy * inverse + 1.0) * s.halfHeight;
    // A point whose centre lies outside the clip volume is discarded whatever its size.
    if (nz < -1.0 - kDepthPlaneMargin || nz > 1.0 + kDepthPlaneMargin ||
        wx < s.left - 2.0 * kEdgeMargin || wx > s.right + 2.0 * kEdgeMargin ||
        wy < s.bottom - 2.0 * kEdgeMargin || wy > s.top + 2.0 * kEdgeMargin) {
        placed.fate = Fate::Drop;
        return placed;
    }
    // Written so that a coordinate that is not a number lands here too.
    if (!(nz >= -1.0 + kDepthPlaneMargin && nz <= 1.0 - kDepthPlaneMargin && wx >= s.left &&
          wx <= s.right && wy >= s.bottom && wy <= s.top)) {
        return placed;
    }
    const double sx = wx + s.offset;
    const double sy = wy + s.offset;
    const double fx = floorOf(sx);
    const double fy = floorOf(sy);
    if (sx - fx < kEdgeMargin || sx - fx > 1.0 - kEdgeMargin || sy - fy < kEdgeMargin ||
        sy - fy > 1.0 - kEdgeMargin) {
        return placed;
    }
    const long long column = static_cast<long long>(fx) - s.cellX0;
    const long long row = static_cast<long long>(fy) - s.cellY0;
    const double depth = s.depthNear + (nz + 1.0) * s.depthScale;
    if (column < 0 || column >= s.columns || row < 0 || row >= s.rows || !(depth >= 0.0)) {
        return placed;
    }
    placed.fate = Fate::Cell;
    placed.cell = static_cast<std::uint32_t>(row * s.columns + column);
    placed.depth = static_cast<float>(depth);
    return placed;
}

std::uint32_t bitsOf(float f) {
    std::uint32_t bits = 0;
    static_assert(sizeof bits == sizeof f);
    std::copy_n(reinterpret_cast<const unsigned char*>(&f), sizeof f,
                reinterpret_cast<unsigned char*>(&bits));
    return bits;
}

float floatOf(std::uint32_t bits) {
    float f = 0.0f;
    std::copy_n(reinterpret_cast<const unsigned char*>(&bits), sizeof f,
                reinterpret_cast<unsigned char*>(&f));
    return f;
}

std::size_t partsFor(std::size_t count) {
    const std::size_t cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    return std::max<std::size_t>(1, std::min(cores, count / kPointsPerThread));
}

// Runs work(part, begin, end) over the partsFor(count) parts of [0, count), on threads of
// their own but the first.
template <typename Work> void inParts(std::size_t count, Work&& work) {
    const std::size_t parts = partsFor(count);
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < parts; ++t) {
        threads.emplace_back(work, t, count * t / parts, count * (t + 1) / parts);
    }
    work(std::size_t{0}, std::size_t{0}, count / parts);
    for (std::thread& thread : threads) {
        thread.join();
    }
}

} // namespace

std::size_t PointThinning::select(const float* xyz, std::size_t count, const PointRaster& raster) {
    const Setup s = setUp(raster);
    const std::size_t cells = static_cast<std::size_t>(s.columns * s.rows);
    m_nearest.assign(cells, bitsOf(std::numeric_limits<float>::infinity()));
    std::uint32_t* nearest = m_nearest.data();
    m_keep.resize(count);
    m_partKept.assign(partsFor(count), 0);
    std::uint8_t* const keepFlags = m_keep.data();
    std::size_t* const partKept = m_partKept.data();
    // The nearest of every cell first, then which points to keep, by the same threads: the
    // second pass waits for all of the first.
    std::barrier nearestKnown(static_cast<std::ptrdiff_t>(m_partKept.size()));
    // Each thread works from its own copy of the set-up and of the pointers: a byte written
    // through a pointer might, for all the compiler knows, change them.
    inParts(count, [s, xyz, nearest, keepFlags, partKept,
                    &nearestKnown](std::size_t part, std::size_t begin, std::size_t end) {
        for (std::size_t k = begin; k < end; ++k) {
            const Placed placed = place(xyz + 3 * k, s);
            if (placed.fate != Fate::Cell) {
                continue;
            }
            std::atomic_ref<std::uint32_t> cell(nearest[placed.cell]);
            const std::uint32_t bits = bitsOf(placed.depth);
            std::uint32_t now = cell.load(std::memory_order_relaxed);
            while (bits < now &&
                   !cell.compare_exchange_weak(now, bits, std::memory_order_relaxed)) {
            }
        }
        nearestKnown.arrive_and_wait();
        std::size_t kept = 0;
        for (std::size_t k = begin; k < end; ++k) {
            const Placed placed = place(xyz + 3 * k, s);
            const bool keep = placed.fate == Fate::Keep ||
                              (placed.fate == Fate::Cell &&
                               placed.depth <= floatOf(nearest[placed.cell]) + kDepthMargin);
            keepFlags[k] = keep;
            kept += keep;
        }
        partKept[part] = kept;
    });
    std::size_t total = 0;
    for (const std::size_t kept : m_partKept) {
        total += kept;
    }
    return total;
}

void PointThinning::copySelected(const float* xyz, std::size_t count, float* to) const {
    std::vector<std::size_t> starts(m_partKept.size(), 0);
    for (std::size_t part = 1; part < starts.size(); ++part) {
        starts[part] = starts[part - 1] + m_partKept[part - 1];
    }
    const std::uint8_t* const keepFlags = m_keep.data();
    inParts(count,
            [&starts, xyz, to, keepFlags](std::size_t part, std::size_t begin, std::size_t end) {
                float* out = to + 3 * starts[part];
                for (std::size_t k = begin; k < end; ++k) {
                    if (keepFlags[k]) {
                        std::copy_n(xyz + 3 * k, 3, out);
                        out += 3;
                    }
                }
            });
}

void PointThinning::thin(const float* xyz, std::size_t count, const PointRaster& raster,
                         std::vector<float>& kept) {
    kept.resize(3 * select(xyz, count, raster));
    copySelected(xyz, count, kept.data());
}

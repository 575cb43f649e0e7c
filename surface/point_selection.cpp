// The control-point selection, the rubber band's projection and the points' colours.
#include "surface/point_selection.h"

#include <algorithm>
#include <cmath>

// Negative sizes count as 0. m_flags is sized from m_rows and m_columns, which works because the
// class declares them before it.
PointSelection::PointSelection(int rows, int columns)
    : m_rows(std::max(rows, 0)), m_columns(std::max(columns, 0)),
      m_flags(static_cast<std::size_t>(m_rows) * static_cast<std::size_t>(m_columns), 0) {
    // A grid with no points is kept as 0 x 0 whichever side was zero, so PointSelection(0, 5)
    // equals a default-constructed selection.
    if (m_flags.empty()) {
        m_rows = m_columns = 0;
    }
}

bool PointSelection::contains(int row, int column) const {
    // The bounds test has to come first, because at() does no checking: column -1 of row 1 would
    // land on the last flag of row 0. grow() and toggle() pass unchecked positions and rely on
    // this.
    return inside(row, column) && m_flags[at(row, column)] != 0;
}

std::vector<GridIndex> PointSelection::indices() const {
    std::vector<GridIndex> result;
    result.reserve(m_count);
    // m_count serves as the exact size and as the stop: once that many points are found, the
    // remaining rows are not scanned. A count that was too low would cut the list short.
    for (int row = 0; row < m_rows && result.size() < m_count; ++row) {
        const std::uint8_t* flags = m_flags.data() + at(row, 0);
        for (int column = 0; column < m_columns; ++column) {
            if (flags[column] != 0) {
                result.push_back({row, column});
            }
        }
    }
    return result;
}

void PointSelection::set(int row, int column, bool selected) {
    if (!inside(row, column)) {
        return;
    }
    std::uint8_t& flag = m_flags[at(row, column)];
    // The count moves only when the flag really changes, so selecting a point twice still counts
    // it once.
    if ((flag != 0) != selected) {
        flag = selected ? 1 : 0;
        m_count = selected ? m_count + 1 : m_count - 1;
    }
}

void PointSelection::selectRun(int row, int column0, int column1) {
    column0 = std::max(column0, 0);
    column1 = std::min(column1, m_columns - 1);
    if (row < 0 || row >= m_rows || column0 > column1) {
        return;
    }
    std::uint8_t* first = m_flags.data() + at(row, column0);
    // One past the last flag of the run, since column1 is included.
    std::uint8_t* last = m_flags.data() + at(row, column1) + 1;
    // The newly selected points must be counted before the fill hides them. For flags 0 1 0 0 and
    // the run 0 to 3, the count rises by 3, not 4.
    m_count += static_cast<std::size_t>(std::count(first, last, 0));
    std::fill(first, last, 1);
}

void PointSelection::toggle(int row, int column) {
    set(row, column, !contains(row, column));
}

void PointSelection::selectOnly(int row, int column) {
    clear();
    set(row, column, true);
}

void PointSelection::clear() {
    std::fill(m_flags.begin(), m_flags.end(), 0);
    m_count = 0;
}

void PointSelection::selectAll() {
    std::fill(m_flags.begin(), m_flags.end(), 1);
    m_count = m_flags.size();
}

void PointSelection::invert() {
    for (std::uint8_t& flag : m_flags) {
        flag = flag != 0 ? 0 : 1;
    }
    // What was unselected is now selected, so the count follows by subtraction: 3 of 10 become 7,
    // with no second pass.
    m_count = m_flags.size() - m_count;
}

void PointSelection::selectRows() {
    for (int row = 0; row < m_rows; ++row) {
        std::uint8_t* flags = m_flags.data() + at(row, 0);
        // Searching for exactly 1 relies on flags holding nothing but 0 or 1. Rows can be filled
        // in place because no row looks at another.
        if (std::find(flags, flags + m_columns, 1) != flags + m_columns) {
            std::fill(flags, flags + m_columns, 1);
        }
    }
    recount();
}

void PointSelection::selectColumns() {
    // The first pass notes which columns hold a selected point and the second spreads that to each
    // row. With no columns m_flags is empty too, so neither loop reaches the remainder by zero.
    std::vector<std::uint8_t> hit(static_cast<std::size_t>(m_columns), 0);
    for (std::size_t k = 0; k < m_flags.size(); ++k) {
        hit[k % static_cast<std::size_t>(m_columns)] |= m_flags[k];
    }
    for (std::size_t k = 0; k < m_flags.size(); ++k) {
        m_flags[k] |= hit[k % static_cast<std::size_t>(m_columns)];
    }
    recount();
}

void PointSelection::grow() {
    // Results go into a copy while neighbours are read from the old flags, so the selection grows
    // by one step. In place, 1 0 0 would become 1 1 1 in a single pass instead of 1 1 0.
    std::vector<std::uint8_t> next = m_flags;
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            if (m_flags[at(row, column)] != 0) {
                continue;
            }
            if (contains(row - 1, column) || contains(row + 1, column) ||
                contains(row, column - 1) || contains(row, column + 1)) {
                next[at(row, column)] = 1;
            }
        }
    }
    m_flags = std::move(next);
    recount();
}

void PointSelection::shrink() {
    std::vector<std::uint8_t> next = m_flags;
    // Not the same as !contains(): a position outside the grid gives false here, so a border point
    // is not dropped for lack of a neighbour, and a fully selected grid stays as it is.
    const auto unselected = [&](int row, int column) {
        return inside(row, column) && m_flags[at(row, column)] == 0;
    };
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            if (m_flags[at(row, column)] != 0 &&
                (unselected(row - 1, column) || unselected(row + 1, column) ||
                 unselected(row, column - 1) || unselected(row, column + 1))) {
                next[at(row, column)] = 0;
            }
        }
    }
    m_flags = std::move(next);
    recount();
}

void PointSelection::reverseColumns() {
    for (int row = 0; row < m_rows; ++row) {
        std::reverse(m_flags.begin() + static_cast<std::ptrdiff_t>(at(row, 0)),
                     m_flags.begin() + static_cast<std::ptrdiff_t>(at(row, 0) + m_columns));
    }
}

void PointSelection::reverseRows() {
    // The rows are swapped in pairs from the outside in, and with an odd number the middle one
    // stays put. The count is unaffected.
    for (int low = 0, high = m_rows - 1; low < high; ++low, --high) {
        std::swap_ranges(m_flags.begin() + static_cast<std::ptrdiff_t>(at(low, 0)),
                         m_flags.begin() + static_cast<std::ptrdiff_t>(at(low, 0) + m_columns),
                         m_flags.begin() + static_cast<std::ptrdiff_t>(at(high, 0)));
    }
}

void PointSelection::transpose() {
    std::vector<std::uint8_t> next(m_flags.size(), 0);
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            // In the new layout a row is m_rows long. In a 2 x 3 grid, point (0, 2) moves from
            // index 2 to 2 * 2 + 0 = 4, which is (2, 0) of the 3 x 2 grid.
            next[static_cast<std::size_t>(column) * static_cast<std::size_t>(m_rows) +
                 static_cast<std::size_t>(row)] = m_flags[at(row, column)];
        }
    }
    m_flags = std::move(next);
    // The sizes are exchanged last, because at() in the loop above still needs the old row length.
    std::swap(m_rows, m_columns);
}

void PointSelection::fitGrid(int rows, int columns) {
    if (rows != m_rows || columns != m_columns) {
        *this = PointSelection(rows, columns);
    }
}

void PointSelection::recount() {
    // Counts bytes equal to 1, so any code that writes flags must store 0 or 1 and no other
    // non-zero value.
    m_count = static_cast<std::size_t>(std::count(m_flags.begin(), m_flags.end(), 1));
}

bool WindowProjection::toWindow(const Point3& p, double& x, double& y) const {
    double eye[4];
    for (int r = 0; r < 4; ++r) {
        eye[r] = modelview[r] * p.x + modelview[4 + r] * p.y + modelview[8 + r] * p.z +
                 modelview[12 + r];
    }
    double clip[4];
    for (int r = 0; r < 4; ++r) {
        clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] + projection[8 + r] * eye[2] +
                  projection[12 + r] * eye[3];
    }
    // Written as a negated comparison so that a w that is not a number is refused too. x and y are
    // left unset here, so callers must look at the result before using them.
    if (!(clip[3] > 0.0) || !std::isfinite(clip[0]) || !std::isfinite(clip[1])) {
        return false;
    }
    const double nx = clip[0] / clip[3];
    const double ny = clip[1] / clip[3];
    // Maps -1 ... 1 onto the viewport: with viewportX 0 and width 800, nx = 0.5 gives 600.
    x = viewportX + (nx + 1.0) * 0.5 * viewportWidth;
    const double windowY = viewportY + (ny + 1.0) * 0.5 * viewportHeight;
    // Turns y to run downward: with viewportY 0 and height 600, ny = 1 gives windowY 600 and so y
    // = 0, the top edge.
    y = viewportHeight - windowY;
    return std::isfinite(x) && std::isfinite(y);
}

std::vector<GridIndex> pointsInWindowRect(const ControlGrid& grid, const WindowProjection& view,
                                          double x0, double y0, double x1, double y1) {
    const double left = std::min(x0, x1);
    const double right = std::max(x0, x1);
    const double top = std::min(y0, y1);
    const double bottom = std::max(y0, y1);
    std::vector<GridIndex> found;
    for (std::size_t row = 0; row < grid.size(); ++row) {
        const std::vector<Point3>& points = grid[row];
        for (std::size_t column = 0; column < points.size(); ++column) {
            double x = 0.0;
            double y = 0.0;
            // toWindow must be evaluated first, as x and y mean nothing when it returns false.
            if (view.toWindow(points[column], x, y) && x >= left && x <= right && y >= top &&
                y <= bottom) {
                found.push_back({static_cast<int>(row), static_cast<int>(column)});
            }
        }
    }
    return found;
}

GridBlocks::GridBlocks(const ControlGrid& grid, int side) {
    // A side of 0 or less would keep the block loops below from advancing.
    side = std::max(side, 1);
    m_rows = static_cast<int>(grid.size());
    m_columns = grid.empty() ? 0 : static_cast<int>(grid[0].size());
    for (const std::vector<Point3>& row : grid) {
        // Ragged rows are left to the point-by-point pass.
        if (static_cast<int>(row.size()) != m_columns) {
            // With 0 rows recorded the sizes cannot match the non-empty grid, which is what sends
            // selectInWindowRect to its fallback.
            m_rows = m_columns = 0;
            return;
        }
    }
    for (int row0 = 0; row0 < m_rows; row0 += side) {
        for (int column0 = 0; column0 < m_columns; column0 += side) {
            Block b;
            b.row0 = row0;
            // Both ends are included, and the last block may be shorter: 70 rows with side 32 give
            // 0-31, 32-63 and 64-69.
            b.row1 = std::min(row0 + side, m_rows) - 1;
            b.column0 = column0;
            b.column1 = std::min(column0 + side, m_columns) - 1;
            // The box starts at the block's own first point; starting from the origin would
            // stretch it to include a place where there may be no point.
            b.low = b.high =
                grid[static_cast<std::size_t>(row0)][static_cast<std::size_t>(column0)];
            for (int row = b.row0; row <= b.row1; ++row) {
                const Point3* p = grid[static_cast<std::size_t>(row)].data();
                for (int column = b.column0; column <= b.column1; ++column) {
                    const Point3& q = p[column];
                    // The minimum and maximum below can pass over a coordinate that is not a
                    // number without a trace, so this flag is what tells decide() not to rely on
                    // the box.
                    b.finite =
                        b.finite && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
                    b.low = {std::min(b.low.x, q.x), std::min(b.low.y, q.y),
                             std::min(b.low.z, q.z)};
                    b.high = {std::max(b.high.x, q.x), std::max(b.high.y, q.y),
                              std::max(b.high.z, q.z)};
                }
            }
            m_blocks.push_back(b);
        }
    }
    if (!m_blocks.empty()) {
        // The first block already begins at row 0 and column 0, so after merging the boxes only
        // the end row and column remain to be set.
        m_whole = m_blocks.front();
        for (const Block& b : m_blocks) {
            m_whole.finite = m_whole.finite && b.finite;
            m_whole.low = {std::min(m_whole.low.x, b.low.x), std::min(m_whole.low.y, b.low.y),
                           std::min(m_whole.low.z, b.low.z)};
            m_whole.high = {std::max(m_whole.high.x, b.high.x), std::max(m_whole.high.y, b.high.y),
                            std::max(m_whole.high.z, b.high.z)};
        }
        m_whole.row1 = m_rows - 1;
        m_whole.column1 = m_columns - 1;
    }
}

void selectInWindowRect(PointSelection& selection, const ControlGrid& grid,
                        const GridBlocks& blocks, const WindowProjection& view, double x0,
                        double y0, double x1, double y1) {
    const double left = std::min(x0, x1);
    const double right = std::max(x0, x1);
    const double top = std::min(y0, y1);
    const double bottom = std::max(y0, y1);
    const auto onePoint = [&](int row, int column) {
        double x = 0.0;
        double y = 0.0;
        const Point3& p = grid[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
        if (view.toWindow(p, x, y) && x >= left && x <= right && y >= top && y <= bottom) {
            selection.set(row, column, true);
        }
    };
    // Block positions index both the grid and the selection, so the sizes must agree. Otherwise
    // each point is tested singly, and set() ignores those outside the selection.
    const bool fits = blocks.rows() == static_cast<int>(grid.size()) &&
                      blocks.rows() == selection.rows() && blocks.columns() == selection.columns();
    if (!fits) {
        for (const GridIndex& g : pointsInWindowRect(grid, view, x0, y0, x1, y1)) {
            selection.set(g.row, g.column, true);
        }
        return;
    }
    // A block is decided whole only with a margin of a millionth of a pixel, far beyond the
    // rounding of one projection, so it gives what the point-by-point test gives.
    constexpr double kMargin = 1e-6;
    enum class Verdict { None, All, Some };
    // If the eight corners of a box all have w > 0, every point in the box projects within the
    // convex outline of the projected corners. Corners all inside the rectangle, or all beyond the
    // same side, therefore settle the whole block; anything else is Some.
    const auto decide = [&](const GridBlocks::Block& b) {
        if (!b.finite) {
            return Verdict::Some;
        }
        bool allInside = true;
        // One bit per side of the rectangle, and a bit survives only if each corner is beyond that
        // side. Codes 1 and 5 leave 1, so None; codes 1 and 2 leave 0, since the box may span the
        // band.
        unsigned beyond = 15u;
        for (int corner = 0; corner < 8 && (allInside || beyond != 0); ++corner) {
            const Point3 c{(corner & 1) ? b.high.x : b.low.x, (corner & 2) ? b.high.y : b.low.y,
                           (corner & 4) ? b.high.z : b.low.z};
            double x = 0.0;
            double y = 0.0;
            // With a corner at or behind the eye's plane the outline argument fails, so the points
            // are tested one by one.
            if (!view.toWindow(c, x, y)) {
                return Verdict::Some;
            }
            // The margin shrinks the rectangle here and widens it for the codes below, so a corner
            // within it of an edge leads to Some.
            allInside = allInside && x >= left + kMargin && x <= right - kMargin &&
                        y >= top + kMargin && y <= bottom - kMargin;
            unsigned code = 0;
            code |= x < left - kMargin ? 1u : 0u;
            code |= x > right + kMargin ? 2u : 0u;
            code |= y < top - kMargin ? 4u : 0u;
            code |= y > bottom + kMargin ? 8u : 0u;
            beyond &= code;
        }
        return beyond != 0 ? Verdict::None : allInside ? Verdict::All : Verdict::Some;
    };
    const auto take = [&](const GridBlocks::Block& b, Verdict verdict) {
        for (int row = b.row0; row <= b.row1; ++row) {
            if (verdict == Verdict::All) {
                selection.selectRun(row, b.column0, b.column1);
                continue;
            }
            for (int column = b.column0; column <= b.column1; ++column) {
                onePoint(row, column);
            }
        }
    };
    // The whole grid first: a band around all of it, or beside it, is decided at once.
    const Verdict whole = decide(blocks.whole());
    // A single point that is not finite makes the whole grid Some, but below it costs only its own
    // block the shortcut.
    if (whole != Verdict::Some) {
        if (whole == Verdict::All) {
            take(blocks.whole(), whole);
        }
        return;
    }
    for (const GridBlocks::Block& b : blocks.blocks()) {
        const Verdict verdict = decide(b);
        if (verdict != Verdict::None) {
            take(b, verdict);
        }
    }
}

std::array<std::uint8_t, 3> controlPointColour(double weight) {
    // The unselected red and the dragged green the display has always used.
    constexpr double kRed[3] = {255.0, 20.0, 20.0};
    constexpr double kGreen[3] = {0.0, 255.0, 0.0};
    // Selected and unselected points, most of any selection, take no arithmetic.
    if (weight >= 1.0) {
        // These literals and the red below are what the blend gives at weights 1 and 0, so they
        // must change together with kRed and kGreen.
        return {0, 255, 0};
    }
    // The negated test also sends a weight that is not a number to red, keeping it out of the
    // conversion to bytes.
    if (!(weight > 0.0)) {
        return {255, 20, 20};
    }
    std::array<std::uint8_t, 3> colour{};
    for (int k = 0; k < 3; ++k) {
        // Adding 0.5 before the cut to an integer rounds to nearest. Weight 0.5 gives 128, 138,
        // 10; with weights strictly between 0 and 1 the result stays within a byte.
        colour[k] = static_cast<std::uint8_t>(kRed[k] + (kGreen[k] - kRed[k]) * weight + 0.5);
    }
    return colour;
}

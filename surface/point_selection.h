// A set of selected control points of one grid, and the operations the editor's Edit menu, its
// clicks and its rubber band apply to it. Plain data over (row, column): no display, no Qt.
#pragma once

#include "io/surface_file_data.h"
#include "kernel/point3.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// A control point's place: row along V (the file's row), column along U (its place in a row).
struct GridIndex {
    int row = 0;
    int column = 0;
    bool operator==(const GridIndex&) const = default;
};

// Selected points of a grid of rows x columns. Indices outside the grid are never selected and
// changing them does nothing.
class PointSelection {
public:
    PointSelection() = default;
    PointSelection(int rows, int columns);

    int rows() const { return m_rows; }
    int columns() const { return m_columns; }
    std::size_t count() const { return m_count; }
    bool empty() const { return m_count == 0; }
    bool contains(int row, int column) const;
    // Every selected point, row after row.
    std::vector<GridIndex> indices() const;

    void set(int row, int column, bool selected);
    // Selects points column0 ... column1 of one row (clipped to the grid).
    void selectRun(int row, int column0, int column1);
    void toggle(int row, int column);
    // Only this point selected (nothing outside the grid).
    void selectOnly(int row, int column);
    void clear();
    void selectAll();
    void invert();
    // Whole rows (along U) through every selected point; selectColumns likewise along V.
    void selectRows();
    void selectColumns();
    // Adds every point next to a selected one in the grid (left, right, above, below).
    void grow();
    // Drops every selected point next to an unselected one; the grid's border is no neighbour.
    void shrink();
    // Follows reverse along U (columns mirrored) or V (rows mirrored), and the exchange of U and
    // V (the grid transposed).
    void reverseColumns();
    void reverseRows();
    void transpose();
    // Keeps the selection for a grid of this size; for any other size, empty of that size.
    void fitGrid(int rows, int columns);

    bool operator==(const PointSelection& other) const {
        return m_rows == other.m_rows && m_columns == other.m_columns && m_flags == other.m_flags;
    }

private:
    std::size_t at(int row, int column) const {
        return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_columns) +
               static_cast<std::size_t>(column);
    }
    bool inside(int row, int column) const {
        return row >= 0 && column >= 0 && row < m_rows && column < m_columns;
    }
    void recount();

    int m_rows = 0;
    int m_columns = 0;
    std::vector<std::uint8_t> m_flags;
    std::size_t m_count = 0;
};

// Scene to window as OpenGL's fixed pipeline does it (gluProject): column-order modelview and
// projection, the viewport, and window positions in mouse convention (y downward).
struct WindowProjection {
    std::array<double, 16> modelview{};
    std::array<double, 16> projection{};
    int viewportX = 0;
    int viewportY = 0;
    int viewportWidth = 0;
    int viewportHeight = 0;

    // False where the point is at or behind the eye's plane (w <= 0) or not finite.
    bool toWindow(const Point3& p, double& x, double& y) const;
};

// Every control point whose projection lies in the window rectangle with corners (x0, y0) and
// (x1, y1), in either order, edges included; points hidden behind the surface count too.
std::vector<GridIndex> pointsInWindowRect(const ControlGrid& grid, const WindowProjection& view,
                                          double x0, double y0, double x1, double y1);

// Boxes around square blocks of a grid's points, so that a rubber band can take or leave a
// whole block at once. Built in one pass over the grid; valid while the grid stays as it was.
class GridBlocks {
public:
    struct Block {
        int row0 = 0;
        int row1 = 0;
        int column0 = 0;
        int column1 = 0;
        Point3 low;
        Point3 high;
        // Every point of the block is finite (otherwise it is decided point by point).
        bool finite = true;
    };
    GridBlocks() = default;
    explicit GridBlocks(const ControlGrid& grid, int side = 32);
    const std::vector<Block>& blocks() const { return m_blocks; }
    // The whole grid as one block.
    const Block& whole() const { return m_whole; }
    int rows() const { return m_rows; }
    int columns() const { return m_columns; }

private:
    std::vector<Block> m_blocks;
    Block m_whole;
    int m_rows = 0;
    int m_columns = 0;
};

// Adds to selection every control point whose projection lies in the window rectangle with
// corners (x0, y0) and (x1, y1), as pointsInWindowRect finds them, deciding whole blocks where
// the corners of their boxes all fall inside, or all beyond one side. blocks must have been
// built from this grid; selection must have its size.
void selectInWindowRect(PointSelection& selection, const ControlGrid& grid,
                        const GridBlocks& blocks, const WindowProjection& view, double x0,
                        double y0, double x1, double y1);

// The colour a control point is drawn in: weight 1 (selected) green, 0 red, and between them
// (a point a soft move takes along) the blend of the two by its weight.
std::array<std::uint8_t, 3> controlPointColour(double weight);

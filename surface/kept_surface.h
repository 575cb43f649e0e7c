// A surface's defining data at one moment, kept to compare the surface with later (the
// reference of the Deviation map) without a copy of its grid: the grid stays shared with the
// surface, which notes here what a point held before it first changes that point in place.
#pragma once

#include "io/surface_file_data.h"
#include "kernel/point3.h"
#include "surface/surface_snapshot.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

class KeptSurface {
public:
    // The data as they were when kept: the grid a copy of the shared one with the noted points
    // put back.
    SurfaceFileData data() const;
    // How many points the surface has changed in place since (each counted once).
    std::size_t changedPoints() const { return m_before.size(); }

private:
    friend class BSplineSurface;

    static std::uint64_t place(std::size_t row, std::size_t column) {
        return (std::uint64_t{row} << 32) | std::uint64_t{column};
    }
    // Notes what (row, column) of a grid of `columns` columns holds now, unless it was noted
    // already: a drag notes the same points on every move, so a bit a point answers that.
    void noteBefore(std::size_t row, std::size_t column, std::size_t columns, const Point3& p) {
        const std::size_t flat = row * columns + column;
        if (flat >= m_noted.size()) {
            m_noted.resize(m_state.grid ? m_state.grid->size() * columns : flat + 1);
        }
        if (!m_noted[flat]) {
            m_noted[flat] = true;
            m_before.try_emplace(place(row, column), p);
        }
    }
    // Takes a grid of its own, the noted points put back, and notes nothing more: once many
    // points have changed, a copy costs less than noting them.
    void ownGrid();

    // Orders, knots and weights as they were; the grid the surface's own while it changes points
    // in place, one nobody changes once the surface has moved to another.
    SurfaceSnapshot m_state;
    std::unordered_map<std::uint64_t, Point3> m_before;
    std::vector<bool> m_noted;
};

// The kept state of a surface, put back together from the shared grid and the noted points.
#include "surface/kept_surface.h"

SurfaceFileData KeptSurface::data() const {
    SurfaceFileData data;
    data.orderU = m_state.orderU;
    data.orderV = m_state.orderV;
    data.knotsU = m_state.knotsU;
    data.knotsV = m_state.knotsV;
    if (m_state.grid) {
        data.grid = *m_state.grid;
    }
    data.weights = m_state.weights;
    for (const auto& [place, p] : m_before) {
        data.grid[place >> 32][place & 0xffffffffu] = p;
    }
    return data;
}

void KeptSurface::ownGrid() {
    auto own = std::make_shared<ControlGrid>(m_state.grid ? *m_state.grid : ControlGrid());
    for (const auto& [place, p] : m_before) {
        (*own)[place >> 32][place & 0xffffffffu] = p;
    }
    m_state.grid = std::move(own);
    m_before = {};
    m_noted = {};
}

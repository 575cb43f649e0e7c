// The surface's defining data and its ".dat" text, which io/ formats.
#include "surface/bspline_surface.h"

#include "io/surface_file_writer.h"

// Hands out the surface's orders, knots, grid and weights as file data, a snapshot or text, and
// keeps earlier states alive for holders of a KeptSurface. A snapshot takes the grid pointer, so a
// kept state shares the live grid until it is given another. The surface holds its keepers weakly,
// so dropping one elsewhere ends its upkeep.
SurfaceFileData BSplineSurface::toFileData() const {
    SurfaceFileData data;
    data.orderU = orderU;
    data.orderV = orderV;
    data.knotsU = knotsU;
    data.knotsV = knotsV;
    data.grid = *grid;
    data.weights = weights;
    return data;
}

SurfaceSnapshot BSplineSurface::snapshot() const {
    return {orderU, orderV, knotsU, knotsV, grid, weights};
}

std::shared_ptr<KeptSurface> BSplineSurface::keep() {
    // Called for its pruning; the count is ignored. Without it, expired entries would pile up in
    // the list.
    keepersOfGrid();
    auto keeper = std::make_shared<KeptSurface>();
    keeper->m_state = snapshot();
    kept.push_back(keeper);
    return keeper;
}

std::size_t BSplineSurface::keepersOfGrid() {
    std::size_t sharing = 0;
    std::erase_if(kept, [&](const std::weak_ptr<KeptSurface>& weak) {
        const std::shared_ptr<KeptSurface> keeper = weak.lock();
        // Pointer identity, not equal contents, decides sharing; a keeper on another grid is
        // dropped for good.
        if (keeper && keeper->m_state.grid == grid) {
            ++sharing;
            return false;
        }
        return true;
    });
    return sharing;
}

void BSplineSurface::noteForKeepers(std::size_t row, std::size_t column) {
    const std::size_t columns = (*grid)[row].size();
    for (const std::weak_ptr<KeptSurface>& weak : kept) {
        if (const std::shared_ptr<KeptSurface> keeper = weak.lock()) {
            // Passes the point's current value, so this must run before the point is overwritten.
            // Row and column are not range-checked.
            keeper->noteBefore(row, column, columns, (*grid)[row][column]);
        }
    }
}

void BSplineSurface::keepersTakeGridsBefore(std::size_t coming) {
    const std::size_t points = grid->empty() ? 0 : grid->size() * (*grid)[0].size();
    for (const std::weak_ptr<KeptSurface>& weak : kept) {
        const std::shared_ptr<KeptSurface> keeper = weak.lock();
        // A quarter of the grid noted costs about what a copy of it does.
        if (keeper && keeper->m_state.grid == grid &&
            (keeper->changedPoints() + coming) * 4 >= points) {
            // With 100 points, 20 changed and 5 coming give 25 * 4 >= 100, so the keeper stops
            // sharing; 4 coming would not.
            keeper->ownGrid();
        }
    }
}

void BSplineSurface::keepersFollow(const std::shared_ptr<ControlGrid>& copy) {
    for (const std::weak_ptr<KeptSurface>& weak : kept) {
        if (const std::shared_ptr<KeptSurface> keeper = weak.lock()) {
            keeper->m_state.grid = copy;
        }
    }
}

std::string SurfaceSnapshot::text() const {
    // Stands in for a null grid, which toFileText does not check for.
    static const ControlGrid kNoGrid;
    return surfaceFileText(orderU, orderV, knotsU, knotsV, grid ? *grid : kNoGrid, weights);
}

bool SurfaceSnapshot::writeText(const TextSink& sink) const {
    static const ControlGrid kNoGrid;
    return writeSurfaceFileText(orderU, orderV, knotsU, knotsV, grid ? *grid : kNoGrid, weights,
                                sink);
}

std::string BSplineSurface::toFileText() const {
    return surfaceFileText(orderU, orderV, knotsU, knotsV, *grid, weights);
}

bool BSplineSurface::writeFileText(const TextSink& sink) const {
    return writeSurfaceFileText(orderU, orderV, knotsU, knotsV, *grid, weights, sink);
}

// The surface's defining data and its ".dat" text, which io/ formats.
#include "surface/bspline_surface.h"

#include "io/surface_file_writer.h"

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

std::string SurfaceSnapshot::text() const {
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

// The surface's own pick and drag: selecting a control point, setting a path end from a curve,
// and moving the selected point.
#include "surface/bspline_surface.h"

#include "render/picking.h"
#include "surface/point_selection.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

void BSplineSurface::pickSurfaceAt(int x, int y) {
    pickAt(x, y);
    selectedId = 0;
    std::vector<DisplayId> popped;
    for (DisplayId id = nextPickedId(); id != 0; id = nextPickedId()) {
        popped.push_back(id);
        if (controlPointIds.count(id) != 0) {
            selectControlPoint(id);
            return;
        }
    }
    for (DisplayId id : popped) {
        if (std::find(isocurveIds.begin(), isocurveIds.end(), id) != isocurveIds.end()) {
            setPathEndFromCurve(x, y, id);
            return;
        }
    }
}

void BSplineSurface::selectControlPoint(DisplayId id) {
    if (displayObjectType(id) != DisplayPoint) {
        selectedId = 0;
        return;
    }
    copyDisplayObjectPoints(id, &selectedPosition);
    selectedId = id;
}

void BSplineSurface::setPathEndFromCurve(int x, int y, DisplayId id) {
    const std::uint32_t k = nearestDisplayVertex(id, x, y);
    if (k == 0) {
        return;
    }
    // The parameters of that very vertex, not of some other sample equally far from the origin.
    ParamPoint params;
    const auto entry = sampleParamsByCurve.find(id);
    if (entry != sampleParamsByCurve.end() && k <= entry->second.size()) {
        params = entry->second[k - 1];
    }
    if (nextPickSetsStart) {
        pathStart = params;
    } else {
        pathEnd = params;
    }
    nextPickSetsStart = !nextPickSetsStart;
}

void BSplineSurface::dragSelectedPoint(const Point3& delta) {
    if (selectedId == 0) {
        return;
    }
    const auto entry = controlPointIds.find(selectedId);
    // Only a control point of this surface can be dragged into its grid.
    if (entry == controlPointIds.end()) {
        return;
    }
    const auto [row, column] = entry->second;
    const Point3 p = selectedPosition + delta;
    if (placeControlPoint(row, column, p, selectedId)) {
        setDisplayObjectColor(selectedId, 0, 255, 0);
        selectedPosition = p;
    }
}

bool BSplineSurface::setControlPoint(int row, int column, const Point3& p) {
    DisplayId id = 0;
    const std::size_t columns = grid->empty() ? 0 : (*grid)[0].size();
    // The objects show a grid of this very shape, so the point's object is found by its place.
    if (row >= 0 && column >= 0 && columns == controlPointIds.columns() &&
        grid->size() * columns == controlPointIds.size()) {
        id = controlPointIds.idAt(static_cast<std::size_t>(row), static_cast<std::size_t>(column));
    }
    return placeControlPoint(row, column, p, id);
}

bool BSplineSurface::placeControlPoint(int row, int column, const Point3& p, DisplayId id) {
    if (row < 0 || static_cast<std::size_t>(row) >= grid->size() || column < 0 ||
        static_cast<std::size_t>(column) >= (*grid)[row].size()) {
        return false;
    }
    const bool moved = id != 0 && movePointObject(id, p);
    // The display shows the control points from this grid. It may change in place while the
    // only other holder is this surface's own objects, told of the change just now; anyone else
    // (objects of an older grid's shape, a copy of the table) keeps what it holds.
    // Keepers of earlier states hold it too, and are told of the change instead.
    keepersTakeGridsBefore(1);
    const std::size_t keepers = keepersOfGrid();
    if (grid.use_count() > static_cast<long>((moved ? 2 : 1) + keepers)) {
        // A snapshot (a recovery copy being written) holds it: the objects follow the copy, so
        // the curves near a moved point can still be redrawn alone.
        auto copy = std::make_shared<ControlGrid>(*grid);
        if (moved) {
            displayObjectTable().rebindPoints(controlPointIds.stretches(), grid.get(), copy);
        }
        // The copy holds what the grid holds: the noted points still make the kept states.
        keepersFollow(copy);
        grid = std::move(copy);
    } else {
        // A snapshot let go on another thread: its reads happened before the grid changes.
        std::atomic_thread_fence(std::memory_order_acquire);
    }
    if (keepers > 0) {
        noteForKeepers(static_cast<std::size_t>(row), static_cast<std::size_t>(column));
    }
    (*grid)[row][column] = p;
    if (gridFinite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
        gridMagnitude = std::max({gridMagnitude, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    } else {
        summarizeGrid();
    }
    return true;
}

bool BSplineSurface::setControlPoints(const GridIndex* places, const Point3* points,
                                      std::size_t count) {
    // Read through locals: a write to a point could otherwise alias the grid's handle and the
    // running magnitude, which a drag of many points reloaded for every point.
    std::vector<Point3>* const rowData = grid->data();
    const std::size_t rows = grid->size();
    const std::size_t columns = rows == 0 ? 0 : rowData[0].size();
    for (std::size_t k = 0; k < count; ++k) {
        const auto row = static_cast<std::size_t>(places[k].row);
        if (places[k].row < 0 || places[k].column < 0 || row >= rows ||
            static_cast<std::size_t>(places[k].column) >= rowData[row].size()) {
            return false;
        }
    }
    DisplayObjectTable& table = displayObjectTable();
    // The objects show this very grid, held by nothing else: points change in place and the
    // table hears of the ids at once. Otherwise each point goes as setControlPoint takes it.
    keepersTakeGridsBefore(count);
    const std::size_t keepers = keepersOfGrid();
    const bool shown = columns == controlPointIds.columns() &&
                       rows * columns == controlPointIds.size() &&
                       controlPointIds.stretches().size() == 1 &&
                       grid.use_count() == static_cast<long>(2 + keepers);
    // Every point of the one stretch shown from the grid: no point needs a look of its own.
    const bool allPlain = shown && table.showsFromRows(controlPointIds.stretches()[0], grid.get());
    if (allPlain) {
        const DisplayId first = controlPointIds.stretches()[0].first;
        std::size_t low = rows * columns;
        std::size_t high = 0;
        bool finite = gridFinite;
        double magnitude = gridMagnitude;
        for (std::size_t k = 0; k < count; ++k) {
            const auto row = static_cast<std::size_t>(places[k].row);
            const auto column = static_cast<std::size_t>(places[k].column);
            // Coordinate by coordinate: the reserved fields are zero on both sides.
            const double px = points[k].x;
            const double py = points[k].y;
            const double pz = points[k].z;
            if (keepers > 0) {
                noteForKeepers(row, column);
            }
            Point3& q = rowData[row].data()[column];
            q.x = px;
            q.y = py;
            q.z = pz;
            const std::size_t flat = row * columns + column;
            low = std::min(low, flat);
            high = std::max(high, flat);
            const double x = std::fabs(px);
            const double y = std::fabs(py);
            const double z = std::fabs(pz);
            finite = finite && std::isfinite(x) && std::isfinite(y) && std::isfinite(z);
            magnitude = std::max(magnitude, std::max(x, std::max(y, z)));
        }
        if (count != 0) {
            table.pointsChanged(first + static_cast<DisplayId>(low), std::uint64_t{high} - low + 1);
        }
        if (finite) {
            gridMagnitude = magnitude;
        } else {
            summarizeGrid();
        }
        return true;
    }
    const DisplayId first = shown ? controlPointIds.stretches()[0].first : 0;
    DisplayId low = 0;
    DisplayId high = 0;
    bool finite = gridFinite;
    for (std::size_t k = 0; k < count; ++k) {
        const auto row = static_cast<std::size_t>(places[k].row);
        const auto column = static_cast<std::size_t>(places[k].column);
        const Point3& p = points[k];
        const DisplayId id = shown ? first + static_cast<DisplayId>(row * columns + column) : 0;
        if (id != 0 && table.showsFromRows(id, grid.get())) {
            if (keepers > 0) {
                noteForKeepers(row, column);
            }
            (*grid)[row][column] = p;
            low = low == 0 ? id : std::min(low, id);
            high = std::max(high, id);
            if (finite && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
                gridMagnitude =
                    std::max({gridMagnitude, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
            } else {
                finite = false;
            }
        } else {
            setControlPoint(places[k].row, places[k].column, p);
            finite = finite && gridFinite;
        }
    }
    if (low != 0) {
        table.pointsChanged(low, std::uint64_t{high} - low + 1);
    }
    if (!finite) {
        summarizeGrid();
    }
    return true;
}

// The Deviation map with the imported points as its reference: each point coloured by its
// signed distance from the surface, and the legend with max |d| and the RMS. Kept from one
// paint to the next and computed again only when the surface, the points or the range changed.
#pragma once

#include "app/view_shading.h"
#include "io/point_file.h"
#include "render/colour_map.h"
#include "surface/bspline_surface.h"

#include <cstdint>
#include <vector>

class PointDeviationMap {
public:
    // A colour a point of `cloud` and the legend, for a usable surface; the cloud must be the
    // one of the last call unless forget() was called since.
    const ValueColours& colours(const BSplineSurface& surface, const PointCloud& cloud,
                                const MapRange& range);
    // The points were replaced: the next call measures them afresh.
    void forget();
    // Takes the points' distances from `surface` measured elsewhere (pointDeviations).
    void setDeviations(std::vector<double> values, const BSplineSurface& surface);
    // Whether the next call would measure the points again (the surface changed since).
    bool stale(const BSplineSurface& surface) const {
        return !m_haveDeviations || m_revision != surface.displayRevision();
    }
    // The colours of the last call, null before any.
    const ValueColours* last() const { return m_haveColours ? &m_colours : nullptr; }
    // The signed distances of the points as the last call measured them (NaN where a point has
    // no closest point).
    const std::vector<double>& deviations() const { return m_deviations; }
    // How often the points have been measured.
    std::size_t measurings() const { return m_measurings; }
    // The legend of the last call; null before any.
    const Legend* legend() const { return m_haveColours ? &m_colours.legend : nullptr; }

private:
    bool m_haveDeviations = false;
    std::uint64_t m_revision = 0;
    std::vector<double> m_deviations;
    bool m_haveColours = false;
    MapRange m_colouredRange;
    ValueColours m_colours;
    std::size_t m_measurings = 0;
};

// The curvature combs the view draws: computed from the surface's curves when they change or
// the stride does, scaled into vertex arrays when the scale does; never in between.
#pragma once

#include "surface/curvature_combs.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CombCache {
public:
    // While the combs are shown the surface is observed, so that its combs are computed with
    // its curves (a drag redraws only the curves the moved point reaches, and their combs).
    void observe(BSplineSurface* surface) { m_combs.observe(surface); }
    // Brings the combs up to date for the surface's displayed curves at this stride.
    void update(const BSplineSurface& surface, int every);
    // The arrays to draw at this scale, one per comb, with each comb's family.
    struct Drawn {
        ParamDirection family;
        CombLines lines;
    };
    const std::vector<Drawn>& drawn(double scale);
    // The largest curvature over the combs of the last update.
    double largest() const { return largestCombCurvature(m_combs.combs()); }
    const std::vector<CurvatureComb>& combs() const { return m_combs.combs(); }
    // How often the combs changed: computed anew, or with the curves drawn since.
    std::size_t computations() const { return m_computations; }
    // How often they were all computed anew.
    std::size_t fullComputations() const { return m_combs.fullComputations(); }

private:
    IsocurveCombs m_combs;
    bool m_haveDrawn = false;
    double m_scale = 0.0;
    std::vector<Drawn> m_drawn;
    std::size_t m_computations = 0;
};

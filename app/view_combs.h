// The curvature combs the view draws: computed from the surface's curves when they change or
// the stride does, scaled into vertex arrays when the scale does; never in between.
#pragma once

#include "surface/curvature_combs.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CombCache {
public:
    // Brings the combs up to date for the surface's displayed curves at this stride.
    void update(const BSplineSurface& surface, int every);
    // The arrays to draw at this scale, one per comb, with each comb's family.
    struct Drawn {
        ParamDirection family;
        CombLines lines;
    };
    const std::vector<Drawn>& drawn(double scale);
    // The largest curvature over the combs of the last update.
    double largest() const { return largestCombCurvature(m_combs); }
    const std::vector<CurvatureComb>& combs() const { return m_combs; }
    // How often combs have been computed.
    std::size_t computations() const { return m_computations; }

private:
    bool m_have = false;
    std::uint64_t m_revision = 0;
    int m_every = 0;
    std::vector<CurvatureComb> m_combs;
    bool m_haveDrawn = false;
    double m_scale = 0.0;
    std::vector<Drawn> m_drawn;
    std::size_t m_computations = 0;
};

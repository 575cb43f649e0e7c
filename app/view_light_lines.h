// The light lines the view draws over the shaded surface: contoured again only when the
// samples, the kind, the density or (for the lines that depend on it) the eye changed.
#pragma once

#include "surface/light_lines.h"

#include <cstddef>
#include <vector>

class LightLineCache {
public:
    // The segment pairs for these samples (sampling names them: it changes with them).
    const std::vector<Point3>& segments(const LatticeSamples& samples, std::size_t sampling,
                                        LightLineKind kind, const EyeFrame& eye, int density);
    // How often lines have been contoured.
    std::size_t contourings() const { return m_contourings; }

private:
    bool m_have = false;
    std::size_t m_sampling = 0;
    LightLineKind m_kind = LightLineKind::Isophotes;
    EyeFrame m_eye;
    int m_density = 0;
    std::vector<Point3> m_segments;
    std::size_t m_contourings = 0;
};

// What the view draws beyond the display table: the shaded surface, its analysis maps and their
// legend. Kept from one paint to the next and recomputed only when what it shows has changed.
#pragma once

#include "platform/gl_window.h"
#include "render/colour_map.h"
#include "render/draw.h"
#include "surface/surface_samples.h"

#include <cstdint>
#include <vector>

// The quantity the shaded surface is coloured by, or the zebra stripes.
enum class AnalysisMap { None, Gaussian, Mean, Maximum, Minimum, Zebra };

// The name of a curvature map's quantity ("Gaussian Curvature"); null for None and Zebra.
const char* analysisName(AnalysisMap map);

class ShadingCache {
public:
    // The shaded surface for a map: the samples are computed again only when the surface's
    // display has been rebuilt since, the colours only when the samples, the map or the stripe
    // count changed. Valid until the next call. Nothing to draw for a surface that is not usable.
    ShadedSurface shaded(const BSplineSurface& surface, AnalysisMap map, int stripes);
    // The legend of the curvature map of the last call; null after None, Zebra or nothing shaded.
    const Legend* legend() const;
    const LatticeSamples& samples() const { return m_samples; }
    // How often samples and colours have been computed: once per displayed surface, and the
    // colours once more per map or stripe count, however many paints show them.
    std::size_t samplings() const { return m_samplings; }
    std::size_t colourings() const { return m_colourings; }

private:
    bool m_haveSamples = false;
    std::uint64_t m_revision = 0;
    LatticeSamples m_samples;
    bool m_haveColours = false;
    AnalysisMap m_coloured = AnalysisMap::None;
    ValueColours m_colours;
    int m_stripeCount = 0;
    std::vector<float> m_stripes;
    bool m_legendShown = false;
    std::size_t m_samplings = 0;
    std::size_t m_colourings = 0;
};

// The legend in the lower right corner of a view of width x height GL pixels: its panel and
// its texts (the quantity, the values at the bar's ends, or a single 0).
struct LegendPicture {
    LegendLayout layout;
    std::vector<platform::OverlayText> texts;
};
LegendPicture legendPicture(const Legend& legend, int width, int height, double pixelRatio,
                            int lineHeight);

// What the view draws beyond the display table: the shaded surface, its analysis maps and their
// legend. Kept from one paint to the next and recomputed only when what it shows has changed.
#pragma once

#include "platform/gl_window.h"
#include "render/colour_map.h"
#include "render/draw.h"
#include "surface/surface_samples.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The quantity the shaded surface is coloured by, or the zebra stripes.
enum class AnalysisMap {
    None,
    Gaussian,
    Mean,
    Maximum,
    Minimum,
    Zebra,
    Deviation,
    Isophotes,
    HighlightLines,
    ReflectionLines
};

// The light-line maps draw their lines over the plainly shaded surface.
bool isLightLineMap(AnalysisMap map);

// The name of a map's quantity ("Gaussian Curvature", "Deviation"); null for None, Zebra and
// the light lines.
const char* analysisName(AnalysisMap map);

// The range a map's colours span: automatic (the percentile range) or fixed, low < high.
struct MapRange {
    bool automatic = true;
    double low = 0.0;
    double high = 0.0;

    bool operator==(const MapRange& other) const = default;
};

struct DeviationSummary;

// The legend's line of a deviation map: "max |d| M, RMS R", the numbers to four digits.
std::string deviationLegendNote(const DeviationSummary& d);

class ShadingCache {
public:
    // The shaded surface for a map: the samples are computed again only when the surface's
    // display has been rebuilt since, the colours only when the samples, the map or the stripe
    // count changed. Valid until the next call. Nothing to draw for a surface that is not usable.
    ShadedSurface shaded(const BSplineSurface& surface, AnalysisMap map, int stripes,
                         const MapRange& range = {});
    // The surface the Deviation map measures from, asked for only when a Deviation map is
    // computed (null for none); what it gives must stay alive and unchanged until the next call.
    // Each call counts as a new reference.
    void setReference(std::function<const BSplineSurface*()> reference);
    // The signed distances of the samples to the reference (NaN where none was found), as the
    // last Deviation map computed them.
    const std::vector<double>& deviations() const { return m_deviations; }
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
    MapRange m_colouredRange;
    std::function<const BSplineSurface*()> m_reference;
    // The last Deviation map had a reference to measure from.
    bool m_deviationsMeasured = false;
    bool m_haveDeviations = false;
    std::vector<double> m_deviations;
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

// The shading cache of the view and the legend's layout.
#include "app/view_shading.h"

#include "surface/deviation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

// Turns a surface into the arrays its shaded picture is drawn from, keeps them between paints, and
// lays out the legend. ShadingCache::shaded() works in stages: samples first, then deviations from
// a reference, then stripes or colours. New samples or deviations invalidate what was built on
// them. The result points into the cache's own vectors rather than owning data. legend() answers
// for the last shaded() call, and legendPicture() turns such a legend into pixel positions without
// touching the cache.
const char* analysisName(AnalysisMap map) {
    switch (map) {
    case AnalysisMap::Gaussian:
        return "Gaussian Curvature";
    case AnalysisMap::Mean:
        return "Mean Curvature";
    case AnalysisMap::Maximum:
        return "Maximum Curvature";
    case AnalysisMap::Minimum:
        return "Minimum Curvature";
    case AnalysisMap::Deviation:
        return "Deviation";
    case AnalysisMap::None:
    case AnalysisMap::Zebra:
    case AnalysisMap::Isophotes:
    case AnalysisMap::HighlightLines:
    case AnalysisMap::ReflectionLines:
        break;
    }
    // shaded() takes null to mean that a map has no value colours, so giving a map a name here
    // also gets it coloured and given a legend.
    return nullptr;
}

bool isLightLineMap(AnalysisMap map) {
    return map == AnalysisMap::Isophotes || map == AnalysisMap::HighlightLines ||
           map == AnalysisMap::ReflectionLines;
}

namespace {

// The default stands for Minimum alone, since shaded() comes here only for named maps and takes
// Deviation's values from its own vector.
const std::vector<double>& valuesOf(const LatticeSamples& samples, AnalysisMap map) {
    switch (map) {
    case AnalysisMap::Gaussian:
        return samples.gaussian;
    case AnalysisMap::Mean:
        return samples.mean;
    case AnalysisMap::Maximum:
        return samples.k2;
    default:
        return samples.k1;
    }
}

} // namespace

// The function is only stored here and first called by the next Deviation map. The samples stay,
// as they do not depend on the reference.
void ShadingCache::setReference(std::function<const BSplineSurface*()> reference) {
    m_reference = std::move(reference);
    m_haveDeviations = false;
    m_haveColours = false;
}

namespace {

std::string legendNumber(double value) {
    char text[32];
    // Adding 0.0 turns a negative zero into a plain one, so the legend never shows "-0" for it.
    // Four significant digits give "0.01235" for 0.0123456 and "1.235e+06" for 1234567.
    std::snprintf(text, sizeof text, "%.4g", value + 0.0);
    return text;
}

} // namespace

std::string deviationLegendNote(const DeviationSummary& d) {
    return "max |d| " + legendNumber(d.max) + ", RMS " + legendNumber(d.rms);
}

ShadedSurface ShadingCache::shaded(const BSplineSurface& surface, AnalysisMap map, int stripes,
                                   const MapRange& range) {
    // Cleared before any return, so an unusable surface or a map without colours leaves legend()
    // null.
    m_legendShown = false;
    if (!surface.isUsable()) {
        return {};
    }
    // The flag is needed besides the revision: m_revision starts at 0, which alone could pass for
    // a match before anything was sampled.
    if (!m_haveSamples || m_revision != surface.displayRevision()) {
        m_samples = shadingSamples(surface);
        ++m_samplings;
        m_revision = surface.displayRevision();
        m_haveSamples = true;
        m_haveColours = false;
        m_haveDeviations = false;
        // The stripes have no flag of their own; an empty vector is what marks them as out of date
        // below.
        m_stripes.clear();
    }
    if (map == AnalysisMap::Deviation && !m_haveDeviations) {
        // Each sample's closest point on the reference, searched from the sample's own
        // parameters.
        const std::vector<double> r = surface.getParamRanges();
        const std::vector<double> us = latticeParams(r[0], r[1], m_samples.columns);
        const std::vector<double> vs = latticeParams(r[2], r[3], m_samples.rows);
        std::vector<ParamPoint> params;
        params.reserve(m_samples.points.size());
        // Row by row with u running fastest, so that params[k] belongs to sample k: with 5
        // columns, k = 7 is row 1, column 2.
        for (double v : vs) {
            for (double u : us) {
                params.push_back({u, v});
            }
        }
        // Calling an empty std::function would throw, so it is tested first. No function and a
        // null result both mean no reference.
        const BSplineSurface* reference = m_reference ? m_reference() : nullptr;
        m_deviationsMeasured = reference != nullptr;
        if (reference != nullptr) {
            const SurfaceProjector projector(*reference);
            m_deviations = signedDeviations(projector, m_samples.points, params);
        } else {
            // One NaN per sample keeps the vector as long as the points, so the colouring below
            // still gets a value for each of them.
            m_deviations.assign(m_samples.points.size(), std::nan(""));
        }
        // Set even without a reference, so m_reference is not asked again on every paint, only
        // after new samples or setReference().
        m_haveDeviations = true;
        m_haveColours = false;
    }
    // The two null pointers are the stripes and the colours. At most one is filled in below, and
    // None and the light-line maps leave both null.
    ShadedSurface shaded{m_samples.columns,        m_samples.rows, m_samples.points.data(),
                         m_samples.normals.data(), nullptr,        nullptr};
    if (map == AnalysisMap::Zebra) {
        // Stripes and colours are kept apart, so going from Gaussian to Zebra and back computes no
        // colours again. Going from Gaussian to Mean and back does, as only one map's colours are
        // held.
        if (m_stripes.empty() || m_stripeCount != stripes) {
            m_stripes = zebraCoordinates(m_samples.normals, stripes);
            m_stripeCount = stripes;
            ++m_colourings;
        }
        shaded.stripes = m_stripes.data();
    } else if (const char* name = analysisName(map)) {
        if (!m_haveColours || m_coloured != map || !(m_colouredRange == range)) {
            const std::vector<double>& values =
                map == AnalysisMap::Deviation ? m_deviations : valuesOf(m_samples, map);
            m_colours = range.automatic ? colourByValue(values, name)
                                        : colourByValueInRange(values, name, range.low, range.high);
            // m_colours has just been replaced as a whole, so these notes do not pile up from one
            // colouring to the next.
            if (map == AnalysisMap::Deviation) {
                const DeviationSummary d = summarizeDeviations(values, {});
                // Without a reference every value is NaN, so this one note replaces both the
                // figures and the count of unmatched samples.
                if (!m_deviationsMeasured) {
                    m_colours.legend.notes.push_back("no reference surface");
                } else if (d.samples > 0) {
                    m_colours.legend.notes.push_back(deviationLegendNote(d));
                }
                if (m_deviationsMeasured && d.unmatched > 0) {
                    m_colours.legend.notes.push_back(std::to_string(d.unmatched) +
                                                     (d.unmatched == 1 ? " sample" : " samples") +
                                                     " without a closest point");
                }
            }
            m_coloured = map;
            m_colouredRange = range;
            m_haveColours = true;
            ++m_colourings;
        }
        shaded.colours = m_colours.colours.data();
        // Set outside the recolouring, so colours taken from the cache show their legend too.
        m_legendShown = true;
    }
    return shaded;
}

const Legend* ShadingCache::legend() const {
    return m_legendShown ? &m_colours.legend : nullptr;
}

LegendPicture legendPicture(const Legend& legend, int width, int height, double pixelRatio,
                            int lineHeight) {
    const auto px = [pixelRatio](double logical) {
        // Only the logical sizes are scaled: at a ratio of 1.5, 10 becomes 15. lineHeight is used
        // as given and must already be in GL pixels.
        return static_cast<int>(std::lround(logical * pixelRatio));
    };
    const int margin = px(10);
    const int pad = px(6);
    const int barWidth = px(14);
    // Notes ("12 samples without a closest point") need a wider box than the numbers.
    const int boxWidth = px(legend.notes.empty() ? 190 : 250);
    // The bar is shorter in a low view, and the legend goes where there is no room for it.
    const int notesHeight = static_cast<int>(legend.notes.size()) * lineHeight;
    // With ratio 1, lineHeight 16 and no notes, 70 pixels go to margins, pads and text. A view 300
    // high has room for the full 140, one 200 high gets a bar of 130, and one 89 high would get 19
    // and so no legend.
    const int barHeight =
        std::min(px(140), height - 2 * margin - 3 * pad - 2 * lineHeight - notesHeight);
    LegendPicture picture;
    // barHeight can be negative in a very low view, which this test catches as well. The caller
    // then gets a picture without texts.
    if (barHeight < px(20) || width < boxWidth + 2 * margin) {
        return picture;
    }
    const int boxHeight = pad + lineHeight + notesHeight + pad + barHeight + lineHeight / 2 + pad;
    LegendLayout& l = picture.layout;
    l.boxX = width - margin - boxWidth;
    l.boxY = margin;
    l.boxWidth = boxWidth;
    l.boxHeight = boxHeight;
    l.barX = l.boxX + pad;
    // Half a line is left below the bar because the low value's label is centred on the bar's
    // lower end.
    l.barY = l.boxY + lineHeight / 2 + pad;
    l.barWidth = barWidth;
    l.barHeight = barHeight;

    // The texts' y runs down from the top of the view.
    const int boxTop = height - (l.boxY + boxHeight);
    const int barTop = height - (l.barY + barHeight);
    const int barBottom = height - l.barY;
    const int labelX = l.barX + barWidth + pad;
    using Text = platform::OverlayText;
    picture.texts.push_back({legend.name, l.barX, boxTop + pad, Text::Align::Left, 0, 0, 0});
    for (std::size_t k = 0; k < legend.notes.size(); ++k) {
        picture.texts.push_back({legend.notes[k], l.barX,
                                 boxTop + pad + lineHeight * static_cast<int>(k + 1),
                                 Text::Align::Left, 0, 0, 0});
    }
    if (legend.fixed) {
        // The end colours stand for everything beyond the ends.
        picture.texts.push_back({"> " + legendNumber(legend.high), labelX, barTop - lineHeight / 2,
                                 Text::Align::Left, 0, 0, 0});
        picture.texts.push_back({"< " + legendNumber(legend.low), labelX,
                                 barBottom - lineHeight / 2, Text::Align::Left, 0, 0, 0});
    } else if (legend.low == 0.0 && legend.high == 0.0) {
        picture.texts.push_back(
            {"0", labelX, (barTop + barBottom - lineHeight) / 2, Text::Align::Left, 0, 0, 0});
    } else {
        picture.texts.push_back({legendNumber(legend.high), labelX, barTop - lineHeight / 2,
                                 Text::Align::Left, 0, 0, 0});
        picture.texts.push_back({legendNumber(legend.low), labelX, barBottom - lineHeight / 2,
                                 Text::Align::Left, 0, 0, 0});
    }
    return picture;
}

// The shading cache of the view and the legend's layout.
#include "app/view_shading.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Keeps the shaded surface's samples, colours and stripes between paints and lays out the legend
// panel beside them. The shading call refreshes the samples when the surface's display revision
// has moved, derives stripes or colours from them, and returns a struct whose pointers reach into
// the cache's own vectors. The legend query answers for the map shaded last, so it has to follow
// that call. A null name is what tells None and Zebra from the maps that have a legend. The layout
// function keeps no state and works from the legend and the view's size alone.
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
    case AnalysisMap::None:
    case AnalysisMap::Zebra:
        break;
    }
    return nullptr;
}

namespace {

// Maximum reads k2 and Minimum k1. None and Zebra would fall to k1 too, but shaded() comes here
// only for a map that has a name.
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

ShadedSurface ShadingCache::shaded(const BSplineSurface& surface, AnalysisMap map, int stripes) {
    // Cleared first, so that an unusable surface, None and Zebra all leave legend() null.
    m_legendShown = false;
    if (!surface.isUsable()) {
        return {};
    }
    // The flag covers the first call, when the initial revision 0 could equal the surface's own.
    // New samples invalidate both the colours and the stripes, since both are computed from them.
    if (!m_haveSamples || m_revision != surface.displayRevision()) {
        m_samples = shadingSamples(surface);
        ++m_samplings;
        m_revision = surface.displayRevision();
        m_haveSamples = true;
        m_haveColours = false;
        m_stripes.clear();
    }
    ShadedSurface shaded{m_samples.columns,        m_samples.rows, m_samples.points.data(),
                         m_samples.normals.data(), nullptr,        nullptr};
    if (map == AnalysisMap::Zebra) {
        // Stripes and colours are held apart, so going from Zebra to a curvature map and back
        // computes neither again. Only one curvature map is held, though: Gaussian, Mean, Gaussian
        // colours three times.
        if (m_stripes.empty() || m_stripeCount != stripes) {
            m_stripes = zebraCoordinates(m_samples.normals, stripes);
            m_stripeCount = stripes;
            ++m_colourings;
        }
        shaded.stripes = m_stripes.data();
    } else if (const char* name = analysisName(map)) {
        if (!m_haveColours || m_coloured != map) {
            m_colours = colourByValue(valuesOf(m_samples, map), name);
            m_coloured = map;
            m_haveColours = true;
            ++m_colourings;
        }
        shaded.colours = m_colours.colours.data();
        m_legendShown = true;
    }
    return shaded;
}

const Legend* ShadingCache::legend() const {
    return m_legendShown ? &m_colours.legend : nullptr;
}

namespace {

std::string legendNumber(double value) {
    char text[32];
    // Adding 0.0 turns a negative zero into a positive one, so the label reads "0" and not "-0".
    std::snprintf(text, sizeof text, "%.4g", value + 0.0);
    return text;
}

} // namespace

LegendPicture legendPicture(const Legend& legend, int width, int height, double pixelRatio,
                            int lineHeight) {
    const auto px = [pixelRatio](double logical) {
        // At a pixel ratio of 1.5 a bar width of 14 becomes 21 pixels.
        return static_cast<int>(std::lround(logical * pixelRatio));
    };
    const int margin = px(10);
    const int pad = px(6);
    const int barWidth = px(14);
    const int boxWidth = px(190);
    // The bar is shorter in a low view, and the legend goes where there is no room for it.
    const int barHeight = std::min(px(140), height - 2 * margin - 3 * pad - 2 * lineHeight);
    LegendPicture picture;
    // With ratio 1 and 16 pixel lines, a view 200 high gives a bar of min(140, 200 - 20 - 18 - 32)
    // = 130. Below 20, or in a view narrower than 210, the picture goes back without texts.
    if (barHeight < px(20) || width < boxWidth + 2 * margin) {
        return picture;
    }
    // From the top: the name's line between two pads, the bar, half a line for the low label that
    // hangs below the bar's end, and a pad. With 16 pixel lines and a full bar that is 6 + 16 + 6
    // + 140 + 8 + 6 = 182.
    const int boxHeight = pad + lineHeight + pad + barHeight + lineHeight / 2 + pad;
    LegendLayout& l = picture.layout;
    l.boxX = width - margin - boxWidth;
    l.boxY = margin;
    l.boxWidth = boxWidth;
    l.boxHeight = boxHeight;
    l.barX = l.boxX + pad;
    l.barY = l.boxY + lineHeight / 2 + pad;
    l.barWidth = barWidth;
    l.barHeight = barHeight;

    // The texts' y runs down from the top of the view.
    const int boxTop = height - (l.boxY + boxHeight);
    // The layout's y runs up from the bottom, hence the flip: in a view 600 high a full bar with
    // barY 24 has its top at 600 - 164 = 436 and its bottom at 576.
    const int barTop = height - (l.barY + barHeight);
    const int barBottom = height - l.barY;
    const int labelX = l.barX + barWidth + pad;
    using Text = platform::OverlayText;
    picture.texts.push_back({legend.name, l.barX, boxTop + pad, Text::Align::Left, 0, 0, 0});
    if (legend.low == 0.0 && legend.high == 0.0) {
        picture.texts.push_back(
            {"0", labelX, (barTop + barBottom - lineHeight) / 2, Text::Align::Left, 0, 0, 0});
    } else {
        // Half a line up centres each number on its end of the bar.
        picture.texts.push_back({legendNumber(legend.high), labelX, barTop - lineHeight / 2,
                                 Text::Align::Left, 0, 0, 0});
        picture.texts.push_back({legendNumber(legend.low), labelX, barBottom - lineHeight / 2,
                                 Text::Align::Left, 0, 0, 0});
    }
    return picture;
}

// The light-line cache and the view's light-line maps: Isophotes, Highlight Lines and
// Reflection Lines in View, Analysis.
#include "app/view_light_lines.h"

#include "app/resource_ids.h"
#include "app/velorin_view.h"
#include "render/line_draw.h"

#include <cmath>

namespace {

bool sameFrame(const EyeFrame& a, const EyeFrame& b) {
    const auto same = [](const Point3& p, const Point3& q) {
        return p.x == q.x && p.y == q.y && p.z == q.z;
    };
    return same(a.right, b.right) && same(a.up, b.up) && same(a.toward, b.toward);
}

// The lines over the surface, dark so that they show on its light shading.
constexpr Rgb kLightLineColour{20, 20, 20};

} // namespace

const std::vector<Point3>& LightLineCache::segments(const LatticeSamples& samples,
                                                    std::size_t sampling, LightLineKind kind,
                                                    const EyeFrame& eye, int density) {
    // Highlight lines are fixed to the surface; the others move with the eye.
    const bool eyeMatters = kind != LightLineKind::Highlight;
    if (m_have && m_sampling == sampling && m_kind == kind && m_density == density &&
        (!eyeMatters || sameFrame(m_eye, eye))) {
        return m_segments;
    }
    contourSegmentsInto(samples, lightField(kind, samples, eye, density), m_segments);
    m_have = true;
    m_sampling = sampling;
    m_kind = kind;
    m_eye = eye;
    m_density = density;
    ++m_contourings;
    return m_segments;
}

void CVelorinView::registerLightLineCommands() {
    using namespace ids;
    const std::pair<platform::CommandId, AnalysisMap> maps[] = {
        {kMapIsophotes, AnalysisMap::Isophotes},
        {kMapHighlightLines, AnalysisMap::HighlightLines},
        {kMapReflectionLines, AnalysisMap::ReflectionLines},
    };
    for (const auto& [id, map] : maps) {
        on(id, [this, map = map] { chooseMap(map); });
        onUpdate(id, [this, map = map] {
            platform::CommandState state;
            state.checked = m_map == map;
            return state;
        });
    }
}

EyeFrame CVelorinView::eyeFrame() const {
    // The rows of the model matrix's rotation are the eye's axes in the world; it scales
    // uniformly, by the length of a row.
    const auto& m = m_camera.model();
    const auto row = [&m](int r) {
        const Point3 axis(m[r], m[4 + r], m[8 + r]);
        const double l = length(axis);
        return l > 0.0 ? axis / l : Point3();
    };
    return {row(0), row(1), row(2)};
}

void CVelorinView::drawLightLines() {
    if (!isLightLineMap(m_map) || !m_surface.isUsable() || m_shading.samples().empty()) {
        return;
    }
    const LightLineKind kind = m_map == AnalysisMap::Isophotes        ? LightLineKind::Isophotes
                               : m_map == AnalysisMap::HighlightLines ? LightLineKind::Highlight
                                                                      : LightLineKind::Reflection;
    const std::vector<Point3>& segments = m_lightLines.segments(
        m_shading.samples(), m_shading.samplings(), kind, eyeFrame(), m_stripes);
    drawLineSegments(segments.data(), segments.size(), kLightLineColour, 1.5f);
}

// The comb cache and the view's comb commands: View, Curvature Combs, Longer and Shorter Combs.
#include "app/view_combs.h"

#include "app/resource_ids.h"
#include "app/velorin_view.h"
#include "render/line_draw.h"

#include <algorithm>
#include <cmath>

void CombCache::update(const BSplineSurface& surface, int every) {
    if (!m_combs.update(surface, every)) {
        return;
    }
    m_haveDrawn = false;
    ++m_computations;
}

const std::vector<CombCache::Drawn>& CombCache::drawn(double scale) {
    if (!m_haveDrawn || m_scale != scale) {
        m_drawn.clear();
        for (const CurvatureComb& comb : m_combs.combs()) {
            m_drawn.push_back({comb.family, combLines(comb, scale)});
        }
        m_scale = scale;
        m_haveDrawn = true;
    }
    return m_drawn;
}

namespace {

// The factor of Longer and Shorter Combs.
constexpr double kCombStep = 1.25;
// The least distance between spikes on the screen, in pixels.
constexpr double kSpikeSpacing = 4.0;

} // namespace

void CVelorinView::registerCombCommands() {
    using namespace ids;
    on(kViewCombs, [this] {
        m_combsShown = !m_combsShown;
        m_combCache.observe(m_combsShown ? &m_surface : nullptr);
        invalidate();
    });
    onUpdate(kViewCombs, [this] {
        platform::CommandState state;
        state.checked = m_combsShown;
        return state;
    });
    on(kLongerCombs, [this] {
        m_combScale *= kCombStep;
        invalidate();
    });
    on(kShorterCombs, [this] {
        m_combScale /= kCombStep;
        invalidate();
    });
    const auto whileShown = [this] {
        platform::CommandState state;
        state.enabled = m_combsShown;
        return state;
    };
    onUpdate(kLongerCombs, whileShown);
    onUpdate(kShorterCombs, whileShown);
}

double CVelorinView::pixelsPerUnit() const {
    // The model matrix scales uniformly: the length of its first column.
    const double s = std::sqrt(m_camera.model()[0] * m_camera.model()[0] +
                               m_camera.model()[1] * m_camera.model()[1] +
                               m_camera.model()[2] * m_camera.model()[2]);
    const auto extents = viewHalfExtents();
    return m_clientHeight > 0 ? s * m_clientHeight / (2.0 * extents[1]) : 0.0;
}

int CVelorinView::combStride() const {
    // The mean spacing of the curves' vertices on the screen, from the first few curves.
    double spacing = 0.0;
    std::size_t segments = 0;
    const DisplayObjectTable& table = displayObjectTable();
    const auto& ids = m_surface.getIsocurveIds();
    for (std::size_t c = 0; c < ids.size() && c < 8; ++c) {
        const DisplayObject* curve = table.find(ids[c]);
        if (curve == nullptr) {
            continue;
        }
        const DisplayPoints& points = curve->points;
        for (std::size_t k = 1; k < points.size(); ++k) {
            spacing += length(points[k] - points[k - 1]);
            ++segments;
        }
    }
    const double pixels = segments == 0 ? 0.0 : spacing / segments * pixelsPerUnit();
    if (!(pixels > 0.0) || !std::isfinite(pixels)) {
        return 1;
    }
    return std::clamp(static_cast<int>(std::ceil(kSpikeSpacing / pixels)), 1, 1000);
}

void CVelorinView::drawCombs() {
    if (!m_combsShown || !m_surface.isUsable() || !m_isocurvesShown) {
        return;
    }
    m_combCache.update(m_surface, combStride());
    if (m_fitCombs || !(m_combScale > 0.0)) {
        // The longest spike an eighth of the view's height.
        const double largest = m_combCache.largest();
        const double ppu = pixelsPerUnit();
        if (largest > 0.0 && ppu > 0.0) {
            m_combScale = m_clientHeight / 8.0 / ppu / largest;
            m_fitCombs = false;
        }
    }
    // Spikes thinner than the line through their tips, each family in its curves' colour.
    for (const CombCache::Drawn& d : m_combCache.drawn(m_combScale)) {
        const Rgb colour = d.family == ParamDirection::U ? Rgb{255, 255, 0} : Rgb{0, 255, 255};
        drawLineSegments(d.lines.spikeSegments.data(), d.lines.spikeSegments.size(), colour, 1.0f);
        drawLineStrip(d.lines.tips.data(), d.lines.tips.size(), colour, 2.0f);
    }
}

// A double click on the surface moves the evaluation point to the clicked surface point.
#include "app/velorin_view.h"

#include "kernel/trace.h"
#include "render/display_table.h"
#include "surface/window_point.h"

#include <cmath>
#include <sstream>

namespace {

// How near a drawn curve, in pixels, a double click must be when the surface is not shaded.
constexpr double kCurveReach = 4.0;

} // namespace

WindowMap CVelorinView::windowMap() const {
    // Eye coordinates from the model matrix (column order), then the orthographic box onto
    // the window: x to the right, y downward, depth away from the eye.
    const auto& m = m_camera.model();
    const auto [w, h, d] = viewHalfExtents();
    (void)d;
    WindowMap map;
    const double sx = m_clientWidth / (2.0 * w);
    const double sy = m_clientHeight / (2.0 * h);
    for (int c = 0; c < 4; ++c) {
        map.rows[0][c] = sx * m[4 * c];
        map.rows[1][c] = -sy * m[4 * c + 1];
        map.rows[2][c] = -m[4 * c + 2];
    }
    map.rows[0][3] += m_clientWidth / 2.0;
    map.rows[1][3] += m_clientHeight / 2.0;
    return map;
}

WindowMap CVelorinView::windowMap(int x, int y) {
    if (!perspective()) {
        return windowMap();
    }
    // Perspective is no affine map: the nearest one about the scene point under the cursor,
    // exact enough there, where the click is resolved.
    const auto rows = m_camera.windowMapAbout(pivotAt(x, y));
    WindowMap map;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            map.rows[r][c] = rows[r][c];
        }
    }
    return map;
}

void CVelorinView::onDoubleClick(platform::MouseButton button, int x, int y) {
    if (button != platform::MouseButton::Left || !m_surface.isUsable() || m_animating) {
        return;
    }
    const WindowMap map = windowMap(x, y);
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    // Unshaded, only the curves are drawn: a click must be on one of them.
    if (!m_shaded && m_map == AnalysisMap::None) {
        bool onCurve = false;
        const DisplayObjectTable& table = displayObjectTable();
        for (DisplayId id :
             m_isocurvesShown ? m_surface.getIsocurveIds() : std::vector<DisplayId>()) {
            const DisplayObject* curve = table.find(id);
            for (std::size_t k = 0; curve != nullptr && k < curve->points.size() && !onCurve; ++k) {
                const Point3 p = map.apply(curve->points[k]);
                onCurve = std::hypot(p.x - cx, p.y - cy) <= kCurveReach;
            }
            if (onCurve) {
                break;
            }
        }
        if (!onCurve) {
            return;
        }
    }
    const LatticeSamples samples = shadingSamples(m_surface);
    const std::optional<ParamPoint> at = surfaceParamsAt(m_surface, samples, map, cx, cy);
    if (!at) {
        return;
    }
    m_surface.setEvalPoint(*at);
    std::ostringstream line;
    line << "Double click. Eval point now (" << at->u << "," << at->v << ").\n";
    trace(line.str());
    try {
        m_surface.refreshFrame();
    } catch (const std::exception&) {
        // An evaluation the surface refuses leaves the frame as far as it got.
    }
    updateStatusPanes();
    invalidate();
}

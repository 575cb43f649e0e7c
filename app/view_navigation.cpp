// The view's navigation: the camera's matrices in OpenGL, zoom and orbit about the cursor, the
// perspective switch, the mouse styles' menu, the pivot marker and the axis triad.
#include "app/velorin_view.h"

#include "app/resource_ids.h"
#include "platform/application.h"
#include "platform/keys.h"
#include "render/camera_draw.h"
#include "render/draw.h"
#include "render/picking.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// The side of the axis triad's square in device-independent pixels.
constexpr int kTriadSide = 72;

} // namespace

// Reads the stored settings into the view first, then gives each command a handler that changes
// the state and an update that reads the same member back as the check mark, so the menu shows
// what the view really uses.
void CVelorinView::registerNavigationCommands() {
    using namespace ids;
    m_zoomAtCursor = platform::storedFlag(kZoomAtCursorSetting, true);
    m_orbitAtCursor = platform::storedFlag(kOrbitAtCursorSetting, true);
    m_axes = platform::storedFlag(kAxesSetting, true);
    m_mouseStyle = mouseStyleFromSetting(
        platform::storedNumber(kMouseStyleSetting, mouseStyleSetting(MouseStyle::Velorin)));
    // No scene is measured here, so the stored perspective is set about the origin; the command
    // further down passes the centre of the scene's sphere instead.
    if (platform::storedFlag(kPerspectiveSetting, false)) {
        m_camera.setProjection(Camera::Projection::Perspective, {});
    }
    const auto checked = [](bool on) {
        platform::CommandState state;
        state.checked = on;
        return state;
    };
    // The handlers run after this function has returned, so they keep copies of this lambda. That
    // works because it holds only the view's pointer and is given the flag, a member, at each
    // call.
    const auto toggle = [this](bool& flag, const char* setting) {
        flag = !flag;
        platform::storeFlag(setting, flag);
        invalidate();
    };
    on(kViewZoomAtCursor, [this, toggle] { toggle(m_zoomAtCursor, kZoomAtCursorSetting); });
    onUpdate(kViewZoomAtCursor, [this, checked] { return checked(m_zoomAtCursor); });
    on(kViewOrbitAtCursor, [this, toggle] { toggle(m_orbitAtCursor, kOrbitAtCursorSetting); });
    onUpdate(kViewOrbitAtCursor, [this, checked] { return checked(m_orbitAtCursor); });
    on(kViewAxes, [this, toggle] { toggle(m_axes, kAxesSetting); });
    onUpdate(kViewAxes, [this, checked] { return checked(m_axes); });
    on(kViewPerspective, [this] {
        Point3 centre;
        double radius = 0.0;
        // Without a scene the switch is made about the origin, whatever the failed call left in
        // centre.
        if (!sceneSphere(centre, radius)) {
            centre = {};
        }
        m_camera.setProjection(perspective() ? Camera::Projection::Orthographic
                                             : Camera::Projection::Perspective,
                               centre);
        // Read after the switch, so it is the new projection that gets stored.
        platform::storeFlag(kPerspectiveSetting, perspective());
        applyCamera();
        invalidate();
    });
    onUpdate(kViewPerspective, [this, checked] { return checked(perspective()); });
    const std::pair<platform::CommandId, MouseStyle> styles[] = {
        {kMouseStyleVelorin, MouseStyle::Velorin},
        {kMouseStyleMiddle, MouseStyle::MiddleButton},
        {kMouseStyleRight, MouseStyle::RightButton},
    };
    for (const auto& [id, style] : styles) {
        // The init-capture copies the style out of the loop's binding, which is gone by the time
        // the command runs.
        on(id, [this, style = style] {
            m_mouseStyle = style;
            platform::storeNumber(kMouseStyleSetting, mouseStyleSetting(style));
        });
        onUpdate(id, [this, checked, style = style] { return checked(m_mouseStyle == style); });
    }
}

// Makes one sphere around what the view shows. A control grid of radius 5 counts as 6, and is then
// widened to take in the imported points while those are shown; points alone get the same extra
// unit. False means that neither gave a sphere.
bool CVelorinView::sceneSphere(Point3& centre, double& radius) const {
    bool found = m_surface.isUsable() && boundingSphere(m_surface.controlGrid(), centre, radius);
    if (found) {
        // The frame's unit vectors and the tangent patch reach a unit beyond the points.
        radius += 1.0;
    }
    // Imported points are shown too.
    Point3 cloud;
    double cloudRadius = 0.0;
    if (m_pointsShown && boundingSphere(m_importedPoints.points, cloud, cloudRadius)) {
        if (found) {
            encloseSphere(centre, radius, cloud, cloudRadius);
        } else {
            centre = cloud;
            radius = cloudRadius + 1.0;
            found = true;
        }
    }
    return found;
}

// Hands the camera the present scene and then loads its matrices into OpenGL. The sphere goes
// first, so that the projection matrix is asked for only once the camera knows the scene it has to
// cover.
void CVelorinView::applyCamera() {
    Point3 centre;
    double radius = 0.0;
    if (!sceneSphere(centre, radius)) {
        radius = 0.0;
    }
    m_camera.setSceneSphere(centre, radius);
    loadCameraMatrices(m_camera.projectionMatrix(), m_camera.model());
}

// Alt is reported only in the styles other than Velorin; in that one it reads as not held,
// whatever the keyboard says.
Modifiers CVelorinView::heldModifiers() const {
    return {platform::keyHeld(platform::Key::Control), platform::keyHeld(platform::Key::Shift),
            m_mouseStyle != MouseStyle::Velorin && platform::keyHeld(platform::Key::Alt)};
}

// Turns wheel movement, 120 to a notch, into a zoom factor. With a sensitivity of 0.25 a notch is
// 1.2, so a delta of 240 gives 1.44 and -120 gives about 0.83. A sensitivity of zero or less still
// leaves the notch just above 1, so the direction cannot reverse.
double CVelorinView::cursorZoomFactor(int delta, double sensitivity) {
    // Notches compose: n notches give the factor of one to the n-th power, so one forward and
    // one back give exactly none.
    const double notch = 1.0 + 0.8 * std::max(sensitivity, 1e-6);
    const double factor = std::pow(notch, delta / 120.0);
    // One event changes the zoom at most tenfold: at a sensitivity of 1, four notches would give
    // about 10.5 and are held to 10.
    return std::clamp(factor, 0.1, 10.0);
}

// The zoom limits depend on the scene and the window's size, so they are worked out anew at each
// zoom and set before zoomAt, which then works within the current ones.
void CVelorinView::zoomCameraAt(double factor, double x, double y) {
    Point3 centre;
    double radius = 0.0;
    if (sceneSphere(centre, radius) && m_clientHeight > 0) {
        // The window's height spans twice the vertical half extent: 800 pixels over a half extent
        // of 10 make 40 pixels to the unit.
        const double pixelsPerUnit = m_clientHeight / (2.0 * m_camera.halfExtents()[1]);
        const auto [least, greatest] = zoomRangeOf(m_surface.controlGrid(), radius, pixelsPerUnit,
                                                   std::max(m_clientWidth, m_clientHeight));
        m_camera.setZoomRange(least, greatest);
    } else {
        // Nothing to show: still never so far that a surface opened later is lost.
        m_camera.setZoomRange(1e-6, 1e6);
    }
    m_camera.zoomAt(factor, x, y);
    applyCamera();
}

// Finds the scene point under the cursor from the depths of the frame last drawn, so the OpenGL
// context must be current and the camera still the one that frame used. Falls back to the middle
// of the scene, or to the origin when there is none.
Point3 CVelorinView::pivotAt(int x, int y) {
    Point3 centre;
    double radius = 0.0;
    if (!sceneSphere(centre, radius)) {
        return {};
    }
    if (m_window && x >= 0 && y >= 0 && x < m_clientWidth && y < m_clientHeight) {
        // A thin curve or a point may lie a pixel or two beside the cursor: the drawn pixel
        // nearest to it within the pick window counts, the nearer to the eye on a tie.
        const int reach = std::min(pickFuzziness(), 8);
        const int left = std::max(x - reach, 0);
        // OpenGL counts rows from the bottom, the cursor from the top. In a window 600 high, y =
        // 10 is row 589; a reach of 3 reads rows 586 to 592, and at the window's edge the block is
        // cut short.
        const int bottom = std::max(m_clientHeight - 1 - y - reach, 0);
        const int columns = std::min(x + reach, m_clientWidth - 1) - left + 1;
        const int rows = std::min(m_clientHeight - 1 - y + reach, m_clientHeight - 1) - bottom + 1;
        // Filled with the far depth, so that a read which delivers nothing looks like empty
        // background.
        std::vector<GLfloat> depths(static_cast<std::size_t>(columns) * rows, 1.0f);
        glReadBuffer(GL_BACK);
        // Rows must arrive without padding, since they are indexed below as r * columns + c.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(left, bottom, columns, rows, GL_DEPTH_COMPONENT, GL_FLOAT, depths.data());
        int best = -1;
        long bestDistance = 0;
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < columns; ++c) {
                const GLfloat depth = depths[static_cast<std::size_t>(r) * columns + c];
                // A depth of 1 is the far plane, where nothing was drawn. The negated test passes
                // over a NaN as well.
                if (!(depth < 1.0f)) {
                    continue;
                }
                const long dx = left + c - x;
                const long dy = (m_clientHeight - 1 - (bottom + r)) - y;
                const long distance = dx * dx + dy * dy;
                if (best < 0 || distance < bestDistance ||
                    (distance == bestDistance && depth < depths[best])) {
                    best = r * columns + c;
                    bestDistance = distance;
                }
            }
        }
        if (best >= 0) {
            // Undoes the index: with 7 columns, best = 23 is row 3, column 2 of the block. The
            // half added below aims at the pixel's middle.
            const int px = left + best % columns;
            const int py = m_clientHeight - 1 - (bottom + best / columns);
            const Point3 p = m_camera.toScene(px + 0.5, py + 0.5, depths[best]);
            // What lies far outside the scene's sphere is not the scene (a stale buffer): the
            // middle is safer.
            if (std::isfinite(p.x + p.y + p.z) && length(p - centre) <= 2.0 * radius) {
                return p;
            }
        }
    }
    return centre;
}

void CVelorinView::drawPivot() {
    if (m_pivot) {
        drawPivotMarker(*m_pivot);
    }
}

void CVelorinView::drawAxes() {
    // Like the legend, nothing over an empty view.
    if (!m_axes || !m_window || m_clientWidth <= 0 || m_clientHeight <= 0 ||
        !m_surface.isUsable()) {
        return;
    }
    const double ratio = m_window->pixelRatio();
    // The side follows the display's scale: at a ratio of 1.5 it is 108 pixels.
    int side = static_cast<int>(std::lround(kTriadSide * ratio));
    // Never over the legend in the bottom-right corner.
    const Legend* legend = shownLegend();
    if (legend != nullptr && m_surface.isUsable()) {
        const LegendPicture picture = legendPicture(*legend, m_clientWidth, m_clientHeight, ratio,
                                                    platform::overlayLineHeight(ratio));
        if (!picture.texts.empty()) {
            // The triad starts at the left edge, so its side is also its right edge: a legend box
            // at x = 60 holds it to 56, leaving a gap of four pixels.
            side = std::min(side, static_cast<int>(picture.layout.boxX) - 4);
        }
    }
    side = std::min({side, m_clientWidth, m_clientHeight});
    // Below this size the triad is left out altogether; a legend box close to the left edge, which
    // may even make the side negative, ends here too.
    if (side < 24) {
        return;
    }
    const AxisTriadTips tips =
        drawAxisTriad(m_camera.model(), 0, 0, side, m_clientWidth, m_clientHeight);
    const char* names[3] = {"X", "Y", "Z"};
    const unsigned char colours[3][3] = {{200, 0, 0}, {0, 130, 0}, {0, 0, 210}};
    const int line = platform::overlayLineHeight(ratio);
    std::vector<platform::OverlayText> texts;
    for (int k = 0; k < 3; ++k) {
        platform::OverlayText text;
        text.text = names[k];
        text.x = static_cast<int>(std::lround(tips.tips[k][0]));
        text.y = static_cast<int>(std::lround(tips.tips[k][1] - line / 2.0));
        text.align = platform::OverlayText::Align::Centre;
        text.red = colours[k][0];
        text.green = colours[k][1];
        text.blue = colours[k][2];
        texts.push_back(text);
    }
    m_window->drawTexts(texts);
}

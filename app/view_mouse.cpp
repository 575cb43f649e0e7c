// The view's camera, mouse, wheel, status panes and background menu.
#include "app/velorin_view.h"

#include "app/resource_ids.h"
#include "app/resources.h"
#include "app/velorin_doc.h"
#include "kernel/trace.h"
#include "platform/keys.h"
#include "render/picking.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <sstream>

void CVelorinView::rotateCamera(double ax, double ay) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotated(ax, 1.0, 0.0, 0.0);
    glRotated(ay, 0.0, 1.0, 0.0);
    glMultMatrixd(m_modelMatrix.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, m_modelMatrix.data());
}

void CVelorinView::translateCamera(double dx, double dy) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslated(dx, dy, 0.0);
    glMultMatrixd(m_modelMatrix.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, m_modelMatrix.data());
}

void CVelorinView::scaleCamera(double s) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScaled(s, s, s);
    glMultMatrixd(m_modelMatrix.data());
    glGetDoublev(GL_MODELVIEW_MATRIX, m_modelMatrix.data());
}

double CVelorinView::wheelZoomFactor(int delta) {
    // A fast wheel can report many notches at once; a factor at or below zero would flatten
    // or mirror the scene for good, so one message zooms by at most ten either way.
    constexpr double kMinFactor = 0.1;
    constexpr double kMaxFactor = 10.0;
    return std::clamp(1.0 + delta / 300.0, kMinFactor, kMaxFactor);
}

void CVelorinView::onButtonDown(platform::MouseButton button, int x, int y) {
    if (!m_window) {
        return;
    }
    // What View hides is not picked either.
    applyShownKinds();
    if (button == platform::MouseButton::Left) {
        m_window->captureMouse();
        m_lastMouseX = x;
        m_lastMouseY = y;
        m_leftButtonDown = true;
        m_dragStart.reset();
        if (!platform::keyHeld(platform::Key::Control)) {
            m_surface.pickSurfaceAt(x, y);
            const auto picked = m_surface.getControlPointIds().find(m_surface.getSelectedId());
            if (m_surface.getSelectedId() != 0 && picked != m_surface.getControlPointIds().end()) {
                m_dragStart = DragStart{picked->second.first, picked->second.second,
                                        m_surface.getSelectedPosition()};
                m_pickedPoint = picked->second;
            }
        }
    } else if (button == platform::MouseButton::Right) {
        // The background menu's Control Point works on the point under the cursor.
        if (const auto point = controlPointAt(x, y)) {
            m_pickedPoint = point;
        }
        m_window->captureMouse();
        m_lastMouseX = x;
        m_lastMouseY = y;
        m_rightButtonDown = true;
    }
}

void CVelorinView::onButtonUp(platform::MouseButton button, int x, int y) {
    if (!m_window) {
        return;
    }
    if (button == platform::MouseButton::Left) {
        if (m_window->holdsCapture()) {
            m_window->releaseMouse();
        }
        m_leftButtonDown = false;
        recordDrag();
        m_surface.finishDrag();
        invalidate();
    } else if (button == platform::MouseButton::Right) {
        if (m_window->holdsCapture()) {
            m_window->releaseMouse();
        }
        m_rightButtonDown = false;
        const platform::Menu& menu = contextMenuResource();
        // The chosen command is routed like a menu command; the view may be gone afterwards
        // only if that command closed the window, which none in this menu does.
        m_window->showPopupMenu(menu.front().items, x, y);
        invalidate();
    }
}

void CVelorinView::recordDrag() {
    if (!m_dragStart || m_surface.getSelectedId() == 0) {
        m_dragStart.reset();
        return;
    }
    const DragStart start = *m_dragStart;
    m_dragStart.reset();
    const Point3 end = m_surface.getSelectedPosition();
    // A click without a move, or a Shift drag that panned instead, changed nothing.
    if (std::memcmp(&start.position.x, &end.x, 3 * sizeof(double)) == 0 || !m_document) {
        return;
    }
    m_document->record(
        std::make_unique<MovePointStep>(start.row, start.column, start.position, end));
}

void CVelorinView::onMouseMove(int x, int y) {
    if (!m_window || !m_window->holdsCapture() || !m_leftButtonDown) {
        return;
    }
    if (platform::keyHeld(platform::Key::Control)) {
        rotateCamera((y - m_lastMouseY) * m_rotationSensitivity,
                     (x - m_lastMouseX) * m_rotationSensitivity);
    } else if (platform::keyHeld(platform::Key::Shift)) {
        translateCamera((x - m_lastMouseX) * m_translationSensitivity,
                        (m_lastMouseY - y) * m_translationSensitivity);
    } else {
        Point3 previous[2];
        Point3 current[2];
        unprojectWindowPoint(m_lastMouseX, m_lastMouseY, previous);
        unprojectWindowPoint(x, y, current);
        m_surface.dragSelectedPoint(current[0] - previous[0]);
        // The curves, the frame and the shading follow the point on every move.
        m_surface.followDrag();
    }
    invalidate();
    m_lastMouseX = x;
    m_lastMouseY = y;
}

void CVelorinView::advanceEvalPoint(ParamDirection direction, int delta) {
    const bool alongU = direction == ParamDirection::U;
    ParamPoint p = m_surface.getEvalPoint();
    const std::vector<double> ranges = m_surface.getParamRanges();
    const double low = alongU ? ranges[0] : ranges[2];
    const double high = alongU ? ranges[1] : ranges[3];
    double& t = alongU ? p.u : p.v;
    t += delta / 5000.0;
    // Stop a thousandth of the range short of its ends, where the frame cannot be evaluated.
    const double epsilon = (high - low) / 1000.0;
    if (t >= high) {
        t = high - epsilon;
    }
    if (t <= low) {
        t = low + epsilon;
    }
    m_surface.setEvalPoint(p);

    std::ostringstream line;
    line << (alongU ? "U" : "V") << " updated. Eval point now (" << p.u << "," << p.v << ").\n";
    trace(line.str());
    try {
        m_surface.refreshFrame();
    } catch (const std::exception&) {
        // An evaluation the surface refuses leaves the frame as far as it got.
    }
    updateStatusPanes();
}

void CVelorinView::onWheel(int delta, int /*x*/, int /*y*/) {
    if (platform::keyHeld(platform::Key::Control)) {
        if (!m_animating) {
            advanceEvalPoint(ParamDirection::U, delta);
        }
    } else if (platform::keyHeld(platform::Key::Shift)) {
        if (!m_animating) {
            advanceEvalPoint(ParamDirection::V, delta);
        }
    } else {
        scaleCamera(wheelZoomFactor(delta));
    }
    invalidate();
}

void CVelorinView::updateStatusPanes() {
    if (!m_window) {
        return;
    }
    const ParamPoint p = m_surface.getEvalPoint();
    char text[64];
    std::snprintf(text, sizeof text, "U: %f", p.u);
    m_window->setStatusText(ids::kPaneU, text);
    m_window->setStatusWidth(ids::kPaneU, 100);
    std::snprintf(text, sizeof text, "V: %f", p.v);
    m_window->setStatusText(ids::kPaneV, text);
    m_window->setStatusWidth(ids::kPaneV, 100);
}

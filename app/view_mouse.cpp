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
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <sstream>

void CVelorinView::rotateCamera(double ax, double ay) {
    m_camera.turn(ax, ay);
    applyCamera();
}

void CVelorinView::translateCamera(double dx, double dy) {
    m_camera.pan(dx, dy);
    applyCamera();
}

void CVelorinView::scaleCamera(double s) {
    m_camera.scale(s);
    applyCamera();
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
    // The style's table decides; in this program's own style the left button's modifiers are
    // read again on every move, as they always were.
    const Gesture gesture = gestureFor(m_mouseStyle, button, heldModifiers());
    const bool ownLeft =
        m_mouseStyle == MouseStyle::Velorin && button == platform::MouseButton::Left;
    // A gesture whose release never came (the window lost the mouse) ends at the next press.
    if (m_gesture != Gesture::None) {
        m_gesture = Gesture::None;
        m_pivot.reset();
    }
    if (!ownLeft && (gesture == Gesture::Turn || gesture == Gesture::Pan ||
                     gesture == Gesture::Zoom || gesture == Gesture::TurnOrMenu)) {
        beginGesture(gesture, x, y);
        m_gestureButton = button;
        return;
    }
    if (ownLeft || gesture == Gesture::PickDrag || gesture == Gesture::SelectAdd ||
        gesture == Gesture::SelectRemove || gesture == Gesture::SelectToggle) {
        m_window->captureMouse();
        m_lastMouseX = x;
        m_lastMouseY = y;
        m_leftButtonDown = true;
        m_leftGesture = ownLeft ? Gesture::PickDrag : gesture;
        m_dragStart.reset();
        // The press's own gesture: in this program's style from the modifiers held now.
        const Gesture pressed =
            ownLeft ? gestureFor(m_mouseStyle, button, heldModifiers()) : gesture;
        if (pressed == Gesture::SelectToggle || pressed == Gesture::SelectAdd ||
            pressed == Gesture::SelectRemove) {
            // A point changes its own selection; on the background a rectangle does.
            const auto point = controlPointAt(x, y);
            if (point) {
                m_pickedPoint = point;
            }
            const SelectionPress mode = pressed == Gesture::SelectToggle ? SelectionPress::Toggle
                                        : pressed == Gesture::SelectAdd  ? SelectionPress::Add
                                                                         : SelectionPress::Remove;
            selectionPress(x, y, mode, point.has_value(), false);
        } else if (!(ownLeft && platform::keyHeld(platform::Key::Control))) {
            const bool nextSetsStart = m_surface.getNextPickSetsStart();
            m_surface.pickSurfaceAt(x, y);
            const auto picked = m_surface.getControlPointIds().find(m_surface.getSelectedId());
            const bool pickedPoint =
                m_surface.getSelectedId() != 0 && picked != m_surface.getControlPointIds().end();
            if (pickedPoint) {
                m_dragStart = DragStart{picked->second.first, picked->second.second,
                                        m_surface.getSelectedPosition()};
                m_pickedPoint = picked->second;
            }
            // A pan (Shift in this program's style) picks but never selects; only a plain press
            // selects, drags the selection or draws a band.
            if (pressed == Gesture::PickDrag) {
                selectionPress(x, y, SelectionPress::Replace, pickedPoint,
                               m_surface.getNextPickSetsStart() != nextSetsStart);
            }
        }
    } else if (gesture == Gesture::Menu) {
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

void CVelorinView::beginGesture(Gesture gesture, int x, int y) {
    m_window->captureMouse();
    m_gesture = gesture;
    m_pressX = x;
    m_pressY = y;
    m_lastMouseX = x;
    m_lastMouseY = y;
    m_gestureMoved = false;
    m_pivot.reset();
    if (gesture == Gesture::Turn && m_orbitAtCursor) {
        m_pivot = pivotAt(x, y);
    }
}

void CVelorinView::turnFromLastMouse(int x, int y) {
    const double ax = (y - m_lastMouseY) * m_rotationSensitivity;
    const double ay = (x - m_lastMouseX) * m_rotationSensitivity;
    if (m_pivot) {
        m_camera.turnAbout(ax, ay, *m_pivot);
        applyCamera();
    } else {
        rotateCamera(ax, ay);
    }
}

void CVelorinView::moveGesture(int x, int y) {
    if (!m_gestureMoved && std::max(std::abs(x - m_pressX), std::abs(y - m_pressY)) >= kClickSlop) {
        m_gestureMoved = true;
        // A right drag becomes a turn once it is no longer a click.
        if (m_gesture == Gesture::TurnOrMenu && m_orbitAtCursor) {
            m_pivot = pivotAt(m_pressX, m_pressY);
        }
    }
    switch (m_gesture) {
    case Gesture::TurnOrMenu:
        if (!m_gestureMoved) {
            return;
        }
        [[fallthrough]];
    case Gesture::Turn:
        turnFromLastMouse(x, y);
        break;
    case Gesture::Pan:
        translateCamera((x - m_lastMouseX) * m_translationSensitivity,
                        (m_lastMouseY - y) * m_translationSensitivity);
        break;
    case Gesture::Zoom: {
        // Drag up to zoom in: fifty pixels give the factor of one wheel notch.
        const double factor =
            std::pow(cursorZoomFactor(120, m_scalingSensitivity), (m_lastMouseY - y) / 50.0);
        if (m_zoomAtCursor) {
            zoomCameraAt(factor, m_pressX, m_pressY);
        } else {
            zoomCameraAt(factor, m_clientWidth / 2.0, m_clientHeight / 2.0);
        }
        break;
    }
    default:
        break;
    }
}

void CVelorinView::onButtonUp(platform::MouseButton button, int x, int y) {
    if (!m_window) {
        return;
    }
    if (m_gesture != Gesture::None) {
        if (button != m_gestureButton) {
            return;
        }
        if (m_window->holdsCapture()) {
            m_window->releaseMouse();
        }
        const bool click = m_gesture == Gesture::TurnOrMenu && !m_gestureMoved;
        m_gesture = Gesture::None;
        m_pivot.reset();
        if (click) {
            if (const auto point = controlPointAt(m_pressX, m_pressY)) {
                m_pickedPoint = point;
            }
            m_window->showPopupMenu(contextMenuResource().front().items, x, y);
        }
        invalidate();
        return;
    }
    if (button == platform::MouseButton::Left) {
        if (m_window->holdsCapture()) {
            m_window->releaseMouse();
        }
        m_leftButtonDown = false;
        m_pivot.reset();
        const bool selecting = selectionRelease(x, y);
        recordDrag();
        if (!selecting) {
            m_surface.finishDrag();
        }
        invalidate();
    } else if (button == platform::MouseButton::Right && m_rightButtonDown) {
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
    if (m_window && m_window->holdsCapture() && m_gesture != Gesture::None) {
        moveGesture(x, y);
        invalidate();
        m_lastMouseX = x;
        m_lastMouseY = y;
        return;
    }
    if (!m_window || !m_window->holdsCapture() || !m_leftButtonDown) {
        return;
    }
    if (selectionMove(x, y)) {
        m_lastMouseX = x;
        m_lastMouseY = y;
        return;
    }
    const Gesture gesture =
        m_mouseStyle == MouseStyle::Velorin
            ? gestureFor(m_mouseStyle, platform::MouseButton::Left, heldModifiers())
            : m_leftGesture;
    if (gesture == Gesture::Turn) {
        // Ctrl may come down during the drag: the turn starts here.
        if (m_orbitAtCursor && !m_pivot) {
            m_pivot = pivotAt(m_lastMouseX, m_lastMouseY);
        }
        turnFromLastMouse(x, y);
    } else if (gesture == Gesture::Pan) {
        translateCamera((x - m_lastMouseX) * m_translationSensitivity,
                        (m_lastMouseY - y) * m_translationSensitivity);
    } else if (gesture != Gesture::PickDrag) {
        // Selection gestures pick, and never move a point.
    } else if (perspective()) {
        // The point moves in the plane through it parallel to the screen, under the cursor.
        const Point3 at = m_surface.getSelectedPosition();
        m_surface.dragSelectedPoint(m_camera.toSceneAtDepthOf(x, y, at) -
                                    m_camera.toSceneAtDepthOf(m_lastMouseX, m_lastMouseY, at));
        m_surface.followDrag();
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

void CVelorinView::onWheel(int delta, int x, int y) {
    switch (wheelGestureFor(m_mouseStyle, heldModifiers())) {
    case WheelGesture::MoveU:
        if (!m_animating) {
            advanceEvalPoint(ParamDirection::U, delta);
        }
        break;
    case WheelGesture::MoveV:
        if (!m_animating) {
            advanceEvalPoint(ParamDirection::V, delta);
        }
        break;
    case WheelGesture::Zoom:
        if (m_zoomAtCursor) {
            // The pixel's middle: the scene point there stays there exactly.
            zoomCameraAt(cursorZoomFactor(delta, m_scalingSensitivity), x + 0.5, y + 0.5);
        } else {
            zoomCameraAt(wheelZoomFactor(delta), m_clientWidth / 2.0, m_clientHeight / 2.0);
        }
        break;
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

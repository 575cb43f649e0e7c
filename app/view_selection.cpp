// The view's control-point selection: clicks, the rubber band, drags of the selection with
// their constraint and falloff, nudges, the Edit menu's selection commands and their colours.
// The mathematics is surface/'s; this file turns mouse, keys and commands into calls.
#include "app/velorin_view.h"

#include "app/resource_ids.h"
#include "app/resources.h"
#include "app/velorin_doc.h"
#include "platform/application.h"
#include "platform/keys.h"
#include "platform/message_box.h"
#include "render/picking.h"

#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr const char* kFalloffRadiusSetting = "Edit/SoftMoveRadius";
constexpr const char* kFalloffShapeSetting = "Edit/SoftMoveShape";

// How far the cursor must travel before a press on the background becomes a rubber band.
constexpr int kBandThreshold = 3;

// Seconds on a clock that never runs backwards, even when the system's time is set. Only the
// difference between two readings means something.
double secondsNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A number as the status bar shows it: the shortest text that reads back, within reason.
std::string brief(double value) {
    char text[32];
    // Negative zero compares equal to zero and is replaced, so the status bar never shows "-0".
    // Six significant digits turn 0.1234567 into 0.123457 and always fit the buffer.
    std::snprintf(text, sizeof text, "%.6g", value == 0.0 ? 0.0 : value);
    return text;
}

std::string triple(const Point3& p) {
    return "(" + brief(p.x) + ", " + brief(p.y) + ", " + brief(p.z) + ")";
}

const char* constraintWords(MoveConstraint c) {
    switch (c) {
    case MoveConstraint::ViewPlane:
        return "Moving in the view plane";
    case MoveConstraint::AxisX:
        return "Moving along the X axis";
    case MoveConstraint::AxisY:
        return "Moving along the Y axis";
    case MoveConstraint::AxisZ:
        return "Moving along the Z axis";
    case MoveConstraint::Normal:
        return "Moving along the surface normal";
    }
    // Reached only by a value that none of the cases above names.
    return "";
}

// Gathers what the rubber band needs to place grid points in the window. The modelview matrix is
// read from OpenGL itself, so the context must be current and the matrix must be the scene's at
// the time of the call.
WindowProjection currentProjection() {
    WindowProjection view;
    glGetDoublev(GL_MODELVIEW_MATRIX, view.modelview.data());
    view.projection = savedProjection();
    const ViewportRect rect = viewportRect();
    view.viewportX = rect.x;
    view.viewportY = rect.y;
    view.viewportWidth = rect.width;
    view.viewportHeight = rect.height;
    return view;
}

} // namespace

void CVelorinView::registerSelectionCommands() {
    using namespace ids;
    // A negative stored radius becomes 0, and so does a NaN, because std::max keeps its first
    // argument when the comparison fails.
    m_falloff.radius = std::max(0.0, platform::storedReal(kFalloffRadiusSetting, 0.0));
    // The shape is stored as a real number; whatever is neither exactly 1 nor exactly 2 is read as
    // Smooth.
    const double shape = platform::storedReal(kFalloffShapeSetting, 0.0);
    m_falloff.shape = shape == 1.0   ? FalloffShape::Linear
                      : shape == 2.0 ? FalloffShape::Constant
                                     : FalloffShape::Smooth;

    // Ties a command to one PointSelection operation. The pointer to the member is copied into
    // both lambdas, so the handler and the test for greying run the same operation.
    const auto edit = [this](CommandId id, void (PointSelection::*operation)()) {
        on(id, [this, operation] {
            (m_selection.*operation)();
            selectionChanged();
        });
        // Greyed when it would change nothing (or a drag is under way).
        onUpdate(id, [this, operation] {
            platform::CommandState state;
            // The operation is tried on a copy and compared with the original; the selection
            // itself is untouched however often the menu asks.
            PointSelection after = m_selection;
            (after.*operation)();
            state.enabled = !m_leftButtonDown && !(after == m_selection);
            return state;
        });
    };
    edit(kSelectAll, &PointSelection::selectAll);
    edit(kSelectNone, &PointSelection::clear);
    edit(kInvertSelection, &PointSelection::invert);
    edit(kSelectRows, &PointSelection::selectRows);
    edit(kSelectColumns, &PointSelection::selectColumns);
    edit(kGrowSelection, &PointSelection::grow);
    edit(kShrinkSelection, &PointSelection::shrink);

    const std::pair<CommandId, MoveConstraint> along[] = {
        {kMoveAlongView, MoveConstraint::ViewPlane}, {kMoveAlongX, MoveConstraint::AxisX},
        {kMoveAlongY, MoveConstraint::AxisY},        {kMoveAlongZ, MoveConstraint::AxisZ},
        {kMoveAlongNormal, MoveConstraint::Normal},
    };
    for (const auto& [id, constraint] : along) {
        // Sets the constraint for the next drag and for the Page keys. A drag under way holds its
        // own copy, taken at the press.
        on(id, [this, c = constraint] { m_moveAlong = c; });
        onUpdate(id, [this, c = constraint] {
            platform::CommandState state;
            state.checked = m_moveAlong == c;
            return state;
        });
    }
    on(kSoftMove, [this] { OnSoftMove(); });
    on(kTransform, [this] { OnTransform(); });
}

// Every change of the falloff should come through here: a negative or non-finite radius becomes 0
// before it is used or stored, so the setting and the member agree.
void CVelorinView::setFalloff(const Falloff& falloff) {
    m_falloff = falloff;
    m_falloff.radius = std::isfinite(falloff.radius) ? std::max(0.0, falloff.radius) : 0.0;
    platform::storeReal(kFalloffRadiusSetting, m_falloff.radius);
    // Stored as the enumerator's number. registerSelectionCommands reads 1 as Linear and 2 as
    // Constant, so the enumeration must keep those values.
    platform::storeReal(kFalloffShapeSetting, static_cast<double>(m_falloff.shape));
}

MoveConstraint CVelorinView::dragConstraint() const {
    return m_selectionDrag ? m_selectionDrag->constraint : m_moveAlong;
}

// To be called after each change of m_selection. It only marks the colours as out of date;
// showSelection does the colouring later, so several changes in a row cost one pass.
void CVelorinView::selectionChanged() {
    m_selectionShown = false;
    // A new selection ends a run of nudges.
    m_nudgeStep = nullptr;
    invalidate();
}

// Brings the points' colours and the status text into line with the selection, and returns early
// when neither the selection nor the surface's display has changed since the last time.
void CVelorinView::showSelection() {
    const auto [columns, rows] = m_surface.getControlPointCounts();
    const bool fits = m_selection.rows() == rows && m_selection.columns() == columns;
    if (!fits) {
        // A grid of another size has other points: the selection does not carry over.
        m_selection.fitGrid(rows, columns);
        m_selectionShown = false;
    }
    // The flag covers changes of the selection, the revision covers changes of the surface's
    // display, which can come without any change of the selection.
    if (m_selectionShown && m_colouredRevision == m_surface.displayRevision()) {
        return;
    }
    if (m_surface.isUsable()) {
        showSelectionColours(m_surface, m_selection,
                             m_selectionDrag ? &m_selectionDrag->move : nullptr,
                             m_selectionColours);
    }
    // Read after the colouring, so that a revision the colouring itself may cause does not set off
    // another pass.
    m_colouredRevision = m_surface.displayRevision();
    m_selectionShown = true;
    // During a drag the message pane belongs to placeDraggedPoints, which shows the moving point's
    // position.
    if (m_window && !m_selectionDrag) {
        const std::size_t n = m_selection.count();
        m_window->setStatusText(ids::kMessagePane, n == 0 ? loadString(ids::kIdleMessage)
                                                   : n == 1
                                                       ? std::string("1 point selected")
                                                       : std::to_string(n) + " points selected");
    }
}

// Decides what a press begins. With Toggle, Add or Remove, a point changes the selection and no
// drag starts; with Replace, a point starts a drag. In every mode the background starts a rubber
// band, while a press on a curve starts neither.
void CVelorinView::selectionPress(int x, int y, SelectionPress mode, bool pickedPoint,
                                  bool pickedCurve) {
    m_nudgeStep = nullptr;
    if (!m_surface.isUsable()) {
        return;
    }
    const auto [columns, rows] = m_surface.getControlPointCounts();
    // The grid may have changed size since the selection was last used, so it is fitted before any
    // row or column is looked up in it.
    m_selection.fitGrid(rows, columns);
    if (mode != SelectionPress::Replace) {
        if (pickedPoint && m_pickedPoint) {
            const auto [row, column] = *m_pickedPoint;
            if (mode == SelectionPress::Toggle) {
                m_selection.toggle(row, column);
            } else {
                m_selection.set(row, column, mode == SelectionPress::Add);
            }
            selectionChanged();
        } else if (!pickedCurve) {
            // Both corners start at the press; selectionMove then carries the second one along.
            // The grid's blocks are built once here and serve the selection at the release.
            m_band = SelectionBand{x, y, x, y, mode};
            m_bandBlocks = GridBlocks(m_surface.controlGrid());
        }
        return;
    }
    if (!pickedPoint || !m_pickedPoint) {
        if (!pickedCurve) {
            // An empty selection is left alone, so that a click on the background does not cause a
            // needless recolouring.
            if (!m_selection.empty()) {
                m_selection.clear();
                selectionChanged();
            }
            m_band = SelectionBand{x, y, x, y, SelectionPress::Replace};
            m_bandBlocks = GridBlocks(m_surface.controlGrid());
        }
        return;
    }
    const auto [row, column] = *m_pickedPoint;
    // A press on a point already selected keeps the whole selection, so the group can be dragged
    // by any of its points. A press on another point selects that one alone and drags it.
    if (!m_selection.contains(row, column)) {
        m_selection.selectOnly(row, column);
        selectionChanged();
    }
    SelectionDrag drag;
    drag.dragged = {row, column};
    // The point's place before the drag: the moves and the "moved by" text are measured from it.
    drag.start =
        m_surface.controlGrid()[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
    // The ray under the press is kept because moves are measured from it to the ray under the
    // cursor; a point grabbed slightly off its middle does not jump to the cursor.
    unprojectWindowPoint(x, y, drag.startRay);
    drag.pressX = x;
    drag.pressY = y;
    drag.constraint = m_moveAlong;
    drag.lastX = x;
    drag.lastY = y;
    // Must be stored before prepareDragMove, which works on m_selectionDrag without testing it.
    m_selectionDrag = std::move(drag);
    prepareDragMove();
    // The single-point drag of old gives way to this one.
    m_dragStart.reset();
}

// Builds the move for the current selection, falloff and constraint; needs a drag under way.
// PointMove starts from the surface as it stands, so points already moved by this drag are put
// back first, or their displaced places would become the new starting places.
void CVelorinView::prepareDragMove() {
    SelectionDrag& drag = *m_selectionDrag;
    drag.move.restore(m_surface);
    drag.move =
        PointMove(m_surface, m_selection, m_falloff, drag.constraint == MoveConstraint::Normal);
    m_selectionShown = false;
}

// Places the points for one cursor position. The displacement is measured from the press, not from
// the previous position, so rounding does not pile up and returning to the start brings the points
// back.
void CVelorinView::placeDraggedPoints(int x, int y) {
    SelectionDrag& drag = *m_selectionDrag;
    drag.lastX = x;
    drag.lastY = y;
    Point3 ray[2];
    if (!unprojectWindowPoint(x, y, ray)) {
        return;
    }
    std::string reason;
    Point3 moved;
    switch (drag.constraint) {
    // Orthographic rays are parallel, so the shift between their starts holds at every depth.
    // Perspective rays spread, so both cursor positions are taken at the depth of the starting
    // point.
    case MoveConstraint::ViewPlane:
        // In the plane through the point parallel to the screen, so that it stays under the
        // cursor in either projection.
        moved = perspective() ? m_camera.toSceneAtDepthOf(x, y, drag.start) -
                                    m_camera.toSceneAtDepthOf(drag.pressX, drag.pressY, drag.start)
                              : ray[0] - drag.startRay[0];
        drag.move.moveBy(m_surface, moved, reason);
        break;
    case MoveConstraint::AxisX:
    case MoveConstraint::AxisY:
    case MoveConstraint::AxisZ: {
        const Point3 axis = constraintAxis(drag.constraint);
        // Stays 0 unless dragAlongLine finds a distance. Along X an amount of 2.5 gives a
        // displacement of (2.5, 0, 0).
        double amount = 0.0;
        dragAlongLine(drag.start, axis, drag.startRay, ray, amount);
        moved = axis * amount;
        drag.move.moveBy(m_surface, moved, reason);
        break;
    }
    case MoveConstraint::Normal: {
        const PointMove::Target* dragged = nullptr;
        // The grabbed point's own normal is the line the cursor is measured along. The amount
        // found there is then applied to all the targets along their normals; if the grabbed point
        // has no normal, the amount is 0.
        for (const PointMove::Target& t : drag.move.targets()) {
            if (t.index == drag.dragged) {
                dragged = &t;
                break;
            }
        }
        double amount = 0.0;
        if (dragged != nullptr && dragged->hasNormal) {
            dragAlongLine(drag.start, dragged->normal, drag.startRay, ray, amount);
            moved = dragged->normal * amount;
        }
        drag.move.moveAlongNormals(m_surface, amount, reason);
        break;
    }
    }
    const std::array<int, 4> box = drag.move.indexBox();
    // Only the range of grid indices the move touches is handed on, in place of the full update
    // that the release and the cancelling run.
    m_surface.followMove(box[0], box[1], box[2], box[3]);
    m_selectionShown = false;
    if (m_window) {
        // Read back from the grid, so the text shows where the point really is, even if the move
        // was refused.
        const Point3 now = m_surface.controlGrid()[static_cast<std::size_t>(drag.dragged.row)]
                                                  [static_cast<std::size_t>(drag.dragged.column)];
        m_window->setStatusText(ids::kMessagePane, "Point " + std::to_string(drag.dragged.column) +
                                                       ", " + std::to_string(drag.dragged.row) +
                                                       " at " + triple(now) + "  moved by " +
                                                       triple(now - drag.start) + "  " +
                                                       constraintWords(drag.constraint));
    }
    invalidate();
}

// True tells the caller that the movement belonged to a band or a drag and is used up; false
// leaves it free for something else.
bool CVelorinView::selectionMove(int x, int y) {
    if (m_band) {
        m_band->x1 = x;
        m_band->y1 = y;
        invalidate();
        return true;
    }
    if (m_selectionDrag) {
        placeDraggedPoints(x, y);
        return true;
    }
    return false;
}

// Ends the band or the drag, and returns false when neither was under way.
bool CVelorinView::selectionRelease(int x, int y) {
    if (m_band) {
        const SelectionBand band = *m_band;
        m_band.reset();
        // A press at (100, 100) released at (102, 101) is still a click, and its effect on the
        // selection was already settled at the press; released at (103, 100) it is a band.
        if (std::abs(band.x0 - x) < kBandThreshold && std::abs(band.y0 - y) < kBandThreshold) {
            invalidate();
            return true;
        }
        if (band.mode == SelectionPress::Remove) {
            // selectInWindowRect adds points to the selection it is given, so those to remove are
            // gathered apart and then taken out one by one. A Toggle band goes the other way below
            // and adds its points, just as Add does.
            PointSelection inside(m_selection.rows(), m_selection.columns());
            selectInWindowRect(inside, m_surface.controlGrid(), m_bandBlocks, currentProjection(),
                               band.x0, band.y0, x, y);
            for (const GridIndex& index : inside.indices()) {
                m_selection.set(index.row, index.column, false);
            }
        } else {
            if (band.mode == SelectionPress::Replace) {
                m_selection.clear();
            }
            selectInWindowRect(m_selection, m_surface.controlGrid(), m_bandBlocks,
                               currentProjection(), band.x0, band.y0, x, y);
        }
        m_bandBlocks = GridBlocks();
        selectionChanged();
        return true;
    }
    if (!m_selectionDrag) {
        return false;
    }
    // Taken out of the member before anything else, so that dragConstraint and showSelection no
    // longer see a drag once the step is recorded.
    SelectionDrag drag = std::move(*m_selectionDrag);
    m_selectionDrag.reset();
    std::vector<PointChange> changes = drag.move.changes(m_surface);
    // The release shows what a full update shows.
    m_surface.update();
    m_selectionShown = false;
    // A press and release that changed no point leaves no step to undo.
    if (!changes.empty()) {
        const char* name = changes.size() == 1 ? "Move Point" : "Move Points";
        recordStep(std::make_unique<MovePointsStep>(name, std::move(changes)));
    }
    invalidate();
    return true;
}

// Puts the points back where they were at the press and records nothing. The restore has to come
// before the reset, since the drag holds the original places.
void CVelorinView::cancelSelectionDrag() {
    if (!m_selectionDrag) {
        return;
    }
    m_selectionDrag->move.restore(m_surface);
    m_selectionDrag.reset();
    m_surface.update();
    m_selectionShown = false;
    invalidate();
}

// Returns whether the key was used. Escape always is, and undoes one thing at a time: a drag
// first, then a band, and only then the selection. The other keys need a selection, a usable
// surface and no button held.
bool CVelorinView::onKey(platform::ViewKey key) {
    using platform::ViewKey;
    if (key == ViewKey::Escape) {
        if (m_selectionDrag) {
            cancelSelectionDrag();
        } else if (m_band) {
            m_band.reset();
            invalidate();
        } else if (!m_selection.empty()) {
            m_selection.clear();
            selectionChanged();
        }
        return true;
    }
    if (m_selection.empty() || m_leftButtonDown || !m_surface.isUsable()) {
        return false;
    }
    // With a step of 0.5, Shift makes it 5 and Control 0.05; both together cancel out.
    double step = nudgeStep(m_surface.controlGrid());
    if (platform::keyHeld(platform::Key::Shift)) {
        step *= 10.0;
    }
    if (platform::keyHeld(platform::Key::Control)) {
        step /= 10.0;
    }
    // The screen's directions in the scene, read from the projection at the view's centre.
    const int cx = m_clientWidth / 2;
    const int cy = m_clientHeight / 2;
    Point3 centre[2];
    Point3 right[2];
    Point3 up[2];
    // Window rows count downwards, so the pixel at cy - 1 is the one above the centre.
    if (!unprojectWindowPoint(cx, cy, centre) || !unprojectWindowPoint(cx + 1, cy, right) ||
        !unprojectWindowPoint(cx, cy - 1, up)) {
        return false;
    }
    // Two pixels may unproject to the same point; a zero vector then stays zero and the key moves
    // nothing, where normalising it would divide by zero.
    const auto unit = [](const Point3& v) { return length(v) > 0.0 ? normalized(v) : Point3(); };
    const Point3 toRight = unit(right[0] - centre[0]);
    const Point3 toTop = unit(up[0] - centre[0]);
    const Point3 toViewer = unit(centre[0] - centre[1]);
    // The arrows follow the screen whatever constraint is chosen; only Page Up and Page Down
    // follow m_moveAlong.
    switch (key) {
    case ViewKey::Left:
        nudgeSelection(toRight * -step, false);
        break;
    case ViewKey::Right:
        nudgeSelection(toRight * step, false);
        break;
    case ViewKey::Up:
        nudgeSelection(toTop * step, false);
        break;
    case ViewKey::Down:
        nudgeSelection(toTop * -step, false);
        break;
    case ViewKey::PageUp:
    case ViewKey::PageDown: {
        const double sign = key == ViewKey::PageUp ? 1.0 : -1.0;
        if (m_moveAlong == MoveConstraint::Normal) {
            // For a move along normals, only x is read by nudgeSelection, as the signed distance.
            nudgeSelection(Point3{sign * step, 0.0, 0.0}, true);
        } else if (m_moveAlong == MoveConstraint::ViewPlane) {
            // The arrows already cover the view plane, so here the Page keys move towards the
            // viewer and away.
            nudgeSelection(toViewer * (sign * step), false);
        } else {
            nudgeSelection(constraintAxis(m_moveAlong) * (sign * step), false);
        }
        break;
    }
    default:
        return false;
    }
    return true;
}

// Moves the selection once and records it, joining quick repeats into one step. Unlike a drag,
// each nudge starts from the points' present places.
void CVelorinView::nudgeSelection(const Point3& displacement, bool alongNormal) {
    const PointMove move(m_surface, m_selection, m_falloff, alongNormal);
    std::string reason;
    const bool moved = alongNormal ? move.moveAlongNormals(m_surface, displacement.x, reason)
                                   : move.moveBy(m_surface, displacement, reason);
    if (!moved) {
        platform::showMessage(reason);
        return;
    }
    std::vector<PointChange> changes = move.changes(m_surface);
    if (changes.empty()) {
        return;
    }
    const double now = secondsNow();
    // Nudges join when less than a second has passed since the last one, not since the first: five
    // of them 0.8 s apart are one step. extendMove comes last because it changes the recorded
    // step, and must not run unless the other conditions hold.
    const bool continues = m_nudgeStep != nullptr && now - m_lastNudge < 1.0 &&
                           m_nudgeSelection == m_selection && m_document &&
                           m_document->extendMove(m_nudgeStep, changes);
    if (!continues) {
        recordStep(std::make_unique<MovePointsStep>("Nudge", std::move(changes)));
        // The history owns the step; this pointer only marks which one may grow. selectionPress
        // and selectionChanged clear it, which ends the run.
        m_nudgeStep = m_document ? m_document->history().lastStep() : nullptr;
        m_nudgeSelection = m_selection;
    }
    m_lastNudge = now;
    m_surface.update();
    m_selectionShown = false;
    invalidate();
}

// Draws the band in window pixels over the finished scene. Matrices and attributes are saved and
// put back, so the drawing that follows finds the camera as it was.
void CVelorinView::drawSelectionBand() {
    if (!m_band || m_clientWidth <= 0 || m_clientHeight <= 0) {
        return;
    }
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    // Bottom and top are swapped so that y grows downwards like the cursor's; the halves added to
    // the corners below put the lines on the pixels' middles.
    glOrtho(0.0, m_clientWidth, m_clientHeight, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glLineWidth(1.0f);
    glColor3ub(255, 255, 255);
    glBegin(GL_LINE_LOOP);
    glVertex2d(m_band->x0 + 0.5, m_band->y0 + 0.5);
    glVertex2d(m_band->x1 + 0.5, m_band->y0 + 0.5);
    glVertex2d(m_band->x1 + 0.5, m_band->y1 + 0.5);
    glVertex2d(m_band->x0 + 0.5, m_band->y1 + 0.5);
    glEnd();
    glPopAttrib();
    glPopMatrix();
    // Each matrix stack has to be popped in its own mode; the function then leaves the modelview
    // matrix current.
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
}

void CVelorinView::OnSoftMove() {
    m_softMoveDlg.radius = m_falloff.radius;
    m_softMoveDlg.shape = static_cast<int>(m_falloff.shape);
    if (m_softMoveDlg.runModal() != platform::kIdOk) {
        return;
    }
    // Goes through setFalloff, so what was typed is checked and stored like any other falloff.
    setFalloff({m_softMoveDlg.radius, static_cast<FalloffShape>(m_softMoveDlg.shape)});
}

void CVelorinView::OnTransform() {
    if (!requireSurface()) {
        return;
    }
    m_transformDlg.setTarget(m_selection.count());
    if (m_transformDlg.runModal() != platform::kIdOk) {
        return;
    }
    using K = PointTransform::Kind;
    // Parts that would change nothing are left out: no move, a scale of 2 and a turn of 90 degrees
    // make two transforms, always in the order move, scale, rotate.
    std::vector<PointTransform> steps;
    const TransformDialog& d = m_transformDlg;
    if (d.move.x != 0.0 || d.move.y != 0.0 || d.move.z != 0.0) {
        steps.push_back({K::Move, d.move, 2, 0.0});
    }
    if (d.scale.x != 1.0 || d.scale.y != 1.0 || d.scale.z != 1.0) {
        steps.push_back({K::Scale, d.scale, 2, 0.0});
    }
    if (d.degrees != 0.0) {
        steps.push_back({K::Rotate, {}, d.axis, d.degrees});
    }
    applyTransforms(steps);
}

void CVelorinView::applyTransforms(const std::vector<PointTransform>& transforms) {
    // Move, scale and rotate run one after the other and make one step together.
    MovePointsStep step("Transform", {});
    // Taken once, so that every transform acts on the same points, each starting from where the
    // one before left them.
    const std::vector<GridIndex> points = m_selection.indices();
    for (const PointTransform& t : transforms) {
        std::vector<PointChange> changes;
        std::string reason;
        if (!transformPoints(m_surface, points, t, changes, reason)) {
            // All or nothing: when one transform is refused, those already merged are taken back
            // and no step is recorded.
            step.undo(m_surface);
            platform::showMessage(reason);
            return;
        }
        step.merge(changes);
    }
    if (!step.changes().empty()) {
        recordStep(std::make_unique<MovePointsStep>(step));
    }
    m_surface.update();
    m_selectionShown = false;
    invalidate();
}

// The view's construction, OpenGL set-up, projection, paint and reset.
#include "app/velorin_view.h"

#include "app/resource_ids.h"
#include "app/velorin_doc.h"
#include "platform/application.h"
#include "platform/message_box.h"
#include "render/display_table.h"
#include "render/draw.h"
#include "render/picking.h"

#include <GL/gl.h>

#include <algorithm>

CVelorinView::CVelorinView() : m_fitOnOpen(platform::storedFlag(kFitOnOpenSetting, true)) {
    registerCommands();
    registerViewCommands();
    registerNavigationCommands();
    registerQualityCommands();
    registerCombCommands();
    registerLightLineCommands();
    registerFittingCommands();
}

CVelorinView::~CVelorinView() = default;

void CVelorinView::registerCommands() {
    using namespace ids;
    on(kFileNew, [this] { OnNewSurface(); });
    on(kNewSurface, [this] { OnNewSurface(); });
    on(kFileOpen, [this] { OnOpenSurfaceFile(); });
    on(kSaveSurface, [this] { OnSaveSurfaceFile(); });
    on(kFileSave, [this] { OnSaveSurfaceFile(); });
    on(kFileSaveAs, [this] { OnSaveSurfaceFileAs(); });
    on(kImport, [this] { OnImport(); });
    on(kExport, [this] { OnExport(); });
    on(kEditUndo, [this] { OnUndo(); });
    on(kEditRedo, [this] { OnRedo(); });
    // Greyed with nothing to take back or make again, and while the mouse drags a point.
    const auto step = [this](bool undo) {
        platform::CommandState state;
        const UndoHistory* history = m_document ? &m_document->history() : nullptr;
        const bool possible = history && (undo ? history->canUndo() : history->canRedo());
        state.enabled = possible && !m_leftButtonDown;
        state.text = undo ? "&Undo" : "&Redo";
        if (possible) {
            state.text += ' ';
            state.text += undo ? history->undoName() : history->redoName();
        }
        return state;
    };
    onUpdate(kEditUndo, [step] { return step(true); });
    onUpdate(kEditRedo, [step] { return step(false); });
    on(kFuzzinessMore, [this] { OnFuzzinessMore(); });
    on(kFuzzinessLess, [this] { OnFuzzinessLess(); });
    on(kReset, [this] { OnReset(); });
    on(kRotationMore, [this] { OnRotationMore(); });
    on(kRotationLess, [this] { OnRotationLess(); });
    on(kTranslationMore, [this] { OnTranslationMore(); });
    on(kTranslationLess, [this] { OnTranslationLess(); });
    on(kScalingMore, [this] { OnScalingMore(); });
    on(kScalingLess, [this] { OnScalingLess(); });
    on(kSurfaceAttributes, [this] { OnSurfaceAttributes(); });
    on(kInsertKnotU, [this] { OnInsertKnot(ParamDirection::U); });
    on(kInsertKnotV, [this] { OnInsertKnot(ParamDirection::V); });
    on(kElevateDegree, [this] { OnElevateDegree(); });
    on(kRemoveKnot, [this] { OnRemoveKnot(); });
    on(kRefine, [this] { OnRefine(); });
    on(kReverseU, [this] { OnReverse(ParamDirection::U); });
    on(kReverseV, [this] { OnReverse(ParamDirection::V); });
    on(kSwapUV, [this] { OnSwapDirections(); });
    on(kControlPoint, [this] { OnControlPoint(); });
    on(kStartAnimation, [this] { OnStartAnimation(); });
    on(kStopAnimation, [this] { OnStopAnimation(); });
    registerSelectionCommands();
}

void CVelorinView::invalidate() {
    if (m_window) {
        // The selection's colours go with every change, not only with the next paint.
        showSelection();
        m_window->repaint();
        updateGeometryPanel();
        // Whatever moved the evaluation point (a wheel step, Open, Reverse, undo, the
        // animation) redraws, so the panes never show a point that has gone.
        updateStatusPanes();
    }
}

void CVelorinView::onCreate(platform::GLSetup result) {
    // The window stays even when OpenGL could not be set up; the user has been told.
    if (!InitializeOpenGL(result)) {
        resetView();
        return;
    }
    applyCamera();
    applyAntialiasing(false);
    resetView();
}

bool CVelorinView::InitializeOpenGL(platform::GLSetup result) {
    switch (result) {
    case platform::GLSetup::Ready:
        break;
    case platform::GLSetup::NoWindowSurface:
        platform::showMessage("Couldn't get a valid DC.");
        return false;
    case platform::GLSetup::NoPixelFormat:
        platform::showMessage("ChoosePixelFormat failed.");
        platform::showMessage("SetupPixelFormat failed.\n");
        return false;
    case platform::GLSetup::NoContext:
        platform::showMessage("wglCreateContext failed.");
        return false;
    case platform::GLSetup::NotCurrent:
        platform::showMessage("wglMakeCurrent failed.");
        return false;
    }
    glClearColor(0.75f, 0.75f, 0.75f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.75f, 0.75f, 0.75f, 1.0f);
    return true;
}

void CVelorinView::onDestroy() {
    // The platform deletes the context after this; nothing of ours may touch it afterwards.
    if (m_window) {
        m_window->killTimer(ids::kAnimationTimer);
    }
    m_animating = false;
    m_drawCache.releaseBuffers();
    m_window = nullptr;
}

void CVelorinView::onResize(int width, int height) {
    if (width <= 0 || height <= 0) {
        return;
    }
    const std::array<double, 3> before = viewHalfExtents();
    m_clientWidth = width;
    m_clientHeight = height;
    setViewportRect(0, 0, width, height);
    m_aspect = static_cast<double>(width) / static_cast<double>(height);
    m_camera.setViewport(width, height);
    glViewport(0, 0, width, height);
    applyCamera();
    // The panel took part of the width: what was framed stays in view, as large as the
    // narrower box allows; closing the panel gives back the size it had.
    if (m_keepFramingOnResize) {
        m_keepFramingOnResize = false;
        const std::array<double, 3> after = viewHalfExtents();
        double s = std::min(after[0] / before[0], after[1] / before[1]);
        if (m_window && m_window->sidePanelVisible()) {
            m_panelScale = s;
        } else {
            s = 1.0 / m_panelScale;
            m_panelScale = 1.0;
        }
        if (s != 1.0) {
            scaleCamera(s);
            invalidate();
        }
    }
}

std::array<double, 3> CVelorinView::viewHalfExtents() const {
    return m_camera.halfExtents();
}

void CVelorinView::setProjection() {
    const Matrix4 projection = m_camera.projectionMatrix();
    glMultMatrixd(projection.data());
}

void CVelorinView::onPaint() {
    drawScene();
    if (m_window) {
        m_window->swapBuffers();
    }
}

void CVelorinView::drawScene() {
    // Near and far follow the scene, which a drag may have moved.
    applyCamera();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    applyShownKinds();
    drawShading();
    showSelection();
    drawLightLines();
    // Kept between frames: a turn or a zoom redraws from the vertex buffer recorded when the
    // objects last changed.
    m_drawCache.draw(displayObjectTable());
    drawCombs();
    drawControlNet();
    drawTrimBoundary();
    drawImportedPoints();
    drawTangentPatch();
    drawPivot();
    drawAxes();
    drawLegend();
    drawSelectionBand();
    glFlush();
}

void CVelorinView::drawTangentPatch() {
    // The frame vectors outlive a reset; a hidden surface shows no patch either.
    if (!m_surface.isUsable()) {
        return;
    }
    const Point3 p = m_surface.getSurfacePoint();
    Point3 su = m_surface.getDerivU();
    Point3 sv = m_surface.getDerivV();
    // A derivative of almost no length, as where a surface edge shrinks to a point, has no
    // direction to normalize.
    if (withinTolerance(length(su), 0.0, kTolerance) ||
        withinTolerance(length(sv), 0.0, kTolerance)) {
        return;
    }
    su = normalized(su);
    sv = normalized(sv);

    glColor4ub(128, 0, 128, 100);
    // GL_ONE keeps the colour below and adds the patch's, scaled by its alpha. Without lighting,
    // 128 * 100 / 255 adds about 50 to red and blue, so the grey background turns from 191 to
    // about 241 in those two.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glEnable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glPointSize(40.0f);

    // As su and sv have unit length, the patch's sides are 0.5 long whatever the size of the
    // derivatives; it is a square only where the two are perpendicular.
    const Point3 c1 = p + 0.25 * su + 0.25 * sv;
    const Point3 c2 = p + 0.25 * su - 0.25 * sv;
    const Point3 c3 = p - 0.25 * su + 0.25 * sv;
    const Point3 c4 = p - 0.25 * su - 0.25 * sv;
    glBegin(GL_TRIANGLES);
    // c1, c2, c4, c3 go round the outline, so the two triangles share the diagonal c1 to c4 and do
    // not overlap, which would add the colour twice.
    for (const Point3* c : {&c1, &c2, &c4, &c1, &c4, &c3}) {
        glVertex3d(c->x, c->y, c->z);
    }
    glEnd();

    // The next paint draws its objects with this state; depth testing is otherwise enabled only at
    // set-up.
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

void CVelorinView::resetView() {
    m_surface.reset();
    // Another surface, or none: nothing of it is selected.
    m_selection = PointSelection();
    m_selectionDrag.reset();
    m_band.reset();
    m_nudgeStep = nullptr;
    m_selectionColours = SelectionColours();
    freeAllDisplayObjects();
    invalidate();
}

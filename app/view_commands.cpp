// The view's surface commands, pick fuzziness, animation and speed keys.
#include "app/velorin_view.h"

#include "app/resource_ids.h"
#include "app/velorin_doc.h"
#include "dialogs/dialog_templates.h"
#include "dialogs/new_surface_dlg.h"
#include "platform/message_box.h"
#include "render/display_table.h"
#include "render/picking.h"

#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>

void CVelorinView::OnNewSurface() {
    if (!confirmDiscard("creating a new surface")) {
        return;
    }
    CNewSurfaceDlg dialog;
    if (dialog.runModal() != platform::kIdOk) {
        return;
    }
    SurfaceFileData data;
    data.orderU = dialog.m_orderU;
    data.orderV = dialog.m_orderV;
    // Knots typed or imported in the dialog are used when they suit the counts and orders;
    // otherwise the surface makes its default clamped uniform ones.
    if (CNewSurfaceDlg::knotsFit(dialog.m_countU, dialog.m_orderU, dialog.m_knotsU)) {
        data.knotsU = dialog.m_knotsU;
    }
    if (CNewSurfaceDlg::knotsFit(dialog.m_countV, dialog.m_orderV, dialog.m_knotsV)) {
        data.knotsV = dialog.m_knotsV;
    }
    const double stepU = 1.0 / (dialog.m_countU - 1);
    const double stepV = 1.0 / (dialog.m_countV - 1);
    data.grid.resize(static_cast<std::size_t>(dialog.m_countV));
    for (int i = 0; i < dialog.m_countV; ++i) {
        std::vector<Point3>& row = data.grid[static_cast<std::size_t>(i)];
        row.reserve(static_cast<std::size_t>(dialog.m_countU));
        for (int j = 0; j < dialog.m_countU; ++j) {
            row.emplace_back(j * 10 * stepU - 5.0, stepV * (i * 10) - 5.0, 0.0);
        }
    }

    showSurface(std::move(data));
    fitAfterOpen();
    // No file holds the new surface yet, so it counts as changed until it is saved.
    if (m_document) {
        m_document->openUnsaved();
    }
}

void CVelorinView::rebuildSurface() {
    // The grid may have changed its shape: the indices of the last clicked point mean nothing.
    m_pickedPoint.reset();
    m_surface.releaseDisplayObjects();
    freeAllDisplayObjects();
    m_surface.update();
    invalidate();
}

void CVelorinView::recordStep(std::unique_ptr<UndoStep> step) {
    // A surface reset away belongs to no document: its hidden model is not the user's work.
    if (m_document && m_surface.isDefined()) {
        m_document->record(std::move(step));
    }
}

void CVelorinView::recordReplacement(const char* name, SurfaceModel before) {
    if (!before.sameAs(SurfaceModel::of(m_surface))) {
        recordStep(std::make_unique<ReplaceSurfaceStep>(name, std::move(before)));
    }
}

void CVelorinView::OnSurfaceAttributes() {
    std::tie(m_globalsDlg.m_orderU, m_globalsDlg.m_orderV) = m_surface.getOrders();
    std::tie(m_globalsDlg.m_samplesU, m_globalsDlg.m_samplesV) = m_surface.getSamplesPerCurve();
    std::tie(m_globalsDlg.m_isoCurvesU, m_globalsDlg.m_isoCurvesV) = m_surface.getIsocurveCounts();
    m_globalsDlg.m_knotsU = m_surface.getKnotsU();
    m_globalsDlg.m_knotsV = m_surface.getKnotsV();
    std::tie(m_globalsDlg.m_pointsU, m_globalsDlg.m_pointsV) = m_surface.getControlPointCounts();
    if (m_globalsDlg.runModal() != platform::kIdOk) {
        return;
    }
    SurfaceModel before = SurfaceModel::of(m_surface);
    m_surface.setOrders(m_globalsDlg.m_orderU, m_globalsDlg.m_orderV);
    m_surface.setSamplesPerCurve(m_globalsDlg.m_samplesU, m_globalsDlg.m_samplesV);
    m_surface.setIsocurveCounts(m_globalsDlg.m_isoCurvesU, m_globalsDlg.m_isoCurvesV);
    m_surface.setKnotsU(m_globalsDlg.m_knotsU);
    m_surface.setKnotsV(m_globalsDlg.m_knotsV);
    recordReplacement("Surface Attributes", std::move(before));
    rebuildSurface();
}

void CVelorinView::OnInsertKnot(ParamDirection direction) {
    const KnotVector& knots =
        direction == ParamDirection::U ? m_surface.getKnotsU() : m_surface.getKnotsV();
    m_insertKnotDlg.m_knots = knots;
    // A knot may stand at most order times, so a clamped vector refuses its own ends: the box
    // offers a value inside, and keeps what was typed for this surface while it lies inside.
    const bool inside = !knots.empty() && m_insertKnotDlg.m_newKnot > knots.front() &&
                        m_insertKnotDlg.m_newKnot < knots.back();
    if (!m_insertKnotTyped || !inside) {
        m_insertKnotDlg.m_newKnot = CInsertKnotDlg::middleOfWidestSpan(knots);
    }
    const double offered = m_insertKnotDlg.m_newKnot;
    SurfaceModel before = SurfaceModel::of(m_surface);
    // A refusal shows over the dialog, which stays open with the value typed.
    m_insertKnotDlg.setAcceptCheck(
        [this, direction](std::string& reason) {
            if (m_surface.insertSurfaceKnot(direction, m_insertKnotDlg.m_newKnot, reason)) {
                return true;
            }
            reason = "Could not insert knot. " + reason;
            return false;
        },
        insert_knot_ids::kNewKnot);
    const int result = m_insertKnotDlg.runModal();
    m_insertKnotDlg.setAcceptCheck({});
    if (result == platform::kIdOk || m_insertKnotDlg.m_newKnot != offered) {
        m_insertKnotTyped = true;
    }
    if (result != platform::kIdOk) {
        return;
    }
    recordReplacement("Insert Knot", std::move(before));
    rebuildSurface();
}

void CVelorinView::OnReset() {
    if (!confirmDiscard("resetting")) {
        return;
    }
    resetView();
    // The surface is gone from the view: the document holds nothing to save any more.
    if (m_document) {
        m_document->open({});
    }
}

void CVelorinView::OnUndo() {
    if (m_document && !m_leftButtonDown) {
        if (const UndoStep* step = m_document->undo(m_surface)) {
            showStepResult(*step);
        }
    }
}

void CVelorinView::OnRedo() {
    if (m_document && !m_leftButtonDown) {
        if (const UndoStep* step = m_document->redo(m_surface)) {
            showStepResult(*step);
        }
    }
}

void CVelorinView::showStepResult(const UndoStep& step) {
    // The selected points go where reversing or exchanging the directions takes them.
    if (const auto* turned = dynamic_cast<const ReparameterizeStep*>(&step)) {
        switch (turned->kind()) {
        case ReparameterizeStep::Kind::ReverseU:
            m_selection.reverseColumns();
            break;
        case ReparameterizeStep::Kind::ReverseV:
            m_selection.reverseRows();
            break;
        case ReparameterizeStep::Kind::Swap:
            m_selection.transpose();
            break;
        }
        m_selectionShown = false;
    }
    // A moved point needs only what the end of a drag does (the curves it reaches redrawn);
    // anything larger, or a surface that cannot be drawn, is rebuilt as the commands do.
    if (step.replacesSurface() || !m_surface.isUsable()) {
        rebuildSurface();
    } else if (const auto point = step.movedPoint()) {
        // Only the curves the point reaches change: a large surface redraws a few of them.
        m_surface.followPointChange(point->first, point->second);
        invalidate();
    } else {
        m_surface.update();
        invalidate();
    }
    updateStatusPanes();
}

void CVelorinView::OnFuzzinessMore() {
    increasePickFuzziness();
    increasePickFuzziness();
}

void CVelorinView::OnFuzzinessLess() {
    decreasePickFuzziness();
    decreasePickFuzziness();
}

int CVelorinView::animationPeriod() const {
    const double magnitude = std::fabs(static_cast<double>(m_animationSpeed));
    // At speed 0 the timer runs as fast as it may; the platform applies its minimum.
    if (magnitude == 0.0) {
        return 0;
    }
    return static_cast<int>((1.0 / magnitude) * 1000.0);
}

void CVelorinView::OnStartAnimation() {
    if (m_window) {
        m_window->setTimer(ids::kAnimationTimer, animationPeriod());
        // The walk still runs, but it would not move the point: say why nothing moves.
        const ParamPoint start = m_surface.getPathStart();
        const ParamPoint end = m_surface.getPathEnd();
        if (start.u == end.u && start.v == end.v) {
            m_window->setStatusText(ids::kMessagePane,
                                    "The animation path starts and ends at the same point: click "
                                    "two places on the curves to set its ends.");
        }
    }
    m_animating = true;
}

void CVelorinView::OnStopAnimation() {
    if (m_window) {
        m_window->killTimer(ids::kAnimationTimer);
    }
    m_animating = false;
}

void CVelorinView::onTimer(int id) {
    if (id == ids::kMeasureTimer) {
        if (m_window) {
            m_window->killTimer(id);
        }
        measurePoints();
        return;
    }
    stepAnimation();
}

void CVelorinView::stepAnimation() {
    const ParamPoint start = m_surface.getPathStart();
    const ParamPoint end = m_surface.getPathEnd();
    const Point3 a(start.u, start.v, 0.0);
    const Point3 b(end.u, end.v, 0.0);
    const Point3 p = a + ((b - a) / m_pathSteps) * m_pathStep;
    m_surface.setEvalPoint({p.x, p.y});
    try {
        m_surface.refreshFrame();
    } catch (const std::exception&) {
        // A point the surface cannot evaluate shows no frame; the walk goes on.
    }
    if (m_animationSpeed > 0) {
        m_pathStep = (m_pathStep + 1) % m_pathSteps;
    } else {
        m_pathStep -= 1;
        if (m_pathStep < 0) {
            m_pathStep += m_pathSteps;
        }
    }
    invalidate();
}

void CVelorinView::onChar(char32_t character) {
    // During a drag of the selection: the constraint and the falloff's radius.
    if (m_selectionDrag) {
        const char32_t c = character >= U'A' && character <= U'Z' ? character + 32 : character;
        std::optional<MoveConstraint> constraint;
        switch (c) {
        case U'x':
            constraint = MoveConstraint::AxisX;
            break;
        case U'y':
            constraint = MoveConstraint::AxisY;
            break;
        case U'z':
            constraint = MoveConstraint::AxisZ;
            break;
        case U'n':
            constraint = MoveConstraint::Normal;
            break;
        case U'v':
            constraint = MoveConstraint::ViewPlane;
            break;
        case U'[':
        case U']': {
            Falloff f = m_falloff;
            f.radius = std::max(0.0, f.radius + (c == U']' ? 1.0 : -1.0));
            setFalloff(f);
            prepareDragMove();
            placeDraggedPoints(m_selectionDrag->lastX, m_selectionDrag->lastY);
            return;
        }
        default:
            break;
        }
        if (constraint) {
            m_selectionDrag->constraint = *constraint;
            prepareDragMove();
            placeDraggedPoints(m_selectionDrag->lastX, m_selectionDrag->lastY);
            return;
        }
    }
    if (character == U'=' || character == U'-') {
        OnStopAnimation();
        m_animationSpeed += character == U'=' ? 5 : -5;
        OnStartAnimation();
    }
    invalidate();
}

// The view's surface commands, pick fuzziness, animation and speed keys.
#include "app/velorin_view.h"

#include "app/resource_ids.h"
#include "dialogs/new_surface_dlg.h"
#include "platform/message_box.h"
#include "render/display_table.h"
#include "render/picking.h"

#include <cmath>
#include <exception>
#include <tuple>

void CVelorinView::OnNewSurface() {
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

    resetView();
    m_surface = BSplineSurface(std::move(data));
    m_surface.update();
    invalidate();
}

void CVelorinView::rebuildSurface() {
    m_surface.releaseDisplayObjects();
    freeAllDisplayObjects();
    m_surface.update();
    invalidate();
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
    m_surface.setOrders(m_globalsDlg.m_orderU, m_globalsDlg.m_orderV);
    m_surface.setSamplesPerCurve(m_globalsDlg.m_samplesU, m_globalsDlg.m_samplesV);
    m_surface.setIsocurveCounts(m_globalsDlg.m_isoCurvesU, m_globalsDlg.m_isoCurvesV);
    m_surface.setKnotsU(m_globalsDlg.m_knotsU);
    m_surface.setKnotsV(m_globalsDlg.m_knotsV);
    rebuildSurface();
}

void CVelorinView::OnInsertKnot(ParamDirection direction) {
    m_insertKnotDlg.m_knots =
        direction == ParamDirection::U ? m_surface.getKnotsU() : m_surface.getKnotsV();
    if (m_insertKnotDlg.runModal() != platform::kIdOk) {
        return;
    }
    std::string reason;
    if (!m_surface.insertSurfaceKnot(direction, m_insertKnotDlg.m_newKnot, reason)) {
        platform::showMessage("Could not insert knot. " + reason);
        return;
    }
    rebuildSurface();
}

void CVelorinView::OnReset() {
    resetView();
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
    }
    m_animating = true;
}

void CVelorinView::OnStopAnimation() {
    if (m_window) {
        m_window->killTimer(ids::kAnimationTimer);
    }
    m_animating = false;
}

void CVelorinView::onTimer(int /*id*/) {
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
    if (character == U'=' || character == U'-') {
        OnStopAnimation();
        m_animationSpeed += character == U'=' ? 5 : -5;
        OnStartAnimation();
    }
    invalidate();
}

// The view's surface-quality commands: Set as Reference, the Deviation map and the maps' range.
// None of it changes the document.
#include "app/velorin_view.h"

#include "app/resource_ids.h"
#include "platform/dialog.h"
#include "render/draw.h"

void CVelorinView::registerQualityCommands() {
    using namespace ids;
    // A new view starts with points of the usual size, whatever an earlier one showed.
    setDisplayPointSize(kDisplayPointSize);
    on(kSetReference, [this] {
        if (requireSurface()) {
            setReferenceFromSurface();
            invalidate();
        }
    });
    on(kSetPointsReference, [this] {
        if (!m_importedPoints.points.empty()) {
            m_pointsReference = true;
            invalidate();
        }
    });
    onUpdate(kSetPointsReference, [this] {
        platform::CommandState state;
        state.enabled = !m_importedPoints.points.empty();
        return state;
    });
    on(kMapDeviation, [this] { chooseMap(AnalysisMap::Deviation); });
    onUpdate(kMapDeviation, [this] {
        platform::CommandState state;
        state.checked = m_map == AnalysisMap::Deviation;
        return state;
    });
    on(kAnalysisRange, [this] { OnAnalysisRange(); });
    const auto toggle = [this](bool& shown) {
        shown = !shown;
        invalidate();
    };
    on(kViewControlPoints, [this, toggle] { toggle(m_controlPointsShown); });
    on(kViewIsocurves, [this, toggle] { toggle(m_isocurvesShown); });
    onUpdate(kViewControlPoints, [this] {
        platform::CommandState state;
        state.checked = m_controlPointsShown;
        return state;
    });
    onUpdate(kViewIsocurves, [this] {
        platform::CommandState state;
        state.checked = m_isocurvesShown;
        return state;
    });
    // A range belongs to a map of values: not to None or the zebra's stripes.
    onUpdate(kAnalysisRange, [this] {
        platform::CommandState state;
        state.enabled = analysisName(m_map) != nullptr;
        return state;
    });
}

void CVelorinView::applyShownKinds() {
    if (m_controlPointsShown && m_isocurvesShown && !m_kindsHidden) {
        return;
    }
    DisplayObjectTable& table = displayObjectTable();
    // Only objects whose state differs are touched: each change marks the object changed.
    const auto show = [&table](DisplayId id, bool shown) {
        const DisplayObject* object = table.find(id);
        if (object != nullptr && object->visible != shown) {
            table.setVisible(id, shown);
        }
    };
    for (const auto& entry : m_surface.getControlPointIds()) {
        show(entry.first, m_controlPointsShown);
    }
    for (DisplayId id : m_surface.getIsocurveIds()) {
        show(id, m_isocurvesShown);
    }
    m_kindsHidden = !(m_controlPointsShown && m_isocurvesShown);
}

void CVelorinView::setReferenceFromSurface() {
    m_pointsReference = false;
    // Kept, not copied: the surface notes the points it changes, so later edits leave the
    // reference where it was while the two share the grid.
    m_reference.reset();
    m_keptReference = m_surface.keep();
    m_shading.setReference([this] { return referenceSurface(); });
}

const BSplineSurface* CVelorinView::referenceSurface() {
    if (!m_reference && m_keptReference) {
        m_reference = std::make_unique<BSplineSurface>(m_keptReference->data());
        // The reference has a grid of its own now: the surface need note nothing more.
        m_keptReference.reset();
    }
    return m_reference.get();
}

void CVelorinView::showDensePointsSmaller() {
    const auto [columns, rows] = m_surface.getControlPointCounts();
    const bool dense = static_cast<long long>(columns) * rows > 10000;
    setDisplayPointSize(dense ? 1.0f : kDisplayPointSize);
}

MapRange CVelorinView::mapRange(AnalysisMap map) const {
    const auto found = m_ranges.find(map);
    return found == m_ranges.end() ? MapRange{} : found->second;
}

void CVelorinView::OnAnalysisRange() {
    if (analysisName(m_map) == nullptr) {
        return;
    }
    const MapRange range = mapRange(m_map);
    m_rangeDlg.automatic = range.automatic;
    if (range.automatic) {
        // Offer the range the map shows now.
        const Legend* legend = shownLegend();
        m_rangeDlg.minimum = legend ? legend->low : 0.0;
        m_rangeDlg.maximum = legend ? legend->high : 0.0;
    } else {
        m_rangeDlg.minimum = range.low;
        m_rangeDlg.maximum = range.high;
    }
    if (m_rangeDlg.runModal() == platform::kIdOk) {
        m_ranges[m_map] = {m_rangeDlg.automatic, m_rangeDlg.minimum, m_rangeDlg.maximum};
    }
    invalidate();
}

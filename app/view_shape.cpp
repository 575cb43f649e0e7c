// The view's shape operations: elevate, remove a knot, refine, reverse, swap, and typing a
// control point's coordinates. Each is one step of the document's history.
#include "app/velorin_view.h"

#include "app/resource_ids.h"
#include "app/velorin_doc.h"
#include "platform/message_box.h"
#include "render/picking.h"

#include <cstring>
#include <memory>
#include <tuple>

namespace {

// The orders and knots a direction dialog shows.
void fillDirections(DirectionDialog& dialog, const BSplineSurface& surface) {
    // Filled again before each run, since the dialogs are members and an operation may have
    // changed the orders or knots since. The user's other entries are not touched here.
    std::tie(dialog.orderU, dialog.orderV) = surface.getOrders();
    dialog.knotsU = surface.getKnotsU();
    dialog.knotsV = surface.getKnotsV();
}

} // namespace

// Shows the message itself, so a caller only has to return on false.
bool CVelorinView::requireSurface() {
    if (m_surface.isDefined() && !m_surface.getGrid().empty()) {
        return true;
    }
    platform::showMessage("There is no surface. Create one with New or open a file.");
    return false;
}

// The operation changes m_surface in place and returns false with a reason when it cannot. Nothing
// is restored in that case, so an operation that fails must leave the surface as it was.
template <typename Operation>
void CVelorinView::applyShapeOperation(const char* name, Operation operation) {
    // Must be taken before the operation runs, as it is the state the history step keeps. It is
    // recorded only on success, so a refused operation leaves no step.
    SurfaceModel before = SurfaceModel::of(m_surface);
    std::string reason;
    if (!operation(reason)) {
        platform::showMessage(reason);
        return;
    }
    recordReplacement(name, std::move(before));
    rebuildSurface();
}

void CVelorinView::OnElevateDegree() {
    if (!requireSurface()) {
        return;
    }
    fillDirections(m_elevateDlg, m_surface);
    if (m_elevateDlg.runModal() != platform::kIdOk) {
        return;
    }
    applyShapeOperation("Elevate Degree", [this](std::string& reason) {
        return m_surface.elevateDegree(m_elevateDlg.direction, m_elevateDlg.by, reason);
    });
}

void CVelorinView::OnRemoveKnot() {
    if (!requireSurface()) {
        return;
    }
    fillDirections(m_removeKnotDlg, m_surface);
    // Taken from the current surface at each opening, so a tolerance typed for an earlier removal
    // is not carried over.
    m_removeKnotDlg.tolerance = m_surface.defaultRemovalTolerance();
    if (m_removeKnotDlg.runModal() != platform::kIdOk) {
        return;
    }
    applyShapeOperation("Remove Knot", [this](std::string& reason) {
        return m_surface.removeKnot(m_removeKnotDlg.direction, m_removeKnotDlg.value,
                                    m_removeKnotDlg.times, m_removeKnotDlg.tolerance, reason);
    });
}

void CVelorinView::OnRefine() {
    if (!requireSurface()) {
        return;
    }
    fillDirections(m_refineDlg, m_surface);
    if (m_refineDlg.runModal() != platform::kIdOk) {
        return;
    }
    applyShapeOperation("Refine", [this](std::string& reason) {
        return m_surface.refine(m_refineDlg.direction, m_refineDlg.parts, reason);
    });
}

void CVelorinView::OnReverse(ParamDirection direction) {
    if (!requireSurface()) {
        return;
    }
    // This does not go through applyShapeOperation() because it records a step of its own kind and
    // has to carry the selection along.
    SurfaceModel before = SurfaceModel::of(m_surface);
    std::string reason;
    if (!m_surface.reverse(direction, reason)) {
        platform::showMessage(reason);
        return;
    }
    recordStep(std::make_unique<ReparameterizeStep>(direction == ParamDirection::U
                                                        ? ReparameterizeStep::Kind::ReverseU
                                                        : ReparameterizeStep::Kind::ReverseV,
                                                    std::move(before)));
    // The selected points stay selected where reversing put them.
    if (direction == ParamDirection::U) {
        // U runs along the columns, so reversing it mirrors the column indices: of 5 columns,
        // column 1 becomes column 3.
        m_selection.reverseColumns();
    } else {
        m_selection.reverseRows();
    }
    // The selection's indices have just changed, so what was shown for the old ones no longer
    // counts.
    m_selectionShown = false;
    rebuildSurface();
}

void CVelorinView::OnSwapDirections() {
    if (!requireSurface()) {
        return;
    }
    SurfaceModel before = SurfaceModel::of(m_surface);
    std::string reason;
    if (!m_surface.swapDirections(reason)) {
        platform::showMessage(reason);
        return;
    }
    recordStep(
        std::make_unique<ReparameterizeStep>(ReparameterizeStep::Kind::Swap, std::move(before)));
    // Rows and columns trade places, so a point selected at row 2, column 5 is now at row 5,
    // column 2.
    m_selection.transpose();
    m_selectionShown = false;
    rebuildSurface();
}

void CVelorinView::OnControlPoint() {
    if (!requireSurface()) {
        return;
    }
    const ControlGrid grid = m_surface.getGrid();
    // The picked indices may date from a larger grid, so they are checked against the present one.
    // The order matters: the pick is tested before it is read, and the row before it indexes the
    // grid. The cast turns a negative index into a huge one, which fails as well.
    if (!m_pickedPoint || !m_surface.isUsable() ||
        static_cast<std::size_t>(m_pickedPoint->first) >= grid.size() ||
        static_cast<std::size_t>(m_pickedPoint->second) >= grid[m_pickedPoint->first].size()) {
        platform::showMessage("Click a control point first, then choose Control Point.");
        return;
    }
    const auto [row, column] = *m_pickedPoint;
    const EditPointStep::State from{grid[row][column], m_surface.getWeight(row, column)};
    m_controlPointDlg.row = row;
    m_controlPointDlg.column = column;
    m_controlPointDlg.point = from.point;
    m_controlPointDlg.weight = from.weight;
    if (m_controlPointDlg.runModal() != platform::kIdOk) {
        return;
    }
    const EditPointStep::State to{m_controlPointDlg.point, m_controlPointDlg.weight};
    // Compares bits, not values: 0.0 against -0.0 counts as a change, and an untouched NaN does
    // not. It reads three doubles starting at x, so the point must keep its coordinates as
    // consecutive doubles.
    const bool moved = std::memcmp(&from.point.x, &to.point.x, 3 * sizeof(double)) != 0;
    const bool weighed = std::memcmp(&from.weight, &to.weight, sizeof(double)) != 0;
    // Confirming the dialog without a change adds no step to the history.
    if (!moved && !weighed) {
        return;
    }
    // With several points selected (this one among them) the weight goes to all of them.
    if (weighed && m_selection.count() > 1 && m_selection.contains(row, column)) {
        // An EditPointStep holds a single point, so a change to several weights is recorded with
        // the whole model from before.
        SurfaceModel before = SurfaceModel::of(m_surface);
        // Only the clicked point takes the typed coordinates; the others get the weight alone and
        // stay where they are.
        m_surface.setControlPoint(row, column, to.point);
        for (const GridIndex& g : m_selection.indices()) {
            m_surface.setWeight(g.row, g.column, to.weight);
        }
        recordReplacement(moved ? "Control Point" : "Set Weight", std::move(before));
        m_surface.update();
        invalidate();
        return;
    }
    m_surface.setControlPoint(row, column, to.point);
    m_surface.setWeight(row, column, to.weight);
    // At least one of the two has changed by now, so the last name means both.
    const char* name = !weighed ? "Move Point" : !moved ? "Set Weight" : "Control Point";
    recordStep(std::make_unique<EditPointStep>(name, row, column, from, to));
    m_surface.update();
    invalidate();
}

// Gives the row and column of the first control point among the picked objects, or nothing if none
// was hit.
std::optional<std::pair<int, int>> CVelorinView::controlPointAt(int x, int y) {
    pickAt(x, y);
    const auto& points = m_surface.getControlPointIds();
    std::optional<std::pair<int, int>> found;
    // An id of 0 ends the list. The loop reads on after a match, so the whole pick is used up,
    // while the test of found keeps the first match.
    for (DisplayId id = nextPickedId(); id != 0; id = nextPickedId()) {
        const auto entry = points.find(id);
        if (entry != points.end() && !found) {
            found = entry->second;
        }
    }
    return found;
}

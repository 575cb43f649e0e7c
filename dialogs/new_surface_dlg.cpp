// The new-surface dialog's exchange, its two import buttons and the knot-vector fit test.
#include "dialogs/new_surface_dlg.h"

#include "dialogs/checked_exchange.h"
#include "dialogs/dialog_templates.h"
#include "dialogs/knot_text.h"
#include "io/surface_file_reader.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"

#include <algorithm>
#include <optional>

namespace {

// Asks for a ".dat" file and reads it. Nullopt when the user cancels or the read fails; a
// failure has been reported with the reader's reason by then.
std::optional<SurfaceFileData> importSurfaceFile() {
    platform::FileDialog dialog(platform::FileDialogMode::Open, ".dat", "");
    if (!dialog.run()) {
        return std::nullopt;
    }
    SurfaceFileReader reader;
    if (!reader.read(dialog.path())) {
        platform::showMessage("Could not import " + dialog.path() + ": " + reader.error());
        return std::nullopt;
    }
    return reader.data;
}

} // namespace

CNewSurfaceDlg::CNewSurfaceDlg() : Dialog(newSurfaceDialogTemplate()) {
    onClick(new_surface_ids::kImportAll, [this] { OnImportAllSurfaceData(); });
    onClick(new_surface_ids::kImportKnots, [this] { OnImportKnots(); });
}

bool CNewSurfaceDlg::knotsFit(int count, int order, const KnotVector& knots) {
    if (count < 1 || order < 1) {
        return false;
    }
    const auto size = static_cast<long long>(count) + order;
    if (static_cast<long long>(knots.size()) != size) {
        return false;
    }
    if (!std::is_sorted(knots.begin(), knots.end())) {
        return false;
    }
    return knots[static_cast<std::size_t>(order) - 1] < knots[static_cast<std::size_t>(count)];
}

void CNewSurfaceDlg::exchangeData(platform::DataExchange& exchange) {
    namespace id = new_surface_ids;
    const std::string maxCount = std::to_string(kMaxControlPoints);
    exchangeWithin(exchange, id::kCountU, m_countU, 2,
                   "Number of control points in U must be at least 2.", kMaxControlPoints,
                   "Number of control points in U can be at most " + maxCount + ".");
    exchangeWithin(exchange, id::kCountV, m_countV, 2,
                   "Number of control points in V must be at least 2.", kMaxControlPoints,
                   "Number of control points in V can be at most " + maxCount + ".");
    // After the counts, so that an order is held against the count just typed.
    exchangeOrder(exchange, id::kOrderU, m_orderU, "BSpline surface order in U", "U", m_countU);
    exchangeOrder(exchange, id::kOrderV, m_orderV, "BSpline surface order in V", "V", m_countV);
    exchange.exchange(id::kKnotsU, m_knotsUText);
    exchange.exchange(id::kKnotsV, m_knotsVText);
    saveKnotText(exchange, id::kKnotsU, m_knotsUText, m_knotsU, "Knot vector U", "U");
    saveKnotText(exchange, id::kKnotsV, m_knotsVText, m_knotsV, "Knot vector V", "V");
}

void CNewSurfaceDlg::OnImportAllSurfaceData() {
    const std::optional<SurfaceFileData> data = importSurfaceFile();
    if (!data) {
        repaint();
        return;
    }
    // A file may declare no points; then there is no first row to count.
    m_countU = data->grid.empty() ? 0 : static_cast<int>(data->grid.front().size());
    m_countV = static_cast<int>(data->grid.size());
    m_orderU = data->orderU;
    m_orderV = data->orderV;
    m_knotsUText = knotsToText(data->knotsU);
    m_knotsVText = knotsToText(data->knotsV);
    updateData(false);
}

void CNewSurfaceDlg::OnImportKnots() {
    const std::optional<SurfaceFileData> data = importSurfaceFile();
    if (!data) {
        repaint();
        return;
    }
    m_knotsUText = knotsToText(data->knotsU);
    m_knotsVText = knotsToText(data->knotsV);
    // Only the knot boxes: counts and orders being typed stay as they are.
    setControlText(new_surface_ids::kKnotsU, m_knotsUText);
    setControlText(new_surface_ids::kKnotsV, m_knotsVText);
}

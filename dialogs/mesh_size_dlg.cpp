// The "Mesh Size" dialog's template and its exchange.
#include "dialogs/mesh_size_dlg.h"

#include "dialogs/checked_exchange.h"

#include <string>

namespace {

// Lays out a choice between a cell grid and a tolerance and moves that choice between the members
// and the boxes. Filling shows both alternatives, while saving reads and checks the chosen one
// alone. Values pass through local copies, and the members are written at the end, after the
// checks.
platform::DialogTemplate meshSizeTemplate() {
    using platform::ControlKind;
    using platform::kIdStatic;
    namespace id = mesh_size_ids;
    constexpr unsigned kScroll = platform::style::kAutoHScroll;
    platform::DialogTemplate t;
    t.id = 173;
    t.caption = "Mesh Size";
    t.fontName = "MS Shell Dlg";
    t.fontPointSize = 8;
    t.width = 200;
    t.height = 84;
    t.controls = {
        {id::kCellsU, ControlKind::Edit, "", 70, 12, 40, 14, kScroll},
        {kIdStatic, ControlKind::Label, "x", 116, 15, 8, 8, 0},
        {id::kCellsV, ControlKind::Edit, "", 128, 12, 40, 14, kScroll},
        {id::kTolerance, ControlKind::Edit, "", 70, 34, 70, 14, kScroll},
        {id::kByCells, ControlKind::RadioButton, "Cells", 10, 12, 56, 14, 0},
        {id::kByTolerance, ControlKind::RadioButton, "Tolerance", 10, 34, 56, 14, 0},
        {platform::kIdOk, ControlKind::DefaultPushButton, "OK", 84, 62, 50, 14, 0},
        {platform::kIdCancel, ControlKind::PushButton, "Cancel", 140, 62, 50, 14, 0},
    };
    return t;
}

} // namespace

MeshSizeDialog::MeshSizeDialog() : Dialog(meshSizeTemplate()) {}

void MeshSizeDialog::exchangeData(platform::DataExchange& exchange) {
    namespace id = mesh_size_ids;
    if (!exchange.saving()) {
        setChecked(id::kByCells, !byTolerance);
        setChecked(id::kByTolerance, byTolerance);
    }
    // On saving, the radio button decides, as byTolerance still holds the earlier choice until the
    // end.
    const bool tolerant = exchange.saving() ? isChecked(id::kByTolerance) : byTolerance;
    int u = cellsU;
    int v = cellsV;
    double t = tolerance;
    const std::string most = std::to_string(maxCellsPerDirection);
    // With the tolerance chosen, the cell boxes are not read on OK: bad text in them cannot block
    // it, and cellsU and cellsV keep their values.
    if (!exchange.saving() || !tolerant) {
        exchangeWithin(exchange, id::kCellsU, u, 1, "Cells U must be at least 1.",
                       maxCellsPerDirection, "Cells U can be at most " + most + ".");
        exchangeWithin(exchange, id::kCellsV, v, 1, "Cells V must be at least 1.",
                       maxCellsPerDirection, "Cells V can be at most " + most + ".");
        // Each count can be within its own bound and the product still too large: 2001 x 2000 is
        // 4002000, above the default 4000000. The product is taken in long long because the caller
        // may raise the bounds.
        if (exchange.saving() && static_cast<long long>(u) * v > maxCells) {
            exchange.fail(id::kCellsV, "Cells: " + std::to_string(u) + " x " + std::to_string(v) +
                                           " is more than the " + std::to_string(maxCells) +
                                           " cells a mesh may have.");
        }
    }
    if (!exchange.saving() || tolerant) {
        exchangeNumber(exchange, id::kTolerance, t, "Tolerance");
        // Written as a negation so that NaN, which fails every comparison, is refused too.
        if (exchange.saving() && !(t > 0.0)) {
            exchange.fail(id::kTolerance, "Tolerance must be above 0.");
        }
    }
    if (exchange.saving()) {
        byTolerance = tolerant;
        cellsU = u;
        cellsV = v;
        tolerance = t;
    }
}

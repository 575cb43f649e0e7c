// The "Refine" dialog's exchange between its members and its boxes.
#include "dialogs/refine_dlg.h"

#include "dialogs/checked_exchange.h"
#include "dialogs/dialog_templates.h"
#include "kernel/knot_operations.h"

// Shows how many non-empty spans the chosen direction has and takes the number of parts for each.
// The direction is exchanged first, because the span count and the control-point limit are worked
// out from its order and knots.
RefineDialog::RefineDialog() : DirectionDialog(refineDialogTemplate()) {}

std::size_t RefineDialog::spans() const {
    const KnotVector& k = knots();
    // The order is tested first because it serves as an index below; at order 3, fewer than six
    // knots count as no span.
    if (order() < 1 || k.size() < 2 * static_cast<std::size_t>(order()) ||
        !(k[order() - 1] < k[k.size() - order()])) {
        return 0;
    }
    // At order 3, {0,0,0,1,2,2,2} has the one interior knot 1 and so two spans.
    return interiorKnots(order() - 1, k).size() + 1;
}

void RefineDialog::exchangeData(platform::DataExchange& exchange) {
    namespace id = refine_ids;
    exchangeDirection(exchange);
    if (!exchange.saving()) {
        std::string shown = std::to_string(spans());
        exchange.exchange(id::kSpans, shown);
    }
    int value = parts;
    exchangeWholeNumber(exchange, id::kParts, value, 2, "Parts per span");
    const double count = static_cast<double>(knots().size()) - order();
    // Each span gains value - 1 control points: 4 points, 2 spans and 3 parts give 4 + 2 * 2 = 8.
    // Doubles keep a huge typed number from overflowing.
    const double result = count + static_cast<double>(value - 1) * static_cast<double>(spans());
    if (exchange.saving() && result > kMaxControlPoints) {
        exchange.fail(id::kParts, "Parts per span: " + std::to_string(value) + " would give " +
                                      std::to_string(static_cast<long long>(result)) +
                                      " control points along " + nameOf(chosen()) + ", more than " +
                                      std::to_string(kMaxControlPoints) + ".");
    }
    if (exchange.saving()) {
        parts = value;
        saveDirection();
    }
}

void RefineDialog::directionChanged() {
    setControlText(refine_ids::kSpans, std::to_string(spans()));
}

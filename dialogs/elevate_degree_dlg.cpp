// The "Elevate Degree" dialog's exchange between its members and its boxes.
#include "dialogs/elevate_degree_dlg.h"

#include "dialogs/checked_exchange.h"
#include "dialogs/dialog_templates.h"
#include "kernel/knot_vector.h"

#include <string>

// Loads the chosen direction's order and the raise, and on saving checks their sum against
// kMaxOrder before storing either value. A click on U or V refreshes the order box through
// directionChanged.
ElevateDegreeDialog::ElevateDegreeDialog() : DirectionDialog(elevateDegreeDialogTemplate()) {}

void ElevateDegreeDialog::exchangeData(platform::DataExchange& exchange) {
    namespace id = elevate_ids;
    // Must come first: when loading it sets the choice that order() depends on.
    exchangeDirection(exchange);
    if (!exchange.saving()) {
        std::string shown = std::to_string(order());
        exchange.exchange(id::kOrder, shown);
    }
    int value = by;
    exchangeWholeNumber(exchange, id::kBy, value, 1, "Raise by");
    // Added as long long, since an order of 4 plus a typed 2147483647 would overflow int.
    if (exchange.saving() && static_cast<long long>(order()) + value > kMaxOrder) {
        // An order already at the limit gets its own message, as the other one would offer a raise
        // of at most 0.
        exchange.fail(id::kBy,
                      order() >= kMaxOrder
                          ? std::string("The order in ") + nameOf(chosen()) +
                                " is already the largest, " + std::to_string(kMaxOrder) + "."
                          : "Raise by can be at most " + std::to_string(kMaxOrder - order()) +
                                ": the order in " + nameOf(chosen()) + " is " +
                                std::to_string(order()) + " and the largest order " +
                                std::to_string(kMaxOrder) + ".");
    }
    if (exchange.saving()) {
        by = value;
        saveDirection();
    }
}

void ElevateDegreeDialog::directionChanged() {
    setControlText(elevate_ids::kOrder, std::to_string(order()));
}

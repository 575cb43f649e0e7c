// The direction row of the shape dialogs.
#include "dialogs/direction_dialog.h"

#include "dialogs/dialog_templates.h"

#include <utility>

// A click records the choice, shows its letter and then calls the derived dialog's hook;
// `direction` itself stays as it was until saveDirection runs.
DirectionDialog::DirectionDialog(platform::DialogTemplate dialogTemplate)
    : Dialog(std::move(dialogTemplate)) {
    onClick(direction_ids::kChooseU, [this] { choose(ParamDirection::U); });
    onClick(direction_ids::kChooseV, [this] { choose(ParamDirection::V); });
}

void DirectionDialog::exchangeDirection(platform::DataExchange& exchange) {
    if (!exchange.saving()) {
        // Starting again from `direction` drops a choice left over from a cancelled showing.
        choice = direction;
        std::string name = nameOf(choice);
        exchange.exchange(direction_ids::kDirection, name);
    }
}

void DirectionDialog::choose(ParamDirection d) {
    // Set before the hook runs, because order() and knots() read it.
    choice = d;
    setControlText(direction_ids::kDirection, nameOf(d));
    directionChanged();
}

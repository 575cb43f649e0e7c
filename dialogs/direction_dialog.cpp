// The direction row of the shape dialogs.
#include "dialogs/direction_dialog.h"

#include "dialogs/dialog_templates.h"

#include <utility>

// Keeps the open dialog's choice apart from `direction`: clicks on U and V go to choose(), which
// changes the choice and then calls directionChanged(), while loading restarts the choice from
// `direction`. A click alone leaves `direction` as it was.
DirectionDialog::DirectionDialog(platform::DialogTemplate dialogTemplate)
    : Dialog(std::move(dialogTemplate)) {
    onClick(direction_ids::kChooseU, [this] { choose(ParamDirection::U); });
    onClick(direction_ids::kChooseV, [this] { choose(ParamDirection::V); });
}

void DirectionDialog::exchangeDirection(platform::DataExchange& exchange) {
    if (!exchange.saving()) {
        choice = direction;
        setChecked(direction_ids::kChooseU, choice == ParamDirection::U);
        setChecked(direction_ids::kChooseV, choice == ParamDirection::V);
    }
}

void DirectionDialog::choose(ParamDirection d) {
    choice = d;
    directionChanged();
}

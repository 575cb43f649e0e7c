// The "Elevate Degree" dialog: a direction and how much to raise its order by.
#pragma once

#include "dialogs/direction_dialog.h"

// The caller puts the surface's orders into orderU and orderV, runs the dialog and, after OK,
// raises the order in `direction` by `by`. `by` persists between showings. OK refuses a
// `by` below 1 and one that would take the order above kMaxOrder.
class ElevateDegreeDialog : public DirectionDialog {
public:
    ElevateDegreeDialog();

    int by = 1;

protected:
    void exchangeData(platform::DataExchange& exchange) override;
    void directionChanged() override;
};

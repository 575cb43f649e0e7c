// The "Refine" dialog: a direction and how many equal parts to split each of its spans into.
#pragma once

#include "dialogs/direction_dialog.h"
#include "kernel/knot_vector.h"

// The caller fills the orders and knots of both directions, runs the dialog and, after OK,
// refines `direction` into `parts` per span. `parts` persists. OK refuses parts below 2 and
// parts that would give a direction more than kMaxControlPoints control points.
class RefineDialog : public DirectionDialog {
public:
    RefineDialog();

    int parts = 2;

protected:
    void exchangeData(platform::DataExchange& exchange) override;
    void directionChanged() override;

private:
    // Non-empty spans of the direction's domain.
    std::size_t spans() const;
};

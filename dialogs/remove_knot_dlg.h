// The "Remove Knot" dialog: a direction, one of its interior knots, how often, and the
// tolerance the removal must keep.
#pragma once

#include "dialogs/direction_dialog.h"
#include "kernel/knot_vector.h"

// The caller fills the orders and knots of both directions and the tolerance (the surface's
// default, defaultRemovalTolerance), runs the dialog and, after OK, removes `value` from
// `direction` `times` times within `tolerance`. The knots of the chosen direction are shown
// to pick from; "<" and ">" step the knot box through them. OK refuses a value that is not an
// interior knot, times below 1 or above the knot's multiplicity, and a negative tolerance.
class RemoveKnotDialog : public DirectionDialog {
public:
    RemoveKnotDialog();

    // Shown when it is an interior knot of the direction; otherwise the box starts at the
    // first interior knot.
    double value = 0.0;
    int times = 1;
    double tolerance = 0.0;

protected:
    void exchangeData(platform::DataExchange& exchange) override;
    void directionChanged() override;

private:
    // The interior knots of the direction, each as often as it occurs.
    KnotVector interior() const;
    // Puts the interior knot before (step -1) or after (step 1) the one in the box into it.
    void step(int way);
};

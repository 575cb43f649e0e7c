// The base of the dialogs whose first row chooses a parameter direction, U or V.
#pragma once

#include "kernel/knot_vector.h"
#include "platform/dialog.h"
#include "surface/bspline_surface.h"

// Shows `direction` checked in a pair of radio buttons "U" and "V" (direction_ids); a click
// chooses that direction and lets the dialog show what belongs to it. The choice
// reaches `direction` with OK, like every other value. The caller fills the surface's orders
// and knots, of which each dialog shows those of the chosen direction that it needs.
class DirectionDialog : public platform::Dialog {
public:
    ParamDirection direction = ParamDirection::U;
    int orderU = 0;
    int orderV = 0;
    KnotVector knotsU;
    KnotVector knotsV;

protected:
    explicit DirectionDialog(platform::DialogTemplate dialogTemplate);

    // Loading: shows `direction` and starts the choice there. Call first in exchangeData.
    void exchangeDirection(platform::DataExchange& exchange);
    // The direction chosen in the open dialog, and its order and knots.
    ParamDirection chosen() const { return choice; }
    int order() const { return choice == ParamDirection::U ? orderU : orderV; }
    const KnotVector& knots() const { return choice == ParamDirection::U ? knotsU : knotsV; }
    // Saving: the choice becomes `direction`. Call last in exchangeData, after every check.
    void saveDirection() { direction = choice; }
    // Runs while the dialog is open, after a click has changed the choice.
    virtual void directionChanged() {}

    static const char* nameOf(ParamDirection d) { return d == ParamDirection::U ? "U" : "V"; }

private:
    void choose(ParamDirection d);

    ParamDirection choice = ParamDirection::U;
};

// The "Control Point" dialog: one control point's indices and its coordinates, typed.
#pragma once

#include "kernel/point3.h"
#include "platform/dialog.h"

// The caller fills the indices of the selected point (column along U, row along V) and its
// position, runs the dialog and, after OK, moves the point to `point`. The coordinates show
// in the shortest text that reads back, so OK without an edit moves nothing; OK refuses a
// coordinate that is not a number.
class ControlPointDialog : public platform::Dialog {
public:
    ControlPointDialog();

    int column = 0;
    int row = 0;
    Point3 point;

protected:
    void exchangeData(platform::DataExchange& exchange) override;
};

// The "Control Point" dialog: one control point's indices, its coordinates and its weight, typed.
#pragma once

#include "kernel/point3.h"
#include "platform/dialog.h"

// The caller fills the indices of the selected point (column along U, row along V), its
// position and its weight, runs the dialog and, after OK, moves the point to `point` and gives
// it `weight`. The numbers show in the shortest text that reads back, so OK without an edit
// changes nothing; OK refuses a coordinate that is not a number and a weight that is not a
// finite number above 0.
class ControlPointDialog : public platform::Dialog {
public:
    ControlPointDialog();

    int column = 0;
    int row = 0;
    Point3 point;
    double weight = 1.0;

protected:
    void exchangeData(platform::DataExchange& exchange) override;
};

// The "Analysis Range" dialog: the range a map's colours span, automatic or fixed.
#pragma once

#include "platform/dialog.h"

// The caller fills the members with the map's range, runs the dialog and reads them after OK.
// With Automatic unchecked, OK refuses a Minimum or Maximum that is not a finite number, and
// a Minimum that is not below the Maximum, naming the box; with it checked the boxes are off
// and their values kept as they were.
class AnalysisRangeDialog : public platform::Dialog {
public:
    AnalysisRangeDialog();

    bool automatic = true;
    double minimum = 0.0;
    double maximum = 0.0;

protected:
    void exchangeData(platform::DataExchange& exchange) override;
    bool initialize() override;

private:
    void enableBoxes();
};

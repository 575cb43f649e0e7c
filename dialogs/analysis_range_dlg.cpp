// The "Analysis Range" dialog's exchange between its members and its boxes.
#include "dialogs/analysis_range_dlg.h"

#include "dialogs/checked_exchange.h"
#include "dialogs/dialog_templates.h"

// Moves the range between members and boxes, writing the members only once the checks on saving
// are done. The Automatic box decides whether the two number boxes are enabled, at start and on
// each click.
AnalysisRangeDialog::AnalysisRangeDialog() : Dialog(analysisRangeDialogTemplate()) {
    onClick(analysis_range_ids::kAutomatic, [this] { enableBoxes(); });
}

void AnalysisRangeDialog::exchangeData(platform::DataExchange& exchange) {
    namespace id = analysis_range_ids;
    bool checked = automatic;
    exchange.exchange(id::kAutomatic, checked);
    double low = minimum;
    double high = maximum;
    // Saving with Automatic checked skips both boxes, so low and high keep the members' values
    // whatever text the boxes hold.
    if (!exchange.saving() || !checked) {
        exchangeNumber(exchange, id::kMinimum, low, "Minimum");
        exchangeNumber(exchange, id::kMaximum, high, "Maximum");
    }
    if (!exchange.saving()) {
        return;
    }
    // Equal bounds are refused too: 2 and 2 fail, 2 and 2.5 pass.
    if (!checked && !(low < high)) {
        exchange.fail(id::kMaximum, "Maximum must be greater than Minimum.");
    }
    automatic = checked;
    minimum = low;
    maximum = high;
}

bool AnalysisRangeDialog::initialize() {
    const bool result = Dialog::initialize();
    enableBoxes();
    return result;
}

void AnalysisRangeDialog::enableBoxes() {
    const bool fixed = !isChecked(analysis_range_ids::kAutomatic);
    setControlEnabled(analysis_range_ids::kMinimum, fixed);
    setControlEnabled(analysis_range_ids::kMaximum, fixed);
}

// The "Control Point" dialog's exchange between its members and its boxes.
#include "dialogs/control_point_dlg.h"

#include "dialogs/checked_exchange.h"
#include "dialogs/dialog_templates.h"

#include <string>

ControlPointDialog::ControlPointDialog() : Dialog(controlPointDialogTemplate()) {}

void ControlPointDialog::exchangeData(platform::DataExchange& exchange) {
    namespace id = control_point_ids;
    if (!exchange.saving()) {
        std::string indices =
            "I = " + std::to_string(column) + " along U, J = " + std::to_string(row) + " along V";
        exchange.exchange(id::kIndices, indices);
    }
    Point3 p = point;
    exchangeNumber(exchange, id::kX, p.x, "X");
    exchangeNumber(exchange, id::kY, p.y, "Y");
    exchangeNumber(exchange, id::kZ, p.z, "Z");
    double w = weight;
    exchangeNumber(exchange, id::kWeight, w, "Weight");
    // A weight of 0 or below leaves the surface without a point there.
    if (exchange.saving() && !(w > 0.0)) {
        exchange.fail(id::kWeight, "Weight: enter a number above 0.");
    }
    point = p;
    weight = w;
}

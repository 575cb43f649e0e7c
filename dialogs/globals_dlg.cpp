// The "Globals" dialog's exchange between its members and its boxes.
#include "dialogs/globals_dlg.h"

#include "dialogs/checked_exchange.h"
#include "dialogs/dialog_templates.h"
#include "dialogs/knot_text.h"

// Moves the surface's orders, sampling, curve counts and knots between the members and the boxes
// through one routine for both directions, with exchange.saving() telling them apart. Knots go by
// way of text: vectors are written out as text when the boxes are filled, and the edited text is
// turned back into vectors on saving.
CGlobalsDlg::CGlobalsDlg() : Dialog(globalsDialogTemplate()) {}

void CGlobalsDlg::exchangeData(platform::DataExchange& exchange) {
    namespace id = globals_ids;
    exchangeOrder(exchange, id::kOrderU, m_orderU, "Order U", "U", m_pointsU);
    exchangeOrder(exchange, id::kOrderV, m_orderV, "Order V", "V", m_pointsV);
    const std::string maxSamples = std::to_string(kMaxSamplesPerCurve);
    const std::string maxCurves = std::to_string(kMaxIsocurves);
    exchangeWithin(exchange, id::kSamplesU, m_samplesU, 1,
                   "Samples per curve U must be at least 1.", kMaxSamplesPerCurve,
                   "Samples per curve U can be at most " + maxSamples + ".");
    exchangeWithin(exchange, id::kSamplesV, m_samplesV, 1,
                   "Samples per curve V must be at least 1.", kMaxSamplesPerCurve,
                   "Samples per curve V can be at most " + maxSamples + ".");
    exchangeWithin(exchange, id::kIsoCurvesU, m_isoCurvesU, 0,
                   "Isoparametric curves U cannot be negative.", kMaxIsocurves,
                   "Isoparametric curves U can be at most " + maxCurves + ".");
    exchangeWithin(exchange, id::kIsoCurvesV, m_isoCurvesV, 0,
                   "Isoparametric curves V cannot be negative.", kMaxIsocurves,
                   "Isoparametric curves V can be at most " + maxCurves + ".");
    // The texts derive from the vectors, so a caller sets m_knotsU and m_knotsV; whatever the text
    // members held before a fill is overwritten.
    if (!exchange.saving()) {
        m_knotsUText = knotsToText(m_knotsU);
        m_knotsVText = knotsToText(m_knotsV);
    }
    exchange.exchange(id::kKnotsU, m_knotsUText);
    exchange.exchange(id::kKnotsV, m_knotsVText);
    // Must follow the two exchanges above, since the text members hold what was typed only from
    // then on.
    saveKnotText(exchange, id::kKnotsU, m_knotsUText, m_knotsU, "Knots U", "U");
    saveKnotText(exchange, id::kKnotsV, m_knotsVText, m_knotsV, "Knots V", "V");
}

bool CGlobalsDlg::initialize() {
    const bool result = Dialog::initialize();
    updateData(false);
    return result;
}

// The "Insert Knot" dialog's exchange between its members and its boxes.
#include "dialogs/insert_knot_dlg.h"

#include "dialogs/checked_exchange.h"
#include "dialogs/dialog_templates.h"
#include "dialogs/knot_text.h"

// Shows one direction's knots as text beside the new value, refreshing that text from m_knots at
// each fill, and offers a helper that finds a value to suggest.
CInsertKnotDlg::CInsertKnotDlg() : Dialog(insertKnotDialogTemplate()) {}

void CInsertKnotDlg::exchangeData(platform::DataExchange& exchange) {
    namespace id = insert_knot_ids;
    if (!exchange.saving()) {
        m_knotsText = knotsToText(m_knots);
    }
    exchange.exchange(id::kKnots, m_knotsText);
    saveKnotText(exchange, id::kKnots, m_knotsText, m_knots, "Current Knots");
    exchange.exchange(id::kNewKnot, m_newKnot);
}

double CInsertKnotDlg::middleOfWidestSpan(const KnotVector& knots) {
    double widest = 0.0;
    double middle = 0.0;
    for (std::size_t i = 1; i < knots.size(); ++i) {
        const double span = knots[i] - knots[i - 1];
        // Strictly greater, so repeated knots never count and the first of equal spans stays: {0,
        // 0, 1, 3, 3} has spans 0, 1, 2, 0 and gives 1 + 2 / 2 = 2.
        if (span > widest) {
            widest = span;
            middle = knots[i - 1] + span / 2.0;
        }
    }
    return middle;
}

bool CInsertKnotDlg::initialize() {
    const bool result = Dialog::initialize();
    updateData(false);
    return result;
}

// The new-surface dialog: control-point counts, orders and knot texts, or an import of them.
#pragma once

#include "kernel/knot_vector.h"
#include "platform/dialog.h"

#include <string>

// A fresh instance serves one New Surface command; the caller reads the members after OK.
// OK refuses counts below 2, orders below 1 or above the largest order (26) and knot text that
// is not numbers.
class CNewSurfaceDlg : public platform::Dialog {
public:
    CNewSurfaceDlg();

    // True when knots can serve a direction with count control points of the given order:
    // exactly count + order values, non-decreasing, with a non-empty parameter domain
    // (knots[order - 1] < knots[count]). Empty or mis-sized vectors do not fit.
    static bool knotsFit(int count, int order, const KnotVector& knots);

    int m_countU = 3;
    int m_countV = 3;
    int m_orderU = 3;
    int m_orderV = 3;
    std::string m_knotsUText;
    KnotVector m_knotsU;
    std::string m_knotsVText;
    KnotVector m_knotsV;

    // Button 1016: fills counts, orders and knot texts from a ".dat" file. A file that cannot
    // be read is reported with the reader's reason and changes no box.
    void OnImportAllSurfaceData();
    // Button 1015: fills only the two knot boxes from a ".dat" file, with the same reporting.
    void OnImportKnots();

protected:
    void exchangeData(platform::DataExchange& exchange) override;
};

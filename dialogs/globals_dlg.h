// The "Globals" dialog: orders, knot vectors, sampling and curve counts of the surface.
#pragma once

#include "kernel/knot_vector.h"
#include "platform/dialog.h"

#include <string>

// The caller fills the members from the surface, runs the dialog and, after OK, applies them.
// OK refuses orders below 1 or above the largest order (26) or the control-point count of
// their direction, samples per curve below 1, curve counts below 0 and knot text that is not
// numbers; the knot boxes show each value exactly, so OK without an edit changes no knot.
class CGlobalsDlg : public platform::Dialog {
public:
    CGlobalsDlg();

    int m_orderU = 0;
    int m_orderV = 0;
    int m_samplesU = 0;
    int m_samplesV = 0;
    int m_isoCurvesU = 0;
    int m_isoCurvesV = 0;
    std::string m_knotsUText;
    std::string m_knotsVText;
    KnotVector m_knotsU;
    KnotVector m_knotsV;
    // The surface's control points in U (per row) and in V (rows), which bound the orders;
    // 0 when it has none, and then only the largest order does.
    int m_pointsU = 0;
    int m_pointsV = 0;

protected:
    void exchangeData(platform::DataExchange& exchange) override;
    bool initialize() override;
};

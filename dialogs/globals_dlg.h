// The "Globals" dialog: orders, knot vectors, sampling and curve counts of the surface.
#pragma once

#include "kernel/knot_vector.h"
#include "platform/dialog.h"

#include <string>

// The caller fills the members from the surface, runs the dialog and, after OK, applies them.
// OK refuses orders and samples per curve below 1, curve counts below 0 and knot text that
// is not numbers; the knot boxes show each value exactly, so OK without an edit changes no knot.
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

protected:
    void exchangeData(platform::DataExchange& exchange) override;
    bool initialize() override;
};

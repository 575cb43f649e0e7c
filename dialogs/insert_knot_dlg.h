// The "Insert Knot" dialog: shows one direction's knots and asks for a value to insert.
#pragma once

#include "kernel/knot_vector.h"
#include "platform/dialog.h"

#include <string>

// The caller puts the knots into m_knots, runs the dialog and reads m_newKnot after OK.
// m_newKnot persists, so the box offers the value confirmed last time.
class CInsertKnotDlg : public platform::Dialog {
public:
    CInsertKnotDlg();

    std::string m_knotsText;
    KnotVector m_knots;
    double m_newKnot = 0.0;

    // The middle of the widest span between neighbouring knots (the first of equal ones): a
    // value that every knot vector with a span takes; 0 for a vector without one.
    static double middleOfWidestSpan(const KnotVector& knots);

protected:
    void exchangeData(platform::DataExchange& exchange) override;
    bool initialize() override;
};

// "Import Face": the faces of a STEP or IGES file, one row each, to choose the one to import.
#pragma once

#include "exchange/exchange.h"
#include "platform/dialog.h"

#include <string>
#include <vector>

// The row of a face: its index, surface type, orders and control points of its B-spline form
// ("approximated" for a face without an exact one), size and whether it is trimmed.
std::string faceRow(const FaceInfo& face);

// The caller gives the faces and the one selected first (from 1); after OK, `face` is the one
// chosen (from 1). The list is filled once, however many faces there are.
class FaceDialog : public platform::Dialog {
public:
    FaceDialog(std::vector<FaceInfo> faces, int selected);

    int face = 0;

protected:
    bool initialize() override;
    void exchangeData(platform::DataExchange& exchange) override;

private:
    std::vector<FaceInfo> faces;
};

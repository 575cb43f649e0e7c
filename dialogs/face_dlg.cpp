// The "Import Face" dialog's rows and its exchange of the selected face.
#include "dialogs/face_dlg.h"

#include "dialogs/dialog_templates.h"

#include <cmath>
#include <cstdio>

namespace {

// Turns each face into a line of tab-separated text for the list and carries the selection between
// the list and `face`. initialize() fills the list once, then loads the selection through
// exchangeData(), which saving uses as well.
std::string pair(int a, int b) {
    return std::to_string(a) + " x " + std::to_string(b);
}

std::string size(double millimetres) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4g mm", millimetres);
    return text;
}

} // namespace

std::string faceRow(const FaceInfo& face) {
    std::string row = std::to_string(face.index) + "\t" + face.surface + "\t";
    if (face.exact) {
        row += pair(face.orderU, face.orderV) + "\t" + pair(face.pointsU, face.pointsV);
    } else {
        // The extra tab leaves the control points column empty, so the size stays in the fifth
        // column.
        row += "approximated\t";
    }
    row += "\t" + size(face.size) + "\t";
    // A share of 0.874 reads "yes, keeps 87%", while 0.996 rounds to 100 and reads just "yes".
    const long percent = std::lround(face.kept * 100);
    // A trim that leaves out less than half a percent is still a trim, but a share of 100 % says
    // nothing.
    row += !face.trimmed    ? "no"
           : percent >= 100 ? "yes"
                            : "yes, keeps " + std::to_string(percent) + "%";
    return row;
}

FaceDialog::FaceDialog(std::vector<FaceInfo> faces, int selected)
    : platform::Dialog(faceDialogTemplate()), face(selected), faces(std::move(faces)) {}

bool FaceDialog::initialize() {
    setControlText(face_ids::kPrompt, "The file holds " + std::to_string(faces.size()) +
                                          " faces. Choose the one to import:");
    std::vector<std::string> rows;
    rows.reserve(faces.size());
    for (const FaceInfo& info : faces) {
        rows.push_back(faceRow(info));
    }
    setListRows(face_ids::kFaces, rows);
    // The rows must be in the list before this selects one of them.
    updateData(false);
    return true;
}

void FaceDialog::exchangeData(platform::DataExchange& exchange) {
    // Faces count from 1 and rows from 0: face 3 is row 2, and a row below 0 means no selection.
    int row = face - 1;
    exchange.exchangeSelection(face_ids::kFaces, row);
    if (exchange.saving()) {
        if (row < 0) {
            exchange.fail(face_ids::kFaces, "Choose a face to import.");
        }
        face = row + 1;
    }
}

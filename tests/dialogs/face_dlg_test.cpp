// "Import Face": a row for each kind of face, and a list of a thousand faces filled at once with
// the given face selected.
#include "dialogs/dialog_templates.h"
#include "dialogs/face_dlg.h"
#include "tests/dialogs/scripted.h"

#include <gtest/gtest.h>

namespace {

FaceInfo face(int index, const char* surface, bool exact, bool trimmed, double kept) {
    FaceInfo info;
    info.index = index;
    info.surface = surface;
    info.exact = exact;
    info.trimmed = trimmed;
    info.kept = kept;
    if (exact) {
        info.orderU = 4;
        info.orderV = 3;
        info.pointsU = 9;
        info.pointsV = 5;
    }
    info.size = 123.456;
    return info;
}

TEST(FaceDialog, RowsShowTypeFormSizeAndTrim) {
    const struct {
        FaceInfo face;
        const char* row;
    } rows[] = {
        {face(1, "bspline", true, false, 1.0), "1\tbspline\t4 x 3\t9 x 5\t123.5 mm\tno"},
        {face(2, "offset", false, false, 1.0), "2\toffset\tapproximated\t\t123.5 mm\tno"},
        {face(3, "plane", true, true, 0.034), "3\tplane\t4 x 3\t9 x 5\t123.5 mm\tyes, keeps 3%"},
        {face(4, "cylinder", true, true, 0.999999), "4\tcylinder\t4 x 3\t9 x 5\t123.5 mm\tyes"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(faceRow(r.face), r.row);
    }
}

TEST(FaceDialog, AThousandFacesFillOnceAndOkTakesTheSelectedOne) {
    std::vector<FaceInfo> faces;
    for (int k = 1; k <= 1000; ++k) {
        faces.push_back(face(k, k % 3 == 0 ? "bspline" : "plane", true, false, 1.0));
    }
    FaceDialog dialog(faces, 600);
    int rows = 0;
    int selected = -1;
    Scripted scripted([&](platform::DialogHandle& handle) {
        rows = handle.rowCount(face_ids::kFaces);
        selected = handle.selectedRow(face_ids::kFaces);
        handle.selectRow(face_ids::kFaces, 998);
        handle.click(platform::kIdOk);
    });
    ASSERT_EQ(dialog.runModal(), platform::kIdOk);
    EXPECT_EQ(rows, 1000);
    EXPECT_EQ(selected, 599);
    EXPECT_EQ(dialog.face, 999);
    EXPECT_TRUE(scripted.messages.empty());

    // Cancel keeps the face the dialog was given.
    FaceDialog again(faces, 3);
    Scripted cancel([](platform::DialogHandle& handle) {
        handle.selectRow(face_ids::kFaces, 10);
        handle.click(platform::kIdCancel);
    });
    EXPECT_EQ(again.runModal(), platform::kIdCancel);
    EXPECT_EQ(again.face, 3);
}

} // namespace

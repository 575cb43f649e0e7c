// The layouts of the dialogs, in dialog units.
#include "dialogs/dialog_templates.h"

#include <iterator>

using platform::ControlKind;
using platform::DialogTemplate;
using platform::kIdCancel;
using platform::kIdOk;
using platform::kIdStatic;
namespace style = platform::style;

namespace {

// Describes the editor's dialogs as data: a resource id, a caption, a font, a size in dialog units
// and a list of controls, each with its id, kind, text, place and style. Each public function
// builds its layout in a local static on the first call and returns a reference to that same
// object afterwards. The direction dialogs first send their layout through withDirectionRow(),
// which adds the row for U and V. Dialog classes find their boxes by id, so an id used here must
// match the one exchanged there.
constexpr auto kLabel = ControlKind::Label;
constexpr auto kEdit = ControlKind::Edit;
constexpr auto kButton = ControlKind::PushButton;
constexpr auto kDefaultButton = ControlKind::DefaultPushButton;
// For boxes whose text can outgrow them, such as a knot vector in a box 135 units wide; short
// numbers such as an order get it too.
constexpr unsigned kScroll = style::kAutoHScroll;

} // namespace

// Control ids need to differ only within one dialog: 1016 is the order in U here and the Import
// All button in the new-surface dialog. The local alias picks the right set.
const DialogTemplate& globalsDialogTemplate() {
    namespace id = globals_ids;
    // OK and Cancel open this list, so withDirectionRow() would not suit it: its place before the
    // last two controls is here in front of the last label and box.
    static const DialogTemplate dialog{
        kGlobalsDialogId,
        "Globals",
        "MS Shell Dlg",
        8,
        228,
        210,
        {
            {kIdOk, kDefaultButton, "OK", 23, 182, 50, 14, 0},
            {kIdCancel, kButton, "Cancel", 86, 182, 50, 14, 0},
            {kIdStatic, kLabel, "Order U:", 16, 20, 29, 8, 0},
            {id::kOrderU, kEdit, "", 173, 18, 40, 14, kScroll},
            {kIdStatic, kLabel, "Knots U:", 31, 39, 28, 8, 0},
            {id::kKnotsU, kEdit, "", 78, 36, 135, 14, kScroll},
            {kIdStatic, kLabel, "Order V:", 16, 60, 28, 8, 0},
            {id::kOrderV, kEdit, "", 173, 58, 40, 14, kScroll},
            {kIdStatic, kLabel, "Knots V:", 31, 79, 28, 8, 0},
            {id::kKnotsV, kEdit, "", 78, 76, 135, 14, kScroll},
            {kIdStatic, kLabel, "Samples per curve U:", 15, 109, 69, 8, 0},
            {id::kSamplesU, kEdit, "", 173, 106, 40, 14, kScroll},
            {kIdStatic, kLabel, "Samples per curve V:", 16, 124, 68, 8, 0},
            {id::kSamplesV, kEdit, "", 173, 124, 40, 14, kScroll},
            {kIdStatic, kLabel, "Isoparametric curves U:", 15, 147, 78, 8, 0},
            {id::kIsoCurvesU, kEdit, "", 173, 145, 40, 14, kScroll},
            {kIdStatic, kLabel, "Isoparametric curves V:", 15, 165, 77, 8, 0},
            {id::kIsoCurvesV, kEdit, "", 173, 162, 40, 14, kScroll},
        },
    };
    return dialog;
}

// The two counts share one label, as do the two orders, with U in the left box and V in the right
// one.
const DialogTemplate& newSurfaceDialogTemplate() {
    namespace id = new_surface_ids;
    // The text of Import All holds a line break, so its button needs kMultiLine to show both
    // lines, and is 23 units high where the others have 14 or 16.
    static const DialogTemplate dialog{
        kNewSurfaceDialogId,
        "Dialog",
        "MS Shell Dlg",
        8,
        326,
        202,
        {
            {kIdStatic, kLabel, "Number of Control Points:", 17, 22, 84, 8, 0},
            {id::kCountU, kEdit, "", 109, 20, 31, 14, kScroll},
            {id::kCountV, kEdit, "", 149, 20, 31, 14, kScroll},
            {kIdStatic, kLabel, "BSpline Surface Order:", 17, 41, 74, 8, 0},
            {id::kOrderU, kEdit, "", 110, 39, 31, 14, kScroll},
            {id::kOrderV, kEdit, "", 150, 39, 31, 14, kScroll},
            {id::kImportAll, kButton, "Import All\nSurface Data", 255, 28, 59, 23,
             style::kMultiLine},
            {kIdStatic, kLabel, "Knot vector U:", 17, 59, 48, 8, 0},
            {id::kKnotsU, kEdit, "", 14, 68, 290, 38, kScroll},
            {kIdStatic, kLabel, "Knot vector V:", 17, 110, 47, 8, 0},
            {id::kKnotsV, kEdit, "", 14, 122, 290, 38, kScroll},
            {id::kImportKnots, kButton, "Import Knots", 15, 163, 53, 16, style::kMultiLine},
            {kIdOk, kDefaultButton, "OK", 209, 181, 50, 14, 0},
            {kIdCancel, kButton, "Cancel", 269, 181, 50, 14, 0},
        },
    };
    return dialog;
}

// The current knots stand in a read-only box that still scrolls, so a vector wider than 277 units
// can be read to its end, while typing goes into the box for the new knot.
const DialogTemplate& insertKnotDialogTemplate() {
    namespace id = insert_knot_ids;
    static const DialogTemplate dialog{
        kInsertKnotDialogId,
        "Insert Knot",
        "MS Shell Dlg",
        8,
        321,
        186,
        {
            {kIdStatic, kLabel, "Current Knots:", 21, 25, 48, 8, 0},
            {id::kKnots, kEdit, "", 19, 38, 277, 46, style::kReadOnly | kScroll},
            {kIdStatic, kLabel, "Insert Knot:", 25, 100, 40, 8, 0},
            {id::kNewKnot, kEdit, "", 72, 98, 75, 14, kScroll},
            {id::kUnused, kEdit, "", 7, 165, 40, 14, style::kHidden},
            {kIdOk, kDefaultButton, "OK", 205, 165, 50, 14, 0},
            {kIdCancel, kButton, "Cancel", 264, 165, 50, 14, 0},
        },
    };
    return dialog;
}

namespace {

// The left edge of the boxes below the direction row's label.
constexpr int kDirectionBoxX = 66;

// Puts the direction row at the top of a dialog: label and read-only box first, the two
// buttons just before OK and Cancel, so that typing starts in the dialog's first edit box.
DialogTemplate withDirectionRow(DialogTemplate dialog) {
    namespace id = direction_ids;
    // The row takes the heights from 14 to 28, so a layout passed in must leave its top free; the
    // callers' own controls start at 36.
    const platform::ControlTemplate row[] = {
        {kIdStatic, kLabel, "Direction:", 12, 16, 40, 8, 0},
        {id::kDirection, kEdit, "", kDirectionBoxX, 14, 20, 14, style::kReadOnly},
    };
    // The parts sit side by side: the box ends at 66 + 20 = 86, U runs from 92 to 114 and V from
    // 118 to 140, inside the narrowest caller's width of 190.
    const platform::ControlTemplate buttons[] = {
        {id::kChooseU, kButton, "U", 92, 14, 22, 14, 0},
        {id::kChooseV, kButton, "V", 118, 14, 22, 14, 0},
    };
    // end() - 2 is the place of OK, so the list must hold at least two controls and end with OK
    // and Cancel.
    dialog.controls.insert(dialog.controls.end() - 2, std::begin(buttons), std::end(buttons));
    // The iterators are taken afresh, since the insertion above may have invalidated earlier ones.
    // Elevate Degree ends up with 2 + 4 + 2 + 2 = 10 controls.
    dialog.controls.insert(dialog.controls.begin(), std::begin(row), std::end(row));
    return dialog;
}

} // namespace

// The current order is shown read-only and the user gives the raise: order 4 with 2 in kBy asks
// for order 6.
const DialogTemplate& elevateDegreeDialogTemplate() {
    namespace id = elevate_ids;
    // The row is added once, while the static is initialized; adding it to the stored layout on
    // each call would pile up rows.
    static const DialogTemplate dialog = withDirectionRow({
        kElevateDegreeDialogId,
        "Elevate Degree",
        "MS Shell Dlg",
        8,
        190,
        100,
        {
            {kIdStatic, kLabel, "Current order:", 12, 38, 50, 8, 0},
            {id::kOrder, kEdit, "", kDirectionBoxX, 36, 30, 14, style::kReadOnly},
            {kIdStatic, kLabel, "Raise by:", 12, 60, 40, 8, 0},
            {id::kBy, kEdit, "", kDirectionBoxX, 58, 30, 14, kScroll},
            {kIdOk, kDefaultButton, "OK", 74, 80, 50, 14, 0},
            {kIdCancel, kButton, "Cancel", 132, 80, 50, 14, 0},
        },
    });
    return dialog;
}

// The < and > buttons stand right of the knot's box, which ends at 66 + 90 = 156. In the list they
// come before OK and Cancel, because those two must stay last.
const DialogTemplate& removeKnotDialogTemplate() {
    namespace id = remove_knot_ids;
    static const DialogTemplate dialog = withDirectionRow({
        kRemoveKnotDialogId,
        "Remove Knot",
        "MS Shell Dlg",
        8,
        280,
        150,
        {
            {kIdStatic, kLabel, "Interior knots:", 12, 36, 52, 8, 0},
            {id::kKnots, kEdit, "", 12, 46, 256, 14, style::kReadOnly | kScroll},
            {kIdStatic, kLabel, "Knot:", 12, 70, 40, 8, 0},
            {id::kValue, kEdit, "", kDirectionBoxX, 68, 90, 14, kScroll},
            {kIdStatic, kLabel, "Times:", 12, 90, 40, 8, 0},
            {id::kTimes, kEdit, "", kDirectionBoxX, 88, 30, 14, kScroll},
            {kIdStatic, kLabel, "Tolerance:", 12, 110, 40, 8, 0},
            {id::kTolerance, kEdit, "", kDirectionBoxX, 108, 90, 14, kScroll},
            {id::kPrevious, kButton, "<", 162, 68, 20, 14, 0},
            {id::kNext, kButton, ">", 186, 68, 20, 14, 0},
            {kIdOk, kDefaultButton, "OK", 160, 130, 50, 14, 0},
            {kIdCancel, kButton, "Cancel", 218, 130, 50, 14, 0},
        },
    });
    return dialog;
}

// "Parts per span:" reaches furthest of the labels beside a box in the direction dialogs, to 12 +
// 52 = 64, which leaves 2 units before kDirectionBoxX. A longer label needs that shared column
// moved.
const DialogTemplate& refineDialogTemplate() {
    namespace id = refine_ids;
    static const DialogTemplate dialog = withDirectionRow({
        kRefineDialogId,
        "Refine",
        "MS Shell Dlg",
        8,
        190,
        100,
        {
            {kIdStatic, kLabel, "Spans:", 12, 38, 50, 8, 0},
            {id::kSpans, kEdit, "", kDirectionBoxX, 36, 30, 14, style::kReadOnly},
            {kIdStatic, kLabel, "Parts per span:", 12, 60, 52, 8, 0},
            {id::kParts, kEdit, "", kDirectionBoxX, 58, 30, 14, kScroll},
            {kIdOk, kDefaultButton, "OK", 74, 80, 50, 14, 0},
            {kIdCancel, kButton, "Cancel", 132, 80, 50, 14, 0},
        },
    });
    return dialog;
}

// The indices box is read-only and ControlPointDialog fills it on loading only: the dialog edits
// the point already selected. The four number boxes follow 20 units apart, from 36 to 96.
const DialogTemplate& controlPointDialogTemplate() {
    namespace id = control_point_ids;
    static const DialogTemplate dialog{
        kControlPointDialogId,
        "Control Point",
        "MS Shell Dlg",
        8,
        190,
        138,
        {
            {kIdStatic, kLabel, "Point:", 12, 16, 40, 8, 0},
            {id::kIndices, kEdit, "", 40, 14, 138, 14, style::kReadOnly | kScroll},
            {kIdStatic, kLabel, "X:", 12, 38, 20, 8, 0},
            {id::kX, kEdit, "", 40, 36, 138, 14, kScroll},
            {kIdStatic, kLabel, "Y:", 12, 58, 20, 8, 0},
            {id::kY, kEdit, "", 40, 56, 138, 14, kScroll},
            {kIdStatic, kLabel, "Z:", 12, 78, 20, 8, 0},
            {id::kZ, kEdit, "", 40, 76, 138, 14, kScroll},
            {kIdStatic, kLabel, "Weight:", 12, 98, 26, 8, 0},
            {id::kWeight, kEdit, "", 40, 96, 138, 14, kScroll},
            {kIdOk, kDefaultButton, "OK", 70, 118, 50, 14, 0},
            {kIdCancel, kButton, "Cancel", 128, 118, 50, 14, 0},
        },
    };
    return dialog;
}

// The list's text is its column headings, parted by tabs. faceRow() builds rows with the same six
// columns in the same order, so a change to the columns here must be made there too.
const DialogTemplate& faceDialogTemplate() {
    namespace id = face_ids;
    // The prompt has an id of its own, unlike the labels with kIdStatic, because FaceDialog
    // replaces its text with the number of faces.
    static const DialogTemplate dialog{
        kFaceDialogId,
        "Import Face",
        "MS Shell Dlg",
        8,
        320,
        206,
        {
            {id::kPrompt, kLabel, "Choose the face to import:", 7, 7, 306, 8, 0},
            {id::kFaces, ControlKind::List, "Face\tSurface\tOrders\tControl points\tSize\tTrimmed",
             7, 20, 306, 160, 0},
            {kIdOk, kDefaultButton, "OK", 205, 186, 50, 14, 0},
            {kIdCancel, kButton, "Cancel", 263, 186, 50, 14, 0},
        },
    };
    return dialog;
}

// The ampersand makes A the access key of the check box. The edit boxes end at 56 + 122 = 178, in
// line with Cancel at 128 + 50.
const DialogTemplate& analysisRangeDialogTemplate() {
    namespace id = analysis_range_ids;
    static const DialogTemplate dialog{
        kAnalysisRangeDialogId,
        "Analysis Range",
        "MS Shell Dlg",
        8,
        190,
        98,
        {
            {id::kAutomatic, ControlKind::CheckBox, "&Automatic", 12, 12, 120, 12, 0},
            {kIdStatic, kLabel, "Minimum:", 12, 36, 40, 8, 0},
            {id::kMinimum, kEdit, "", 56, 34, 122, 14, kScroll},
            {kIdStatic, kLabel, "Maximum:", 12, 56, 40, 8, 0},
            {id::kMaximum, kEdit, "", 56, 54, 122, 14, kScroll},
            {kIdOk, kDefaultButton, "OK", 70, 78, 50, 14, 0},
            {kIdCancel, kButton, "Cancel", 128, 78, 50, 14, 0},
        },
    };
    return dialog;
}

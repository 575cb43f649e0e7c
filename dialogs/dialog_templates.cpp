// The layouts of the three dialogs, in dialog units.
#include "dialogs/dialog_templates.h"

using platform::ControlKind;
using platform::DialogTemplate;
using platform::kIdCancel;
using platform::kIdOk;
using platform::kIdStatic;
namespace style = platform::style;

namespace {

constexpr auto kLabel = ControlKind::Label;
constexpr auto kEdit = ControlKind::Edit;
constexpr auto kButton = ControlKind::PushButton;
constexpr auto kDefaultButton = ControlKind::DefaultPushButton;
constexpr unsigned kScroll = style::kAutoHScroll;

} // namespace

const DialogTemplate& globalsDialogTemplate() {
    namespace id = globals_ids;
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

const DialogTemplate& newSurfaceDialogTemplate() {
    namespace id = new_surface_ids;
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

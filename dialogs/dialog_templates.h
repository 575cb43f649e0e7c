// The dialog resources of the editor: ids, captions, fonts and control layouts.
#pragma once

#include "platform/dialog.h"

// Dialog resource ids.
constexpr int kNewSurfaceDialogId = 103;
constexpr int kGlobalsDialogId = 168;
constexpr int kInsertKnotDialogId = 169;

// Controls of "Globals" (168).
namespace globals_ids {
constexpr int kOrderU = 1016;
constexpr int kOrderV = 1017;
constexpr int kSamplesU = 1018;
constexpr int kSamplesV = 1019;
constexpr int kIsoCurvesU = 1020;
constexpr int kIsoCurvesV = 1021;
constexpr int kKnotsU = 1022;
constexpr int kKnotsV = 1023;
} // namespace globals_ids

// Controls of the new-surface dialog (103).
namespace new_surface_ids {
constexpr int kCountU = 1011;
constexpr int kCountV = 1012;
constexpr int kOrderU = 1013;
constexpr int kOrderV = 1014;
constexpr int kKnotsU = 1009;
constexpr int kKnotsV = 1008;
constexpr int kImportKnots = 1015;
constexpr int kImportAll = 1016;
} // namespace new_surface_ids

// Controls of "Insert Knot" (169).
namespace insert_knot_ids {
constexpr int kKnots = 1023;
constexpr int kNewKnot = 1008;
constexpr int kUnused = 1024;
} // namespace insert_knot_ids

const platform::DialogTemplate& globalsDialogTemplate();
const platform::DialogTemplate& newSurfaceDialogTemplate();
const platform::DialogTemplate& insertKnotDialogTemplate();

// The dialog resources of the editor: ids, captions, fonts and control layouts.
#pragma once

#include "platform/dialog.h"

// Dialog resource ids.
constexpr int kNewSurfaceDialogId = 103;
constexpr int kGlobalsDialogId = 168;
constexpr int kInsertKnotDialogId = 169;
constexpr int kElevateDegreeDialogId = 170;
constexpr int kRemoveKnotDialogId = 171;
constexpr int kRefineDialogId = 172;
constexpr int kControlPointDialogId = 173;
constexpr int kFaceDialogId = 180;
constexpr int kAnalysisRangeDialogId = 174;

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

// The direction row shared by "Elevate Degree" (170), "Remove Knot" (171) and "Refine" (172):
// a read-only box showing U or V and a button choosing each.
namespace direction_ids {
constexpr int kDirection = 1040;
constexpr int kChooseU = 1041;
constexpr int kChooseV = 1042;
} // namespace direction_ids

// Controls of "Elevate Degree" (170).
namespace elevate_ids {
constexpr int kOrder = 1043;
constexpr int kBy = 1044;
} // namespace elevate_ids

// Controls of "Remove Knot" (171).
namespace remove_knot_ids {
constexpr int kKnots = 1045;
constexpr int kValue = 1046;
constexpr int kPrevious = 1047;
constexpr int kNext = 1048;
constexpr int kTimes = 1049;
constexpr int kTolerance = 1050;
} // namespace remove_knot_ids

// Controls of "Refine" (172).
namespace refine_ids {
constexpr int kSpans = 1051;
constexpr int kParts = 1052;
} // namespace refine_ids

// Controls of "Control Point" (173).
namespace control_point_ids {
constexpr int kIndices = 1053;
constexpr int kX = 1054;
constexpr int kY = 1055;
constexpr int kZ = 1056;
constexpr int kWeight = 1057;
} // namespace control_point_ids

const platform::DialogTemplate& globalsDialogTemplate();
const platform::DialogTemplate& newSurfaceDialogTemplate();
const platform::DialogTemplate& insertKnotDialogTemplate();
const platform::DialogTemplate& elevateDegreeDialogTemplate();
const platform::DialogTemplate& removeKnotDialogTemplate();
const platform::DialogTemplate& refineDialogTemplate();
const platform::DialogTemplate& controlPointDialogTemplate();

// Controls of "Import Face" (180).
namespace face_ids {
constexpr int kPrompt = 1080;
constexpr int kFaces = 1081;
} // namespace face_ids
const platform::DialogTemplate& faceDialogTemplate();

// Controls of "Analysis Range" (174).
namespace analysis_range_ids {
constexpr int kMinimum = 1058;
constexpr int kMaximum = 1059;
constexpr int kAutomatic = 1060;
} // namespace analysis_range_ids

const platform::DialogTemplate& analysisRangeDialogTemplate();

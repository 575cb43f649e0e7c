// Command, string, menu and dialog ids of the editor's resources.
#pragma once

#include "platform/resources.h"

namespace ids {

using platform::CommandId;

// Resource ids.
constexpr unsigned kMainResource = 128; // menu bar, accelerators, toolbar, icon, document string
// The application icon (resource 128): the desktop theme's icon of this name.
inline constexpr const char* kAppIconName = "applications-graphics";
constexpr unsigned kContextMenu = 131; // the view's background menu
constexpr int kAboutDialog = 100;

// File menu and its accelerators.
constexpr CommandId kFileNew = 57600;
constexpr CommandId kFileOpen = 57601;
constexpr CommandId kFileSave = 57603;    // Ctrl+S and the toolbar
constexpr CommandId kSaveSurface = 32808; // the menu item "Save"
constexpr CommandId kFileSaveAs = 57604;
constexpr CommandId kRecentFile = 57616; // first of the four recent-file entries
constexpr CommandId kAppExit = 57665;
constexpr CommandId kFilePrint = 57607;
// STEP and IGES in; STEP, IGES, OBJ and STL out.
constexpr CommandId kImport = 32840;
constexpr CommandId kExport = 32841;
constexpr CommandId kExportImage = 32920;

// Edit commands. Undo and redo are the view's; the clipboard commands are shown on the toolbar
// and the accelerators, handled by nothing.
constexpr CommandId kEditCopy = 57634;
constexpr CommandId kEditCut = 57635;
constexpr CommandId kEditPaste = 57637;
constexpr CommandId kEditUndo = 57643;
constexpr CommandId kEditRedo = 57644;
constexpr CommandId kNextPane = 57680;
constexpr CommandId kPrevPane = 57681;

// View menu.
constexpr CommandId kViewToolbar = 59392;
constexpr CommandId kViewStatusBar = 59393;
constexpr CommandId kViewFit = 32900;
constexpr CommandId kViewFront = 32901;
constexpr CommandId kViewBack = 32902;
constexpr CommandId kViewRight = 32903;
constexpr CommandId kViewLeft = 32904;
constexpr CommandId kViewTop = 32905;
constexpr CommandId kViewBottom = 32906;
constexpr CommandId kViewDefault = 32907;
constexpr CommandId kViewFitOnOpen = 32908;
constexpr CommandId kViewShaded = 32909;
constexpr CommandId kViewControlNet = 32910;
constexpr CommandId kViewGeometryPanel = 32911;
constexpr CommandId kViewTrimBoundary = 32960;
// View, Analysis: the maps (in this order), then the zebra's stripe count.
constexpr CommandId kMapNone = 32912;
constexpr CommandId kMapGaussian = 32913;
constexpr CommandId kMapMean = 32914;
constexpr CommandId kMapMaximum = 32915;
constexpr CommandId kMapMinimum = 32916;
constexpr CommandId kMapZebra = 32917;
constexpr CommandId kMoreStripes = 32918;
constexpr CommandId kFewerStripes = 32919;
// View, Antialiasing: multisampled lines and edges.
constexpr CommandId kViewAntialiasing = 32950;

// View menu: navigation.
constexpr CommandId kViewZoomAtCursor = 32940;
constexpr CommandId kViewOrbitAtCursor = 32941;
constexpr CommandId kViewPerspective = 32942;
constexpr CommandId kViewAxes = 32943;
constexpr CommandId kMouseStyleVelorin = 32944;
constexpr CommandId kMouseStyleMiddle = 32945;
constexpr CommandId kMouseStyleRight = 32946;

// Surface quality: the reference surface and its Deviation map (View, Analysis), the maps'
// range, and what the view shows.
constexpr CommandId kSetReference = 32971;
constexpr CommandId kMapDeviation = 32972;
constexpr CommandId kAnalysisRange = 32973;
constexpr CommandId kViewControlPoints = 32974;
constexpr CommandId kViewIsocurves = 32975;
constexpr CommandId kViewCombs = 32976;
constexpr CommandId kLongerCombs = 32977;
constexpr CommandId kShorterCombs = 32978;
constexpr CommandId kMapIsophotes = 32979;
constexpr CommandId kMapHighlightLines = 32980;
constexpr CommandId kMapReflectionLines = 32981;

// Options menu.
constexpr CommandId kFuzzinessMore = 135;
constexpr CommandId kFuzzinessLess = 136;
constexpr CommandId kReset = 137;
constexpr CommandId kRotationMore = 144;
constexpr CommandId kRotationLess = 145;
constexpr CommandId kTranslationMore = 146;
constexpr CommandId kTranslationLess = 147;
constexpr CommandId kScalingMore = 148;
constexpr CommandId kScalingLess = 149;

// Splines and Help menus.
constexpr CommandId kSplineProperties = 160;
constexpr CommandId kAppAbout = 57664;

// Surfaces menu and the background menu.
constexpr CommandId kNewSurface = 32824;
constexpr CommandId kSurfaceAttributes = 32825;
constexpr CommandId kStartAnimation = 32826;
constexpr CommandId kStopAnimation = 32827;
constexpr CommandId kInsertKnotU = 32829;
constexpr CommandId kInsertKnotV = 32830;
// Shape operations, after the animation items of the Surfaces menu; Control Point also on the
// background menu.
constexpr CommandId kElevateDegree = 32831;
constexpr CommandId kRemoveKnot = 32832;
constexpr CommandId kRefine = 32833;
constexpr CommandId kReverseU = 32834;
constexpr CommandId kReverseV = 32835;
constexpr CommandId kSwapUV = 32836;
constexpr CommandId kControlPoint = 32837;

// Edit menu: the control-point selection and how a drag moves it.
constexpr CommandId kSelectAll = 33100;
constexpr CommandId kSelectNone = 33101;
constexpr CommandId kInvertSelection = 33102;
constexpr CommandId kSelectRows = 33103;
constexpr CommandId kSelectColumns = 33104;
constexpr CommandId kGrowSelection = 33105;
constexpr CommandId kShrinkSelection = 33106;
constexpr CommandId kMoveAlongView = 33107;
constexpr CommandId kMoveAlongX = 33108;
constexpr CommandId kMoveAlongY = 33109;
constexpr CommandId kMoveAlongZ = 33110;
constexpr CommandId kMoveAlongNormal = 33111;
constexpr CommandId kSoftMove = 33112;
constexpr CommandId kTransform = 33113;

// Fitting: File, Import Points; View, Points; Surfaces, Rebuild.
constexpr CommandId kImportPoints = 32990;
constexpr CommandId kViewPoints = 32961;
constexpr CommandId kRebuild = 32962;
// Surfaces, Set Points as Reference: the Deviation map measures the imported points.
constexpr CommandId kSetPointsReference = 32963;

// Strings and status-bar panes.
constexpr unsigned kAppTitle = 57344;
constexpr unsigned kIdleMessage = 57345;
constexpr unsigned kMessagePane = 0;
constexpr unsigned kPaneU = 61204;
constexpr unsigned kPaneV = 61205;

// The view's one timer: the animation step.
constexpr int kAnimationTimer = 1;
// Measures many imported points for the Deviation map outside a paint, with the progress window.
constexpr int kMeasureTimer = 2;

} // namespace ids

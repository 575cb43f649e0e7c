// The editor's resource tables: menu bar, accelerators, toolbar, strings and context menu.
#include "app/resources.h"

#include "app/resource_ids.h"
#include "app/toolbar_icons.h"

namespace {

using platform::MenuItem;

// Holds the editor's menu bar, keys, toolbar and texts as constant tables, built on first use and
// handed out by reference. The four make functions each fill one table, and velorinResources joins
// them in a function-local static; the context menu has a static of its own. What links the tables
// is the command id: a menu label, a key, a button and a prompt belong together because they carry
// the same number from resource_ids.h. loadString reaches the texts through velorinResources, so a
// first call to it builds the menu bar, keys and toolbar as well. No table changes once it is
// built.
platform::Menu makeMenuBar() {
    using namespace ids;
    // One row for each submenu of Mouse Sensitivity: 0 is rotation, 1 translation, 2 scaling;
    // column 0 is More and column 1 Less. The labels are the same in all three rows, so only the
    // id tells the commands apart: moreLess[1][0] reads "More" and carries 146, kTranslationMore.
    // Whoever reorders the rows must change the indices in the Options menu with them, or a
    // submenu would carry another one's commands.
    const MenuItem moreLess[3][2] = {
        {MenuItem::item("&More", kRotationMore), MenuItem::item("&Less", kRotationLess)},
        {MenuItem::item("&More", kTranslationMore), MenuItem::item("&Less", kTranslationLess)},
        {MenuItem::item("&More", kScalingMore), MenuItem::item("&Less", kScalingLess)},
    };
    // In a label, & marks the access key and the text after the tab is the shortcut shown beside
    // it. That text binds nothing: the binding is a row in makeAccelerators, so a changed key has
    // to be edited in both places. The Save item carries kSaveSurface (32808), while Ctrl+S and
    // the toolbar button carry kFileSave (57603), so code that handles or greys out saving has to
    // cover both ids. "Recent File" starts disabled and holds the first of the four recent-file
    // ids.
    return {
        MenuItem::submenu("&File",
                          {
                              MenuItem::item("&New\tCtrl+N", kFileNew),
                              MenuItem::item("&Open...\tCtrl+O", kFileOpen),
                              MenuItem::item("&Save\tCtrl+S", kSaveSurface),
                              MenuItem::item("Save &As...\tCtrl+Shift+S", kFileSaveAs),
                              MenuItem::separator(),
                              MenuItem::item("&Import...", kImport),
                              MenuItem::item("Import &Points...", kImportPoints),
                              MenuItem::item("&Export...", kExport),
                              MenuItem::item("Export I&mage...", kExportImage),
                              MenuItem::separator(),
                              MenuItem::disabledItem("Recent File", kRecentFile),
                              MenuItem::separator(),
                              MenuItem::item("E&xit\tCtrl+Q", kAppExit),
                          }),
        MenuItem::submenu(
            "&Edit",
            {
                MenuItem::item("&Undo\tCtrl+Z", kEditUndo),
                MenuItem::item("&Redo\tCtrl+Shift+Z", kEditRedo),
                MenuItem::separator(),
                MenuItem::item("Select &All\tCtrl+A", kSelectAll),
                MenuItem::item("Select &None\tEsc", kSelectNone),
                MenuItem::item("&Invert Selection\tCtrl+I", kInvertSelection),
                MenuItem::item("Select Ro&ws", kSelectRows),
                MenuItem::item("Select &Columns", kSelectColumns),
                MenuItem::item("&Grow Selection\tCtrl+Shift+=", kGrowSelection),
                MenuItem::item("S&hrink Selection\tCtrl+Shift+-", kShrinkSelection),
                MenuItem::separator(),
                MenuItem::submenu("&Move Along",
                                  {
                                      MenuItem::item("&View Plane", kMoveAlongView),
                                      MenuItem::item("&X Axis", kMoveAlongX),
                                      MenuItem::item("&Y Axis", kMoveAlongY),
                                      MenuItem::item("&Z Axis", kMoveAlongZ),
                                      MenuItem::item("Surface &Normal", kMoveAlongNormal),
                                  }),
                MenuItem::item("&Soft Move...", kSoftMove),
                MenuItem::item("&Transform...\tCtrl+T", kTransform),
            }),
        MenuItem::submenu(
            "&View",
            {
                MenuItem::item("&Toolbar", kViewToolbar),
                MenuItem::item("&Status Bar", kViewStatusBar),
                MenuItem::separator(),
                MenuItem::item("&Fit\tF", kViewFit),
                MenuItem::item("F&ront\t1", kViewFront),
                MenuItem::item("&Back\tCtrl+1", kViewBack),
                MenuItem::item("Rig&ht\t3", kViewRight),
                MenuItem::item("&Left\tCtrl+3", kViewLeft),
                MenuItem::item("To&p\t7", kViewTop),
                MenuItem::item("Botto&m\tCtrl+7", kViewBottom),
                MenuItem::item("&Default View\t0", kViewDefault),
                MenuItem::item("Fit on &Open", kViewFitOnOpen),
                MenuItem::separator(),
                MenuItem::item("&Zoom at Cursor", kViewZoomAtCursor),
                MenuItem::item("Orbit at &Cursor", kViewOrbitAtCursor),
                MenuItem::item("Perspective\t5", kViewPerspective),
                MenuItem::item("A&xes", kViewAxes),
                MenuItem::submenu("Mo&use Style",
                                  {
                                      MenuItem::item("&Velorin", kMouseStyleVelorin),
                                      MenuItem::item("&Middle Button", kMouseStyleMiddle),
                                      MenuItem::item("&Right Button", kMouseStyleRight),
                                  }),
                MenuItem::separator(),
                MenuItem::item("Sh&aded\tS", kViewShaded),
                MenuItem::item("Control &Net\tN", kViewControlNet),
                MenuItem::item("Antia&liasing", kViewAntialiasing),
                MenuItem::item("Trim Boundary", kViewTrimBoundary),
                MenuItem::item("Control Points\tP", kViewControlPoints),
                MenuItem::item("&Isoparametric Curves", kViewIsocurves),
                MenuItem::item("Cur&vature Combs\tC", kViewCombs),
                MenuItem::item("Long&er Combs", kLongerCombs),
                MenuItem::item("Shorter Combs", kShorterCombs),
                MenuItem::item("Points", kViewPoints),
                MenuItem::submenu("Anal&ysis",
                                  {
                                      MenuItem::item("&None", kMapNone),
                                      MenuItem::item("&Gaussian Curvature", kMapGaussian),
                                      MenuItem::item("&Mean Curvature", kMapMean),
                                      MenuItem::item("Ma&ximum Curvature", kMapMaximum),
                                      MenuItem::item("M&inimum Curvature", kMapMinimum),
                                      MenuItem::item("&Zebra", kMapZebra),
                                      MenuItem::item("&Deviation", kMapDeviation),
                                      MenuItem::item("Is&ophotes", kMapIsophotes),
                                      MenuItem::item("&Highlight Lines", kMapHighlightLines),
                                      MenuItem::item("Refle&ction Lines", kMapReflectionLines),
                                      MenuItem::separator(),
                                      MenuItem::item("Mo&re Stripes", kMoreStripes),
                                      MenuItem::item("&Fewer Stripes", kFewerStripes),
                                      MenuItem::separator(),
                                      MenuItem::item("Analysis R&ange...", kAnalysisRange),
                                  }),
                MenuItem::separator(),
                MenuItem::item("&Geometry Panel\tCtrl+G", kViewGeometryPanel),
            }),
        MenuItem::submenu(
            "&Options",
            {
                MenuItem::submenu("Fuzziness", {MenuItem::item("&More", kFuzzinessMore),
                                                MenuItem::item("&Less", kFuzzinessLess)}),
                MenuItem::item("&Reset", kReset),
                MenuItem::separator(),
                MenuItem::submenu(
                    "&Mouse Sensitivity",
                    {
                        MenuItem::submenu("&Rotation", {moreLess[0][0], moreLess[0][1]}),
                        MenuItem::submenu("&Translation", {moreLess[1][0], moreLess[1][1]}),
                        MenuItem::submenu("&Scaling", {moreLess[2][0], moreLess[2][1]}),
                    }),
            }),
        MenuItem::submenu("Splines", {MenuItem::item("Properties", kSplineProperties)}),
        MenuItem::submenu("&Help", {MenuItem::item("&About Velorin...", kAppAbout)}),
        MenuItem::submenu("Surfaces",
                          {
                              MenuItem::item("Surface Attributes", kSurfaceAttributes),
                              MenuItem::item("Insert Knot U", kInsertKnotU),
                              MenuItem::item("Insert Knot V", kInsertKnotV),
                              MenuItem::item("Start Animation", kStartAnimation),
                              MenuItem::item("Stop Animation", kStopAnimation),
                              MenuItem::separator(),
                              MenuItem::item("Elevate Degree...", kElevateDegree),
                              MenuItem::item("Remove Knot...", kRemoveKnot),
                              MenuItem::item("Refine...", kRefine),
                              MenuItem::separator(),
                              MenuItem::item("Reverse U", kReverseU),
                              MenuItem::item("Reverse V", kReverseV),
                              MenuItem::item("Swap U and V", kSwapUV),
                              MenuItem::separator(),
                              MenuItem::item("Control Point...", kControlPoint),
                              MenuItem::separator(),
                              MenuItem::item("Re&build...", kRebuild),
                              MenuItem::separator(),
                              MenuItem::item("Set Points as Reference", kSetPointsReference),
                              MenuItem::item("Set as Reference", kSetReference),
                          }),
    };
}

// Ties key combinations to command ids. Several keys may name one command, as Ctrl+Z and
// Alt+Backspace both name kEditUndo, but each key string stands in one row only; a second row for
// it would leave open which command the key means. Modifiers make a different key: S is
// kViewShaded, Ctrl+S is kFileSave and Ctrl+Shift+S is kFileSaveAs, so check the whole table
// before giving a letter a new use.
std::vector<platform::Accelerator> makeAccelerators() {
    using namespace ids;
    // Grow and Shrink have two rows each because on many keyboard layouts Shift turns = into + and
    // - into _, so the same key press can be reported under either character. Drop one of the pair
    // and the shortcut may stop working on some keyboards. Some rows have no item in the menu bar:
    // cut, copy, paste and the two pane commands. The other way round, Esc is shown beside Select
    // None but has no row here.
    return {
        {"Ctrl+N", kFileNew},
        {"Ctrl+O", kFileOpen},
        {"Ctrl+S", kFileSave},
        {"Ctrl+Z", kEditUndo},
        {"Alt+Backspace", kEditUndo},
        {"Ctrl+X", kEditCut},
        {"Shift+Delete", kEditCut},
        {"Ctrl+C", kEditCopy},
        {"Ctrl+Insert", kEditCopy},
        {"Ctrl+V", kEditPaste},
        {"Shift+Insert", kEditPaste},
        {"F6", kNextPane},
        {"Shift+F6", kPrevPane},
        // Redo, Save As and Exit.
        {"Ctrl+Shift+Z", kEditRedo},
        {"Ctrl+Y", kEditRedo},
        {"Ctrl+Shift+S", kFileSaveAs},
        {"Ctrl+Q", kAppExit},
        // The view's keys; those without a modifier do not reach a dialog's boxes.
        {"F", kViewFit},
        {"Home", kViewFit},
        {"1", kViewFront},
        {"Ctrl+1", kViewBack},
        {"3", kViewRight},
        {"Ctrl+3", kViewLeft},
        {"7", kViewTop},
        {"Ctrl+7", kViewBottom},
        {"0", kViewDefault},
        {"5", kViewPerspective},
        {"S", kViewShaded},
        {"N", kViewControlNet},
        {"P", kViewControlPoints},
        {"C", kViewCombs},
        {"Ctrl+G", kViewGeometryPanel},
        // The selection; Grow and Shrink leave '=' and '-' to the animation.
        {"Ctrl+A", kSelectAll},
        {"Ctrl+I", kInvertSelection},
        {"Ctrl+Shift+=", kGrowSelection},
        {"Ctrl+Shift++", kGrowSelection},
        {"Ctrl+Shift+-", kShrinkSelection},
        {"Ctrl+Shift+_", kShrinkSelection},
        {"Ctrl+T", kTransform},
    };
}

// Lists the buttons from left to right as command id, icon name and built-in picture. The names
// follow the common desktop icon naming, such as "document-open", so a misspelt one finds nothing
// in the theme and leaves only the picture. The pictures are arrays at namespace scope, which live
// as long as the program, so a row can point at one without owning it.
std::vector<platform::ToolButton> makeToolbar() {
    using namespace ids;
    // A row with id 0, an empty name and a null picture is no button but a gap between groups;
    // here the gaps give groups of three, three, one and one. Code that walks the rows has to test
    // for it before it uses the picture or looks up the id. The print button is the one place
    // among these tables, apart from its prompt, where kFilePrint appears.
    return {
        {kFileNew, "document-new", toolbar_icons::kNew},
        {kFileOpen, "document-open", toolbar_icons::kOpen},
        {kFileSave, "document-save", toolbar_icons::kSave},
        {0, {}, nullptr},
        {kEditCut, "edit-cut", toolbar_icons::kCut},
        {kEditCopy, "edit-copy", toolbar_icons::kCopy},
        {kEditPaste, "edit-paste", toolbar_icons::kPaste},
        {0, {}, nullptr},
        {kFilePrint, "document-print", toolbar_icons::kPrint},
        {0, {}, nullptr},
        {kAppAbout, "help-about", toolbar_icons::kAbout},
    };
}

// Maps ids to texts. Most command texts have two parts split by a line feed: a sentence that
// explains the command, then its short name, as in "Create a new document" and "New". Some rows,
// such as the analysis maps and the Move Along items, have the sentence alone, so code that splits
// a text must accept one without a line feed. A command may also have no row at all, as kReset has
// none.
platform::StringTable makeStrings() {
    using namespace ids;
    // The text of kMainResource is a list of fields told apart by position, with a line feed
    // between them: the first is "Velorin", the third "Omsket", the sixth "Velorin.Document" and
    // the seventh "Omsket Document". The second, fourth and fifth are empty but still count;
    // taking out one of the doubled line feeds would move every later field one place forward. The
    // two pane ids hold "0.0", a number as text, and not a prompt.
    platform::StringTable strings = {
        {kMainResource, "Velorin\n\nOmsket\n\n\nVelorin.Document\nOmsket Document"},
        {kAppTitle, "Velorin"},
        {kIdleMessage, "Ready"},
        {kPaneU, "0.0"},
        {kPaneV, "0.0"},
        {kFileNew, "Create a new document\nNew"},
        {kFileOpen, "Open an existing document\nOpen"},
        {kFileSave, "Save the active document\nSave"},
        {kFileSaveAs, "Save the surface under a new name\nSave As"},
        {kEditUndo, "Take back the last change\nUndo"},
        {kEditRedo, "Make the change taken back again\nRedo"},
        {kImport, "Open a surface from a STEP or IGES file\nImport"},
        {kExport, "Write the surface to a STEP, IGES, OBJ or STL file\nExport"},
        {kElevateDegree, "Raise the order in U or V, keeping the shape\nElevate Degree"},
        {kRemoveKnot, "Remove a knot where the shape allows it\nRemove Knot"},
        {kRefine, "Split every span in U or V into equal parts\nRefine"},
        {kImportPoints, "Make a surface through or near the points of a file\nImport Points"},
        {kViewPoints, "Show the imported points as grey dots\nPoints"},
        {kRebuild, "Fit the surface with other orders and control points\nRebuild"},
        {kReverseU, "Run u the other way, keeping the shape\nReverse U"},
        {kReverseV, "Run v the other way, keeping the shape\nReverse V"},
        {kSwapUV, "Exchange the directions U and V\nSwap U and V"},
        {kControlPoint, "Type the coordinates of the control point last clicked\nControl Point"},
        {kRecentFile, "Open this document"},
        {kEditCopy, "Copy the selection and put it on the Clipboard\nCopy"},
        {kEditCut, "Cut the selection and put it on the Clipboard\nCut"},
        {kEditPaste, "Insert Clipboard contents\nPaste"},
        {kAppExit, "Quit the application; prompts to save documents\nExit"},
        {kViewToolbar, "Show or hide the toolbar\nToggle ToolBar"},
        {kViewStatusBar, "Show or hide the status bar\nToggle StatusBar"},
        {kAppAbout, "Show the program's version and how to use it\nAbout"},
        {kFilePrint, "Print the active document\nPrint"},
        {kExportImage, "Save the view as a PNG picture\nExport Image"},
        {kViewFit, "Show the whole surface without turning it\nFit"},
        {kViewFront, "Look along +y with z up, and fit\nFront"},
        {kViewBack, "Look along -y with z up, and fit\nBack"},
        {kViewRight, "Look along -x with z up, and fit\nRight"},
        {kViewLeft, "Look along +x with z up, and fit\nLeft"},
        {kViewTop, "Look down the z axis with y up, and fit\nTop"},
        {kViewBottom, "Look up the z axis, and fit\nBottom"},
        {kViewDefault, "The first look: no turn, no zoom\nDefault View"},
        {kViewFitOnOpen, "Fit the view to each surface opened or created\nFit on Open"},
        {kViewZoomAtCursor, "The wheel zooms about the point under the cursor\nZoom at Cursor"},
        {kViewOrbitAtCursor, "Turn about the point under the cursor\nOrbit at Cursor"},
        {kViewPerspective, "Show the scene in perspective\nPerspective"},
        {kViewAxes, "Show the axis triad in the corner\nAxes"},
        {kMouseStyleVelorin, "Ctrl + left button turns, Shift + left button pans\nVelorin"},
        {kMouseStyleMiddle, "The middle button turns, pans and zooms\nMiddle Button"},
        {kMouseStyleRight, "The right button turns, pans and zooms\nRight Button"},
        {kViewShaded, "Draw the surface lit and opaque\nShaded"},
        {kViewControlNet, "Join neighbouring control points with lines\nControl Net"},
        {kViewAntialiasing, "Smooth the edges of lines and of the shaded surface\nAntialiasing"},
        {kViewTrimBoundary, "Draw the boundary of the imported face on its surface\nTrim Boundary"},
        {kViewGeometryPanel, "Show the geometry at the evaluation point beside the view\nGeometry"},
        {kSelectAll, "Select every control point\nSelect All"},
        {kSelectNone, "Select no control point\nSelect None"},
        {kInvertSelection, "Select the points not selected, and only those\nInvert Selection"},
        {kSelectRows, "Select the whole rows along U through the selected points\nSelect Rows"},
        {kSelectColumns,
         "Select the whole columns along V through the selected points\nSelect Columns"},
        {kGrowSelection, "Add the neighbours of the selected points\nGrow Selection"},
        {kShrinkSelection, "Drop the selected points next to unselected ones\nShrink Selection"},
        {kMoveAlongView, "Drags move the points in the plane of the view"},
        {kMoveAlongX, "Drags move the points along the x axis"},
        {kMoveAlongY, "Drags move the points along the y axis"},
        {kMoveAlongZ, "Drags move the points along the z axis"},
        {kMoveAlongNormal, "Drags move each point along the surface normal at it"},
        {kSoftMove, "Take the points around the selection along, fading out\nSoft Move"},
        {kTransform, "Move, scale or rotate the selected points by typed values\nTransform"},
        {kMapNone, "No analysis map"},
        {kMapGaussian, "Colour the surface by its Gaussian curvature K"},
        {kMapMean, "Colour the surface by its mean curvature H"},
        {kMapMaximum, "Colour the surface by its larger principal curvature"},
        {kMapMinimum, "Colour the surface by its smaller principal curvature"},
        {kMapZebra, "Black and white stripes that show kinks and jumps in the surface"},
        {kMapDeviation, "Colour the surface by its distance from the reference surface"},
        {kAnalysisRange, "Set the range of values the map's colours span"},
        {kViewControlPoints, "Show the control points\nControl Points"},
        {kViewIsocurves, "Show the isoparametric curves\nIsoparametric Curves"},
        {kViewCombs, "Show how the curvature runs along each isoparametric curve\nCurvature Combs"},
        {kLongerCombs, "Lengthen the combs' spikes"},
        {kShorterCombs, "Shorten the combs' spikes"},
        {kMapIsophotes, "Lines of constant angle between the normal and a light at the eye"},
        {kMapHighlightLines, "Where the normals meet parallel light lines above the surface"},
        {kMapReflectionLines, "Parallel lines far away, seen reflected in the surface"},
        {kSetReference, "Keep the surface as it is now, to measure later changes against"},
        {kSetPointsReference, "Measure the surface against the imported points: the Deviation "
                              "map colours each point by its distance from the surface"},
        {kMoreStripes, "More zebra stripes"},
        {kFewerStripes, "Fewer zebra stripes"},
    };
    // The other three recent-file entries share the first one's prompt.
    for (unsigned entry = 1; entry < 4; ++entry) {
        // The ids run on from kRecentFile, 57616, so the loop fills 57617, 57618 and 57619; these
        // numbers must stay free of other commands. operator[] adds the id that is not there yet,
        // and the text is copied, so the four entries are independent afterwards. The bound of 4
        // counts the first entry too and has to change together with the number of recent files.
        strings[kRecentFile + entry] = strings[kRecentFile];
    }
    return strings;
}

} // namespace

// Gives the same object on each call, so callers may keep the reference or pointers into it
// instead of copying; it stays good until static objects are destroyed at exit. Being const, it
// cannot take on state such as a checked or greyed item: that has to be kept in whatever is built
// from the tables.
const platform::Resources& velorinResources() {
    // Built when control first gets here, and the language lets one thread do so while others
    // wait, so no start-up call is needed and no global's construction order matters. The four
    // values go in by position: menu bar, accelerators, toolbar, strings. This must match the
    // order in platform::Resources.
    static const platform::Resources resources{makeMenuBar(), makeAccelerators(), makeToolbar(),
                                               makeStrings()};
    return resources;
}

// Kept apart from velorinResources because it is a popup and no part of the menu bar; it is built
// on its own first call and then shared in the same way.
const platform::Menu& contextMenuResource() {
    // The outer menu has a single entry, the submenu "ContextBG", and the commands sit one level
    // down, so a caller that wants to pop them up has to go into that entry first. New Surface is
    // offered in this menu and not in the menu bar, whereas Control Point carries the same id as
    // the item under Surfaces.
    static const platform::Menu menu = {
        MenuItem::submenu("ContextBG", {MenuItem::item("New Surface", ids::kNewSurface),
                                        MenuItem::item("Control Point...", ids::kControlPoint)}),
    };
    return menu;
}

// Returns a copy, so the caller may cut the text at its line feed without touching the table. An
// unknown id is no error: loadString(57618) gives "Open this document", filled in by the loop in
// makeStrings, while loadString(137), kReset, gives an empty string.
std::string loadString(unsigned id) {
    const platform::StringTable& strings = velorinResources().strings;
    // Uses find because the table is const and a miss must leave it as it is; operator[] would add
    // an empty entry for each unknown id.
    const auto found = strings.find(id);
    return found == strings.end() ? std::string() : found->second;
}

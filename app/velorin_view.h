// The 3-D view: owns the surface, the camera and the mouse, animation and file state.
#pragma once

#include "app/camera.h"
#include "app/mouse_style.h"
#include "app/point_deviation_map.h"
#include "app/undo_history.h"
#include "app/view_combs.h"
#include "app/view_light_lines.h"
#include "app/view_shading.h"
#include "dialogs/analysis_range_dlg.h"
#include "dialogs/control_point_dlg.h"
#include "dialogs/elevate_degree_dlg.h"
#include "dialogs/globals_dlg.h"
#include "dialogs/insert_knot_dlg.h"
#include "dialogs/mesh_size_dlg.h"
#include "dialogs/move_dialogs.h"
#include "dialogs/refine_dlg.h"
#include "dialogs/remove_knot_dlg.h"
#include "io/point_file.h"
#include "io/surface_file_reader.h"
#include "platform/command_target.h"
#include "platform/gl_window.h"
#include "render/draw_cache.h"
#include "render/view_fit.h"
#include "surface/bspline_surface.h"
#include "surface/point_move.h"
#include "surface/point_selection.h"
#include "surface/trim_boundary.h"
#include "surface/window_point.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CVelorinDoc;

// Receives the GL window's messages and the view's commands. Every OpenGL call here relies
// on the window's context being current, which it is from onCreate(Ready) to onDestroy.
class CVelorinView : public platform::ViewHandler, public platform::CommandMap {
public:
    // The setting that keeps View, Fit on Open.
    static constexpr const char* kFitOnOpenSetting = "View/FitOnOpen";
    // The settings that keep the analysis map and the zebra's stripe count.
    static constexpr const char* kMapSetting = "View/AnalysisMap";
    static constexpr const char* kStripesSetting = "View/Stripes";
    // The setting that keeps View, Antialiasing; when it was never stored, the view is smooth
    // on a hardware driver and not on a software rasteriser.
    static constexpr const char* kAntialiasingSetting = "View/Antialiasing";
    // Whether the view starts antialiased, as the settings say; the window's format follows it.
    static bool startsAntialiased();
    // The navigation settings.
    static constexpr const char* kZoomAtCursorSetting = "View/ZoomAtCursor";
    static constexpr const char* kOrbitAtCursorSetting = "View/OrbitAtCursor";
    static constexpr const char* kPerspectiveSetting = "View/Perspective";
    static constexpr const char* kAxesSetting = "View/Axes";
    static constexpr const char* kMouseStyleSetting = "View/MouseStyle";

    CVelorinView();
    ~CVelorinView() override;
    CVelorinView(const CVelorinView&) = delete;
    CVelorinView& operator=(const CVelorinView&) = delete;

    // The window the view draws in; set before the window is shown.
    void attach(platform::GLWindow& window) { m_window = &window; }
    platform::GLWindow* window() const { return m_window; }
    // The document whose surface the view shows and edits; set before any command runs.
    void setDocument(CVelorinDoc& document) { m_document = &document; }

    // Window messages
    void onCreate(platform::GLSetup result) override;
    void onDestroy() override;
    void onPaint() override;
    void onResize(int width, int height) override;
    void onButtonDown(platform::MouseButton button, int x, int y) override;
    void onButtonUp(platform::MouseButton button, int x, int y) override;
    void onMouseMove(int x, int y) override;
    void onWheel(int delta, int x, int y) override;
    // Left: moves the evaluation point to the surface point under the cursor, if any.
    void onDoubleClick(platform::MouseButton button, int x, int y) override;
    void onChar(char32_t character) override;
    void onTimer(int id) override;
    bool onKey(platform::ViewKey key) override;
    void onDropFiles(const std::vector<std::string>& paths) override { dropFiles(paths); }

    // Set-up and drawing
    bool InitializeOpenGL(platform::GLSetup result);
    void setProjection();
    // Everything a paint draws, without the buffer swap (so the back buffer can be read).
    void drawScene();
    void drawTangentPatch();
    // Hides the surface and frees every display object; camera and settings stay.
    void resetView();
    // The View menu's kept items as the settings hold them from the last run; call once the
    // window is attached.
    void restoreViewItems();

    // Moves and scales the camera, turning nothing, so that the control points and the frame at
    // the evaluation point fill the view with a small margin; nothing without a usable surface.
    void fitView();
    // Turns the camera to a standard view and fits it.
    void showStandardView(StandardView view);
    // The first look: no turn, no zoom, no pan.
    void showDefaultView();
    // The half extents of the view's orthographic box in eye units: width, height and depth.
    std::array<double, 3> viewHalfExtents() const;

    // Camera: each increment is applied in eye space, after everything accumulated so far.
    void rotateCamera(double ax, double ay);
    void translateCamera(double dx, double dy);
    void scaleCamera(double s);
    // The zoom factor of one wheel message, bounded so that no message flattens or mirrors
    // the scene; one notch gives 1.4 forward and 0.6 back.
    static double wheelZoomFactor(int delta);
    // The zoom at the cursor's factor: a notch forward the factor the scaling sensitivity
    // gives (1.4 at 0.5), a notch back its inverse, bounded like wheelZoomFactor.
    static double cursorZoomFactor(int delta, double sensitivity);
    // Zooms by factor about window position (x, y), within the range the surface allows.
    void zoomCameraAt(double factor, double x, double y);
    // The scene point a turn starting at (x, y) pivots about: what the depth buffer shows
    // there, else the middle of the control points' bounding box.
    Point3 pivotAt(int x, int y);
    // Loads the camera's matrices into OpenGL; after every change of the camera.
    void applyCamera();
    const Camera& camera() const { return m_camera; }

    void updateStatusPanes();

    // Reads path and, only when that succeeds, replaces the surface and shows it; otherwise
    // says why in a message box and leaves surface and picture as they were. Used by the
    // command line, Open and the recent-file entries. True when the surface was replaced; a
    // surface that reads but cannot be drawn replaces the old one and is reported too.
    bool openSurfaceFile(const std::string& path);
    // A recent-file entry: asks to save changes first, then like openSurfaceFile; an entry
    // that no longer opens is dropped.
    void openRecentFile(const std::string& path);
    // By the file's ending: a ".dat" file as openSurfaceFile, a STEP or IGES file as
    // importCadFile; false for any other ending, untouched.
    bool openOrImportFile(const std::string& path);
    // Imports a STEP or IGES file as Import does after its file dialog: a file of several
    // faces asks which one ("Import Face"). True when the surface was replaced.
    bool importCadFile(const std::string& path);
    // Keeps the loops (in the surface's parameter plane) of an imported face's trim, drawn on
    // the surface until its knots or grid change or another surface replaces it.
    void setTrimBoundary(std::vector<ParameterLoop> loops);
    // Shows data as the document's surface, as Open does after a successful read.
    void showSurface(SurfaceFileData data);

    // Before an action replaces or discards a modified document: asks "Save changes to NAME
    // before ACTION?" with Save, Discard and Cancel. True when the action may go on: nothing
    // to save, saved, or discarded; false on Cancel or when the save failed.
    bool confirmDiscard(const std::string& action);
    // Save: to the document's file, or as Save As when it has none. True when written.
    bool saveDocument();
    // Asks for a path, writes there, and makes it the document's file. True when written.
    bool saveDocumentAs();

    // Commands
    void OnNewSurface();
    void OnOpenSurfaceFile();
    void OnSaveSurfaceFile();
    void OnSaveSurfaceFileAs();
    void OnImport();
    void OnExport();
    void OnUndo();
    void OnRedo();
    void OnSurfaceAttributes();
    void OnInsertKnot(ParamDirection direction);
    void OnElevateDegree();
    void OnRemoveKnot();
    void OnRefine();
    void OnReverse(ParamDirection direction);
    void OnSwapDirections();
    void OnControlPoint();
    // Fitting: File, Import Points; Surfaces, Rebuild.
    void OnImportPoints();
    void OnRebuild();
    // Reads a point file (with the progress window) and shows its points; false, with a
    // message unless cancelled, when it does not read.
    bool importPoints(const std::string& path);
    const PointCloud& importedPoints() const { return m_importedPoints; }
    bool pointsShown() const { return m_pointsShown; }
    void OnReset();
    void OnFuzzinessMore();
    void OnFuzzinessLess();
    void OnStartAnimation();
    void OnStopAnimation();
    void OnRotationMore() { m_rotationSensitivity *= 1.05; }
    void OnRotationLess() { m_rotationSensitivity *= 0.95; }
    void OnTranslationMore() { m_translationSensitivity *= 1.05; }
    void OnTranslationLess() { m_translationSensitivity *= 0.95; }
    void OnScalingMore() { m_scalingSensitivity *= 1.05; }
    void OnScalingLess() { m_scalingSensitivity *= 0.95; }
    // File, Export Image: the view as a PNG picture of its size, through a save dialog.
    void OnExportImage();
    // The picture the view shows now, drawn again into the back buffer and read: rows of red,
    // green and blue from the bottom up, width() x height() of the window.
    std::vector<std::uint8_t> readPicture();

    // The animation timer's period for the current speed, in milliseconds.
    int animationPeriod() const;

    // State, for the frame and for tests
    const BSplineSurface& surface() const { return m_surface; }
    const std::array<double, 16>& modelMatrix() const { return m_camera.model(); }
    double rotationSensitivity() const { return m_rotationSensitivity; }
    double translationSensitivity() const { return m_translationSensitivity; }
    double scalingSensitivity() const { return m_scalingSensitivity; }
    bool animating() const { return m_animating; }
    int animationSpeed() const { return m_animationSpeed; }
    int pathStep() const { return m_pathStep; }
    double aspect() const { return m_aspect; }
    const std::string& filePath() const { return m_filePath; }
    bool shaded() const { return m_shaded; }
    bool antialiased() const { return m_antialiasing; }
    bool controlNetShown() const { return m_controlNet; }
    // The boundary of the trimmed face last imported, and whether View > Trim Boundary is on.
    const TrimBoundary& trimBoundary() const { return m_trimBoundary; }
    bool trimBoundaryShown() const { return m_trimBoundaryShown; }
    AnalysisMap analysisMap() const { return m_map; }
    int stripeCount() const { return m_stripes; }
    bool fitOnOpen() const { return m_fitOnOpen; }
    const ShadingCache& shading() const { return m_shading; }
    bool zoomAtCursor() const { return m_zoomAtCursor; }
    bool orbitAtCursor() const { return m_orbitAtCursor; }
    bool perspective() const { return m_camera.projection() == Camera::Projection::Perspective; }
    bool axesShown() const { return m_axes; }
    MouseStyle mouseStyle() const { return m_mouseStyle; }
    // The pivot of the turn under way, if any.
    const std::optional<Point3>& pivot() const { return m_pivot; }
    // Opens a file dropped on the window as Open or Import would; several: the first.
    void dropFiles(const std::vector<std::string>& paths);
    // Surface quality: the reference the Deviation map measures from (null for none), built
    // from the kept state the first time it is asked for, and the range of a map's colours.
    const BSplineSurface* referenceSurface();
    // Surfaces, Set Points as Reference: the Deviation map colours the imported points by their
    // distance from the surface instead (until a surface is set as the reference again).
    bool pointsAreReference() const { return m_pointsReference; }
    // More imported points than this are measured for the Deviation map outside the paint, with
    // the progress window (kMeasureTimer); the paint shows the last colours meanwhile.
    void setPointsMeasuredInPaint(std::size_t count) { m_pointsMeasuredInPaint = count; }
    const PointDeviationMap& pointDeviation() const { return m_pointDeviation; }
    // The legend the view shows now (the map's, or the points' deviation's), null for none.
    const Legend* shownLegend() const;
    MapRange mapRange(AnalysisMap map) const;
    bool controlPointsShown() const { return m_controlPointsShown; }
    bool isocurvesShown() const { return m_isocurvesShown; }
    bool combsShown() const { return m_combsShown; }
    double combScale() const { return m_combScale; }
    const CombCache& combs() const { return m_combCache; }
    // Pixels per model unit at the current zoom.
    double pixelsPerUnit() const;
    const LightLineCache& lightLines() const { return m_lightLines; }
    // The eye's axes in the world, from the camera.
    EyeFrame eyeFrame() const;
    // The world onto the window (pixels, y downward) through the camera.
    WindowMap windowMap() const;
    // The same for a click at (x, y), in either projection.
    WindowMap windowMap(int x, int y);

    // The control-point selection and how drags move it (view state, never the document's).
    const PointSelection& selection() const { return m_selection; }
    MoveConstraint moveAlong() const { return m_moveAlong; }
    const Falloff& falloff() const { return m_falloff; }
    void setFalloff(const Falloff& falloff);
    // The constraint of the drag under way (the menu's, until a key changes it); whether one is.
    bool draggingSelection() const { return m_selectionDrag.has_value(); }
    MoveConstraint dragConstraint() const;

private:
    // The Edit menu's selection, Move Along, Soft Move and Transform commands.
    void registerSelectionCommands();
    // What a press does to the selection: Replace selects the point alone (and drags the
    // selection) or starts a band that replaces it; Toggle flips a point or adds a band; Add and
    // Remove add or remove a point or a band's points.
    enum class SelectionPress { Replace, Toggle, Add, Remove };
    // A left press at (x, y) that may select, drag the selection or start a rubber band; picked
    // tells what the press's pick found.
    void selectionPress(int x, int y, SelectionPress mode, bool pickedPoint, bool pickedCurve);
    // True when a rubber band or a drag of the selection took the move or the release.
    bool selectionMove(int x, int y);
    bool selectionRelease(int x, int y);
    // Ends the drag under way, putting every moved point back (Escape).
    void cancelSelectionDrag();
    // Places the dragged points for the cursor at (x, y) under the drag's constraint.
    void placeDraggedPoints(int x, int y);
    // Prepares the drag's move again (a new constraint or radius), from where it started.
    void prepareDragMove();
    // One nudge of the selection by a step in world units.
    void nudgeSelection(const Point3& displacement, bool alongNormal);
    // Shows the selection's colours on the control points (and the falloff's during a drag)
    // and its count in the status bar, after the display was rebuilt or the selection changed.
    void showSelection();
    void selectionChanged();
    // The rubber band over the picture.
    void drawSelectionBand();
    // Runs the Soft Move and Transform dialogs.
    void OnSoftMove();
    void OnTransform();
    // Applies the transforms in turn to the selection (every point without one) as one step;
    // a refusal puts back what the earlier ones did and says why.
    void applyTransforms(const std::vector<PointTransform>& transforms);

    struct SelectionDrag {
        PointMove move;
        GridIndex dragged;
        Point3 start;
        Point3 startRay[2];
        // Where the press was, for the view-plane move in perspective.
        int pressX = 0;
        int pressY = 0;
        MoveConstraint constraint = MoveConstraint::ViewPlane;
        int lastX = 0;
        int lastY = 0;
    };
    struct SelectionBand {
        int x0 = 0;
        int y0 = 0;
        int x1 = 0;
        int y1 = 0;
        SelectionPress mode = SelectionPress::Replace;
    };
    PointSelection m_selection;
    MoveConstraint m_moveAlong = MoveConstraint::ViewPlane;
    Falloff m_falloff;
    std::optional<SelectionDrag> m_selectionDrag;
    std::optional<SelectionBand> m_band;
    // The grid's block boxes, built when a rubber band starts, for its release.
    GridBlocks m_bandBlocks;
    // The display revision the selection's colours were last shown on.
    std::uint64_t m_colouredRevision = 0;
    bool m_selectionShown = false;
    SelectionColours m_selectionColours;
    // The step a run of nudges extends, and when the last nudge was.
    const UndoStep* m_nudgeStep = nullptr;
    double m_lastNudge = 0.0;
    PointSelection m_nudgeSelection;
    SoftMoveDialog m_softMoveDlg;
    TransformDialog m_transformDlg;

private:
    void registerCommands();
    // The View menu's commands and their check marks.
    void registerViewCommands();
    // A checkable View item kept in the settings under key: its command toggles it through get
    // and set and stores the new state; restoreViewItems sets it as stored.
    void keepViewItem(platform::CommandId command, const char* key, std::function<bool()> get,
                      std::function<void(bool)> set);
    // View, Zoom and Orbit at Cursor, Perspective, Axes and Mouse Style.
    void registerNavigationCommands();
    // The modifiers the mouse styles look at, held now; this program's own style never
    // looked at Alt.
    Modifiers heldModifiers() const;
    // A press that starts a camera gesture; the move and the release of one.
    void beginGesture(Gesture gesture, int x, int y);
    void moveGesture(int x, int y);
    // The turn from the last mouse position to (x, y): about the pivot, if there is one.
    void turnFromLastMouse(int x, int y);
    // The middle of the control points' bounding box and the radius of its sphere.
    bool sceneSphere(Point3& centre, double& radius) const;
    void drawPivot();
    void drawAxes();
    // Set as Reference, Deviation and Analysis Range.
    void registerQualityCommands();
    // The current surface becomes the reference.
    void setReferenceFromSurface();
    // Points of a grid of more than 10,000 control points are drawn 1 pixel wide, so that the
    // shading and maps between them stay visible; others at the usual size.
    void showDensePointsSmaller();
    void OnAnalysisRange();
    // Hides the control points and the isoparametric curves that View hides, and shows them
    // again when it shows them; before each paint and pick, since rebuilds make new objects.
    void applyShownKinds();
    void registerCombCommands();
    // The stride of the combs' samples that keeps spikes kSpikeSpacing pixels apart or more.
    int combStride() const;
    void drawCombs();
    void registerLightLineCommands();
    void drawLightLines();
    void registerFittingCommands();
    void drawImportedPoints();
    // The Deviation map is on and measures the imported points.
    bool pointDeviationShown() const;
    // Measures the imported points for the Deviation map on threads behind the progress window;
    // Cancel turns the map off.
    void measurePoints();
    // The shaded surface or map, the control net and the legend, around the display table.
    void drawShading();
    void drawControlNet();
    void drawTrimBoundary();
    void drawLegend();
    // Shows the geometry at the evaluation point in the panel, when the panel is shown.
    void updateGeometryPanel();
    // Chooses the map; any map but None shows the surface shaded.
    void chooseMap(AnalysisMap map);
    // After Open, a recent file and New Surface, when Fit on Open is on.
    void fitAfterOpen();
    // Invalidates the whole view; the next paint redraws everything.
    void invalidate();
    void stepAnimation();
    // Rebuilds every display object of the surface after its settings or knots changed.
    void rebuildSurface();
    // Moves one parameter of the evaluation point by a wheel delta, short of the range ends.
    void advanceEvalPoint(ParamDirection direction, int delta);
    // Writes the surface to path; on success path becomes the document's file.
    bool writeDocument(const std::string& path);
    // True when there is a surface to save; otherwise says so.
    bool haveSurfaceToSave();
    // Records a change of the surface as one step of the document's history.
    void recordReplacement(const char* name, SurfaceModel before);
    void recordStep(std::unique_ptr<UndoStep> step);
    // Runs a shape operation's dialog: OK runs the operation, and a refusal keeps the dialog
    // open over its reason, box valueBox focused; on success one step named name and a rebuild.
    template <typename Operation>
    void runShapeDialog(platform::Dialog& dialog, int valueBox, const char* name,
                        Operation operation);
    // True when there is a surface to work on; otherwise says so.
    bool requireSurface();
    // The control point of this surface under window position (x, y), if any.
    std::optional<std::pair<int, int>> controlPointAt(int x, int y);
    // At the release of a drag: one step for the whole move of the point, if it moved.
    void recordDrag();
    // Redraws after an undo or redo of step.
    void showStepResult(const UndoStep& step);

    platform::GLWindow* m_window = nullptr;
    CVelorinDoc* m_document = nullptr;

    double m_scalingSensitivity = 0.5;
    double m_translationSensitivity = 0.5;
    double m_rotationSensitivity = 0.5;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    double m_aspect = 1.0;
    // Set when the geometry panel is shown or hidden: the resize that follows keeps what the
    // view framed.
    bool m_keepFramingOnResize = false;
    // The zoom that showing the panel applied, taken back when it is hidden.
    double m_panelScale = 1.0;
    int m_lastMouseX = 0;
    int m_lastMouseY = 0;
    Camera m_camera;
    // Kept in the settings.
    bool m_zoomAtCursor = true;
    bool m_orbitAtCursor = true;
    bool m_axes = true;
    MouseStyle m_mouseStyle = MouseStyle::Velorin;
    // The camera gesture under way (None when the mouse picks, drags or nothing), its button,
    // where it was pressed, whether it has moved beyond a click, and the pivot of a turn.
    Gesture m_gesture = Gesture::None;
    // What the left button's press chose: a drag, or a selection gesture that never drags.
    Gesture m_leftGesture = Gesture::PickDrag;
    platform::MouseButton m_gestureButton = platform::MouseButton::Left;
    int m_pressX = 0;
    int m_pressY = 0;
    bool m_gestureMoved = false;
    std::optional<Point3> m_pivot;
    bool m_leftButtonDown = false;
    // The control point a left press selected: its indices and where it was.
    struct DragStart {
        int row = 0;
        int column = 0;
        Point3 position;
    };
    std::optional<DragStart> m_dragStart;
    bool m_rightButtonDown = false;
    std::string m_filePath;
    SurfaceFileReader m_reader;
    BSplineSurface m_surface;
    bool m_animating = false;
    int m_pathSteps = 50;
    int m_pathStep = 0;
    int m_animationSpeed = 50;
    CGlobalsDlg m_globalsDlg;
    CInsertKnotDlg m_insertKnotDlg;
    // Whether Insert Knot's value was typed for this surface; until then the box offers the
    // middle of the widest span.
    bool m_insertKnotTyped = false;
    ElevateDegreeDialog m_elevateDlg;
    RemoveKnotDialog m_removeKnotDlg;
    RefineDialog m_refineDlg;
    ControlPointDialog m_controlPointDlg;
    MeshSizeDialog m_meshSizeDlg;
    // The control point last clicked (row, column), for Control Point; none after the grid
    // changed its shape.
    std::optional<std::pair<int, int>> m_pickedPoint;

    // How the surface is shown; view state only, never part of the document or its history.
    bool m_shaded = false;
    bool m_controlNet = false;
    bool m_antialiasing = false;
    // Multisampling switched on or off as m_antialiasing says, where the buffers have samples;
    // otherwise, when sayWhenLater, the message pane says that it takes a new start.
    void applyAntialiasing(bool sayWhenLater);
    TrimBoundary m_trimBoundary;
    bool m_trimBoundaryShown = true;
    AnalysisMap m_map = AnalysisMap::None;
    int m_stripes = 16;
    // Kept in the settings.
    bool m_fitOnOpen = true;
    struct KeptViewItem {
        platform::CommandId command;
        const char* key;
        std::function<bool()> get;
        std::function<void(bool)> set;
    };
    std::vector<KeptViewItem> m_keptItems;
    ShadingCache m_shading;
    // The reference as kept when it was set, sharing the surface's grid; m_reference is built
    // from it when the Deviation map first needs it, so that Open costs no copy of the grid.
    std::shared_ptr<KeptSurface> m_keptReference;
    std::unique_ptr<BSplineSurface> m_reference;
    // Each map's range for the session; a map not here is automatic.
    std::map<AnalysisMap, MapRange> m_ranges;
    AnalysisRangeDialog m_rangeDlg;
    bool m_controlPointsShown = true;
    bool m_isocurvesShown = true;
    // Some object was hidden by applyShownKinds and may need showing again.
    bool m_kindsHidden = false;
    bool m_combsShown = false;
    // Model units per unit of curvature; fitted to the view when 0 or m_fitCombs is set.
    double m_combScale = 0.0;
    bool m_fitCombs = true;
    CombCache m_combCache;
    LightLineCache m_lightLines;
    // The control grid as one array, for the net's vertex array.
    std::vector<Point3> m_netPoints;
    // The display objects' paint pass, kept between frames (the window's context owns it).
    DisplayDrawCache m_drawCache;
    // The points of the last Import Points, shown as dots while View, Points is checked.
    PointCloud m_importedPoints;
    bool m_pointsShown = false;
    bool m_pointsReference = false;
    std::size_t m_pointsMeasuredInPaint = 1000000;
    // measurePoints is under way (the paints its progress window lets through must not start
    // it again).
    bool m_measuringPoints = false;
    PointDeviationMap m_pointDeviation;
    // The legend of the points' deviation is showing (set by the paint that draws them).
    bool m_pointLegendShown = false;
};

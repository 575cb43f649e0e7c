// The 3-D view: owns the surface, the camera and the mouse, animation and file state.
#pragma once

#include "app/undo_history.h"
#include "app/view_combs.h"
#include "app/view_light_lines.h"
#include "app/view_shading.h"
#include "dialogs/analysis_range_dlg.h"
#include "dialogs/control_point_dlg.h"
#include "dialogs/elevate_degree_dlg.h"
#include "dialogs/globals_dlg.h"
#include "dialogs/insert_knot_dlg.h"
#include "dialogs/refine_dlg.h"
#include "dialogs/remove_knot_dlg.h"
#include "io/point_file.h"
#include "io/surface_file_reader.h"
#include "platform/command_target.h"
#include "platform/gl_window.h"
#include "render/draw_cache.h"
#include "render/view_fit.h"
#include "surface/bspline_surface.h"
#include "surface/trim_boundary.h"
#include "surface/window_point.h"

#include <array>
#include <cstdint>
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

    // Set-up and drawing
    bool InitializeOpenGL(platform::GLSetup result);
    void setProjection();
    // Everything a paint draws, without the buffer swap (so the back buffer can be read).
    void drawScene();
    void drawTangentPatch();
    // Hides the surface and frees every display object; camera and settings stay.
    void resetView();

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

    void updateStatusPanes();

    // Reads path and, only when that succeeds, replaces the surface and shows it; otherwise
    // says why in a message box and leaves surface and picture as they were. Used by the
    // command line, Open and the recent-file entries. True when the surface was replaced; a
    // surface that reads but cannot be drawn replaces the old one and is reported too.
    bool openSurfaceFile(const std::string& path);
    // A recent-file entry: asks to save changes first, then like openSurfaceFile; an entry
    // that no longer opens is dropped.
    void openRecentFile(const std::string& path);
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
    const std::array<double, 16>& modelMatrix() const { return m_modelMatrix; }
    double rotationSensitivity() const { return m_rotationSensitivity; }
    double translationSensitivity() const { return m_translationSensitivity; }
    double scalingSensitivity() const { return m_scalingSensitivity; }
    bool animating() const { return m_animating; }
    int animationSpeed() const { return m_animationSpeed; }
    int pathStep() const { return m_pathStep; }
    double aspect() const { return m_aspect; }
    const std::string& filePath() const { return m_filePath; }
    bool shaded() const { return m_shaded; }
    bool controlNetShown() const { return m_controlNet; }
    // The boundary of the trimmed face last imported, and whether View > Trim Boundary is on.
    const TrimBoundary& trimBoundary() const { return m_trimBoundary; }
    bool trimBoundaryShown() const { return m_trimBoundaryShown; }
    AnalysisMap analysisMap() const { return m_map; }
    int stripeCount() const { return m_stripes; }
    bool fitOnOpen() const { return m_fitOnOpen; }
    const ShadingCache& shading() const { return m_shading; }
    // Surface quality: the reference the Deviation map measures from (null for none), and the
    // range of a map's colours.
    const BSplineSurface* referenceSurface() const { return m_reference.get(); }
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

private:
    void registerCommands();
    // The View menu's commands and their check marks.
    void registerViewCommands();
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
    // Runs a shape operation that may refuse: on success one step named name and a rebuild;
    // on refusal its reason in a message box and nothing changed.
    template <typename Operation> void applyShapeOperation(const char* name, Operation operation);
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
    int m_lastMouseX = 0;
    int m_lastMouseY = 0;
    std::array<double, 16> m_modelMatrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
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
    ElevateDegreeDialog m_elevateDlg;
    RemoveKnotDialog m_removeKnotDlg;
    RefineDialog m_refineDlg;
    ControlPointDialog m_controlPointDlg;
    // The control point last clicked (row, column), for Control Point; none after the grid
    // changed its shape.
    std::optional<std::pair<int, int>> m_pickedPoint;

    // How the surface is shown; view state only, never part of the document or its history.
    bool m_shaded = false;
    bool m_controlNet = false;
    TrimBoundary m_trimBoundary;
    bool m_trimBoundaryShown = true;
    AnalysisMap m_map = AnalysisMap::None;
    int m_stripes = 16;
    // Kept in the settings.
    bool m_fitOnOpen = true;
    ShadingCache m_shading;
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
};

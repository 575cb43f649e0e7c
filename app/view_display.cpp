// The view's View menu: fit and standard views, shading, control net, analysis maps and their
// legend, the geometry panel; and Export Image. None of it changes the document.
#include "app/velorin_view.h"

#include "app/geometry_panel.h"
#include "app/resource_ids.h"
#include "app/velorin_doc.h"
#include "io/atomic_write.h"
#include "platform/application.h"
#include "platform/file_dialog.h"
#include "platform/image_file.h"
#include "platform/message_box.h"

#include <GL/gl.h>

#include <algorithm>
#include <filesystem>

namespace {

// The colour of the lines of the control net.
constexpr Rgb kControlNetColour{90, 90, 90};
// A thin white line: the part of the surface the CAD face uses.
constexpr Rgb kTrimBoundaryColour{255, 255, 255};
// The fraction of each half of the view that Fit leaves free.
constexpr double kFitMargin = 0.05;
// The bounds hold for the menu commands and for a stored count alike, since both pass through
// std::clamp. The commands step by 2, so an even count stays even; an odd stored one, say 63, goes
// up to 64 and from there down to 62.
constexpr int kFewestStripes = 2;
constexpr int kMostStripes = 64;

} // namespace

// Items given to keepViewItem are also put in m_keptItems, the list restoreViewItems walks, so
// this must run before the stored settings are restored. Items registered with plain on and
// onUpdate save their state themselves or not at all.
void CVelorinView::registerViewCommands() {
    using namespace ids;
    const auto checked = [](bool on) {
        platform::CommandState state;
        state.checked = on;
        return state;
    };
    on(kViewFit, [this] { fitView(); });
    const std::pair<platform::CommandId, StandardView> views[] = {
        {kViewFront, StandardView::Front}, {kViewBack, StandardView::Back},
        {kViewRight, StandardView::Right}, {kViewLeft, StandardView::Left},
        {kViewTop, StandardView::Top},     {kViewBottom, StandardView::Bottom},
    };
    // The init-captures copy id's partner into each lambda: a structured binding cannot be
    // captured by plain name in C++17, and a reference would dangle once this function returns.
    for (const auto& [id, view] : views) {
        on(id, [this, view = view] { showStandardView(view); });
    }
    on(kViewDefault, [this] { showDefaultView(); });
    // Stored here directly and kept out of m_keptItems, so restoreViewItems does not touch this
    // flag.
    on(kViewFitOnOpen, [this] {
        m_fitOnOpen = !m_fitOnOpen;
        platform::storeFlag(kFitOnOpenSetting, m_fitOnOpen);
    });
    onUpdate(kViewFitOnOpen, [this, checked] { return checked(m_fitOnOpen); });
    keepViewItem(
        kViewShaded, "View/Shaded", [this] { return m_shaded; },
        [this](bool on) {
            m_shaded = on;
            invalidate();
        });
    keepViewItem(
        kViewControlNet, "View/ControlNet", [this] { return m_controlNet; },
        [this](bool on) {
            m_controlNet = on;
            invalidate();
        });
    keepViewItem(
        kViewAntialiasing, kAntialiasingSetting, [this] { return m_antialiasing; },
        [this](bool on) {
            m_antialiasing = on;
            applyAntialiasing(true);
        });
    // N during a drag of the selection moves it along the surface normal instead: the kept
    // item's command is wrapped so that such a press neither toggles nor stores the net.
    on(kViewControlNet, [this] {
        if (m_selectionDrag) {
            onChar(U'n');
            return;
        }
        // This handler repeats the toggle and the store of the kept item, so the key must stay the
        // same as the one given to keepViewItem above; otherwise restoreViewItems would read a
        // value that the command no longer writes. The check mark still comes from the kept item's
        // onUpdate.
        m_controlNet = !m_controlNet;
        platform::storeFlag("View/ControlNet", m_controlNet);
        invalidate();
    });
    on(kViewTrimBoundary, [this] {
        m_trimBoundaryShown = !m_trimBoundaryShown;
        invalidate();
    });
    onUpdate(kViewTrimBoundary, [this, checked] { return checked(m_trimBoundaryShown); });
    const std::pair<platform::CommandId, AnalysisMap> maps[] = {
        {kMapNone, AnalysisMap::None},       {kMapGaussian, AnalysisMap::Gaussian},
        {kMapMean, AnalysisMap::Mean},       {kMapMaximum, AnalysisMap::Maximum},
        {kMapMinimum, AnalysisMap::Minimum}, {kMapZebra, AnalysisMap::Zebra},
    };
    for (const auto& [id, map] : maps) {
        on(id, [this, map = map] { chooseMap(map); });
        onUpdate(id, [this, checked, map = map] { return checked(m_map == map); });
    }
    const auto stripes = [this](int change) {
        m_stripes = std::clamp(m_stripes + change, kFewestStripes, kMostStripes);
        platform::storeNumber(kStripesSetting, m_stripes);
        invalidate();
    };
    on(kMoreStripes, [stripes] { stripes(2); });
    on(kFewerStripes, [stripes] { stripes(-2); });
    // The stripe count means something only for the zebra map and the light lines.
    const auto forZebra = [this](int change) {
        platform::CommandState state;
        // The same clamp as the command shows whether a press would change anything. At 64
        // stripes, 2 more clamps back to 64 and the item is disabled; at 63 it gives 64 and stays
        // enabled.
        const int next = std::clamp(m_stripes + change, kFewestStripes, kMostStripes);
        state.enabled = (m_map == AnalysisMap::Zebra || isLightLineMap(m_map)) && next != m_stripes;
        return state;
    };
    onUpdate(kMoreStripes, [forZebra] { return forZebra(2); });
    onUpdate(kFewerStripes, [forZebra] { return forZebra(-2); });
    keepViewItem(
        kViewGeometryPanel, "View/GeometryPanel",
        [this] { return m_window && m_window->sidePanelVisible(); },
        [this](bool on) {
            if (m_window) {
                // Only the resize that the panel makes keeps the framing.
                m_keepFramingOnResize = m_clientWidth > 0 && on != m_window->sidePanelVisible();
                m_window->setSidePanelVisible(on);
                // Must follow the change of visibility: updateGeometryPanel does nothing while the
                // panel is hidden.
                updateGeometryPanel();
            }
        });
    on(kExportImage, [this] { OnExportImage(); });
}

// A stored choice wins, even when it is off. Only without one does the renderer decide: on, unless
// the drawing is done in software.
bool CVelorinView::startsAntialiased() {
    return platform::hasSetting(kAntialiasingSetting)
               ? platform::storedFlag(kAntialiasingSetting, false)
               : !platform::softwareRenderer();
}

// With sample buffers the switch acts at once through the GL state. Without them, turning it on
// can only be announced, and only if sayWhenLater is set; turning it off needs nothing, as nothing
// is smoothed.
void CVelorinView::applyAntialiasing(bool sayWhenLater) {
    if (!m_window || !m_window->isReady()) {
        return; // onCreate applies it
    }
    if (m_window->samples() > 0) {
        if (m_antialiasing) {
            glEnable(GL_MULTISAMPLE);
        } else {
            glDisable(GL_MULTISAMPLE);
        }
        invalidate();
    } else if (m_antialiasing && sayWhenLater) {
        // The window's buffers were made without samples: they are chosen when it is made.
        m_window->setStatusText(ids::kMessagePane,
                                "Antialiasing takes effect when Velorin starts again.");
    }
}

void CVelorinView::chooseMap(AnalysisMap map) {
    m_map = map;
    // The enumerator's number is what is kept, so renumbering AnalysisMap would change the meaning
    // of settings already stored.
    platform::storeNumber(kMapSetting, static_cast<int>(map));
    invalidate();
}

void CVelorinView::keepViewItem(platform::CommandId command, const char* key,
                                std::function<bool()> get, std::function<void(bool)> set) {
    on(command, [get, set, key] {
        set(!get());
        // Stores what get reports after the change, not the value asked for. If set had no effect,
        // as for the side panel without a window, the setting records the real state.
        platform::storeFlag(key, get());
    });
    onUpdate(command, [get] {
        platform::CommandState state;
        state.checked = get();
        return state;
    });
    // The moves come last because both lambdas above copy get and set. The key is kept as a bare
    // pointer, so it must outlive the view, as a string literal does.
    m_keptItems.push_back({command, key, std::move(get), std::move(set)});
}

// Each item's present value serves as the default when nothing is stored. Only a differing value
// goes through set, so its side effects run just when needed, and nothing is written back to the
// settings.
void CVelorinView::restoreViewItems() {
    for (const KeptViewItem& item : m_keptItems) {
        const bool stored = platform::storedFlag(item.key, item.get());
        if (stored != item.get()) {
            item.set(stored);
        }
    }
    const int map = platform::storedNumber(kMapSetting, static_cast<int>(m_map));
    // Checked before the cast, so a number outside None to Zebra leaves the present map as it is.
    if (map >= static_cast<int>(AnalysisMap::None) && map <= static_cast<int>(AnalysisMap::Zebra)) {
        m_map = static_cast<AnalysisMap>(map);
    }
    m_stripes = std::clamp(platform::storedNumber(kStripesSetting, m_stripes), kFewestStripes,
                           kMostStripes);
    invalidate();
}

void CVelorinView::fitView() {
    if (!m_surface.isUsable()) {
        return;
    }
    // The surface and its curves lie in the convex hull of the control points, so the points
    // bound them; the frame's unit segments and the tangent patch are added.
    std::vector<Point3> points;
    for (const std::vector<Point3>& row : m_surface.controlGrid()) {
        points.insert(points.end(), row.begin(), row.end());
    }
    const Point3 su = m_surface.getDerivU();
    const Point3 sv = m_surface.getDerivV();
    // A derivative of nearly zero length has no direction to normalize, as where a surface edge
    // shrinks to a point. The frame is then left out and the control points alone decide the fit.
    if (!withinTolerance(length(su), 0.0, kTolerance) &&
        !withinTolerance(length(sv), 0.0, kTolerance)) {
        const Point3 p = m_surface.getSurfacePoint();
        const Point3 u = normalized(su);
        const Point3 v = normalized(sv);
        std::vector<Point3> frame = {p,
                                     p + u,
                                     p + v,
                                     p + 0.25 * u + 0.25 * v,
                                     p + 0.25 * u - 0.25 * v,
                                     p - 0.25 * u + 0.25 * v,
                                     p - 0.25 * u - 0.25 * v};
        if (m_surface.frameHasNormal()) {
            frame.push_back(p + m_surface.getUnitNormal());
        }
        points.insert(points.end(), frame.begin(), frame.end());
    }
    m_camera.fit(points, kFitMargin);
    applyCamera();
    invalidate();
}

void CVelorinView::showStandardView(StandardView view) {
    m_camera.showStandardView(view);
    // Not made redundant by fitView, which returns early for an unusable surface: the turned
    // camera must still be applied and drawn then.
    applyCamera();
    fitView();
    invalidate();
}

void CVelorinView::showDefaultView() {
    m_camera.reset();
    applyCamera();
    invalidate();
}

void CVelorinView::fitAfterOpen() {
    if (m_fitOnOpen) {
        fitView();
        // Makes drawCombs choose a new comb scale the next time it draws, instead of keeping the
        // one that suited the previous surface.
        m_fitCombs = true;
    }
}

void CVelorinView::drawShading() {
    if (!m_shaded && m_map == AnalysisMap::None) {
        return;
    }
    // The points' deviation colours the points: the surface stays plain, and only when shaded,
    // so that the points behind it show.
    if (pointDeviationShown()) {
        if (m_shaded) {
            drawShadedSurface(m_shading.shaded(m_surface, AnalysisMap::None, m_stripes));
        }
        return;
    }
    drawShadedSurface(m_shading.shaded(m_surface, m_map, m_stripes, mapRange(m_map)));
}

// Flattens the grid row by row into one array, the order drawLatticeLines is given with its column
// and row counts. With 4 rows of 5 points, row 1, column 2 lands at index 7. This relies on rows
// of equal length, as only grid[0] is measured. Clearing m_netPoints keeps its capacity from frame
// to frame.
void CVelorinView::drawControlNet() {
    if (!m_controlNet || !m_surface.isUsable()) {
        return;
    }
    const ControlGrid& grid = m_surface.controlGrid();
    m_netPoints.clear();
    for (const std::vector<Point3>& row : grid) {
        m_netPoints.insert(m_netPoints.end(), row.begin(), row.end());
    }
    drawLatticeLines(m_netPoints.data(), static_cast<int>(grid[0].size()),
                     static_cast<int>(grid.size()), kControlNetColour);
}

void CVelorinView::setTrimBoundary(std::vector<ParameterLoop> loops) {
    m_trimBoundary.set(std::move(loops), m_surface);
    invalidate();
}

void CVelorinView::drawTrimBoundary() {
    if (!m_trimBoundaryShown || m_trimBoundary.empty()) {
        return;
    }
    // On top of the curves it runs along, which the depth test would otherwise let win.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    // One row of a lattice is the polyline through its points.
    for (const std::vector<Point3>& line : m_trimBoundary.polylines(m_surface)) {
        drawLatticeLines(line.data(), static_cast<int>(line.size()), 1, kTrimBoundaryColour);
    }
    // Brings back the depth test as it was before the push, rather than simply enabling it. An
    // early return added between the two calls would leave the attribute stack unbalanced.
    glPopAttrib();
}

// Point deviation takes precedence over the map, as in drawShading, so the legend matches the
// colours on screen. With its own legend switched off the result is null, even if a map is chosen.
const Legend* CVelorinView::shownLegend() const {
    if (pointDeviationShown()) {
        return m_pointLegendShown ? m_pointDeviation.legend() : nullptr;
    }
    return m_map == AnalysisMap::None ? nullptr : m_shading.legend();
}

void CVelorinView::drawLegend() {
    const Legend* legend = shownLegend();
    if (legend == nullptr || !m_window || !m_surface.isUsable()) {
        return;
    }
    const double ratio = m_window->pixelRatio();
    const LegendPicture picture = legendPicture(*legend, m_clientWidth, m_clientHeight, ratio,
                                                platform::overlayLineHeight(ratio));
    // Without texts the colour bar is left out too. Otherwise the panel is drawn first, so that
    // the texts lie on top of it.
    if (picture.texts.empty()) {
        return;
    }
    drawLegendPanel(legend->bar, picture.layout, m_clientWidth, m_clientHeight);
    m_window->drawTexts(picture.texts);
}

void CVelorinView::updateGeometryPanel() {
    if (m_window && m_window->sidePanelVisible()) {
        m_window->setSidePanelText(geometryPanelText(m_surface));
    }
}

std::vector<std::uint8_t> CVelorinView::readPicture() {
    std::vector<std::uint8_t> rgb;
    if (!m_window || m_clientWidth <= 0 || m_clientHeight <= 0) {
        return rgb;
    }
    rgb.resize(static_cast<std::size_t>(m_clientWidth) * m_clientHeight * 3);
    // Drawn afresh and read from the back buffer before any swap, since a swap leaves that
    // buffer's contents undefined.
    drawScene();
    glReadBuffer(GL_BACK);
    // The default alignment of 4 pads each row: at a width of 101 a row takes 303 bytes but would
    // be written as 304, running past the end of the tightly sized buffer. The rows arrive bottom
    // first.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_clientWidth, m_clientHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}

void CVelorinView::OnExportImage() {
    platform::FileDialog dialog(platform::FileDialogMode::Save, "png", "PNG Images (*.png)|*.png||",
                                true);
    dialog.setTitle("Export Image");
    // Beside the document, under its name, when it has a file.
    if (m_document && !m_document->path().empty()) {
        // Only the extension changes: a document at models/wing.dat suggests models/wing.png.
        dialog.setInitialPath(
            std::filesystem::path(m_document->path()).replace_extension(".png").string());
    }
    if (!dialog.run()) {
        invalidate();
        return;
    }
    const std::vector<std::uint8_t> rgb = readPicture();
    std::string png;
    std::string reason;
    // The picture is encoded in memory first, and the || skips the write when that fails, so a
    // failed encoding leaves an existing file untouched. Both failures end in the same message.
    if (!platform::encodePng(m_clientWidth, m_clientHeight, rgb, png, reason) ||
        !writeFileReplacing(dialog.path(), png, reason)) {
        platform::showMessage("Could not export \"" + dialog.path() + "\".\n\n" + reason);
    }
    invalidate();
}

// The view's fitting commands: File, Import Points (the points shown as grey dots, then the
// "Fit Surface" dialog, whose result becomes a new untitled document), View, Points, and
// Surfaces, Rebuild (one step of the document's history).
#include "app/velorin_view.h"

#include "app/resource_ids.h"
#include "app/velorin_doc.h"
#include "dialogs/fitting_dialogs.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/progress_dialog.h"
#include "render/point_draw.h"
#include "render/view_fit.h"

#include <GL/gl.h>

#include "surface/point_deviation.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

const char* const kPointFilter = "Point Files (*.xyz;*.csv;*.txt;*.pts)|*.xyz;*.csv;*.txt;*.pts|"
                                 "All Files (*)|*||";
constexpr Rgb kPointColour{150, 150, 150};
constexpr float kPointPixels = 4.0f;
// The fraction of each half of the view that framing the points leaves free, as Fit does.
constexpr double kFitMargin = 0.05;
// Points beyond which a drag under way shows the deviation measured before it (measuring them
// again at every step would hold the drag up); the release measures them again.
constexpr std::size_t kMeasuredWhileDragging = 100000;

} // namespace

void CVelorinView::registerFittingCommands() {
    using namespace ids;
    on(kImportPoints, [this] { OnImportPoints(); });
    on(kRebuild, [this] { OnRebuild(); });
    on(kViewPoints, [this] {
        m_pointsShown = !m_pointsShown;
        invalidate();
    });
    onUpdate(kViewPoints, [this] {
        platform::CommandState state;
        state.checked = m_pointsShown;
        state.enabled = !m_importedPoints.points.empty();
        return state;
    });
}

bool CVelorinView::pointDeviationShown() const {
    return m_map == AnalysisMap::Deviation && m_pointsReference &&
           !m_importedPoints.points.empty() && m_surface.isUsable();
}

void CVelorinView::drawImportedPoints() {
    m_pointLegendShown = false;
    if (pointDeviationShown()) {
        // Measured whether or not the points are shown: the legend gives the numbers.
        const std::size_t count = m_importedPoints.points.size();
        const bool dragging =
            m_gesture == Gesture::PickDrag && m_gestureMoved && count > kMeasuredWhileDragging;
        const bool many = count > m_pointsMeasuredInPaint;
        const ValueColours* map = nullptr;
        if (m_pointDeviation.stale(m_surface) && (dragging || many)) {
            map = m_pointDeviation.last();
            if (many && !dragging && !m_measuringPoints && m_window) {
                m_window->setTimer(ids::kMeasureTimer, 10);
            }
        } else {
            map = &m_pointDeviation.colours(m_surface, m_importedPoints,
                                            mapRange(AnalysisMap::Deviation));
        }
        m_pointLegendShown = map != nullptr;
        if (m_pointsShown && map != nullptr) {
            drawColouredPointDots(m_importedPoints.points.data(), map->colours.data(), count,
                                  kPointPixels);
        } else if (m_pointsShown) {
            drawPointDots(m_importedPoints.points.data(), count, kPointColour, kPointPixels);
        }
        return;
    }
    if (m_pointsShown) {
        drawPointDots(m_importedPoints.points.data(), m_importedPoints.points.size(), kPointColour,
                      kPointPixels);
    }
}

void CVelorinView::measurePoints() {
    if (m_measuringPoints || !pointDeviationShown() || !m_pointDeviation.stale(m_surface)) {
        return;
    }
    m_measuringPoints = true;
    // A copy: the paints the progress window lets through read the view's own surface.
    const BSplineSurface surface(m_surface.toFileData());
    const PointCloud& cloud = m_importedPoints;
    std::atomic<bool> cancel{false};
    std::atomic<std::uint64_t> progress{0};
    std::vector<double> values;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::thread worker([&] {
        std::vector<double> measured = pointDeviations(
            surface, cloud.points, cloud.rows > 1 ? cloud.columns : 0, &cancel, &progress);
        const std::lock_guard<std::mutex> lock(mutex);
        values = std::move(measured);
        finished = true;
        ended.notify_one();
    });
    bool cancelled = false;
    {
        platform::ProgressDialog window("Measuring " + std::to_string(cloud.points.size()) +
                                        " points...");
        for (;;) {
            bool done = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                done =
                    ended.wait_for(lock, std::chrono::milliseconds(20), [&] { return finished; });
            }
            if (!window.update(progress.load(), cloud.points.size())) {
                cancelled = true;
                cancel = true;
            }
            if (done) {
                break;
            }
        }
    }
    worker.join();
    m_measuringPoints = false;
    if (cancelled) {
        chooseMap(AnalysisMap::None);
        return;
    }
    m_pointDeviation.setDeviations(std::move(values), m_surface);
    invalidate();
}

bool CVelorinView::importPoints(const std::string& path) {
    PointFileReader reader;
    {
        platform::ProgressDialog window("Reading \"" + path + "\"...");
        reader.setProgress([&window](std::uint64_t done, std::uint64_t total) {
            return window.update(done, total);
        });
        if (!reader.read(path)) {
            if (!reader.cancelled()) {
                platform::showMessage("Could not read \"" + path + "\".\n\n" + reader.error());
            }
            return false;
        }
    }
    m_importedPoints = std::move(reader.cloud);
    m_pointDeviation.forget();
    m_pointsShown = true;
    // The points framed (with the surface, when there is one), as Open frames a surface.
    if (m_fitOnOpen) {
        std::vector<Point3> framed = m_importedPoints.points;
        if (m_surface.isUsable()) {
            for (const std::vector<Point3>& row : m_surface.controlGrid()) {
                framed.insert(framed.end(), row.begin(), row.end());
            }
        }
        m_camera.fit(framed, kFitMargin);
        applyCamera();
    }
    invalidate();
    return true;
}

void CVelorinView::OnImportPoints() {
    platform::FileDialog dialog(platform::FileDialogMode::Open, "xyz", kPointFilter);
    if (!dialog.run() || !importPoints(dialog.path())) {
        invalidate();
        return;
    }
    FitDialog fit;
    fit.cloud = &m_importedPoints;
    if (m_importedPoints.rows < 2) {
        fit.method = FitMethod::Scattered;
    }
    // A lighter surface than the data by default: at most a tenth of the points a way.
    fit.countU = std::clamp(m_importedPoints.columns / 10, 4, 20);
    fit.countV = std::clamp(m_importedPoints.rows / 10, 4, 20);
    if (fit.method == FitMethod::Scattered) {
        fit.countU = fit.countV = 8;
    }
    if (fit.runModal() != platform::kIdOk || !confirmDiscard("making a surface from the points")) {
        invalidate();
        return;
    }
    showSurface(std::move(fit.result.surface));
    // A surface made from the points is measured against them.
    m_pointsReference = true;
    fitAfterOpen();
    // No file holds the fitted surface yet.
    if (m_document) {
        m_document->openUnsaved();
    }
}

void CVelorinView::OnRebuild() {
    if (!requireSurface()) {
        return;
    }
    if (!m_surface.isUsable()) {
        platform::showMessage("The surface cannot be rebuilt: " + m_surface.unusableReason() + ".");
        return;
    }
    RebuildDialog dialog;
    dialog.original = m_surface.toFileData();
    std::tie(dialog.orderU, dialog.orderV) = m_surface.getOrders();
    dialog.orderU = std::max(dialog.orderU, 2);
    dialog.orderV = std::max(dialog.orderV, 2);
    const auto [columns, rows] = m_surface.getControlPointCounts();
    dialog.countU = std::max(columns, dialog.orderU);
    dialog.countV = std::max(rows, dialog.orderV);
    if (dialog.runModal() != platform::kIdOk) {
        return;
    }
    const SurfaceFileData& s = dialog.result.surface;
    SurfaceModel before = SurfaceModel::of(m_surface);
    m_surface.setOrders(s.orderU, s.orderV);
    m_surface.setGrid(s.grid);
    m_surface.setWeights({});
    m_surface.setKnotsU(s.knotsU);
    m_surface.setKnotsV(s.knotsV);
    recordReplacement("Rebuild", std::move(before));
    rebuildSurface();
}

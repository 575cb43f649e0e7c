// The fitting dialogs' layouts and their exchange between members, boxes and the fit.
#include "dialogs/fitting_dialogs.h"

#include "dialogs/checked_exchange.h"
#include "kernel/knot_vector.h"
#include "kernel/number_text.h"
#include "platform/progress_dialog.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

using platform::ControlKind;
using platform::DialogTemplate;
using platform::kIdCancel;
using platform::kIdOk;
using platform::kIdStatic;
namespace style = platform::style;

namespace {

// Lays out the Fit Surface and Rebuild dialogs and runs their computations while the dialog is
// still open. Saving reads the boxes into locals, checks them, stores them in the members and then
// computes on a worker thread through withProgress(), so a failed fit can be refused like a wrong
// box. Preview saves in the same way and shows the deviation. The result is kept with the options
// that gave it, so saving again with nothing changed reuses it; loading the boxes drops it.
constexpr auto kLabel = ControlKind::Label;
constexpr auto kEdit = ControlKind::Edit;
constexpr auto kButton = ControlKind::PushButton;
constexpr auto kDefaultButton = ControlKind::DefaultPushButton;
constexpr unsigned kScroll = style::kAutoHScroll;

const char* methodName(FitMethod m) {
    return m == FitMethod::Interpolation  ? "Interpolation"
           : m == FitMethod::LeastSquares ? "Least squares"
                                          : "Scattered";
}

// Runs work (a fit with o's options) on a thread of its own while the progress window, once the
// work has taken half a second, shows the points gone through of about `total` and offers
// Cancel, which stops the work. False when cancelled, whatever the work gave.
bool withProgress(const std::string& label, std::uint64_t total, FitOptions& o,
                  const std::function<bool(const FitOptions&)>& work, bool& ok) {
    // The work's thread reads cancel and writes progress while this thread does the reverse, so
    // both are atomic. The options point at these locals, which is why the thread has to be joined
    // before they go.
    std::atomic<bool> cancel{false};
    std::atomic<std::uint64_t> progress{0};
    o.cancel = &cancel;
    o.progress = &progress;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    std::thread worker([&] {
        // The work runs without the lock, which is taken just to publish the outcome. Holding it
        // during the work would block the loop below and with it the window.
        const bool result = work(o);
        const std::lock_guard<std::mutex> lock(mutex);
        ok = result;
        finished = true;
        ended.notify_one();
    });
    bool cancelled = false;
    {
        // The window lives in this inner block, so it is gone before the join and the return to
        // the dialog.
        platform::ProgressDialog window(label);
        for (;;) {
            bool done = false;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // Waits at most 20 ms, so the window is refreshed steadily and a short fit ends at
                // once. The predicate covers both a wake-up without cause and work that finished
                // before the wait began.
                done =
                    ended.wait_for(lock, std::chrono::milliseconds(20), [&] { return finished; });
            }
            // The passes a fit makes are not known ahead: short of the end, the bar stops.
            const std::uint64_t at = std::min(progress.load(), total - total / 50);
            // For a total of 1000 the bar stops at 980. A total of 0 gives a limit of 0, so
            // update() gets 0 of 0. The call comes before the test of done, so a cancel reported
            // in the last round still counts.
            if (!window.update(at, total)) {
                cancelled = true;
                // This only asks the work to stop. The loop goes on until the work has really
                // ended, because its thread still uses the locals of this function and of the
                // caller.
                cancel = true;
            }
            if (done) {
                break;
            }
        }
    }
    // After the join the caller can read ok and whatever the work wrote without a lock.
    worker.join();
    // The callers store o beside their result, so the pointers to this function's locals must not
    // stay in it.
    o.cancel = nullptr;
    o.progress = nullptr;
    return !cancelled;
}

// Three significant digits: 0.0012345 becomes 0.00123 and 1234.5 becomes 1.23e+03.
std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", value);
    return text;
}

// Compares the options that the dialogs set; the others keep their defaults. An option newly set
// from a box must be added here, or a change to it would bring back the old result.
bool sameOptions(const FitOptions& a, const FitOptions& b) {
    return a.orderU == b.orderU && a.orderV == b.orderV && a.countU == b.countU &&
           a.countV == b.countV && a.smoothing == b.smoothing;
}

// An order box: 2 .. the largest order.
void exchangeFitOrder(platform::DataExchange& exchange, int id, int& value, const char* name) {
    exchangeWithin(exchange, id, value, 2, std::string(name) + " must be at least 2.", kMaxOrder,
                   std::string(name) + " can be at most " + std::to_string(kMaxOrder) + ".");
}

// The bounds are 2 and kMaxControlPoints: 1001 is refused with "Control points U can be at most
// 1000." when that is the name.
void exchangeCount(platform::DataExchange& exchange, int id, int& value, const char* name) {
    exchangeWithin(
        exchange, id, value, 2, std::string(name) + " must be at least 2.", kMaxControlPoints,
        std::string(name) + " can be at most " + std::to_string(kMaxControlPoints) + ".");
}

} // namespace

// A row of the grid runs along U, so its length is the count in U and the number of rows the count
// in V: 8 rows of 12 read "12 x 8 points". An empty grid has no first row to measure and gives 0 x
// 0.
std::string fitSummary(const FitResult& r) {
    const std::size_t u = r.surface.grid.empty() ? 0 : r.surface.grid[0].size();
    return "Max " + shortNumber(r.maxDeviation) + ", RMS " + shortNumber(r.rmsDeviation) + " (" +
           std::to_string(u) + " x " + std::to_string(r.surface.grid.size()) + " points)";
}

// The method is shown in a read-only box and chosen with the three buttons below it. The deviation
// box stays empty until Preview fills it.
const DialogTemplate& fitDialogTemplate() {
    namespace id = fit_ids;
    static const DialogTemplate dialog{
        kFitDialogId,
        "Fit Surface",
        "MS Shell Dlg",
        8,
        260,
        184,
        {
            {kIdStatic, kLabel, "Points:", 12, 12, 60, 8, 0},
            {id::kPoints, kEdit, "", 80, 10, 168, 14, style::kReadOnly},
            {kIdStatic, kLabel, "Method:", 12, 34, 60, 8, 0},
            {id::kMethod, kEdit, "", 80, 32, 80, 14, style::kReadOnly},
            {id::kInterpolate, kButton, "Interpolate", 12, 50, 74, 14, 0},
            {id::kLeastSquares, kButton, "Least Squares", 93, 50, 74, 14, 0},
            {id::kScattered, kButton, "Scattered", 174, 50, 74, 14, 0},
            {kIdStatic, kLabel, "Orders U, V:", 12, 74, 64, 8, 0},
            {id::kOrderU, kEdit, "", 80, 72, 30, 14, kScroll},
            {id::kOrderV, kEdit, "", 116, 72, 30, 14, kScroll},
            {kIdStatic, kLabel, "Control points U, V:", 12, 94, 66, 8, 0},
            {id::kCountU, kEdit, "", 80, 92, 30, 14, kScroll},
            {id::kCountV, kEdit, "", 116, 92, 30, 14, kScroll},
            {kIdStatic, kLabel, "(least squares and scattered)", 152, 94, 100, 8, 0},
            {kIdStatic, kLabel, "Smoothing:", 12, 114, 64, 8, 0},
            {id::kSmoothing, kEdit, "", 80, 112, 66, 14, kScroll},
            {kIdStatic, kLabel, "Deviation:", 12, 136, 64, 8, 0},
            {id::kSummary, kEdit, "", 80, 134, 168, 14, style::kReadOnly},
            {id::kPreview, kButton, "&Preview", 12, 160, 60, 14, 0},
            {kIdOk, kDefaultButton, "OK", 134, 160, 54, 14, 0},
            {kIdCancel, kButton, "Cancel", 194, 160, 54, 14, 0},
        },
    };
    return dialog;
}

// Uses the same fit_ids as the Fit Surface layout, so a box common to both has one id; the
// tolerance is found only here, the smoothing only there.
const DialogTemplate& rebuildDialogTemplate() {
    namespace id = fit_ids;
    static const DialogTemplate dialog{
        kRebuildDialogId,
        "Rebuild",
        "MS Shell Dlg",
        8,
        260,
        140,
        {
            {kIdStatic, kLabel, "Orders U, V:", 12, 14, 64, 8, 0},
            {id::kOrderU, kEdit, "", 80, 12, 30, 14, kScroll},
            {id::kOrderV, kEdit, "", 116, 12, 30, 14, kScroll},
            {kIdStatic, kLabel, "Control points U, V:", 12, 34, 66, 8, 0},
            {id::kCountU, kEdit, "", 80, 32, 30, 14, kScroll},
            {id::kCountV, kEdit, "", 116, 32, 30, 14, kScroll},
            {kIdStatic, kLabel, "Tolerance:", 12, 54, 64, 8, 0},
            {id::kTolerance, kEdit, "", 80, 52, 66, 14, kScroll},
            {kIdStatic, kLabel, "(empty: the counts)", 152, 54, 100, 8, 0},
            {kIdStatic, kLabel, "Deviation:", 12, 78, 64, 8, 0},
            {id::kSummary, kEdit, "", 80, 76, 168, 14, style::kReadOnly},
            {id::kPreview, kButton, "&Preview", 12, 116, 60, 14, 0},
            {kIdOk, kDefaultButton, "OK", 134, 116, 54, 14, 0},
            {kIdCancel, kButton, "Cancel", 194, 116, 54, 14, 0},
        },
    };
    return dialog;
}

FitDialog::FitDialog() : Dialog(fitDialogTemplate()) {
    namespace id = fit_ids;
    onClick(id::kInterpolate, [this] { choose(FitMethod::Interpolation); });
    onClick(id::kLeastSquares, [this] { choose(FitMethod::LeastSquares); });
    onClick(id::kScattered, [this] { choose(FitMethod::Scattered); });
    // updateData(true) runs exchangeData() for saving, which also makes the fit, so when it
    // returns true result belongs to the values in the boxes. After a refusal the summary is left
    // alone.
    onClick(id::kPreview, [this] {
        if (updateData(true)) {
            setControlText(fit_ids::kSummary, fitSummary(result));
        }
    });
}

// Changes only what is shown; `method` follows in exchangeData() when the boxes are saved.
void FitDialog::choose(FitMethod m) {
    shown = m;
    setControlText(fit_ids::kMethod, methodName(m));
}

// Fits the cloud with the members' values, or keeps the stored result if they match it. The cloud
// must not be null. On failure returns false with the cause in reason.
bool FitDialog::fit(std::string& reason) {
    FitOptions o;
    o.orderU = orderU;
    o.orderV = orderV;
    o.smoothing = smoothing;
    // Interpolation leaves the counts at their defaults, so editing the count boxes does not make
    // sameOptions() ask for a new fit.
    if (method != FitMethod::Interpolation) {
        o.countU = countU;
        o.countV = countV;
    }
    // This makes OK after Preview immediate when nothing was edited. The method is compared on its
    // own because the options do not hold it.
    if (haveResult && fittedMethod == method && sameOptions(o, fitted)) {
        return true;
    }
    // Cleared before the work, so a failed or cancelled fit cannot leave an older result that
    // seems to belong to the new values.
    haveResult = false;
    bool ok = false;
    // Passes over the points: the fit and its projections, as many as the rounds allow.
    const std::uint64_t points = cloud->points.size();
    // An estimate for the progress bar. With, say, 3 correction and 2 minimax rounds, least
    // squares counts 3 + 2 * 5 = 13 passes, so 10000 points give a total of 130000.
    const std::uint64_t passes =
        method == FitMethod::Interpolation ? 2
        : method == FitMethod::Scattered
            ? 2 * static_cast<std::uint64_t>(std::max(o.scatteredRounds, 1))
            : 3 + 2 * static_cast<std::uint64_t>(o.correctionRounds + o.minimaxRounds);
    // The work writes into these locals, so `result` is replaced only after a fit that succeeded
    // and was not cancelled.
    FitResult made;
    std::string why;
    const bool finished = withProgress(
        "Fitting " + std::to_string(points) + " points...", points * passes, o,
        [&](const FitOptions& options) {
            // Scattered points need no order, so they go in as they are; the other two methods
            // need the rows and columns of a grid.
            if (method == FitMethod::Scattered) {
                return fitScattered(cloud->points, options, nullptr, made, why);
            }
            FitGrid grid;
            grid.rows = cloud->rows;
            grid.columns = cloud->columns;
            grid.points = cloud->points;
            return method == FitMethod::Interpolation ? interpolateGrid(grid, options, made, why)
                                                      : approximateGrid(grid, options, made, why);
        },
        ok);
    // exchangeData() compares the reason with kFitCancelled to tell a cancel from a failure, so it
    // must be passed on unchanged.
    if (!finished) {
        reason = kFitCancelled;
        return false;
    }
    reason = why;
    if (ok) {
        result = std::move(made);
        haveResult = true;
        // Stored after withProgress() has cleared the pointers in o, together with the method, as
        // the key for the next call.
        fitted = o;
        fittedMethod = method;
    }
    return ok;
}

void FitDialog::exchangeData(platform::DataExchange& exchange) {
    namespace id = fit_ids;
    if (!exchange.saving()) {
        shown = method;
        // The points may be others than at the last showing, so a kept result must not be reused.
        haveResult = false;
        // 200 points in 10 rows of 20 read "200 (10 rows of 20)". With fewer than 2 rows the text
        // is "200 in no rows", and without a cloud it is empty.
        std::string points =
            cloud == nullptr
                ? std::string()
                : std::to_string(cloud->points.size()) +
                      (cloud->rows > 1 ? " (" + std::to_string(cloud->rows) + " rows of " +
                                             std::to_string(cloud->columns) + ")"
                                       : std::string(" in no rows"));
        exchange.exchange(id::kPoints, points);
        std::string name = methodName(method);
        exchange.exchange(id::kMethod, name);
        std::string summary;
        exchange.exchange(id::kSummary, summary);
    }
    // The boxes are exchanged with copies, so a refusal in one of the checks leaves the members as
    // they were.
    int ou = orderU, ov = orderV, cu = countU, cv = countV;
    double s = smoothing;
    exchangeFitOrder(exchange, id::kOrderU, ou, "Order U");
    exchangeFitOrder(exchange, id::kOrderV, ov, "Order V");
    exchangeCount(exchange, id::kCountU, cu, "Control points U");
    exchangeCount(exchange, id::kCountV, cv, "Control points V");
    exchangeNumber(exchange, id::kSmoothing, s, "Smoothing");
    if (!exchange.saving()) {
        return;
    }
    // exchangeNumber() accepts negative numbers, so the lower limit is checked here; 0 is allowed.
    if (s < 0.0) {
        exchange.fail(id::kSmoothing, "Smoothing must be at least 0.");
    }
    // fit() reads the members, so they are stored before it runs. They therefore keep the new
    // values even when the fit itself is refused or cancelled.
    orderU = ou;
    orderV = ov;
    countU = cu;
    countV = cv;
    smoothing = s;
    method = shown;
    std::string reason;
    if (cloud != nullptr && !fit(reason) && reason == kFitCancelled) {
        // Cancel needs no message: the dialog stays as it was.
        throw platform::DataExchange::Failure{};
    }
    // A successful or reused fit leaves haveResult set, so what gets here is a failed fit or a
    // missing cloud.
    if (cloud == nullptr || !haveResult) {
        // The counts are what a user changes first when a least-squares fit is refused.
        exchange.fail(method == FitMethod::Interpolation ? id::kOrderU : id::kCountU,
                      "The points cannot be fitted: " + reason + ".");
    }
}

RebuildDialog::RebuildDialog() : Dialog(rebuildDialogTemplate()) {
    // As in the fit dialog, saving makes the rebuild, so result is current when updateData()
    // returns true.
    onClick(fit_ids::kPreview, [this] {
        if (updateData(true)) {
            setControlText(fit_ids::kSummary, fitSummary(result));
        }
    });
}

// Works like FitDialog::fit(), on the original surface. The tolerance is not part of the options,
// so it is kept and compared separately.
bool RebuildDialog::rebuild(std::string& reason) {
    FitOptions o;
    o.orderU = orderU;
    o.orderV = orderV;
    o.countU = countU;
    o.countV = countV;
    if (haveResult && sameOptions(o, rebuilt) && rebuiltTolerance == tolerance) {
        return true;
    }
    haveResult = false;
    bool ok = false;
    FitResult made;
    std::string why;
    // The rebuild's passes are unknown (the tolerance tries several counts): a total of 0.
    const bool finished = withProgress(
        "Rebuilding the surface...", 0, o,
        [&](const FitOptions& options) {
            // A tolerance above 0 chooses the rebuild that aims for it; 0, which stands for an
            // empty box, builds with the given counts.
            return tolerance > 0.0 ? rebuildWithinTolerance(original, options, tolerance, made, why)
                                   : rebuildSurface(original, options, made, why);
        },
        ok);
    if (!finished) {
        reason = kFitCancelled;
        return false;
    }
    reason = why;
    if (ok) {
        result = std::move(made);
        haveResult = true;
        rebuilt = o;
        rebuiltTolerance = tolerance;
    }
    return ok;
}

// The order and count boxes are exchanged in both directions first; loading then fills the rest
// and returns, so what follows is for saving alone.
void RebuildDialog::exchangeData(platform::DataExchange& exchange) {
    namespace id = fit_ids;
    int ou = orderU, ov = orderV, cu = countU, cv = countV;
    exchangeFitOrder(exchange, id::kOrderU, ou, "Order U");
    exchangeFitOrder(exchange, id::kOrderV, ov, "Order V");
    exchangeCount(exchange, id::kCountU, cu, "Control points U");
    exchangeCount(exchange, id::kCountV, cv, "Control points V");
    if (!exchange.saving()) {
        haveResult = false;
        // A tolerance of 0 shows as an empty box, which saving turns back into 0.
        std::string text = tolerance > 0.0 ? shortestText(tolerance) : std::string();
        exchange.exchange(id::kTolerance, text);
        std::string summary;
        exchange.exchange(id::kSummary, summary);
        return;
    }
    std::string text;
    exchange.exchange(id::kTolerance, text);
    double t = 0.0;
    // The text is looked at first because exchangeNumber() refuses an empty box, which is allowed
    // here. Blanks and tabs count as empty and leave t at 0.
    if (text.find_first_not_of(" \t") != std::string::npos) {
        exchangeNumber(exchange, id::kTolerance, t, "Tolerance");
        // A typed 0 is refused, although 0 is what an empty box stores.
        if (!(t > 0.0)) {
            exchange.fail(id::kTolerance, "Tolerance must be above 0, or empty.");
        }
    }
    orderU = ou;
    orderV = ov;
    countU = cu;
    countV = cv;
    tolerance = t;
    std::string reason;
    if (!rebuild(reason)) {
        // A cancel ends the saving without a message; a real failure is reported at the first
        // order box.
        if (reason == kFitCancelled) {
            throw platform::DataExchange::Failure{};
        }
        exchange.fail(id::kOrderU, "The surface cannot be rebuilt: " + reason + ".");
    }
}

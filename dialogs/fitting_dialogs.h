// The fitting dialogs: "Fit Surface" (a surface from imported points) and "Rebuild" (the
// surface to other orders and counts). Each shows the deviation of its result before OK
// ("Preview"), and after OK holds the result for the caller.
#pragma once

#include "io/point_file.h"
#include "platform/dialog.h"
#include "surface/surface_fitting.h"

#include <string>

constexpr int kFitDialogId = 190;
constexpr int kRebuildDialogId = 191;

namespace fit_ids {
constexpr int kPoints = 1090;
constexpr int kMethod = 1091;
constexpr int kInterpolate = 1092;
constexpr int kLeastSquares = 1093;
constexpr int kScattered = 1094;
constexpr int kOrderU = 1095;
constexpr int kOrderV = 1096;
constexpr int kCountU = 1097;
constexpr int kCountV = 1098;
constexpr int kSmoothing = 1099;
constexpr int kSummary = 1100;
constexpr int kPreview = 1101;
// "Rebuild" only: an empty tolerance takes the counts.
constexpr int kTolerance = 1102;
} // namespace fit_ids

enum class FitMethod { Interpolation, LeastSquares, Scattered };

const platform::DialogTemplate& fitDialogTemplate();
const platform::DialogTemplate& rebuildDialogTemplate();

// The deviation of a result in words: "Max 0.0012, RMS 0.0004 (12 x 10 points)".
std::string fitSummary(const FitResult& result);

// The caller sets `cloud` (kept by reference; it must outlive the dialog's runs). OK fits and
// keeps the result in `result`; a refusal shows its reason and the dialog stays open. Orders,
// counts, smoothing and the method persist.
class FitDialog : public platform::Dialog {
public:
    FitDialog();

    const PointCloud* cloud = nullptr;
    FitMethod method = FitMethod::Interpolation;
    int orderU = 4;
    int orderV = 4;
    int countU = 10;
    int countV = 10;
    double smoothing = 0.0;
    FitResult result;

protected:
    void exchangeData(platform::DataExchange& exchange) override;

private:
    void choose(FitMethod m);
    // Fits with the options the boxes hold unless the last fit had the same; false with the
    // reason.
    bool fit(std::string& reason);
    FitMethod shown = FitMethod::Interpolation;
    bool haveResult = false;
    FitOptions fitted;
    FitMethod fittedMethod = FitMethod::Interpolation;
};

// The caller sets `original` (the surface's data). OK rebuilds into `result`.
class RebuildDialog : public platform::Dialog {
public:
    RebuildDialog();

    SurfaceFileData original;
    int orderU = 4;
    int orderV = 4;
    int countU = 8;
    int countV = 8;
    // 0: rebuild to the counts.
    double tolerance = 0.0;
    FitResult result;

protected:
    void exchangeData(platform::DataExchange& exchange) override;

private:
    bool rebuild(std::string& reason);
    bool haveResult = false;
    FitOptions rebuilt;
    double rebuiltTolerance = -1.0;
};

// The fitting dialogs: Preview shows the deviation and keeps the dialog open, OK keeps the
// result, and a fit that cannot be made, or a box out of range, keeps the dialog open.
#include "dialogs/fitting_dialogs.h"

#include "tests/dialogs/scripted.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

PointCloud wave(int rows, int columns) {
    PointCloud cloud;
    cloud.rows = rows;
    cloud.columns = columns;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            cloud.points.emplace_back(i, j, std::sin(0.5 * i) * std::cos(0.3 * j));
        }
    }
    return cloud;
}

TEST(FittingDialogs, PreviewShowsTheDeviationAndOkKeepsTheFit) {
    const PointCloud cloud = wave(12, 15);
    FitDialog dialog;
    dialog.cloud = &cloud;
    std::string before, preview;
    bool open = false;
    Scripted scripted([&](platform::DialogHandle& h) {
        EXPECT_EQ(h.text(fit_ids::kPoints), "180 (12 rows of 15)");
        EXPECT_EQ(h.text(fit_ids::kMethod), "Interpolation");
        h.click(fit_ids::kLeastSquares);
        h.type(fit_ids::kCountU, "6");
        h.type(fit_ids::kCountV, "5");
        before = h.text(fit_ids::kSummary);
        h.click(fit_ids::kPreview);
        preview = h.text(fit_ids::kSummary);
        open = h.isOpen();
        h.click(platform::kIdOk);
    });
    ASSERT_EQ(dialog.runModal(), platform::kIdOk);
    EXPECT_TRUE(open);
    EXPECT_EQ(before, "");
    EXPECT_EQ(preview.rfind("Max ", 0), 0u) << preview;
    EXPECT_NE(preview.find("(6 x 5 points)"), std::string::npos) << preview;
    EXPECT_EQ(dialog.method, FitMethod::LeastSquares);
    EXPECT_EQ(dialog.result.surface.grid.size(), 5u);
    EXPECT_EQ(preview, fitSummary(dialog.result));
    EXPECT_TRUE(scripted.messages.empty());
}

TEST(FittingDialogs, RefusalsKeepTheDialogOpen) {
    const PointCloud cloud = wave(6, 8);
    FitDialog fit;
    fit.cloud = &cloud;
    expectRefused(fit, fit_ids::kCountU, "9",
                  "The points cannot be fitted: 9 x 10 control points are more than the grid's "
                  "points (8 x 6).",
                  [](platform::DialogHandle& h) {
                      h.click(fit_ids::kLeastSquares);
                      h.type(fit_ids::kCountV, "10");
                  });
    expectRefused(fit, fit_ids::kOrderU, "1", "Order U must be at least 2.");
    expectRefused(fit, fit_ids::kSmoothing, "-1", "Smoothing must be at least 0.");

    RebuildDialog rebuild;
    FitGrid grid;
    grid.rows = cloud.rows;
    grid.columns = cloud.columns;
    grid.points = cloud.points;
    FitResult interpolated;
    std::string reason;
    ASSERT_TRUE(interpolateGrid(grid, FitOptions(), interpolated, reason)) << reason;
    rebuild.original = interpolated.surface;
    expectRefused(rebuild, fit_ids::kTolerance, "0", "Tolerance must be above 0, or empty.");
}

TEST(FittingDialogs, RebuildWithinAToleranceOrToCounts) {
    FitGrid grid;
    const PointCloud cloud = wave(10, 10);
    grid.rows = grid.columns = 10;
    grid.points = cloud.points;
    FitResult interpolated;
    std::string reason;
    ASSERT_TRUE(interpolateGrid(grid, FitOptions(), interpolated, reason)) << reason;
    RebuildDialog dialog;
    dialog.original = interpolated.surface;
    Scripted scripted([&](platform::DialogHandle& h) {
        h.type(fit_ids::kTolerance, "0.01");
        h.click(platform::kIdOk);
    });
    ASSERT_EQ(dialog.runModal(), platform::kIdOk);
    EXPECT_EQ(dialog.tolerance, 0.01);
    EXPECT_LE(dialog.result.maxDeviation, 0.01);
    EXPECT_LT(dialog.result.surface.grid.size(), 10u);
}

} // namespace

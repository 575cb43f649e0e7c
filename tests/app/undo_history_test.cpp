// The undo history on a surface without a window: steps give back the exact file text, the
// saved state follows saves and undo, redo steps go with a new change, and the bounds hold.
#include "app/undo_history.h"
#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A change as the editor makes it: the surface is changed, then the step recorded.
struct Action {
    std::string name;
    std::function<void(BSplineSurface&, UndoHistory&)> apply;
};

void movePoint(BSplineSurface& s, UndoHistory& h, int row, int column, const Point3& to) {
    const Point3 from = s.getGrid()[row][column];
    ASSERT_TRUE(s.setControlPoint(row, column, to));
    h.push(std::make_unique<MovePointStep>(row, column, from, to));
}

const std::vector<Action>& actions() {
    static const std::vector<Action> all = {
        {"Move Point",
         [](BSplineSurface& s, UndoHistory& h) {
             movePoint(s, h, 1, 2, {0.1, 1.0 / 3.0, -0.0});
         }},
        {"Insert Knot",
         [](BSplineSurface& s, UndoHistory& h) {
             SurfaceModel before = SurfaceModel::of(s);
             ASSERT_TRUE(s.insertSurfaceKnot(ParamDirection::V, 0.3));
             h.push(std::make_unique<ReplaceSurfaceStep>("Insert Knot", std::move(before)));
         }},
        {"Surface Attributes",
         [](BSplineSurface& s, UndoHistory& h) {
             SurfaceModel before = SurfaceModel::of(s);
             s.setOrders(2, 4);
             s.setSamplesPerCurve(17, 23);
             s.setIsocurveCounts(5, 6);
             s.setKnotsU({});
             s.setKnotsV({-1, -1, -1, -1, 0.25, 2, 2, 2, 2});
             h.push(std::make_unique<ReplaceSurfaceStep>("Surface Attributes", std::move(before)));
         }},
        {"Elevate Rational",
         [](BSplineSurface& s, UndoHistory& h) {
             SurfaceModel before = SurfaceModel::of(s);
             ASSERT_TRUE(s.setWeight(2, 1, 0.5));
             std::string reason;
             ASSERT_TRUE(s.elevateDegree(ParamDirection::U, 1, reason)) << reason;
             h.push(std::make_unique<ReplaceSurfaceStep>("Elevate Rational", std::move(before)));
         }},
    };
    return all;
}

// A clamped bicubic 5 x 4 surface with irregular knots and heights.
SurfaceFileData startData() {
    return makeData(4, 3, {0, 0, 0, 0, 1.0 / 7.0, 1, 1, 1, 1}, {0, 0, 0, 0.6, 1, 1, 1},
                    makeGrid(4, 5, [](int i, int j) { return 0.1 * i * i - j / 3.0; }));
}

TEST(UndoHistory, EachActionUndoesAndRedoesToTheExactFileText) {
    for (const Action& action : actions()) {
        SCOPED_TRACE(action.name);
        BSplineSurface s(startData());
        UndoHistory h;
        const std::string before = s.toFileText();
        const SurfaceModel modelBefore = SurfaceModel::of(s);
        action.apply(s, h);
        const std::string after = s.toFileText();
        const SurfaceModel modelAfter = SurfaceModel::of(s);
        ASSERT_NE(after, before);
        EXPECT_EQ(h.count(), 1u);
        EXPECT_EQ(h.undoName(), action.name);

        ASSERT_NE(h.undo(s), nullptr);
        EXPECT_EQ(s.toFileText(), before);
        EXPECT_TRUE(SurfaceModel::of(s).sameAs(modelBefore));
        EXPECT_EQ(h.redoName(), action.name);
        EXPECT_FALSE(h.canUndo());

        ASSERT_NE(h.redo(s), nullptr);
        EXPECT_EQ(s.toFileText(), after);
        EXPECT_TRUE(SurfaceModel::of(s).sameAs(modelAfter));
        EXPECT_FALSE(h.canRedo());
    }
}

TEST(UndoHistory, ASequenceWalksBackAndForthThroughEveryState) {
    BSplineSurface s(startData());
    UndoHistory h;
    std::vector<std::string> texts = {s.toFileText()};
    for (int round = 0; round < 2; ++round) {
        for (const Action& action : actions()) {
            action.apply(s, h);
            texts.push_back(s.toFileText());
        }
    }
    for (std::size_t k = texts.size() - 1; k > 0; --k) {
        ASSERT_EQ(s.toFileText(), texts[k]) << k;
        ASSERT_NE(h.undo(s), nullptr);
    }
    EXPECT_EQ(s.toFileText(), texts[0]);
    EXPECT_EQ(h.undo(s), nullptr);
    for (std::size_t k = 1; k < texts.size(); ++k) {
        ASSERT_NE(h.redo(s), nullptr);
        EXPECT_EQ(s.toFileText(), texts[k]) << k;
    }
    EXPECT_EQ(h.redo(s), nullptr);
}

TEST(UndoHistory, TheSavedStateFollowsSavesUndoAndNewChanges) {
    BSplineSurface s(startData());
    UndoHistory h;
    EXPECT_TRUE(h.isClean());
    movePoint(s, h, 0, 0, {1, 1, 1});
    EXPECT_FALSE(h.isClean());
    h.setClean(); // saved after one move
    movePoint(s, h, 0, 1, {2, 2, 2});
    EXPECT_FALSE(h.isClean());
    h.undo(s);
    EXPECT_TRUE(h.isClean());
    h.undo(s);
    EXPECT_FALSE(h.isClean());
    h.redo(s);
    EXPECT_TRUE(h.isClean());

    // A change after an undo drops the redo steps; the saved state among them is gone for good.
    h.undo(s);
    movePoint(s, h, 3, 4, {3, 3, 3});
    EXPECT_FALSE(h.canRedo());
    EXPECT_EQ(h.count(), 1u);
    EXPECT_EQ(h.cleanIndex(), std::nullopt);
    h.undo(s);
    EXPECT_FALSE(h.isClean());

    // A document never saved is clean nowhere until it is saved.
    h.clear();
    h.setNeverClean();
    EXPECT_FALSE(h.isClean());
    h.setClean();
    EXPECT_TRUE(h.isClean());
}

TEST(UndoHistory, TheBoundsDropTheOldestSteps) {
    BSplineSurface s(startData());
    UndoHistory h(3);
    for (int k = 0; k < 5; ++k) {
        movePoint(s, h, 0, k, {k + 10.0, 0, 0});
        if (k == 1) {
            h.setClean();
        }
    }
    EXPECT_EQ(h.count(), 3u);
    EXPECT_EQ(h.index(), 3u);
    // Saved after the second move, which is now the oldest state the history reaches.
    EXPECT_EQ(h.cleanIndex(), std::optional<std::size_t>(0));
    for (int k = 0; k < 3; ++k) {
        ASSERT_NE(h.undo(s), nullptr);
    }
    EXPECT_FALSE(h.canUndo());
    EXPECT_TRUE(h.isClean());
    // The two oldest moves were dropped: their points stay moved.
    EXPECT_EQ(s.getGrid()[0][0].x, 10.0);
    EXPECT_EQ(s.getGrid()[0][1].x, 11.0);
    EXPECT_EQ(s.getGrid()[0][2].x, 2.0);
    // Four new moves push the saved state out of reach.
    for (int k = 0; k < 4; ++k) {
        movePoint(s, h, 1, 1, {9.0 - k, 9, 9});
    }
    EXPECT_EQ(h.count(), 3u);
    EXPECT_EQ(h.cleanIndex(), std::nullopt);

    // The byte bound: room for two whole-surface steps, not three.
    const std::size_t step = ReplaceSurfaceStep("Insert Knot", SurfaceModel::of(s)).bytes();
    UndoHistory small(1000, 2 * step + step / 2);
    for (int k = 0; k < 3; ++k) {
        small.push(std::make_unique<ReplaceSurfaceStep>("Insert Knot", SurfaceModel::of(s)));
    }
    EXPECT_EQ(small.count(), 2u);
    EXPECT_LE(small.bytes(), 2 * step + step / 2);
    // One step larger than the whole bound is not kept at all.
    UndoHistory tiny(1000, step / 2);
    tiny.push(std::make_unique<ReplaceSurfaceStep>("Insert Knot", SurfaceModel::of(s)));
    EXPECT_EQ(tiny.count(), 0u);
    EXPECT_FALSE(tiny.isClean());
}

} // namespace

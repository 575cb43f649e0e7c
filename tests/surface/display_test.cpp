// Control-point objects, isoparametric curves and their vertex parameters, and the updates.
#include "surface/bspline_surface.h"
#include "surface/point_move.h"

#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class SurfaceDisplay : public ::testing::Test {
protected:
    void SetUp() override { freeAllDisplayObjects(); }
    void TearDown() override { freeAllDisplayObjects(); }
};

SurfaceFileData grid4x4() {
    return makeData(3, 3, {}, {},
                    makeGrid(4, 4, [](int i, int j) { return (i - 1.5) * (j - 1.5); }));
}

// The constant parameter of each curve of one family, in creation order.
std::vector<double> curveParams(const BSplineSurface& s, ParamDirection d) {
    std::vector<double> result;
    for (DisplayId id : s.getIsocurveIds()) {
        const std::vector<ParamPoint>& params = s.getSampleParamsByCurve().at(id);
        const bool constantU = params.front().u == params.back().u;
        if (constantU == (d == ParamDirection::U)) {
            result.push_back(d == ParamDirection::U ? params.front().u : params.front().v);
        }
    }
    return result;
}

TEST_F(SurfaceDisplay, FullUpdateWithDefaults) {
    BSplineSurface s(grid4x4());
    s.update();
    ASSERT_EQ(s.getControlPointIds().size(), 16u);
    for (const auto& [id, position] : s.getControlPointIds()) {
        EXPECT_EQ(displayObjectType(id), DisplayPoint);
        const DisplayObject* object = displayObjectTable().find(id);
        EXPECT_EQ(object->color[0], 255);
        EXPECT_EQ(object->color[1], 20);
        EXPECT_EQ(object->points[0].z, s.getGrid()[position.first][position.second].z);
    }
    const std::vector<double> atU = curveParams(s, ParamDirection::U);
    const std::vector<double> atV = curveParams(s, ParamDirection::V);
    ASSERT_EQ(atU.size(), 42u);
    ASSERT_EQ(atV.size(), 42u);
    for (int i = 0; i <= 40; ++i) {
        EXPECT_NEAR(atU[i], i / 41.0, 1e-12);
    }
    EXPECT_NEAR(atU[41], 1 - 1 / 820.0, 1e-15);
    // The constant-u family comes first, yellow; then cyan.
    const DisplayObject* first = displayObjectTable().find(s.getIsocurveIds().front());
    const DisplayObject* last = displayObjectTable().find(s.getIsocurveIds().back());
    EXPECT_EQ(first->color[2], 0);
    EXPECT_EQ(last->color[0], 0);
    EXPECT_EQ(first->pointCount, 301u);
    EXPECT_NE(s.getTangentUId(), 0u);
}

TEST_F(SurfaceDisplay, CurveCounts) {
    struct Case {
        int count;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {0, {0, 0.95}},
        {3, {0, 0.25, 0.5, 0.75, 0.9875}},
        {5, {0, 1 / 6.0, 2 / 6.0, 3 / 6.0, 4 / 6.0, 5 / 6.0, 1.0 - 1e-15, 1 - 1 / 120.0}},
        {-1, {}},
        {-7, {}},
    };
    for (const Case& c : cases) {
        BSplineSurface s(grid4x4());
        s.setIsocurveCounts(c.count, 2);
        s.update();
        const std::vector<double> atU = curveParams(s, ParamDirection::U);
        ASSERT_EQ(atU.size(), c.expected.size()) << c.count;
        for (std::size_t i = 0; i < atU.size(); ++i) {
            EXPECT_NEAR(atU[i], c.expected[i], 1e-12) << c.count;
            EXPECT_LT(atU[i], 1.0);
        }
        EXPECT_EQ(curveParams(s, ParamDirection::V).size(), 4u) << c.count;
        freeAllDisplayObjects();
    }
}

TEST_F(SurfaceDisplay, NonPositiveSampleCountsDrawNoCurvesOfThatFamily) {
    for (const int samples : {0, -1, -300}) {
        BSplineSurface s(grid4x4());
        s.setIsocurveCounts(2, 2);
        // U sampling is that of the curves at constant v.
        s.setSamplesPerCurve(samples, 10);
        s.update();
        EXPECT_EQ(curveParams(s, ParamDirection::U).size(), 4u);
        EXPECT_TRUE(curveParams(s, ParamDirection::V).empty());
        freeAllDisplayObjects();
    }
}

TEST_F(SurfaceDisplay, VertexParametersLieOnTheirVertices) {
    // The flat default surface is symmetric about the origin: mirrored vertices are equally
    // long, yet each keeps its own parameters.
    ControlGrid grid = makeGrid(4, 4, [](int, int) { return 0.0; });
    for (auto& row : grid) {
        for (Point3& p : row) {
            p = Point3(p.x * 10 / 3 - 5, p.y * 10 / 3 - 5, 0);
        }
    }
    BSplineSurface s(makeData(2, 2, {}, {}, grid));
    s.setIsocurveCounts(3, 3);
    s.setSamplesPerCurve(8, 8);
    s.update();
    ASSERT_FALSE(s.getIsocurveIds().empty());
    for (DisplayId id : s.getIsocurveIds()) {
        const std::vector<Point3> vertices = displayPoints(id);
        const std::vector<ParamPoint>& params = s.getSampleParamsByCurve().at(id);
        ASSERT_EQ(vertices.size(), params.size());
        for (std::size_t k = 0; k < vertices.size(); ++k) {
            // At the closing end the surface point is the limit of the last span.
            const double u = std::min(params[k].u, 1 - 1e-12);
            const double v = std::min(params[k].v, 1 - 1e-12);
            EXPECT_LT(distance(s.pointAt(u, v), vertices[k]), 1e-9);
        }
    }
}

TEST_F(SurfaceDisplay, RebuildReplacesObjectsAndFailureKeepsWhatWasBuilt) {
    BSplineSurface s(grid4x4());
    s.setIsocurveCounts(2, 2);
    s.update();
    const std::uint32_t live = displayObjectTable().liveCount();
    s.update();
    EXPECT_EQ(displayObjectTable().liveCount(), live);

    // Knots beyond the polygon's reach: the range runs to 3, but nothing past u = 1 can be
    // evaluated. The rebuild stops at the first such curve and keeps what it built.
    const std::size_t allCurves = s.getIsocurveIds().size();
    s.setKnotsU({0, 0, 0, 0.5, 1, 1, 1, 2, 3, 3});
    ASSERT_TRUE(s.isUsable());
    s.update();
    EXPECT_EQ(s.getControlPointIds().size(), 16u);
    EXPECT_FALSE(s.getIsocurveIds().empty());
    EXPECT_LT(s.getIsocurveIds().size(), allCurves);

    s.releaseDisplayObjects();
    EXPECT_EQ(s.getTangentUId(), 0u);
    EXPECT_EQ(displayObjectTable().liveCount(), 16u);
}

TEST_F(SurfaceDisplay, EntryPointsOfAHiddenSurfaceDoNothing) {
    BSplineSurface s(grid4x4());
    s.reset();
    s.update();
    s.refreshFrame();
    s.finishDrag();
    EXPECT_EQ(displayObjectTable().liveCount(), 0u);

    BSplineSurface shown(grid4x4());
    shown.update();
    const std::uint32_t live = displayObjectTable().liveCount();
    const DisplayId firstPoint = shown.getControlPointIds().begin()->first;
    // No control point selected: finishDrag leaves the objects as they are.
    shown.finishDrag();
    EXPECT_EQ(displayObjectTable().liveCount(), live);
    EXPECT_EQ(shown.getControlPointIds().begin()->first, firstPoint);
}

} // namespace

// The control-point map must name exactly the rebuilt objects, whether the rebuild got the
// previous ids back, shifted ones (a foreign object took a low slot) or a grid of another size.
TEST_F(SurfaceDisplay, ControlPointMapFollowsEveryRebuild) {
    BSplineSurface s(grid4x4());
    s.setIsocurveCounts(1, 1);
    const auto expectMapMatchesObjects = [](const BSplineSurface& s, std::size_t count) {
        ASSERT_EQ(s.getControlPointIds().size(), count);
        std::vector<bool> seen(count, false);
        for (const auto& [id, position] : s.getControlPointIds()) {
            ASSERT_EQ(displayObjectType(id), DisplayPoint) << "id " << id;
            const Point3 expected = s.getGrid()[position.first][position.second];
            const DisplayObject* object = displayObjectTable().find(id);
            EXPECT_EQ(object->points[0].x, expected.x);
            EXPECT_EQ(object->points[0].y, expected.y);
            const std::size_t k = position.first * s.getGrid()[0].size() + position.second;
            EXPECT_FALSE(seen[k]);
            seen[k] = true;
        }
    };
    s.update();
    expectMapMatchesObjects(s, 16);
    const auto before = s.getControlPointIds();
    s.update();
    EXPECT_EQ(s.getControlPointIds(), before);

    // Objects created before the first rebuild push every id up.
    freeAllDisplayObjects();
    BSplineSurface later(grid4x4());
    later.setIsocurveCounts(1, 1);
    std::vector<Point3> foreign(2, Point3(9, 9, 9));
    for (int k = 0; k < 3; ++k) {
        createPolylineObject(foreign.data(), 2, DisplayPolyline);
    }
    later.update();
    expectMapMatchesObjects(later, 16);
    EXPECT_GT(later.getControlPointIds().begin()->first, 3u);

    s.setGrid(makeGrid(5, 6, [](int i, int j) { return i * 0.5 - j; }));
    s.update();
    expectMapMatchesObjects(s, 30);
}

namespace {

// The vertices of each curve, in creation order.
std::vector<std::vector<Point3>> curvePoints(const BSplineSurface& s) {
    std::vector<std::vector<Point3>> result;
    for (DisplayId id : s.getIsocurveIds()) {
        result.push_back(displayPoints(id));
    }
    return result;
}

bool sameCurves(const std::vector<std::vector<Point3>>& a,
                const std::vector<std::vector<Point3>>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t k = 0; k < a.size(); ++k) {
        if (a[k].size() != b[k].size()) {
            return false;
        }
        for (std::size_t i = 0; i < a[k].size(); ++i) {
            if (a[k][i].x != b[k][i].x || a[k][i].y != b[k][i].y || a[k][i].z != b[k][i].z) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

// Each move of a drag shows the curves of the moved grid at once; the point stays selected and
// green, and the release shows the same curves again.
// A drag redraws only the curves the moved point reaches; after any number of moves, at the
// corners and inside, on clamped, unclamped and rational surfaces, what is shown is exactly
// what a full build of the moved grid shows.
TEST_F(SurfaceDisplay, FollowDragShowsExactlyWhatAFullBuildShows) {
    struct Case {
        const char* name;
        KnotVector knotsU;
        bool rational;
    };
    const Case cases[] = {{"clamped", {}, false},
                          {"unclamped", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, false},
                          {"rational", {}, true}};
    const int moves[][2] = {{0, 0}, {3, 5}, {7, 7}, {0, 7}, {3, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfaceFileData data =
            makeData(4, 3, c.knotsU, {}, makeGrid(6, 8, [](int i, int j) { return (i * j) % 5; }));
        if (c.rational) {
            data.weights.assign(6, std::vector<double>(8, 1.0));
            data.weights[2][3] = 0.5;
            data.weights[5][7] = 3.0;
        }
        BSplineSurface s(data);
        s.setIsocurveCounts(9, 7);
        s.update();
        const std::vector<DisplayId> curves = s.getIsocurveIds();
        for (const auto& move : moves) {
            s.selectControlPoint(s.getControlPointIds().idAt(move[0], move[1]));
            for (int k = 0; k < 3; ++k) {
                s.dragSelectedPoint({0.25 * k, -0.5, 1.5 + k});
                s.followDrag();
            }
            // A full build of the same grid, from scratch.
            SurfaceFileData movedData = data;
            movedData.grid = s.getGrid();
            BSplineSurface moved(movedData);
            moved.setIsocurveCounts(9, 7);
            moved.update();
            EXPECT_TRUE(sameCurves(curvePoints(s), curvePoints(moved)));
            EXPECT_EQ(s.getIsocurveIds(), curves);
            for (std::size_t k = 0; k < curves.size(); ++k) {
                const auto& params = s.getSampleParamsByCurve().at(curves[k]);
                const auto& expected = moved.getSampleParamsByCurve().at(moved.getIsocurveIds()[k]);
                ASSERT_EQ(params.size(), expected.size());
                for (std::size_t i = 0; i < params.size(); ++i) {
                    EXPECT_EQ(params[i].u, expected[i].u);
                    EXPECT_EQ(params[i].v, expected[i].v);
                }
            }
            // The control points shown are the grid's, the dragged one green.
            for (const auto& [id, place] : s.getControlPointIds()) {
                const DisplayObject* object = displayObjectTable().find(id);
                ASSERT_NE(object, nullptr);
                const Point3& p = s.controlGrid()[place.first][place.second];
                EXPECT_TRUE(object->points[0].x == p.x && object->points[0].z == p.z);
                EXPECT_EQ(object->color[1], id == s.getSelectedId() ? 255 : 20);
            }
            s.finishDrag();
        }
    }
}

// A drag of a block of points with a falloff, moved again and again and prepared anew with
// another radius, redraws with the sampling its first build made and shows exactly what a full
// build of the moved grid shows; knots changed since get a sampling of their own.
TEST_F(SurfaceDisplay, AManyPointMoveShowsExactlyWhatAFullBuildShows) {
    const SurfaceFileData data =
        makeData(4, 3, {}, {}, makeGrid(12, 14, [](int i, int j) { return (i * j) % 7 * 0.5; }));
    BSplineSurface s(data);
    s.setIsocurveCounts(9, 7);
    s.update();
    PointSelection selection(12, 14);
    for (int row = 4; row <= 6; ++row) {
        for (int column = 5; column <= 8; ++column) {
            selection.set(row, column, true);
        }
    }
    const auto shownAsBuilt = [&](const BSplineSurface& shown) {
        SurfaceFileData builtData = makeData(shown.getOrders().first, shown.getOrders().second,
                                             shown.getKnotsU(), shown.getKnotsV(), shown.getGrid());
        BSplineSurface built(builtData);
        built.setIsocurveCounts(9, 7);
        built.update();
        EXPECT_TRUE(sameCurves(curvePoints(shown), curvePoints(built)));
    };
    for (const double radius : {0.0, 3.0, 5.5}) {
        SCOPED_TRACE(radius);
        const PointMove move(s, selection, {radius, FalloffShape::Smooth}, false);
        const std::array<int, 4> box = move.indexBox();
        std::string reason;
        for (int k = 0; k < 3; ++k) {
            ASSERT_TRUE(move.moveBy(s, {0.1 * k, -0.25, 0.5 + k}, reason));
            s.followMove(box[0], box[1], box[2], box[3]);
            shownAsBuilt(s);
        }
    }
    // Other knots along the curves of constant u, with no full build since: a move of every
    // point redraws every curve, and the sampling kept from the build no longer fits them.
    s.setKnotsV({0, 0, 0, 0.1, 0.2, 0.3, 0.5, 0.6, 0.7, 0.8, 0.85, 0.9, 1, 1, 1});
    PointSelection all(12, 14);
    all.selectAll();
    const PointMove move(s, all, {}, false);
    std::string reason;
    ASSERT_TRUE(move.moveBy(s, {0, 0, 2}, reason));
    s.followMove(0, 11, 0, 13);
    shownAsBuilt(s);
}

TEST_F(SurfaceDisplay, FollowDragShowsTheMovedGridsCurvesAndKeepsTheSelection) {
    BSplineSurface s(grid4x4());
    s.setIsocurveCounts(5, 4);
    s.update();
    const DisplayId id = s.getControlPointIds().idAt(1, 2);
    s.selectControlPoint(id);
    s.dragSelectedPoint({0.5, -0.25, 2});
    s.followDrag();
    EXPECT_EQ(s.getSelectedId(), id);
    const DisplayObject* dragged = displayObjectTable().find(id);
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->color[0], 0);
    EXPECT_EQ(dragged->color[1], 255);
    const std::vector<std::vector<Point3>> during = curvePoints(s);

    BSplineSurface moved(makeData(3, 3, {}, {}, s.getGrid()));
    moved.setIsocurveCounts(5, 4);
    moved.update();
    EXPECT_TRUE(sameCurves(during, curvePoints(moved)));
    EXPECT_NE(s.getNormalId(), 0u);

    s.finishDrag();
    EXPECT_EQ(s.getSelectedId(), 0u);
    EXPECT_TRUE(sameCurves(curvePoints(s), during));
    // Without a selection it does nothing.
    const std::vector<DisplayId> curves = s.getIsocurveIds();
    s.followDrag();
    EXPECT_EQ(s.getIsocurveIds(), curves);
}

// A snapshot (what the recovery copy is written from on another thread) holds the grid while a
// drag goes on: its text stays that of the moment it was taken, and the drag still redraws only
// the curves the point reaches, showing exactly what a full build of the moved grid shows.
TEST_F(SurfaceDisplay, ADragUnderASnapshotLeavesItAndRedrawsOnlyTheNearCurves) {
    const SurfaceFileData data =
        makeData(4, 3, {}, {}, makeGrid(6, 8, [](int i, int j) { return (i * j) % 5; }));
    // The table's changes for one drag move at (row, column), with or without a snapshot held.
    const auto moveCost = [&](bool held, std::string* before, std::string* after) {
        freeAllDisplayObjects();
        BSplineSurface s(data);
        s.setIsocurveCounts(9, 7);
        s.update();
        s.selectControlPoint(s.getControlPointIds().idAt(0, 0));
        s.dragSelectedPoint({0.5, 0, 1});
        s.followDrag();
        std::optional<SurfaceSnapshot> snapshot;
        if (held) {
            snapshot = s.snapshot();
            *before = s.toFileText();
        }
        const std::uint64_t start = displayObjectTable().revision();
        s.dragSelectedPoint({0.5, -0.5, 2});
        s.followDrag();
        const std::uint64_t cost = displayObjectTable().revision() - start;
        if (held) {
            EXPECT_EQ(snapshot->text(), *before);
            *after = s.toFileText();
            SurfaceFileData movedData = data;
            movedData.grid = s.getGrid();
            BSplineSurface moved(movedData);
            moved.setIsocurveCounts(9, 7);
            moved.update();
            EXPECT_TRUE(sameCurves(curvePoints(s), curvePoints(moved)));
            for (const auto& [id, place] : s.getControlPointIds()) {
                const Point3& p = s.controlGrid()[place.first][place.second];
                EXPECT_EQ(displayObjectTable().find(id)->points[0].z, p.z);
            }
        }
        return cost;
    };
    std::string before, after;
    const std::uint64_t alone = moveCost(false, nullptr, nullptr);
    EXPECT_EQ(moveCost(true, &before, &after), alone);
    EXPECT_NE(before, after);
}

// Undo and redo of a move (and a drag's release) redraw only the curves the point reaches, and
// show exactly what a full build of the same grid shows: curves, parameters and control points,
// with no selection left, however often a point goes back and forth.
TEST_F(SurfaceDisplay, APointChangeShowsExactlyWhatAFullBuildShows) {
    const SurfaceFileData data =
        makeData(4, 3, {}, {}, makeGrid(7, 9, [](int i, int j) { return (i * j) % 4; }));
    BSplineSurface s(data);
    s.setIsocurveCounts(9, 7);
    s.update();
    const auto shownAsBuilt = [&] {
        SurfaceFileData builtData = data;
        builtData.grid = s.getGrid();
        BSplineSurface built(builtData);
        built.setIsocurveCounts(9, 7);
        built.update();
        EXPECT_TRUE(sameCurves(curvePoints(s), curvePoints(built)));
        ASSERT_EQ(s.getIsocurveIds().size(), built.getIsocurveIds().size());
        for (std::size_t k = 0; k < s.getIsocurveIds().size(); ++k) {
            const auto& params = s.getSampleParamsByCurve().at(s.getIsocurveIds()[k]);
            const auto& expected = built.getSampleParamsByCurve().at(built.getIsocurveIds()[k]);
            ASSERT_EQ(params.size(), expected.size());
            for (std::size_t i = 0; i < params.size(); ++i) {
                EXPECT_TRUE(params[i].u == expected[i].u && params[i].v == expected[i].v);
            }
        }
        EXPECT_EQ(s.getSelectedId(), 0u);
        for (const auto& [id, place] : s.getControlPointIds()) {
            const DisplayObject* object = displayObjectTable().find(id);
            ASSERT_NE(object, nullptr);
            const Point3& p = s.controlGrid()[place.first][place.second];
            EXPECT_TRUE(object->points[0].x == p.x && object->points[0].y == p.y &&
                        object->points[0].z == p.z);
            EXPECT_EQ(object->color[1], 20);
        }
        EXPECT_NE(s.getNormalId(), 0u);
    };
    const int places[][2] = {{0, 0}, {3, 4}, {6, 8}, {3, 4}};
    for (const auto& place : places) {
        SCOPED_TRACE(testing::Message() << place[0] << ", " << place[1]);
        const Point3 from = s.controlGrid()[place[0]][place[1]];
        s.selectControlPoint(s.getControlPointIds().idAt(place[0], place[1]));
        s.dragSelectedPoint({0.5, -0.25, 2});
        s.followDrag();
        s.finishDrag();
        shownAsBuilt();
        const Point3 to = s.controlGrid()[place[0]][place[1]];
        // Undo, then redo, as the history's step does them.
        for (const Point3& p : {from, to}) {
            s.setControlPoint(place[0], place[1], p);
            const std::uint64_t start = displayObjectTable().revision();
            s.followPointChange(place[0], place[1]);
            const std::uint64_t cost = displayObjectTable().revision() - start;
            shownAsBuilt();
            // Fewer changes than a full update of the same surface makes.
            const std::uint64_t before = displayObjectTable().revision();
            s.update();
            EXPECT_LT(cost, displayObjectTable().revision() - before);
        }
    }
}

// A rebuild that resets the control-point objects in place leaves the table and the surface
// exactly as freeing every object and building them again does.
#include "surface/bspline_surface.h"

#include "tests/support/display_tables.h"
#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Rebuilds a surface in two ways from the same saved table and demands the same outcome, ids
// included. Each entry of cases() changes the surface or the table after a first update; then s
// rebuilds in place, while a copy of it has its curves and control points freed and builds them
// again. Both work on the one global table, so it is saved before the first rebuild, copied after
// it and put back before the second. The last test checks that two surfaces sharing the table do
// not disturb each other.
void expectSameSurfaces(const BSplineSurface& a, const BSplineSurface& b) {
    EXPECT_EQ(a.getControlPointIds(), b.getControlPointIds());
    EXPECT_EQ(a.getIsocurveIds(), b.getIsocurveIds());
    // With equal sizes, finding each id of a in b is enough to show that b has no further curves.
    ASSERT_EQ(a.getSampleParamsByCurve().size(), b.getSampleParamsByCurve().size());
    for (const auto& [id, params] : a.getSampleParamsByCurve()) {
        const auto other = b.getSampleParamsByCurve().find(id);
        ASSERT_NE(other, b.getSampleParamsByCurve().end()) << "curve " << id;
        ASSERT_EQ(params.size(), other->second.size()) << "curve " << id;
        for (std::size_t k = 0; k < params.size(); ++k) {
            EXPECT_EQ(params[k].u, other->second[k].u);
            EXPECT_EQ(params[k].v, other->second[k].v);
        }
    }
    EXPECT_EQ(a.getTangentUId(), b.getTangentUId());
    EXPECT_EQ(a.getTangentVId(), b.getTangentVId());
    EXPECT_EQ(a.getNormalId(), b.getNormalId());
    EXPECT_EQ(a.getCircle1Id(), b.getCircle1Id());
    EXPECT_EQ(a.getCircle2Id(), b.getCircle2Id());
    EXPECT_EQ(a.getSelectedId(), b.getSelectedId());
}

// Searches the map from ids to grid positions in reverse. It returns 0 when no control point is at
// that place, the same value getSelectedId() gives for no selection.
DisplayId controlPointAt(const BSplineSurface& s, int row, int column) {
    for (const auto& [id, position] : s.getControlPointIds()) {
        if (position == std::pair{row, column}) {
            return id;
        }
    }
    return 0;
}

struct Case {
    std::string name;
    // Runs on the empty table before the surface's first update.
    std::function<void()> beforeFirstUpdate;
    // Runs between the first update and the one compared.
    std::function<void(BSplineSurface&)> between;
    // Makes the compared rebuild go through finishDrag() instead of update(); between must then
    // leave a control point selected.
    bool endsDrag = false;
};

// Adds objects that no surface made. Their colour 1, 2, 3 sets them apart from control points,
// whose green byte is 20.
void createForeignPoints(int count) {
    for (int k = 0; k < count; ++k) {
        setDisplayObjectColor(createPointObject(Point3(k, -k, 100)), 1, 2, 3);
    }
}

// The list is built on the first call and lives until the program ends, so the reference stays
// valid. Positions written as numbers go up to row 3 and column 3 and must exist in the smaller
// grid, 5 x 4.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"repeat", [] {}, [](BSplineSurface&) {}},
        {"drag then finishDrag", [] {},
         [](BSplineSurface& s) {
             s.selectControlPoint(controlPointAt(s, 1, 2));
             s.dragSelectedPoint({0.5, -0.25, 1});
         },
         true},
        {"points set by index, one of them outside the grid", [] {},
         [](BSplineSurface& s) {
             const ControlGrid before = s.getGrid();
             ASSERT_TRUE(s.setControlPoint(1, 2, {0.5, 7, -1}));
             // Under == a -0.0 that became 0.0 would pass; sameBits below tells them apart.
             ASSERT_TRUE(s.setControlPoint(0, 0, {-0.0, 1e300, 3}));
             EXPECT_FALSE(s.setControlPoint(static_cast<int>(before.size()), 0, {1, 1, 1}));
             EXPECT_FALSE(s.setControlPoint(0, -1, {1, 1, 1}));
             // Only the two accepted calls enter the expected grid, so comparing every point also
             // shows that the refused ones, one row past the end and column -1, changed nothing.
             ControlGrid expected = before;
             expected[1][2] = {0.5, 7, -1};
             expected[0][0] = {-0.0, 1e300, 3};
             const ControlGrid after = s.getGrid();
             for (std::size_t i = 0; i < after.size(); ++i) {
                 for (std::size_t j = 0; j < after[i].size(); ++j) {
                     EXPECT_TRUE(sameBits(after[i][j], expected[i][j])) << i << ", " << j;
                 }
             }
         }},
        {"after freeAllDisplayObjects", [] {}, [](BSplineSurface&) { freeAllDisplayObjects(); }},
        {"after freeAllDisplayObjects, others holding the old ids", [] {},
         [](BSplineSurface&) {
             // The surface still lists its old ids after this. Foreign points that land on them
             // are freed by the reference path, which goes by id alone, and the update under test
             // must end with the same table.
             freeAllDisplayObjects();
             createForeignPoints(6);
         }},
        {"after a knot insertion", [] {},
         [](BSplineSurface& s) { ASSERT_TRUE(s.insertSurfaceKnot(ParamDirection::U, 0.3)); }},
        {"a new grid of the same shape, with signed zeros", [] {},
         [](BSplineSurface& s) {
             ControlGrid grid = s.getGrid();
             for (auto& row : grid) {
                 for (Point3& p : row) {
                     // Negation alone would turn a -0.0 back into 0.0; the comparison with 0 holds
                     // for either sign and gives -0.0 for both. Such heights occur where i is 0.
                     p = Point3(p.x * 1.5, p.y - 1, p.z == 0 ? -0.0 : -p.z);
                 }
             }
             s.setGrid(grid);
         }},
        {"control points retouched by someone else", [] {},
         [](BSplineSurface& s) {
             // Colour, visibility and place are changed behind the surface's back, with its grid
             // untouched. The rebuild must restore all three even though its own data gives no
             // hint of a change.
             setDisplayObjectColor(controlPointAt(s, 0, 0), 9, 9, 9);
             displayObjectTable().setVisible(controlPointAt(s, 2, 3), false);
             movePointObject(controlPointAt(s, 3, 1), {5, 5, 5});
         }},
        {"control points far from the first ones retouched by someone else", [] {},
         [](BSplineSurface& s) {
             const ControlGrid grid = s.getGrid();
             const int rows = static_cast<int>(grid.size());
             const int columns = static_cast<int>(grid[0].size());
             // In the 40 x 30 grid these two are the points at (39, 29) and (20, 15); in the 5 x 4
             // grid they are at (4, 3) and (2, 2).
             movePointObject(controlPointAt(s, rows - 1, columns - 1), {5, 5, 5});
             setDisplayObjectColor(controlPointAt(s, rows / 2, columns / 2), 0, 255, 0);
         }},
        {"drag of the last point then finishDrag", [] {},
         [](BSplineSurface& s) {
             const ControlGrid grid = s.getGrid();
             s.selectControlPoint(controlPointAt(s, static_cast<int>(grid.size()) - 1,
                                                 static_cast<int>(grid[0].size()) - 1));
             s.dragSelectedPoint({0.5, -0.25, 1});
         },
         true},
        {"a control point freed by someone else", [] {},
         [](BSplineSurface& s) { freeDisplayObject(controlPointAt(s, 2, 2)); }},
        {"other objects interleaved",
         [] {
             createForeignPoints(7);
             // Freeing two of the seven leaves gaps among the foreign ids before the first update,
             // so the control points need not get consecutive ids.
             freeDisplayObject(2);
             freeDisplayObject(5);
         },
         [](BSplineSurface&) { createForeignPoints(2); }},
        {"a hole opening below the control points", [] { createForeignPoints(4); },
         [](BSplineSurface&) { freeDisplayObject(3); }},
    };
    return all;
}

TEST(ControlPointReuse, UpdateLeavesWhatFreeingEverythingAndRebuildingLeaves) {
    // Ragged is not shown; grids with more rows than columns keep rows and columns apart. The
    // larger one has many more control points than the table keeps changes apart.
    const auto height = [](int i, int j) { return 0.25 * i * j - i; };
    for (const Case& c : cases()) {
        for (const SurfaceFileData& data : {makeData(3, 3, {}, {}, makeGrid(5, 4, height)),
                                            makeData(3, 3, {}, {}, makeGrid(40, 30, height))}) {
            SCOPED_TRACE(c.name + ", " + std::to_string(data.grid.size()) + " rows");
            freeAllDisplayObjects();
            c.beforeFirstUpdate();
            BSplineSurface s(data);
            s.setIsocurveCounts(3, 2);
            s.setSamplesPerCurve(12, 9);
            s.update();
            c.between(s);
            // A copy by value of the table after the change and before either rebuild, so that
            // both can start from it.
            const DisplayObjectTable start = displayObjectTable();
            BSplineSurface rebuilt;
            // Must come before s rebuilds: the copy needs the old lists of ids to know what to
            // free.
            rebuilt = s;

            if (c.endsDrag) {
                // Without a selection finishDrag() does nothing, and the case would compare a
                // rebuild that never ran. The other path uses a plain update(), so both must also
                // agree that nothing is selected at the end.
                ASSERT_NE(s.getSelectedId(), 0u);
                s.finishDrag();
            } else {
                s.update();
            }
            const DisplayObjectTable ours = displayObjectTable();

            // From here the live table belongs to rebuilt, and the objects of s must be looked up
            // in ours.
            displayObjectTable() = start;
            // Only curves and control points are freed by hand; the tangents, the normal and the
            // circles are left to rebuilt.update().
            for (DisplayId id : rebuilt.getIsocurveIds()) {
                freeDisplayObject(id);
            }
            for (const auto& entry : rebuilt.getControlPointIds()) {
                freeDisplayObject(entry.first);
            }
            rebuilt.update();

            expectSameTables(ours, displayObjectTable());
            expectSameSurfaces(s, rebuilt);
            // Every grid point is shown, in red, by the object the map names.
            const ControlGrid grid = s.getGrid();
            // The grid is read after the change because inserting a knot adds points. Otherwise
            // the sizes are 5 * 4 = 20 and 40 * 30 = 1200.
            EXPECT_EQ(s.getControlPointIds().size(), grid.size() * grid[0].size());
            for (const auto& [id, position] : s.getControlPointIds()) {
                const DisplayObject* object = ours.find(id);
                ASSERT_NE(object, nullptr);
                EXPECT_EQ(object->type, DisplayPoint);
                // The green byte is enough here: 20 differs from the 2, 9 and 255 that the cases
                // write and from the 255 of a dragged point.
                EXPECT_EQ(object->color[1], 20);
                EXPECT_TRUE(sameBits(object->points[0], grid[position.first][position.second]));
            }
            // Vertex parameters kept from the previous build hold only the new curve's.
            for (DisplayId id : s.getIsocurveIds()) {
                EXPECT_EQ(s.getSampleParamsByCurve().at(id).size(), ours.pointCount(id));
            }
        }
    }
    freeAllDisplayObjects();
}

// Repeated updates keep one set of ids, and a second surface's objects in the same table are
// left alone.
TEST(ControlPointReuse, TwoSurfacesKeepTheirOwnObjects) {
    freeAllDisplayObjects();
    BSplineSurface a(makeData(2, 2, {}, {}, makeGrid(3, 3, [](int i, int) { return i; })));
    BSplineSurface b(makeData(2, 2, {}, {}, makeGrid(2, 4, [](int, int j) { return j; })));
    a.setIsocurveCounts(1, 1);
    b.setIsocurveCounts(1, 1);
    a.update();
    b.update();
    // Declared with plain auto, these are copies; references would follow the maps and compare
    // them with themselves.
    const auto idsA = a.getControlPointIds();
    const auto idsB = b.getControlPointIds();
    for (int round = 0; round < 3; ++round) {
        a.update();
        EXPECT_EQ(a.getControlPointIds(), idsA);
        EXPECT_EQ(b.getControlPointIds(), idsB);
        for (const auto& [id, position] : idsB) {
            const DisplayObject* object = displayObjectTable().find(id);
            ASSERT_NE(object, nullptr);
            // b is not updated in this loop, so its map would stay the same even if a had
            // overwritten its objects. Reading the height from the table shows that they are
            // intact.
            EXPECT_EQ(object->points[0].z, b.getGrid()[position.first][position.second].z);
        }
    }
    freeAllDisplayObjects();
}

} // namespace

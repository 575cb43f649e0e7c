// Tests of the display object table's data operations; no OpenGL involved.
#include "render/display_table.h"

#include "tests/support/display_tables.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds n points on one straight line, point i at (i, 2i, -i), so line(3) gives (0,0,0),
// (1,2,-1), (2,4,-2). No two points are equal, which lets a test tell the first point from the
// last; n = 0 gives an empty vector.
std::vector<Point3> line(int n) {
    std::vector<Point3> points;
    for (int i = 0; i < n; ++i) {
        points.emplace_back(i, 2.0 * i, -i);
    }
    return points;
}

// Compares the coordinates with ==, without a tolerance, because the table should hand back stored
// values unchanged. Under == a coordinate of -0.0 also passes for 0.0.
void expectSame(const Point3& a, const Point3& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

} // namespace

// A new table has no slots at all; the first creation makes 20 of them. Id 0 is not handed out,
// since creation functions return 0 to say they refused, so the first usable id is 1.
TEST(DisplayTable, StartsEmptyAndFirstObjectIsWhiteVisibleId1) {
    DisplayObjectTable table;
    EXPECT_EQ(table.slotCount(), 0u);
    EXPECT_FALSE(table.isLive(0));

    const DisplayId id = table.createPoint({1, 2, 3});
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(table.slotCount(), 20u);
    const DisplayObject* object = table.find(id);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->type, DisplayPoint);
    EXPECT_TRUE(object->visible);
    EXPECT_EQ(object->color[0], 255);
    EXPECT_EQ(object->color[1], 255);
    EXPECT_EQ(object->color[2], 255);
    EXPECT_EQ(table.pointCount(id), 1u);
}

// Ids 1 to 5 are taken, then 4 and 3 are freed. Creation fills 3, then 4, and goes past 5 to 6
// only when no lower slot is free, which leaves six live objects.
TEST(DisplayTable, FreedIdsAreReusedLowestFirst) {
    DisplayObjectTable table;
    for (int i = 0; i < 5; ++i) {
        table.createPoint({});
    }
    EXPECT_TRUE(table.free(4));
    EXPECT_TRUE(table.free(3));
    EXPECT_EQ(table.createPoint({}), 3u);
    EXPECT_EQ(table.createPoint({}), 4u);
    EXPECT_EQ(table.createPoint({}), 6u);
    EXPECT_EQ(table.liveCount(), 6u);
}

// Fills the first 20 slots, forces one growth, then reads back what was stored before it. Points
// and polylines alternate so that both kinds of content have to survive the move to a larger
// table.
TEST(DisplayTable, GrowingKeepsEarlierObjects) {
    DisplayObjectTable table;
    const auto points = line(3);
    for (int i = 1; i < 20; ++i) {
        // Odd ids become points at (i, 0, 0) and even ids three-point polylines, a rule the check
        // after the growth relies on to know what to expect.
        const DisplayId id = i % 2 ? table.createPoint({double(i), 0, 0})
                                   : table.createPolyline(points.data(), 3, DisplayPolyline);
        ASSERT_EQ(id, DisplayId(i));
        // The red channel carries the id itself, so an object that ended up in the wrong slot
        // after growing would show the wrong number.
        table.setColor(id, std::uint8_t(i), 7, 9);
    }
    EXPECT_EQ(table.slotCount(), 20u);
    // Slot 0 stays unused, so 19 objects fill a table of 20 slots. The twentieth object gets id
    // 20, the first index past the old end, and the table doubles to 40.
    EXPECT_EQ(table.createPoint({}), 20u);
    EXPECT_EQ(table.slotCount(), 40u);

    for (DisplayId id = 1; id < 20; ++id) {
        const DisplayObject* object = table.find(id);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->color[0], id);
        // Room for three points, because the even ids are polylines and copyPoints writes their
        // full length through the bare pointer. A point fills just the first entry.
        std::array<Point3, 3> out{};
        ASSERT_TRUE(table.copyPoints(id, out.data()));
        if (id % 2) {
            expectSame(out[0], Point3(id, 0, 0));
        } else {
            expectSame(out[2], points[2]);
        }
    }
}

// A polyline needs at least two points. The refused calls return 0, yet the first of them already
// makes the 20 slots, and id 1 is still there for the next creation.
TEST(DisplayTable, PolylineRefusedBelowTwoPointsLeavesTheSlotFree) {
    DisplayObjectTable table;
    const auto points = line(2);
    EXPECT_EQ(table.createPolyline(points.data(), 1, DisplayPolyline), 0u);
    EXPECT_EQ(table.createPolyline(points.data(), 0, DisplayPolyline), 0u);
    EXPECT_EQ(table.slotCount(), 20u);
    EXPECT_EQ(table.liveCount(), 0u);
    EXPECT_EQ(table.createPoint({}), 1u);

    // On a full table the refused call still takes (and grows to) a slot it then leaves free.
    for (int i = 2; i < 20; ++i) {
        // Together with the point at id 1 these 18 points occupy ids 1 to 19, so no free slot is
        // left when the refused call comes.
        table.createPoint({});
    }
    EXPECT_EQ(table.createPolyline(points.data(), 1, DisplayPolyline), 0u);
    EXPECT_EQ(table.slotCount(), 40u);
    // The growth caused by the refused call is kept: id 20 is a free slot by now and goes to the
    // next object.
    EXPECT_EQ(table.createPoint({}), 20u);
}

TEST(DisplayTable, PolylineOfKindFreeIsRefused) {
    // A "free" object would come back as an id that every operation treats as dead.
    DisplayObjectTable table;
    const auto points = line(3);
    // The three points would be enough for a polyline, so the kind alone causes this refusal. In
    // the next call the kind is fine and the null pointer is what is refused, although the count
    // claims three points.
    EXPECT_EQ(table.createPolyline(points.data(), 3, DisplayFree), 0u);
    EXPECT_EQ(table.createPolyline(nullptr, 3, DisplayPolyline), 0u);
    EXPECT_EQ(table.liveCount(), 0u);
}

// Covers the overload that takes a vector by move instead of copying from a pointer. It has to
// refuse the same input as the copying form, and must not take the vector before it has decided to
// accept it.
TEST(DisplayTable, AdoptedPolylineKeepsItsBufferAndRefusesLikeTheCopy) {
    DisplayObjectTable table;
    std::vector<Point3> one = line(1);
    // std::move by itself moves nothing, it merely permits the callee to take the buffer. That is
    // why the sizes of both vectors can still be checked after the refusals.
    EXPECT_EQ(table.createPolyline(std::move(one), DisplayPolyline), 0u);
    std::vector<Point3> three = line(3);
    EXPECT_EQ(table.createPolyline(std::move(three), DisplayFree), 0u);
    // Refused calls leave the buffer with the caller.
    EXPECT_EQ(one.size(), 1u);
    EXPECT_EQ(three.size(), 3u);
    EXPECT_EQ(table.liveCount(), 0u);

    // The address is noted before the call. Finding the same address in the stored object
    // afterwards shows that the points were taken over and not copied.
    const Point3* buffer = three.data();
    const DisplayId id = table.createPolyline(std::move(three), DisplayMarkedPolyline);
    ASSERT_EQ(id, 1u);
    const DisplayObject* object = table.find(id);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->points.data(), buffer);
    EXPECT_EQ(object->type, DisplayMarkedPolyline);
    EXPECT_EQ(object->pointCount, 3u);
    EXPECT_TRUE(object->visible);
    EXPECT_EQ(object->color[0] + object->color[1] + object->color[2], 3 * 255);
    // The vector named three has given its buffer away by now, so the expected points are built
    // afresh.
    const std::vector<Point3> expected = line(3);
    for (std::size_t k = 0; k < expected.size(); ++k) {
        expectSame(object->points[k], expected[k]);
    }
    // Freed and reset like any other polyline.
    ASSERT_TRUE(table.resetToPoint(id, {1, 2, 3}));
    EXPECT_EQ(table.pointCount(id), 1u);
    expectSame(table.find(id)->points[0], Point3(1, 2, 3));
}

// Runs the operations that take an id against ids without a live object. Each has to report
// failure or an empty result, and the one live object has to remain.
TEST(DisplayTable, DeadIdsChangeNothing) {
    DisplayObjectTable table;
    const DisplayId live = table.createPoint({1, 1, 1});
    const DisplayId freed = table.createPoint({2, 2, 2});
    ASSERT_TRUE(table.free(freed));

    // Four ways of being dead: 0 is the reserved id, freed is a slot emptied again, 20 is the
    // first index past the 20 slots, and 1000 lies far outside the table.
    for (const DisplayId id : {DisplayId(0), freed, DisplayId(20), DisplayId(1000)}) {
        SCOPED_TRACE(id);
        // The coordinates (9, 9, 9) act as a marker: copyPoints must not write to the output when
        // it returns false.
        Point3 out(9, 9, 9);
        EXPECT_FALSE(table.isLive(id));
        EXPECT_FALSE(table.free(id));
        EXPECT_FALSE(table.movePoint(id, {}));
        EXPECT_FALSE(table.setColor(id, 1, 2, 3));
        EXPECT_FALSE(table.setVisible(id, true));
        EXPECT_FALSE(table.copyPoints(id, &out));
        expectSame(out, Point3(9, 9, 9));
        // Type 0 is the value of DisplayFree, so a freed slot and an id beyond the table look the
        // same to a caller.
        EXPECT_EQ(table.type(id), 0u);
        EXPECT_EQ(table.pointCount(id), 0u);
        EXPECT_EQ(table.find(id), nullptr);
    }
    EXPECT_EQ(table.liveCount(), 1u);
    EXPECT_TRUE(table.isLive(live));
}

// movePoint works on an object of type DisplayPoint. On a live polyline it returns false and
// leaves the first point at (0, 0, 0), as line() made it.
TEST(DisplayTable, MovePointOnlyMovesPoints) {
    DisplayObjectTable table;
    const auto points = line(4);
    const DisplayId point = table.createPoint({1, 1, 1});
    const DisplayId polyline = table.createPolyline(points.data(), 4, DisplayPolyline);

    EXPECT_TRUE(table.movePoint(point, {5, 6, 7}));
    Point3 out;
    table.copyPoints(point, &out);
    expectSame(out, Point3(5, 6, 7));

    EXPECT_FALSE(table.movePoint(polyline, {5, 6, 7}));
    std::array<Point3, 4> copied{};
    table.copyPoints(polyline, copied.data());
    expectSame(copied[0], points[0]);
}

// The length copyPoints writes depends on the kind: a DisplayPolyline comes out whole, the other
// two kinds give just their first point, even though pointCount reports 10 for all three.
TEST(DisplayTable, CopyPointsCopiesAllOnlyForPolylines) {
    DisplayObjectTable table;
    const auto points = line(10);
    for (const std::uint32_t kind : {DisplayPolyline, DisplayLineStrip, DisplayMarkedPolyline}) {
        SCOPED_TRACE(kind);
        const DisplayId id = table.createPolyline(points.data(), 10, kind);
        EXPECT_EQ(table.type(id), kind);
        EXPECT_EQ(table.pointCount(id), 10u);
        // The output starts at (-1, -1, -1), a position line() never produces, so entries that
        // copyPoints did not write can be recognised.
        std::vector<Point3> out(10, Point3(-1, -1, -1));
        ASSERT_TRUE(table.copyPoints(id, out.data()));
        expectSame(out[0], points[0]);
        // For DisplayPolyline the last entry is (9, 18, -9). For DisplayLineStrip and
        // DisplayMarkedPolyline it still holds the marker.
        expectSame(out[9], kind == DisplayPolyline ? points[9] : Point3(-1, -1, -1));
    }
}

// With 25 points the table has grown from 20 slots to 40. freeAll empties the slots without giving
// them up, so creation starts again at id 1 with no need to grow.
TEST(DisplayTable, FreeAllKeepsSlotsAndRestartsAtId1) {
    DisplayObjectTable table;
    for (int i = 0; i < 25; ++i) {
        table.createPoint({});
    }
    table.freeAll();
    EXPECT_EQ(table.slotCount(), 40u);
    EXPECT_EQ(table.liveCount(), 0u);
    for (DisplayId id = 0; id < 40; ++id) {
        EXPECT_EQ(table.type(id), 0u);
    }
    EXPECT_EQ(table.createPoint({}), 1u);
}

TEST(DisplayTable, FreeFunctionsActOnTheProcessTable) {
    // The free functions share one table for the whole process, and other tests may have left
    // objects in it. Emptying it first, and again at the end, keeps this test independent of the
    // order in which tests run.
    freeAllDisplayObjects();
    const auto points = line(3);
    const DisplayId a = createPointObject({1, 2, 3});
    const DisplayId b = createPolylineObject(points.data(), 3, DisplayPolyline);
    EXPECT_TRUE(isLiveDisplayObject(a));
    EXPECT_TRUE(displayObjectTable().isLive(b));
    EXPECT_EQ(displayObjectType(b), DisplayPolyline);
    EXPECT_EQ(displayObjectPointCount(b), 3u);
    EXPECT_TRUE(movePointObject(a, {4, 5, 6}));
    EXPECT_TRUE(setDisplayObjectColor(a, 1, 2, 3));
    Point3 out;
    EXPECT_TRUE(copyDisplayObjectPoints(a, &out));
    expectSame(out, Point3(4, 5, 6));
    EXPECT_TRUE(freeDisplayObject(a));
    // Freeing the same id twice is harmless but reported: the second call finds a dead slot and
    // returns false.
    EXPECT_FALSE(freeDisplayObject(a));
    freeAllDisplayObjects();
    EXPECT_FALSE(isLiveDisplayObject(b));
}

// Freed small objects hand their storage on; whatever reuses it must hold only its own points.
TEST(DisplayTable, ReusedSlotsHoldOnlyTheirOwnPoints) {
    DisplayObjectTable table;
    const std::vector<Point3> two = line(2);
    const std::vector<Point3> five = line(5);
    std::vector<DisplayId> ids;
    for (int round = 0; round < 3; ++round) {
        // Frees the six objects of the previous round, so the new ones take the same ids 1 to 6
        // again, lowest first. In the first round the list is empty.
        for (DisplayId id : ids) {
            ASSERT_TRUE(table.free(id));
        }
        ids.clear();
        // Each round swaps which kinds take which slots.
        for (int k = 0; k < 6; ++k) {
            // The slot for k = 0 holds a point in round 0, a two-point polyline in round 1 and a
            // five-point strip in round 2. Storage is thus reused by a shorter or longer object
            // than the one before.
            switch ((k + round) % 3) {
            case 0:
                ids.push_back(table.createPoint(Point3(k, round, 7)));
                break;
            case 1:
                ids.push_back(table.createPolyline(two.data(), 2, DisplayPolyline));
                break;
            default:
                ids.push_back(table.createPolyline(five.data(), 5, DisplayLineStrip));
                break;
            }
        }
        EXPECT_EQ(table.liveCount(), 6u);
        for (int k = 0; k < 6; ++k) {
            const DisplayObject* object = table.find(ids[k]);
            ASSERT_NE(object, nullptr);
            // Must stay the same expression as in the creating switch, since it decides what slot
            // k is expected to hold.
            switch ((k + round) % 3) {
            case 0:
                // Checks the size of the stored vector, not just its content, so that points left
                // over from a longer predecessor would be noticed.
                ASSERT_EQ(object->points.size(), 1u);
                expectSame(object->points[0], Point3(k, round, 7));
                break;
            case 1:
                ASSERT_EQ(object->points.size(), 2u);
                expectSame(object->points[1], two[1]);
                break;
            default:
                ASSERT_EQ(object->points.size(), 5u);
                expectSame(object->points[4], five[4]);
                break;
            }
            // The count is kept beside the vector, and the two must agree whichever kind used the
            // slot before.
            EXPECT_EQ(object->pointCount, object->points.size());
        }
    }
}

// Resetting in place must leave exactly what freeing and creating the point again leaves,
// whatever the slot held: points of any colour and visibility, a point at -0.0 over 0.0, and
// polylines short and long.
TEST(DisplayTable, ResetToPointsEqualsFreeThenCreate) {
    const std::vector<Point3> two = line(2);
    const std::vector<Point3> five = line(5);
    DisplayObjectTable before;
    before.createPoint({1, 2, 3});                           // 1: white, will get a new place
    before.createPoint({0.0, 0.0, 0.0});                     // 2: 0.0, reset to -0.0
    before.createPolyline(two.data(), 2, DisplayPolyline);   // 3
    before.createPolyline(five.data(), 5, DisplayLineStrip); // 4
    before.createPoint({7, 8, 9});                           // 5: already what it becomes
    before.setColor(5, 255, 20, 20);
    before.createPoint({4, 4, 4}); // 6: hidden, same point
    before.setVisible(6, false);
    before.createPoint({5, 5, 5}); // 7: right point, wrong colour
    const DisplayId ids[] = {1, 2, 3, 4, 5, 6, 7};
    const Point3 points[] = {{9, 9, 9}, {-0.0, 0.0, -0.0}, {1, 1, 1}, {2, 2, 2},
                             {7, 8, 9}, {4, 4, 4},         {5, 5, 5}};

    // Both tables start as copies of the same state, so any difference at the end comes from the
    // two ways of making the points.
    DisplayObjectTable reset = before;
    // The result counts the live ids, not the slots that changed: object 5 already is what it
    // should become and is still part of the 7.
    EXPECT_EQ(reset.resetToPoints(ids, points, 7, 255, 20, 20), 7u);

    DisplayObjectTable rebuilt = before;
    // All seven ids have to be freed before the first point is created. Creation then hands out 1
    // to 7 in order, so points[k] lands at id k + 1, the same pairing that resetToPoints uses.
    for (DisplayId id : ids) {
        rebuilt.free(id);
    }
    for (const Point3& p : points) {
        rebuilt.setColor(rebuilt.createPoint(p), 255, 20, 20);
    }
    expectSameTables(reset, rebuilt);
    // The tables go on alike: the next objects take the same ids.
    EXPECT_EQ(reset.createPolyline(five.data(), 5, DisplayPolyline),
              rebuilt.createPolyline(five.data(), 5, DisplayPolyline));
    expectSameTables(reset, rebuilt);

    // The single form defaults to white, like createPoint.
    DisplayObjectTable single = before;
    // Id 3 holds a polyline here, so the single reset has to change the kind of the object as well
    // as its position.
    ASSERT_TRUE(single.resetToPoint(3, {1, 1, 1}));
    DisplayObjectTable freed = before;
    freed.free(3);
    EXPECT_EQ(freed.createPoint({1, 1, 1}), 3u);
    expectSameTables(single, freed);
}

TEST(DisplayTable, ResetSkipsDeadIds) {
    DisplayObjectTable table;
    table.createPoint({1, 1, 1});
    table.createPoint({2, 2, 2});
    table.free(1);
    // Id 0 is reserved, 1 has been freed and 500 lies outside the table. Only id 2 is live, so the
    // reset reports 1 and must not bring the others to life.
    const DisplayId ids[] = {0, 1, 2, 500};
    const Point3 points[4] = {};
    EXPECT_FALSE(table.resetToPoint(1, {}));
    EXPECT_EQ(table.resetToPoints(ids, points, 4, 1, 2, 3), 1u);
    EXPECT_FALSE(table.isLive(1));
    EXPECT_EQ(table.liveCount(), 1u);
    EXPECT_EQ(table.find(2)->color[2], 3);
}

// nextFreeId only looks ahead and reserves nothing. It has to name the id of the next creation in
// three situations: a table without slots, a full one, and one with holes.
TEST(DisplayTable, NextFreeIdIsTheIdTheNextCreationTakes) {
    DisplayObjectTable table;
    EXPECT_EQ(table.nextFreeId(), 1u); // no slots yet: creation grows the table
    for (int i = 0; i < 19; ++i) {
        table.createPoint({});
    }
    // Slots 1 to 19 are taken, so the answer is 20, an id whose slot does not exist until the
    // creation grows the table.
    EXPECT_EQ(table.nextFreeId(), 20u); // full
    EXPECT_EQ(table.createPoint({}), 20u);
    // Freed in the order 7, 3, 12 but handed out as 3, 7, 12: the value of the id decides, not the
    // time it was freed.
    table.free(7);
    table.free(3);
    table.free(12);
    EXPECT_EQ(table.nextFreeId(), 3u);
    EXPECT_EQ(table.createPoint({}), 3u);
    EXPECT_EQ(table.nextFreeId(), 7u);
    EXPECT_EQ(table.createPoint({}), 7u);
    EXPECT_EQ(table.nextFreeId(), 12u);
    table.freeAll();
    EXPECT_EQ(table.nextFreeId(), 1u);
}

// Every change to a slot raises the revision and nothing else does; a reset since a revision
// reads only the slots that may have changed after it.
TEST(DisplayTable, ChangesSinceARevisionAreFound) {
    // Each change returns the id it touched.
    using Change = DisplayId (*)(DisplayObjectTable&);
    // One entry for each operation under test. The lambdas capture nothing, so they convert to the
    // plain function pointer type Change. A result of 0 means the operation failed, and the test
    // stops on it. For freeTakingPoints success is an empty vector, which is what freeing a single
    // point gives back.
    const std::vector<std::pair<const char*, Change>> changes = {
        {"createPoint", [](DisplayObjectTable& t) { return t.createPoint({}); }},
        {"createPolyline",
         [](DisplayObjectTable& t) {
             const std::vector<Point3> points = line(3);
             return t.createPolyline(points.data(), 3, DisplayPolyline);
         }},
        {"adopted polyline", [](DisplayObjectTable& t) { return t.createPolyline(line(4), 3); }},
        {"movePoint",
         [](DisplayObjectTable& t) {
             return t.movePoint(70, {1, 1, 1}) ? 70u : 0u;
         }},
        {"resetToPoint",
         [](DisplayObjectTable& t) {
             return t.resetToPoint(70, {2, 2, 2}) ? 70u : 0u;
         }},
        {"setColor", [](DisplayObjectTable& t) { return t.setColor(70, 1, 2, 3) ? 70u : 0u; }},
        {"setVisible", [](DisplayObjectTable& t) { return t.setVisible(70, false) ? 70u : 0u; }},
        {"free", [](DisplayObjectTable& t) { return t.free(70) ? 70u : 0u; }},
        {"freeTakingPoints",
         [](DisplayObjectTable& t) { return t.freeTakingPoints(70).empty() ? 70u : 0u; }},
    };
    // The base table holds 150 visible points at (k, 0, 0) with ids 1 to 150, in the colour the
    // resets ask for. That is enough to spread over three blocks of 64 ids.
    std::vector<DisplayId> ids;
    std::vector<Point3> shown;
    DisplayObjectTable base;
    for (int k = 0; k < 150; ++k) {
        shown.emplace_back(k, 0, 0);
        ids.push_back(base.createPoint(shown.back()));
        base.setColor(ids.back(), 255, 20, 20);
    }
    // The target positions differ from the stored ones in y alone, so y = 1 shows that a slot was
    // reset and y = 0 that it was skipped.
    std::vector<Point3> moved = shown;
    for (Point3& p : moved) {
        p.y = 1;
    }
    // The ids of base are the run 1 .. 150, so both forms of the reset apply.
    using Reset = void (*)(DisplayObjectTable&, const std::vector<DisplayId>&,
                           const std::vector<Point3>&, std::uint64_t);
    // Passes the ids one by one, in the form that also works for ids with gaps between them.
    const Reset listed = [](DisplayObjectTable& t, const std::vector<DisplayId>& ids,
                            const std::vector<Point3>& points, std::uint64_t since) {
        t.resetChangedPoints(ids.data(), points.data(), ids.size(), 255, 20, 20, since);
    };
    // Passes just the first id and a length, so point k goes to id ids.front() + k. This is right
    // only while the ids follow one another without a gap.
    const Reset range = [](DisplayObjectTable& t, const std::vector<DisplayId>& ids,
                           const std::vector<Point3>& points, std::uint64_t since) {
        t.resetChangedPointRange(ids.front(), points.data(), ids.size(), 255, 20, 20, since);
    };
    for (const Reset reset : {listed, range}) {
        for (const auto& [name, change] : changes) {
            SCOPED_TRACE(std::string(name) + (reset == listed ? ", listed" : ", range"));
            // A fresh copy for each change keeps the effects of one operation out of the next.
            DisplayObjectTable table = base;
            const std::uint64_t since = table.revision();
            // Queries and a reset to what is there already change nothing.
            EXPECT_EQ(table.resetToPoints(ids.data(), shown.data(), ids.size(), 255, 20, 20), 150u);
            table.nextFreeId();
            EXPECT_NE(table.find(70), nullptr);
            EXPECT_EQ(table.revision(), since);

            const DisplayId touched = change(table);
            ASSERT_NE(touched, 0u);
            EXPECT_GT(table.revision(), since);
            // Asked for points moved in y, only the slots that share a block with the one touched
            // are read and reset; a freed one stays free.
            reset(table, ids, moved, since);
            for (DisplayId id : ids) {
                const DisplayObject* object = table.find(id);
                // After free and freeTakingPoints the touched id has no object, and the reset must
                // leave it that way. A missing object under another id is an error.
                if (id == touched && object == nullptr) {
                    continue;
                }
                ASSERT_NE(object, nullptr) << id;
                EXPECT_TRUE(object->visible) << id;
                EXPECT_EQ(object->color[1], 20) << id;
                // Blocks are 64 ids wide. For id 70 the block is 70 / 64 = 1, so ids 64 to 127 get
                // y = 1 while 1 to 63 and 128 to 150 keep y = 0. A creation takes id 151, which
                // lies in block 2, so there ids 128 to 150 are the ones reset.
                EXPECT_EQ(object->points[0].y, id / 64 == touched / 64 ? 1 : 0) << id;
            }
        }
    }
    // Assigning a table counts as a change of every slot, so that nothing known of the old
    // contents is taken for the new; since 0 knows nothing.
    for (const Reset reset : {listed, range}) {
        for (const std::uint64_t since : {base.revision(), std::uint64_t{0}}) {
            DisplayObjectTable table;
            // Deliberately an assignment to an existing table. Written as an initialisation it
            // would be a copy construction, which is not the operation meant here.
            table = base;
            reset(table, ids, moved, since);
            for (DisplayId id : ids) {
                EXPECT_EQ(table.find(id)->points[0].y, 1) << id;
            }
        }
    }
}

namespace {

// Rows of points, each point its own position.
std::shared_ptr<PointRows> gridOf(int rows, int columns) {
    // Row j, column i holds (i + 0.25, j - 0.5, i * j), for example (3.25, 1.5, 6) for row 2,
    // column 3. The rows sit behind a shared pointer because the table keeps a reference to them.
    auto grid = std::make_shared<PointRows>(rows, std::vector<Point3>(columns));
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            (*grid)[j][i] = Point3(i + 0.25, j - 0.5, i * j);
        }
    }
    return grid;
}

// A table as other objects leave it before the points are made, and the same objects made one
// by one: createPoints must give what createPoint and setColor would, id for id.
struct PointsCase {
    // Becomes part of the test's name, so it has to be unique among the cases and made of letters,
    // digits or underscores.
    const char* name;
    // Run once on each of the two tables, so it must do the same both times for them to start out
    // equal.
    std::function<void(DisplayObjectTable&)> before;
};

// GoogleTest finds this function by argument-dependent lookup and uses it to print the parameter.
// It has to stay in the namespace of PointsCase; without it the parameter would be printed as raw
// bytes.
void PrintTo(const PointsCase& c, std::ostream* os) {
    *os << c.name;
}

// Carries nothing but the parameter; the tables are built in the test body.
class SharedPoints : public testing::TestWithParam<PointsCase> {};

TEST_P(SharedPoints, GiveWhatPointsCreatedOneByOneGive) {
    const auto rows = gridOf(7, 13);
    DisplayObjectTable shared;
    DisplayObjectTable single;
    GetParam().before(shared);
    GetParam().before(single);
    // The 7 by 13 grid makes 91 points. Instead of 91 ids the call returns stretches, runs of
    // consecutive ids given by their first id and their count.
    const std::vector<PointStretch> stretches = shared.createPoints(rows, 255, 20, 20);
    std::vector<DisplayId> ids;
    for (const auto& row : *rows) {
        for (const Point3& p : row) {
            ids.push_back(single.createPoint(p));
            single.setColor(ids.back(), 255, 20, 20);
        }
    }
    // Writes the stretches out as single ids in order. The comparison then checks both which ids
    // were taken and that points were assigned row by row, left to right.
    std::vector<DisplayId> given;
    for (const PointStretch& s : stretches) {
        for (DisplayId k = 0; k < s.count; ++k) {
            given.push_back(s.first + k);
        }
    }
    EXPECT_EQ(given, ids);
    expectSameTables(shared, single);
    // Later objects take the same ids as well.
    const std::vector<Point3> strip = line(3);
    EXPECT_EQ(shared.createPolyline(strip.data(), 3, DisplayPolyline),
              single.createPolyline(strip.data(), 3, DisplayPolyline));
    EXPECT_EQ(shared.createPoint({}), single.createPoint({}));
    // Changes to single points of a stretch, and their frees, act as on points of their own.
    for (DisplayObjectTable* t : {&shared, &single}) {
        t->movePoint(ids[3], {9, 9, 9});
        t->setColor(ids[40], 0, 255, 0);
        t->setVisible(ids[41], false);
        t->free(ids[42]);
        t->free(ids.back());
    }
    expectSameTables(shared, single);
    EXPECT_EQ(shared.type(ids[42]), DisplayFree);
    Point3 moved;
    ASSERT_TRUE(shared.copyPoints(ids[3], &moved));
    EXPECT_EQ(moved.x, 9);
    // Two of the points are dead already at this stage. freePoints has to pass over them just as
    // free() does on the other table, where it returns false and changes nothing.
    shared.freePoints(stretches);
    for (DisplayId id : ids) {
        single.free(id);
    }
    expectSameTables(shared, single);
}

INSTANTIATE_TEST_SUITE_P(Tables, SharedPoints,
                         testing::Values(PointsCase{"Empty", [](DisplayObjectTable&) {}},
                                         PointsCase{"FullToTheEnd",
                                                    [](DisplayObjectTable& t) {
                                                        // 19 points leave no free slot, so the points under
                                                        // test begin at id 20 and the table has to grow for
                                                        // them.
                                                        for (int k = 0; k < 19; ++k) {
                                                            t.createPoint({});
                                                        }
                                                    }},
                                         PointsCase{"HolesBelow",
                                                    [](DisplayObjectTable& t) {
                                                        for (int k = 0; k < 30; ++k) {
                                                            t.createPoint({});
                                                        }
                                                        // Leaves holes at 2, 5, 6 and 29 below the last id
                                                        // 30. The 91 points fill these four first and
                                                        // continue with 31 to 117, so they cannot form one
                                                        // stretch.
                                                        for (DisplayId id : {2u, 5u, 6u, 29u}) {
                                                            t.free(id);
                                                        }
                                                    }},
                                         PointsCase{"AnotherStretchAndHolesAround",
                                                    [](DisplayObjectTable& t) {
                                                        t.createPoint({});
                                                        t.createPoint({});
                                                        // With ids 1 and 2 taken, the 120 points of this
                                                        // earlier grid get ids 3 to 122.
                                                        t.createPoints(gridOf(3, 40), 1, 2, 3);
                                                        t.free(2);
                                                        // Fills id 2 again, the lowest free one. The
                                                        // creation after it finds nothing free up to 122 and
                                                        // takes 123, just behind the earlier stretch.
                                                        t.createPoint({});
                                                        t.createPoint({});
                                                        t.free(124);
                                                    }}),
                         [](const testing::TestParamInfo<PointsCase>& info) {
                             // Replaces the default numbering of the cases by their names, so a
                             // failing one can be recognised in the output.
                             return std::string(info.param.name);
                         });

TEST(SharedPointsReset, BringsBackWhatFreeingAndCreatingAgainWouldGive) {
    const auto rows = gridOf(4, 30);
    DisplayObjectTable table;
    table.createPoint({});
    const std::vector<PointStretch> stretches = table.createPoints(rows, 255, 20, 20);
    // A copy taken before any change, used as the state the reset has to restore.
    const DisplayObjectTable fresh = table;
    const DisplayId first = stretches.front().first;
    table.movePoint(first + 5, {7, 7, 7});
    table.setColor(first + 6, 1, 1, 1);
    table.setVisible(first + 7, false);
    // A freed point's id taken by another object: the reset makes it a point again, as freeing
    // every id and creating the points would.
    table.free(first + 8);
    const std::vector<Point3> strip = line(2);
    // Id 1 and the stretch from 2 to 121 are taken, so the freed id 10 is the lowest free one and
    // goes to the polyline.
    ASSERT_EQ(table.createPolyline(strip.data(), 2, DisplayPolyline), first + 8);
    ASSERT_TRUE(table.resetPoints(stretches, rows.get(), 255, 20, 20));
    expectSameTables(table, fresh);

    // Not for other rows, and not when a new creation would take a free id below the last:
    // one of the stretch's own freed points, or one before it.
    EXPECT_FALSE(table.resetPoints(stretches, gridOf(4, 30).get(), 255, 20, 20));
    // Id 11 is free now. Creating the points again would still be possible, but the ids would no
    // longer be settled by the stretch alone, so the reset declines and the caller has to take
    // another way.
    table.free(first + 9);
    EXPECT_FALSE(table.resetPoints(stretches, rows.get(), 255, 20, 20));
    // resetToPoint acts on live objects and so cannot revive the freed id; a creation is needed
    // for that.
    table.resetToPoint(first + 9, {});
    EXPECT_FALSE(table.isLive(first + 9));
    // Point 9 of the first row comes back as an ordinary object. With the gap closed the reset is
    // accepted again, even though this id no longer came from createPoints.
    ASSERT_EQ(table.createPoint(rows->at(0).at(9)), first + 9);
    table.setColor(first + 9, 255, 20, 20);
    ASSERT_TRUE(table.resetPoints(stretches, rows.get(), 255, 20, 20));
    // Id 1 lies before the stretch, but a new creation would take it first and shift the points by
    // one id, so this too is refused.
    table.free(1);
    EXPECT_FALSE(table.resetPoints(stretches, rows.get(), 255, 20, 20));
    // Nor once the stretch is gone.
    table.createPoint({});
    table.freePoints(stretches);
    EXPECT_FALSE(table.resetPoints(stretches, rows.get(), 255, 20, 20));
    EXPECT_EQ(table.liveCount(), 1u);
}

TEST(SharedPointsReset, RowsAreSharedNotCopiedAndReleasedWithTheirObjects) {
    auto rows = gridOf(100, 100);
    DisplayObjectTable table;
    const std::vector<PointStretch> stretches = table.createPoints(rows, 255, 20, 20);
    // One reference is held by this test and one by the table, however many points the rows have:
    // here 10000.
    EXPECT_EQ(rows.use_count(), 2);
    // A copy of the table shares them too, so an owner sees that it must not change them.
    {
        const DisplayObjectTable copy = table;
        EXPECT_EQ(rows.use_count(), 3);
    }
    // Freeing a single point must not let go of the rows, since the other 9999 points still show
    // from them.
    table.free(stretches.front().first);
    EXPECT_EQ(rows.use_count(), 2);
    table.freeAll();
    // With no object left the table has dropped its reference, and the test is the sole owner
    // again.
    EXPECT_EQ(rows.use_count(), 1);
    EXPECT_EQ(table.liveCount(), 0u);
    EXPECT_EQ(table.nextFreeId(), 1u);
}

// Random work on two tables, one making its points in shared stretches and one point by point:
// after every step the two must agree slot for slot.
TEST(SharedPoints, AgreeWithPointsOfTheirOwnThroughRandomWork) {
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::uint32_t state = seed;
        // A small generator with fixed seeds, so a failing run can be repeated. The unsigned
        // arithmetic wraps by definition. The lowest bits of such a sequence repeat after a few
        // steps, so they are shifted out. The result lies in 0 to n - 1, and n must not be 0.
        const auto next = [&state](std::uint32_t n) {
            state = state * 1664525u + 1013904223u;
            return (state >> 8) % n;
        };
        DisplayObjectTable shared;
        DisplayObjectTable single;
        // Remembers the stretches together with their rows, because a later reset has to name the
        // very same rows object.
        std::vector<std::pair<std::vector<PointStretch>, std::shared_ptr<PointRows>>> made;
        for (int step = 0; step < 400; ++step) {
            // The maximum keeps the argument above 0 while the table has no slots. With 20 slots
            // the id is 1 to 20, so now and then it is one past the end, and dead ids are tried
            // too.
            const DisplayId id = static_cast<DisplayId>(1 + next(std::max(1u, shared.slotCount())));
            switch (next(9)) {
            case 0: {
                const auto rows =
                    gridOf(1 + static_cast<int>(next(4)), 1 + static_cast<int>(next(90)));
                made.emplace_back(shared.createPoints(rows, 255, 20, 20), rows);
                for (const auto& row : *rows) {
                    for (const Point3& p : row) {
                        single.setColor(single.createPoint(p), 255, 20, 20);
                    }
                }
                break;
            }
            case 1:
                if (!made.empty()) {
                    const std::size_t k = next(static_cast<std::uint32_t>(made.size()));
                    shared.freePoints(made[k].first);
                    // The other table frees the ids of the stretches one at a time, whatever they
                    // hold by then: single points may have been freed earlier and their ids given
                    // to other objects.
                    for (const PointStretch& st : made[k].first) {
                        for (DisplayId m = 0; m < st.count; ++m) {
                            single.free(st.first + m);
                        }
                    }
                    // The entry goes away with its points, so later steps do not free or reset
                    // these stretches again.
                    made.erase(made.begin() + static_cast<std::ptrdiff_t>(k));
                }
                break;
            case 2:
                if (!made.empty()) {
                    const auto& [stretches, rows] =
                        made[next(static_cast<std::uint32_t>(made.size()))];
                    // The reset may be refused, depending on which ids are free. Only an accepted
                    // one is repeated on the other table.
                    if (shared.resetPoints(stretches, rows.get(), 255, 20, 20)) {
                        // What the reset stands for: free every id, then create the points again.
                        std::size_t k = 0;
                        for (const PointStretch& st : stretches) {
                            for (DisplayId m = 0; m < st.count; ++m, ++k) {
                                // Everything is freed before anything is created, otherwise the
                                // new points would not find their old ids free.
                                single.free(st.first + m);
                            }
                        }
                        k = 0;
                        for (const PointStretch& st : stretches) {
                            for (DisplayId m = 0; m < st.count; ++m, ++k) {
                                // k counts through all stretches and is split into row and column.
                                // With 90 columns, k = 95 is row 1, column 5.
                                const Point3& p =
                                    (*rows)[k / (*rows)[0].size()][k % (*rows)[0].size()];
                                // Holds because an accepted reset means no other id below the last
                                // one is free, so creation returns exactly the ids just freed, in
                                // order.
                                ASSERT_EQ(single.createPoint(p), st.first + m);
                                single.setColor(st.first + m, 255, 20, 20);
                            }
                        }
                    }
                }
                break;
            case 3:
                EXPECT_EQ(shared.createPoint({double(step), 1, 2}),
                          single.createPoint({double(step), 1, 2}));
                break;
            case 4: {
                const std::vector<Point3> strip = line(2 + static_cast<int>(next(3)));
                EXPECT_EQ(
                    shared.createPolyline(strip.data(), static_cast<std::uint32_t>(strip.size()),
                                          DisplayPolyline),
                    single.createPolyline(strip.data(), static_cast<std::uint32_t>(strip.size()),
                                          DisplayPolyline));
                break;
            }
            case 5:
                // The results are compared as well as the tables, so both must agree on whether
                // the id was live.
                EXPECT_EQ(shared.free(id), single.free(id));
                break;
            case 6:
                EXPECT_EQ(shared.movePoint(id, {1, double(step), 3}),
                          single.movePoint(id, {1, double(step), 3}));
                break;
            case 7:
                EXPECT_EQ(shared.setColor(id, 1, 2, 3), single.setColor(id, 1, 2, 3));
                EXPECT_EQ(shared.setVisible(id, step % 2 == 0),
                          single.setVisible(id, step % 2 == 0));
                break;
            default:
                EXPECT_EQ(shared.resetToPoint(id, {4, 5, 6}, 9, 9, 9),
                          single.resetToPoint(id, {4, 5, 6}, 9, 9, 9));
                break;
            }
            EXPECT_EQ(shared.nextFreeId(), single.nextFreeId());
            expectSameTables(shared, single);
            // Ends the whole test at the first disagreement. The tables would stay different, and
            // the remaining steps would bury the useful message under repeated ones.
            if (testing::Test::HasFailure()) {
                return;
            }
        }
        shared.freeAll();
        single.freeAll();
        expectSameTables(shared, single);
    }
}

} // namespace

namespace {

// The colours every live point of the table is drawn in, by id.
std::map<DisplayId, std::array<int, 3>> drawnColours(const DisplayObjectTable& t) {
    std::map<DisplayId, std::array<int, 3>> colours;
    // forEachLive takes two callbacks. The first receives objects that have a DisplayObject of
    // their own, the second points that are drawn from shared rows, with their position and three
    // colour bytes.
    t.forEachLive(
        [&](DisplayId id, const DisplayObject& o) {
            // Polylines arrive through this callback too and are left out. The second callback
            // needs no such test, as it is called for points.
            if (o.type == DisplayPoint) {
                colours[id] = {o.color[0], o.color[1], o.color[2]};
            }
        },
        [&](DisplayId id, const Point3&, const std::uint8_t* c) {
            colours[id] = {c[0], c[1], c[2]};
        });
    return colours;
}

TEST(PointColours, EachPointInItsOwnColourUntilTheStretchIsReset) {
    const auto rows = gridOf(3, 4);
    DisplayObjectTable t;
    const std::vector<PointStretch> stretches = t.createPoints(rows, 255, 20, 20);
    ASSERT_EQ(stretches.size(), 1u);
    const DisplayId first = stretches[0].first;
    // Point 5 looked at through find() before the colours come: it takes its colour too.
    ASSERT_NE(t.find(first + 5), nullptr);
    EXPECT_FALSE(t.showsFromRows(first + 5, rows.get()));
    EXPECT_TRUE(t.showsFromRows(first + 6, rows.get()));
    EXPECT_FALSE(t.showsFromRows(stretches[0], rows.get()));
    // Three bytes per point in the order of the points, 36 for the 3 by 4 grid, all set to 7.
    // Index 15 is then the red of point 5 and index 18 the red of point 6.
    auto colours = std::make_shared<std::vector<std::uint8_t>>(3 * 12, 7);
    (*colours)[3 * 5] = 1;
    (*colours)[3 * 6] = 2;
    const std::uint64_t before = t.revision();
    ASSERT_TRUE(t.setPointColours(stretches, rows.get(), colours));
    EXPECT_GT(t.revision(), before);
    std::map<DisplayId, std::array<int, 3>> drawn = drawnColours(t);
    // Point 5 has its own object and point 6 is drawn from the rows, so the two lines check the
    // two places a colour can be kept. Point 11 uses the last three bytes.
    EXPECT_EQ(drawn[first + 5], (std::array<int, 3>{1, 7, 7}));
    EXPECT_EQ(drawn[first + 6], (std::array<int, 3>{2, 7, 7}));
    EXPECT_EQ(drawn[first + 11], (std::array<int, 3>{7, 7, 7}));
    // Too few colours, or rows the stretch does not show: refused.
    EXPECT_FALSE(t.setPointColours(stretches, rows.get(),
                                   std::make_shared<std::vector<std::uint8_t>>(3 * 11)));
    EXPECT_FALSE(t.setPointColours(stretches, gridOf(3, 4).get(), colours));
    // A reset gives them back the one colour.
    ASSERT_TRUE(t.resetPoints(stretches, rows.get(), 255, 20, 20));
    drawn = drawnColours(t);
    EXPECT_EQ(drawn[first + 6], (std::array<int, 3>{255, 20, 20}));
    // The reset also brings point 5 back to the shared rows, so the question about the whole
    // stretch is now answered with true.
    EXPECT_TRUE(t.showsFromRows(stretches[0], rows.get()));
    // Points changed in place by their owner: the slots are stale from that revision on.
    const std::uint64_t unchanged = t.revision();
    // No position is altered here. The call alone has to raise the revision, because the table
    // cannot see its owner writing to the rows.
    t.pointsChanged(first + 2, 3);
    EXPECT_GT(t.revision(), unchanged);
}

} // namespace

// The table of drawable objects: everything the 3-D view shows, addressed by small ids.
#pragma once

#include "kernel/point3.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// Display ids: 0 never names an object.
using DisplayId = std::uint32_t;

enum DisplayObjectType : std::uint32_t {
    DisplayFree = 0,
    DisplayPoint = 1,
    DisplayLabel = 2,
    DisplayPolyline = 3,
    DisplayLineStrip = 4,
    DisplayMarkedPolyline = 5,
};

class DisplayObjectTable;

// The points of one object, in one contiguous run. A single point lies in the object itself:
// a surface has tens of thousands of one-point control objects, and a heap block each would
// double the memory a rebuild walks.
class DisplayPoints {
public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Point3* data() const { return size_ > 1 ? many_.data() : &one_; }
    const Point3* begin() const { return data(); }
    const Point3* end() const { return data() + size_; }
    const Point3& operator[](std::size_t k) const { return data()[k]; }
    const Point3& front() const { return data()[0]; }
    const Point3& back() const { return data()[size_ - 1]; }
    operator std::vector<Point3>() const { return {begin(), end()}; }

private:
    friend class DisplayObjectTable;
    Point3 one_;
    std::uint32_t size_ = 0;
    // The points when there are two or more; empty, with no buffer, otherwise.
    std::vector<Point3> many_;
};

// The fields a rebuild compares, the first point included, come first and lie together.
struct DisplayObject {
    std::uint32_t type = DisplayFree;
    bool visible = false;
    std::uint8_t color[3] = {0, 0, 0};
    std::uint32_t pointCount = 0;
    DisplayPoints points;
    std::vector<char> label;
};

// Rows of points that a table shows without copying them, shared with their owner.
using PointRows = std::vector<std::vector<Point3>>;

// Consecutive ids that createPoints gave, in creation order.
struct PointStretch {
    DisplayId first = 0;
    std::uint32_t count = 0;
    bool operator==(const PointStretch&) const = default;
};

// A growable array of slots; freed ids are reused lowest first and slot 0 is never used.
// Slots are kept in pages, so that the many point objects createPoints makes cost no slot of
// their own: each stretch of them is one record over the shared rows, and only the objects
// changed one by one since then (moved, recoloured, hidden, freed, or a new object in a freed
// one's id) are held apart.
class DisplayObjectTable {
public:
    DisplayObjectTable() = default;
    // Copies share the rows of point stretches with the original, as the original shares them
    // with their owner.
    DisplayObjectTable(const DisplayObjectTable& other);
    // Every slot counts as changed afterwards, so that nothing known of the old contents is
    // taken for the new.
    DisplayObjectTable& operator=(const DisplayObjectTable& other);
    ~DisplayObjectTable();

    // Queries
    bool isLive(DisplayId id) const;
    std::uint32_t slotCount() const { return slotCount_; }
    std::uint32_t liveCount() const { return liveCount_; }
    std::uint32_t type(DisplayId id) const;
    std::uint32_t pointCount(DisplayId id) const;
    // Copies all points of a DisplayPolyline and the first point of any other kind.
    bool copyPoints(DisplayId id, Point3* out) const;
    // Read access; null for a dead id. The object stays where it is until the table changes.
    const DisplayObject* find(DisplayId id) const;
    // The id the next creation takes: the lowest free one, or the first past the end when every
    // slot is in use.
    DisplayId nextFreeId();
    // Calls onObject(id, object) for every live object, and onPoint(id, point, color) for every
    // live point of a stretch that is as createPoints made it (visible), in ascending id order.
    template <typename OnObject, typename OnPoint>
    void forEachLive(OnObject&& onObject, OnPoint&& onPoint) const;

    // Modifications
    DisplayId createPoint(const Point3& p);
    // Returns 0, leaving the slot it took free, when count < 2.
    DisplayId createPolyline(const Point3* points, std::uint32_t count, std::uint32_t kind);
    // The same, taking over the buffer instead of copying it; the buffer is left as it was when
    // the call is refused.
    DisplayId createPolyline(std::vector<Point3>&& points, std::uint32_t kind);
    // One visible point object of colour (r, g, b) for every point of the rectangular rows, row
    // after row, with the ids that as many createPoint calls would give. The points are shown
    // from rows itself, which the table keeps until the objects are freed: the owner changes a
    // shared point only together with movePoint on its object (and copies rows that anyone else
    // holds before changing them). Ragged rows are copied into objects of their own. Returns the
    // ids as ascending stretches.
    std::vector<PointStretch> createPoints(std::shared_ptr<const PointRows> rows, std::uint8_t r,
                                           std::uint8_t g, std::uint8_t b);
    // Turns every object of stretches back into what createPoints(rows, r, g, b) made it, where
    // it is, when that is exactly what freeing them and calling createPoints again would give:
    // each stretch still stands for these very rows (none of it reused by another owner), and
    // no free id lies below the last of them. False, changing nothing, otherwise.
    bool resetPoints(const std::vector<PointStretch>& stretches, const PointRows* rows,
                     std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // Makes the runs of stretches that show the points of `from` show those of `to` instead,
    // where they are; their ids, colours and held-apart objects stay. The caller vouches that
    // `to` holds what `from` holds at every point the runs show from it (a copy of `from`, its
    // differing points moved on their objects first). Returns how many runs took `to`.
    std::size_t rebindPoints(const std::vector<PointStretch>& stretches, const PointRows* from,
                             const std::shared_ptr<const PointRows>& to);
    // Frees every object with an id of stretches, whatever holds the id now.
    void freePoints(const std::vector<PointStretch>& stretches);
    bool movePoint(DisplayId id, const Point3& p);
    // Turns the live object id, in its own slot, into what free(id), createPoint(p) and
    // setColor(r, g, b) give when no lower slot is free: a visible point at p. False for a
    // dead id.
    bool resetToPoint(DisplayId id, const Point3& p, std::uint8_t r = 255, std::uint8_t g = 255,
                      std::uint8_t b = 255);
    // resetToPoint(ids[k], points[k], r, g, b) for k below count; returns how many were live.
    std::size_t resetToPoints(const DisplayId* ids, const Point3* points, std::size_t count,
                              std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // resetToPoints for the ids whose slots may have changed since revision `since`. The caller
    // vouches that at `since` every ids[k] held a visible point at points[k] in colour (r, g, b);
    // the slots that no call has changed since are not read. With since 0 every id is reset.
    void resetChangedPoints(const DisplayId* ids, const Point3* points, std::size_t count,
                            std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint64_t since);
    // resetChangedPoints for the ids first, first + 1, ..., first + count - 1: the slots of the
    // blocks unchanged since `since` are not even looked at.
    void resetChangedPointRange(DisplayId first, const Point3* points, std::size_t count,
                                std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                std::uint64_t since);
    // Shows the objects of stretches, as createPoints made them for rows, each in its own
    // colour: three bytes (r, g, b) per point of rows, in their flat order, shared with the
    // owner, who changes them only together with pointsChanged. Null gives them back their
    // stretch's one colour; resetPoints does too. False, changing nothing, when a stretch no
    // longer stands for rows.
    bool setPointColours(const std::vector<PointStretch>& stretches, const PointRows* rows,
                         std::shared_ptr<const std::vector<std::uint8_t>> colours);
    // The owner changed the shared points (or colours) of ids first ... first + count - 1 in
    // place: what was known of those slots is stale.
    void pointsChanged(DisplayId first, std::uint64_t count) { stampRange(first, count); }
    // True when id is a point that createPoints made over rows and that is shown straight from
    // them: no change of its own (and no look through find) holds it apart.
    bool showsFromRows(DisplayId id, const PointRows* rows) const;
    // The same for every id of a stretch at once.
    bool showsFromRows(const PointStretch& stretch, const PointRows* rows) const;
    // Rises with every change to any slot; a slot untouched since a revision holds what it held
    // then.
    std::uint64_t revision() const { return revision_; }
    bool setColor(DisplayId id, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    bool setVisible(DisplayId id, bool visible);
    bool free(DisplayId id);
    // free(id), handing over the object's point buffer with its points instead of keeping it;
    // empty for a dead id or an object of one point.
    std::vector<Point3> freeTakingPoints(DisplayId id);
    void freeAll();

private:
    // The objects createPoints made for one stretch of ids, over the flat indices
    // offset ... offset + count - 1 of its rows.
    struct PointRun {
        DisplayId first = 0;
        std::uint32_t count = 0;
        // Objects that are still the run's points; the run goes when none is left.
        std::uint32_t live = 0;
        std::shared_ptr<const PointRows> rows;
        std::size_t offset = 0;
        std::size_t columns = 0;
        std::uint8_t color[3] = {0, 0, 0};
        // Per point of rows, when setPointColours gave them; otherwise color for all.
        std::shared_ptr<const std::vector<std::uint8_t>> colours;
        const Point3& point(DisplayId id) const {
            const std::size_t k = offset + (id - first);
            return (*rows)[k / columns][k % columns];
        }
        const std::uint8_t* colorOf(DisplayId id) const {
            return colours ? colours->data() + 3 * (offset + (id - first)) : color;
        }
    };
    // Slots are allocated a page at a time, where an object is first made.
    static constexpr DisplayId kPageSlots = 64;
    using Page = std::unique_ptr<DisplayObject[]>;

    DisplayId allocateSlot();
    // The run that holds id, or null.
    const PointRun* runOf(DisplayId id) const;
    PointRun* runOf(DisplayId id);
    // An id of a run held apart: its point changed, or freed, or taken by another object since.
    struct Member {
        DisplayObject object;
        // The id holds an object of someone else, created after the run's point was freed.
        bool foreign = false;
    };
    // The slot of id outside any run; a free object for a page never allocated.
    const DisplayObject& slot(DisplayId id) const;
    DisplayObject& slotForWriting(DisplayId id);
    // The entry of a run's id, made from the run when it has none yet.
    Member& member(const PointRun& run, DisplayId id) const;
    // Where the object of a free id goes: a page slot, or the entry of a freed run point.
    DisplayObject& storageForNew(DisplayId id);
    // The live object id for a change: a slot, or a run member's entry; null for a dead id.
    DisplayObject* liveForWriting(DisplayId id);
    // How many free ids follow from id on, looking no further than want.
    std::uint64_t freeStretch(DisplayId id, std::uint64_t want) const;
    // Grows the slot count as successive creations up to id `end` - 1 would.
    void growTo(std::uint64_t end);
    // Frees the run's own points; other objects with its ids are freed too, or kept in slots.
    void removeRun(std::size_t index, bool freeOthers);
    // Records a change to slot id under a new revision.
    void stamp(DisplayId id) {
        ++revision_;
        blockRevisions_[id / kBlockSlots] = revision_;
    }
    void stampRange(DisplayId first, std::uint64_t count);
    // Changes are recorded per block of slots, one word for every 64.
    static constexpr DisplayId kBlockSlots = 64;
    // resetToPoint for a live object.
    void resetLiveToPoint(DisplayId id, DisplayObject& object, const Point3& p, std::uint8_t r,
                          std::uint8_t g, std::uint8_t b);
    // A cleared point buffer for a new object, taken from the spares when one is there.
    std::vector<Point3> pointBuffer();
    // Keeps a buffer that an object gave up for later creations, or releases it.
    void recycle(std::vector<Point3>&& buffer);

    std::vector<Page> pages_;
    std::uint32_t slotCount_ = 0;
    // Sorted by first id; no two overlap, and no live slot lies inside one.
    std::vector<PointRun> runs_;
    // Entries of run ids that differ from their run, or were looked at through find(); a
    // freed point's entry is a free object, which a later creation may take.
    mutable std::map<DisplayId, Member> members_;
    // Point buffers of freed small polylines, kept for the next creations: a rebuild frees and
    // recreates every curve, and the heap traffic would add up.
    std::vector<std::vector<Point3>> spareBuffers_;
    // A cleared buffer of room for count points, the smallest large spare that fits, if any.
    std::vector<Point3> largeBuffer(std::size_t count);
    // Keeps a freed polyline's buffer, within a few of bounded size: the frame's circles are
    // freed and redrawn on every move of the evaluation point.
    void keepLargeBuffer(std::vector<Point3>&& buffer);
    std::vector<std::vector<Point3>> largeSpares_;
    // The revision of the last change to a slot of each block; 0 for blocks never changed.
    std::vector<std::uint64_t> blockRevisions_;
    std::uint64_t revision_ = 0;
    std::uint32_t liveCount_ = 0;
    // Every id from 1 up to here is live or in a run.
    DisplayId lowestFree_ = 1;
};

template <typename OnObject, typename OnPoint>
void DisplayObjectTable::forEachLive(OnObject&& onObject, OnPoint&& onPoint) const {
    std::size_t next = 0;
    DisplayId id = 1;
    while (id < slotCount_) {
        if (next < runs_.size() && runs_[next].first == id) {
            const PointRun& run = runs_[next++];
            auto entry = members_.lower_bound(run.first);
            std::size_t row = run.offset / run.columns;
            std::size_t column = run.offset % run.columns;
            for (DisplayId m = run.first; m < run.first + run.count; ++m) {
                if (entry != members_.end() && entry->first == m) {
                    if (entry->second.object.type != DisplayFree) {
                        onObject(m, entry->second.object);
                    }
                    ++entry;
                } else {
                    onPoint(m, (*run.rows)[row][column], run.colorOf(m));
                }
                if (++column == run.columns) {
                    column = 0;
                    ++row;
                }
            }
            id = run.first + run.count;
            continue;
        }
        const DisplayId stop = next < runs_.size() ? runs_[next].first : slotCount_;
        while (id < stop) {
            const std::size_t page = id / kPageSlots;
            if (page >= pages_.size() || !pages_[page]) {
                id = std::min<DisplayId>(stop, static_cast<DisplayId>((page + 1) * kPageSlots));
                continue;
            }
            const DisplayObject& object = pages_[page][id % kPageSlots];
            if (object.type != DisplayFree) {
                onObject(id, object);
            }
            ++id;
        }
    }
}

// The process-wide table that the editor draws.
DisplayObjectTable& displayObjectTable();

// The operations below act on the process-wide table.
bool isLiveDisplayObject(DisplayId id);
DisplayId createPointObject(const Point3& p);
DisplayId createPolylineObject(const Point3* points, std::uint32_t count, std::uint32_t kind);
bool movePointObject(DisplayId id, const Point3& p);
bool setDisplayObjectColor(DisplayId id, std::uint8_t r, std::uint8_t g, std::uint8_t b);
bool freeDisplayObject(DisplayId id);
void freeAllDisplayObjects();
std::uint32_t displayObjectType(DisplayId id);
std::uint32_t displayObjectPointCount(DisplayId id);
bool copyDisplayObjectPoints(DisplayId id, Point3* out);

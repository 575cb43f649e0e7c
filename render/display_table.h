// The table of drawable objects: everything the 3-D view shows, addressed by small ids.
#pragma once

#include "kernel/point3.h"

#include <cstddef>
#include <cstdint>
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

// A growable array of slots; freed ids are reused lowest first and slot 0 is never used.
class DisplayObjectTable {
public:
    DisplayObjectTable() = default;
    DisplayObjectTable(const DisplayObjectTable&) = default;
    // Every slot counts as changed afterwards, so that nothing known of the old contents is
    // taken for the new.
    DisplayObjectTable& operator=(const DisplayObjectTable& other);

    // Queries
    bool isLive(DisplayId id) const;
    std::uint32_t slotCount() const { return static_cast<std::uint32_t>(slots_.size()); }
    std::uint32_t liveCount() const { return liveCount_; }
    std::uint32_t type(DisplayId id) const;
    std::uint32_t pointCount(DisplayId id) const;
    // Copies all points of a DisplayPolyline and the first point of any other kind.
    bool copyPoints(DisplayId id, Point3* out) const;
    // Read access for the draw pass; null for a dead id.
    const DisplayObject* find(DisplayId id) const;
    // The id the next creation takes: the lowest free one, or the first past the end when every
    // slot is in use.
    DisplayId nextFreeId();

    // Modifications
    DisplayId createPoint(const Point3& p);
    // Returns 0, leaving the slot it took free, when count < 2.
    DisplayId createPolyline(const Point3* points, std::uint32_t count, std::uint32_t kind);
    // The same, taking over the buffer instead of copying it; the buffer is left as it was when
    // the call is refused.
    DisplayId createPolyline(std::vector<Point3>&& points, std::uint32_t kind);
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
    DisplayId allocateSlot();
    // Records a change to slot id under a new revision.
    void stamp(DisplayId id) {
        ++revision_;
        blockRevisions_[id / kBlockSlots] = revision_;
    }
    // Changes are recorded per block of slots, one word for every 64.
    static constexpr DisplayId kBlockSlots = 64;
    // resetToPoint for a live slot.
    void resetLiveToPoint(DisplayId id, const Point3& p, std::uint8_t r, std::uint8_t g,
                          std::uint8_t b);
    // A cleared point buffer for a new object, taken from the spares when one is there.
    std::vector<Point3> pointBuffer();
    // Keeps a buffer that an object gave up for later creations, or releases it.
    void recycle(std::vector<Point3>&& buffer);
    std::vector<DisplayObject> slots_;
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
    // Every slot from 1 up to here is live.
    DisplayId lowestFree_ = 1;
};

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

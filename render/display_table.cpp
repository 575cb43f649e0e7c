// The display object table's data operations; nothing here calls OpenGL.
#include "render/display_table.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace {

// The table grows by this many slots whenever every slot is in use.
constexpr std::uint32_t kGrowthStep = 20;

// Freed point buffers up to this capacity are kept for reuse; larger ones go back to the heap.
constexpr std::size_t kSpareCapacity = 2;
// Larger freed buffers kept, and the most points one of them may hold.
constexpr std::size_t kLargeSpareCount = 4;
constexpr std::size_t kLargeSpareCapacity = 4096;

} // namespace

DisplayObjectTable& DisplayObjectTable::operator=(const DisplayObjectTable& other) {
    if (this == &other) {
        return *this;
    }
    const std::uint64_t later = std::max(revision_, other.revision_) + 1;
    slots_ = other.slots_;
    spareBuffers_ = other.spareBuffers_;
    largeSpares_ = other.largeSpares_;
    blockRevisions_.assign(other.blockRevisions_.size(), later);
    revision_ = later;
    liveCount_ = other.liveCount_;
    lowestFree_ = other.lowestFree_;
    return *this;
}

bool DisplayObjectTable::isLive(DisplayId id) const {
    return id < slots_.size() && slots_[id].type != DisplayFree;
}

std::uint32_t DisplayObjectTable::type(DisplayId id) const {
    return id < slots_.size() ? slots_[id].type : DisplayFree;
}

std::uint32_t DisplayObjectTable::pointCount(DisplayId id) const {
    return isLive(id) ? slots_[id].pointCount : 0;
}

bool DisplayObjectTable::copyPoints(DisplayId id, Point3* out) const {
    if (!isLive(id) || out == nullptr) {
        return false;
    }
    const DisplayObject& object = slots_[id];
    const std::size_t n = object.type == DisplayPolyline ? object.points.size() : 1;
    std::copy_n(object.points.data(), std::min(n, object.points.size()), out);
    return true;
}

const DisplayObject* DisplayObjectTable::find(DisplayId id) const {
    return isLive(id) ? &slots_[id] : nullptr;
}

DisplayId DisplayObjectTable::nextFreeId() {
    DisplayId id = std::max<DisplayId>(lowestFree_, 1);
    while (id < slots_.size() && slots_[id].type != DisplayFree) {
        ++id;
    }
    // Every slot below the one found is live, so the hint may move up to it.
    lowestFree_ = id;
    return id;
}

DisplayId DisplayObjectTable::allocateSlot() {
    // No slot below lowestFree_ is free, so the scan starts there: filling a table of n objects
    // costs n steps, not n * n / 2, and the lowest free id still comes first.
    for (int pass = 0; pass < 2; ++pass) {
        for (DisplayId id = std::max<DisplayId>(lowestFree_, 1); id < slots_.size(); ++id) {
            if (slots_[id].type == DisplayFree) {
                lowestFree_ = id;
                return id;
            }
        }
        lowestFree_ = static_cast<DisplayId>(slots_.size());
        slots_.resize(slots_.size() + kGrowthStep);
        blockRevisions_.resize((slots_.size() + kBlockSlots - 1) / kBlockSlots, 0);
    }
    return 0; // not reached: the grown slots are free
}

std::vector<Point3> DisplayObjectTable::pointBuffer() {
    if (spareBuffers_.empty()) {
        return {};
    }
    std::vector<Point3> buffer = std::move(spareBuffers_.back());
    spareBuffers_.pop_back();
    return buffer;
}

std::vector<Point3> DisplayObjectTable::largeBuffer(std::size_t count) {
    std::size_t best = largeSpares_.size();
    for (std::size_t k = 0; k < largeSpares_.size(); ++k) {
        const std::size_t capacity = largeSpares_[k].capacity();
        if (capacity >= count &&
            (best == largeSpares_.size() || capacity < largeSpares_[best].capacity())) {
            best = k;
        }
    }
    if (best == largeSpares_.size()) {
        return {};
    }
    std::vector<Point3> buffer = std::move(largeSpares_[best]);
    largeSpares_[best] = std::move(largeSpares_.back());
    largeSpares_.pop_back();
    return buffer;
}

void DisplayObjectTable::recycle(std::vector<Point3>&& buffer) {
    if (buffer.capacity() != 0 && buffer.capacity() <= kSpareCapacity) {
        buffer.clear();
        spareBuffers_.push_back(std::move(buffer));
    } else if (buffer.capacity() > kSpareCapacity) {
        keepLargeBuffer(std::move(buffer));
    }
}

void DisplayObjectTable::keepLargeBuffer(std::vector<Point3>&& buffer) {
    if (buffer.capacity() > kLargeSpareCapacity) {
        return;
    }
    buffer.clear();
    if (largeSpares_.size() < kLargeSpareCount) {
        largeSpares_.push_back(std::move(buffer));
        return;
    }
    // Full: the larger buffer fits more polylines, so it replaces the smallest spare.
    auto smallest =
        std::min_element(largeSpares_.begin(), largeSpares_.end(),
                         [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
    if (smallest->capacity() < buffer.capacity()) {
        *smallest = std::move(buffer);
    }
}

DisplayId DisplayObjectTable::createPoint(const Point3& p) {
    const DisplayId id = allocateSlot();
    stamp(id);
    DisplayObject& object = slots_[id];
    object = DisplayObject{};
    ++liveCount_;
    object.type = DisplayPoint;
    object.visible = true;
    object.color[0] = object.color[1] = object.color[2] = 255;
    object.points.one_ = p;
    object.points.size_ = 1;
    object.pointCount = 1;
    return id;
}

DisplayId DisplayObjectTable::createPolyline(const Point3* points, std::uint32_t count,
                                             std::uint32_t kind) {
    // The slot is taken first, so a refused call still grows a full table.
    const DisplayId id = allocateSlot();
    // Kind 0 would hand back the id of a slot that still reads as free.
    if (count < 2 || points == nullptr || kind == DisplayFree) {
        return 0;
    }
    stamp(id);
    DisplayObject& object = slots_[id];
    object = DisplayObject{};
    object.points.many_ = count <= kSpareCapacity ? pointBuffer() : largeBuffer(count);
    object.points.many_.assign(points, points + count);
    object.points.size_ = count;
    ++liveCount_;
    object.type = kind;
    object.visible = true;
    object.color[0] = object.color[1] = object.color[2] = 255;
    object.pointCount = count;
    return id;
}

DisplayId DisplayObjectTable::createPolyline(std::vector<Point3>&& points, std::uint32_t kind) {
    const DisplayId id = allocateSlot();
    const std::size_t count = points.size();
    if (count < 2 || count > UINT32_MAX || kind == DisplayFree) {
        return 0;
    }
    stamp(id);
    DisplayObject& object = slots_[id];
    object = DisplayObject{};
    object.points.many_ = std::move(points);
    object.points.size_ = static_cast<std::uint32_t>(count);
    ++liveCount_;
    object.type = kind;
    object.visible = true;
    object.color[0] = object.color[1] = object.color[2] = 255;
    object.pointCount = static_cast<std::uint32_t>(count);
    return id;
}

bool DisplayObjectTable::movePoint(DisplayId id, const Point3& p) {
    if (!isLive(id) || slots_[id].type != DisplayPoint) {
        return false;
    }
    stamp(id);
    slots_[id].points.one_ = p;
    return true;
}

bool DisplayObjectTable::resetToPoint(DisplayId id, const Point3& p, std::uint8_t r, std::uint8_t g,
                                      std::uint8_t b) {
    if (!isLive(id)) {
        return false;
    }
    resetLiveToPoint(id, p, r, g, b);
    return true;
}

namespace {

// Bit for bit, so that a -0.0 replaces a 0.0 as a fresh object would.
bool samePoint(const Point3& a, const Point3& b) {
    return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
           std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) &&
           std::bit_cast<std::uint64_t>(a.z) == std::bit_cast<std::uint64_t>(b.z) &&
           a.reserved[0] == b.reserved[0] && a.reserved[1] == b.reserved[1] &&
           a.reserved[2] == b.reserved[2];
}

} // namespace

std::size_t DisplayObjectTable::resetToPoints(const DisplayId* ids, const Point3* points,
                                              std::size_t count, std::uint8_t r, std::uint8_t g,
                                              std::uint8_t b) {
    const std::size_t slotCount = slots_.size();
    DisplayObject* slots = slots_.data();
    std::size_t live = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const DisplayId id = ids[k];
        if (id >= slotCount || slots[id].type == DisplayFree) {
            continue;
        }
        ++live;
        DisplayObject& object = slots[id];
        // A rebuild mostly finds the point and its colour already in place; leaving the slot
        // clean spares writing it back. The label is not read: a point never has one, as every
        // path that makes a point starts from a cleared object.
        if (object.type == DisplayPoint && object.visible && object.color[0] == r &&
            object.color[1] == g && object.color[2] == b &&
            samePoint(object.points.one_, points[k])) {
            continue;
        }
        resetLiveToPoint(id, points[k], r, g, b);
    }
    return live;
}

void DisplayObjectTable::resetChangedPoints(const DisplayId* ids, const Point3* points,
                                            std::size_t count, std::uint8_t r, std::uint8_t g,
                                            std::uint8_t b, std::uint64_t since) {
    if (since == 0) {
        resetToPoints(ids, points, count, r, g, b);
        return;
    }
    const std::size_t slotCount = slots_.size();
    for (std::size_t k = 0; k < count; ++k) {
        const DisplayId id = ids[k];
        // A rebuild after a drag finds one block changed among hundreds; only its slots and
        // points are read.
        if (id < slotCount && blockRevisions_[id / kBlockSlots] > since) {
            resetToPoints(&ids[k], &points[k], 1, r, g, b);
        }
    }
}

void DisplayObjectTable::resetChangedPointRange(DisplayId first, const Point3* points,
                                                std::size_t count, std::uint8_t r, std::uint8_t g,
                                                std::uint8_t b, std::uint64_t since) {
    const std::uint64_t end = static_cast<std::uint64_t>(first) + count;
    std::uint64_t id = first;
    while (id < end) {
        const std::uint64_t block = id / kBlockSlots;
        const std::uint64_t blockEnd = std::min(end, (block + 1) * kBlockSlots);
        if (since == 0 || block >= blockRevisions_.size() || blockRevisions_[block] > since) {
            for (; id < blockEnd; ++id) {
                const DisplayId one = static_cast<DisplayId>(id);
                resetToPoints(&one, &points[id - first], 1, r, g, b);
            }
        }
        id = blockEnd;
    }
}

void DisplayObjectTable::resetLiveToPoint(DisplayId id, const Point3& p, std::uint8_t r,
                                          std::uint8_t g, std::uint8_t b) {
    stamp(id);
    DisplayObject& object = slots_[id];
    // A point is rewritten where it lies; anything else is cleared first, its buffer kept
    // as a freed one would be.
    if (object.type != DisplayPoint) {
        recycle(std::move(object.points.many_));
        object = DisplayObject{};
    }
    object.points.one_ = p;
    object.points.size_ = 1;
    object.type = DisplayPoint;
    object.visible = true;
    object.color[0] = r;
    object.color[1] = g;
    object.color[2] = b;
    object.pointCount = 1;
}

bool DisplayObjectTable::setColor(DisplayId id, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (!isLive(id)) {
        return false;
    }
    stamp(id);
    std::uint8_t* color = slots_[id].color;
    color[0] = r;
    color[1] = g;
    color[2] = b;
    return true;
}

bool DisplayObjectTable::setVisible(DisplayId id, bool visible) {
    if (!isLive(id)) {
        return false;
    }
    stamp(id);
    slots_[id].visible = visible;
    return true;
}

bool DisplayObjectTable::free(DisplayId id) {
    if (!isLive(id)) {
        return false;
    }
    // A freed slot keeps nothing: its label is released and its points go to the spares or back
    // to the heap.
    stamp(id);
    DisplayObject& object = slots_[id];
    recycle(std::move(object.points.many_));
    object = DisplayObject{};
    --liveCount_;
    lowestFree_ = std::min(lowestFree_, id);
    return true;
}

std::vector<Point3> DisplayObjectTable::freeTakingPoints(DisplayId id) {
    std::vector<Point3> points;
    if (isLive(id)) {
        points = std::move(slots_[id].points.many_);
        free(id);
    }
    return points;
}

void DisplayObjectTable::freeAll() {
    for (DisplayId id = 1; id < slots_.size(); ++id) {
        free(id);
    }
}

DisplayObjectTable& displayObjectTable() {
    static DisplayObjectTable table;
    return table;
}

bool isLiveDisplayObject(DisplayId id) {
    return displayObjectTable().isLive(id);
}

DisplayId createPointObject(const Point3& p) {
    return displayObjectTable().createPoint(p);
}

DisplayId createPolylineObject(const Point3* points, std::uint32_t count, std::uint32_t kind) {
    return displayObjectTable().createPolyline(points, count, kind);
}

bool movePointObject(DisplayId id, const Point3& p) {
    return displayObjectTable().movePoint(id, p);
}

bool setDisplayObjectColor(DisplayId id, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return displayObjectTable().setColor(id, r, g, b);
}

bool freeDisplayObject(DisplayId id) {
    return displayObjectTable().free(id);
}

void freeAllDisplayObjects() {
    displayObjectTable().freeAll();
}

std::uint32_t displayObjectType(DisplayId id) {
    return displayObjectTable().type(id);
}

std::uint32_t displayObjectPointCount(DisplayId id) {
    return displayObjectTable().pointCount(id);
}

bool copyDisplayObjectPoints(DisplayId id, Point3* out) {
    return displayObjectTable().copyPoints(id, out);
}

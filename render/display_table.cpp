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

// The object every slot of a page never allocated holds.
const DisplayObject kFreeObject{};

// Bit for bit, so that a -0.0 replaces a 0.0 as a fresh object would.
bool samePoint(const Point3& a, const Point3& b) {
    // Comparing bits also makes a NaN equal to the same NaN, so an unchanged point holding one is
    // not rewritten and stamped on every rebuild.
    return std::bit_cast<std::uint64_t>(a.x) == std::bit_cast<std::uint64_t>(b.x) &&
           std::bit_cast<std::uint64_t>(a.y) == std::bit_cast<std::uint64_t>(b.y) &&
           std::bit_cast<std::uint64_t>(a.z) == std::bit_cast<std::uint64_t>(b.z) &&
           a.reserved[0] == b.reserved[0] && a.reserved[1] == b.reserved[1] &&
           a.reserved[2] == b.reserved[2];
}

} // namespace

// Pages are copied slot by slot, and a page the other table never allocated stays unallocated
// here. The runs are copied as records that go on sharing the same rows. Revisions are carried
// over unchanged, so a block has the same stamp in both tables.
DisplayObjectTable::DisplayObjectTable(const DisplayObjectTable& other)
    : slotCount_(other.slotCount_), runs_(other.runs_), members_(other.members_),
      spareBuffers_(other.spareBuffers_), largeSpares_(other.largeSpares_),
      blockRevisions_(other.blockRevisions_), revision_(other.revision_),
      liveCount_(other.liveCount_), lowestFree_(other.lowestFree_) {
    pages_.resize(other.pages_.size());
    for (std::size_t k = 0; k < pages_.size(); ++k) {
        if (other.pages_[k]) {
            pages_[k].reset(new DisplayObject[kPageSlots]);
            std::copy_n(other.pages_[k].get(), kPageSlots, pages_[k].get());
        }
    }
}

DisplayObjectTable& DisplayObjectTable::operator=(const DisplayObjectTable& other) {
    if (this == &other) {
        return *this;
    }
    // The new revision is later than anything either table has handed out, and every block gets
    // it. With revisions 7 and 12 the result is 13, so a caller that remembers a revision of
    // either table finds all blocks changed.
    const std::uint64_t later = std::max(revision_, other.revision_) + 1;
    DisplayObjectTable copy(other);
    pages_ = std::move(copy.pages_);
    slotCount_ = copy.slotCount_;
    runs_ = std::move(copy.runs_);
    members_ = std::move(copy.members_);
    spareBuffers_ = std::move(copy.spareBuffers_);
    largeSpares_ = std::move(copy.largeSpares_);
    blockRevisions_.assign(other.blockRevisions_.size(), later);
    revision_ = later;
    liveCount_ = copy.liveCount_;
    lowestFree_ = copy.lowestFree_;
    return *this;
}

DisplayObjectTable::~DisplayObjectTable() = default;

// Relies on runs_ being sorted by first id and on runs not overlapping: only the last run starting
// at or before id can hold it. With runs 10..14 and 40..42, id 12 lands on the first run and 2 < 5
// accepts it, while id 20 lands there too and 10 < 5 fails. The pointer is good until runs_ next
// gains or loses a run.
const DisplayObjectTable::PointRun* DisplayObjectTable::runOf(DisplayId id) const {
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), id,
                                        [](DisplayId x, const PointRun& r) { return x < r.first; });
    if (after == runs_.begin()) {
        return nullptr;
    }
    const PointRun& run = *(after - 1);
    return id - run.first < run.count ? &run : nullptr;
}

// The search is written once, in the const overload; the cast only gives back the write access
// this non-const table already has.
DisplayObjectTable::PointRun* DisplayObjectTable::runOf(DisplayId id) {
    return const_cast<PointRun*>(std::as_const(*this).runOf(id));
}

// Reading an id whose page was never allocated gives the shared free object, so lookups cost no
// memory. Runs are not consulted here: a run's ids read as free slots, so callers ask runOf first.
const DisplayObject& DisplayObjectTable::slot(DisplayId id) const {
    const std::size_t page = id / kPageSlots;
    if (page >= pages_.size() || !pages_[page]) {
        return kFreeObject;
    }
    return pages_[page][id % kPageSlots];
}

// The only way to a writable slot, allocating its page on first use. Each page is a heap block of
// its own, so growing pages_ leaves objects on other pages where they are.
DisplayObject& DisplayObjectTable::slotForWriting(DisplayId id) {
    const std::size_t page = id / kPageSlots;
    if (page >= pages_.size()) {
        pages_.resize(page + 1);
    }
    if (!pages_[page]) {
        pages_[page].reset(new DisplayObject[kPageSlots]);
    }
    return pages_[page][id % kPageSlots];
}

// Gives a run's point an object of its own, filled from the shared rows and the run's colour when
// first asked for. After that the entry is the truth for this id, even once it is freed. Because
// find comes through here, merely looking at a point makes an entry, and showsFromRows is then
// false for it.
DisplayObjectTable::Member& DisplayObjectTable::member(const PointRun& run, DisplayId id) const {
    const auto [entry, made] = members_.try_emplace(id);
    if (made) {
        DisplayObject& object = entry->second.object;
        object.type = DisplayPoint;
        object.visible = true;
        std::copy_n(run.colorOf(id), 3, object.color);
        object.pointCount = 1;
        object.points.one_ = run.point(id);
        object.points.size_ = 1;
    }
    return entry->second;
}

// An id inside a run can come up for reuse once its point is freed. The new object then lives in
// the run's member entry, and foreign marks it as not one of the run's own points, so that it is
// left out of the run's live count. Callers overwrite whatever the storage still holds.
DisplayObject& DisplayObjectTable::storageForNew(DisplayId id) {
    if (const PointRun* run = runOf(id)) {
        Member& entry = member(*run, id);
        entry.foreign = true;
        return entry.object;
    }
    return slotForWriting(id);
}

// Gives null for a free id. The read through slot comes before slotForWriting so that a call with
// a free id does not allocate a page. Nothing is stamped here; the caller stamps once it knows it
// will write.
DisplayObject* DisplayObjectTable::liveForWriting(DisplayId id) {
    if (const PointRun* run = runOf(id)) {
        DisplayObject& object = member(*run, id).object;
        return object.type == DisplayFree ? nullptr : &object;
    }
    if (slot(id).type == DisplayFree) {
        return nullptr;
    }
    return &slotForWriting(id);
}

bool DisplayObjectTable::isLive(DisplayId id) const {
    return type(id) != DisplayFree;
}

// A run's id without an entry is an untouched point, so the answer comes without making one. An
// entry may say otherwise: free, or the kind of the object that took the id over.
std::uint32_t DisplayObjectTable::type(DisplayId id) const {
    if (runOf(id) != nullptr) {
        const auto entry = members_.find(id);
        return entry == members_.end() ? DisplayPoint : entry->second.object.type;
    }
    return slot(id).type;
}

// Answers for an untouched point of a run directly, because going through find would make an entry
// for it just to learn that the count is 1.
std::uint32_t DisplayObjectTable::pointCount(DisplayId id) const {
    if (const PointRun* run = runOf(id); run != nullptr && members_.count(id) == 0) {
        return 1;
    }
    const DisplayObject* object = find(id);
    return object != nullptr ? object->pointCount : 0;
}

// The caller provides room for pointCount(id) points. DisplayPolyline objects give all their
// points and other types their first. False means that the id is free or out is null, and nothing
// is written then.
bool DisplayObjectTable::copyPoints(DisplayId id, Point3* out) const {
    if (const PointRun* run = runOf(id); run != nullptr && members_.count(id) == 0) {
        if (out != nullptr) {
            *out = run->point(id);
        }
        return out != nullptr;
    }
    const DisplayObject* object = find(id);
    if (object == nullptr || out == nullptr) {
        return false;
    }
    const std::size_t n = object->type == DisplayPolyline ? object->points.size() : 1;
    std::copy_n(object->points.data(), std::min(n, object->points.size()), out);
    return true;
}

const DisplayObject* DisplayObjectTable::find(DisplayId id) const {
    if (const PointRun* run = runOf(id)) {
        const DisplayObject& object = member(*run, id).object;
        return object.type == DisplayFree ? nullptr : &object;
    }
    const DisplayObject& object = slot(id);
    return object.type == DisplayFree ? nullptr : &object;
}

// Finds the lowest free id but does not reserve it: until an object is stored there, the next call
// returns the same one. Id 0 is skipped because the create calls return it for a refusal. With a
// run on 1..10 the search jumps from 1 to 11 in one step, unless point 4 was freed, when it stops
// at 4. In a full table the result lies just past the last slot.
DisplayId DisplayObjectTable::nextFreeId() {
    DisplayId id = std::max<DisplayId>(lowestFree_, 1);
    while (id < slotCount_) {
        if (const PointRun* run = runOf(id)) {
            // Within a run only a freed point's id is free.
            const DisplayId end = run->first + run->count;
            // A run's point without an entry is live, so only the entries need looking at, and the
            // first free one among them is the lowest free id of the run.
            auto entry = members_.lower_bound(id);
            while (entry != members_.end() && entry->first < end &&
                   entry->second.object.type != DisplayFree) {
                ++entry;
            }
            if (entry != members_.end() && entry->first < end) {
                id = entry->first;
                break;
            }
            id = end;
            continue;
        }
        if (slot(id).type == DisplayFree) {
            break;
        }
        ++id;
    }
    // Every slot below the one found is live or in a run, so the hint may move up to it.
    lowestFree_ = id;
    return id;
}

// Rounds the growth up to whole steps: from 20 slots, an end of 21 adds one step and gives 40,
// while an end of 45 adds two and gives 60. The block count is rounded up as well, so a partly
// filled last block has a revision. It must run before stampRange, which indexes blockRevisions_
// without a check.
void DisplayObjectTable::growTo(std::uint64_t end) {
    if (end > slotCount_) {
        const std::uint64_t steps = (end - slotCount_ + kGrowthStep - 1) / kGrowthStep;
        slotCount_ += static_cast<std::uint32_t>(steps * kGrowthStep);
    }
    blockRevisions_.resize((slotCount_ + kBlockSlots - 1) / kBlockSlots, 0);
}

DisplayId DisplayObjectTable::allocateSlot() {
    // No slot below lowestFree_ is free, so the search starts there: filling a table of n objects
    // costs n steps, not n * n / 2, and the lowest free id still comes first.
    const DisplayId id = nextFreeId();
    growTo(static_cast<std::uint64_t>(id) + 1);
    return id;
}

// Marks every block that the range touches as changed, under one new revision however many ids
// there are. A reader compares a block's stamp with a revision it remembered, so the whole block
// counts as changed even when one slot in it was.
void DisplayObjectTable::stampRange(DisplayId first, std::uint64_t count) {
    if (count == 0) {
        return;
    }
    ++revision_;
    const std::uint64_t last = first + count - 1;
    for (std::uint64_t block = first / kBlockSlots; block <= last / kBlockSlots; ++block) {
        blockRevisions_[block] = revision_;
    }
}

// Hands out a kept buffer of at most kSpareCapacity points, or an empty vector when there is none;
// the caller's assign then allocates as usual.
std::vector<Point3> DisplayObjectTable::pointBuffer() {
    if (spareBuffers_.empty()) {
        return {};
    }
    std::vector<Point3> buffer = std::move(spareBuffers_.back());
    spareBuffers_.pop_back();
    return buffer;
}

// Best fit: the smallest spare that holds count points without growing. With capacities 10, 50 and
// 200, a request for 40 takes the 50 and leaves the 200 for a longer polyline. The gap is filled
// from the back, as the order of the spares has no meaning.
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

// Sorts a released buffer by capacity into one of the two spare lists. A point has no buffer, so
// capacity 0 is dropped. The object's size and type are left as they were, so the caller must
// clear or erase the object afterwards.
void DisplayObjectTable::recycle(std::vector<Point3>&& buffer) {
    if (buffer.capacity() != 0 && buffer.capacity() <= kSpareCapacity) {
        buffer.clear();
        spareBuffers_.push_back(std::move(buffer));
    } else if (buffer.capacity() > kSpareCapacity) {
        keepLargeBuffer(std::move(buffer));
    }
}

// A buffer over the limit is not moved from, so its memory goes when the caller clears the object
// that owns it. With spares of 10, 20, 30 and 40, a buffer of 25 replaces the 10, and one of 8 is
// turned away.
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
    // Stamping comes after allocateSlot, which makes sure that the id's block has a revision to
    // write.
    stamp(id);
    DisplayObject& object = storageForNew(id);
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

// Copies the points into a recycled buffer where one fits. A refused call returns 0 and writes
// nothing to the slot, so the next creation gets the same id.
DisplayId DisplayObjectTable::createPolyline(const Point3* points, std::uint32_t count,
                                             std::uint32_t kind) {
    // The slot is taken first, so a refused call still grows a full table.
    const DisplayId id = allocateSlot();
    // Kind 0 would hand back the id of a slot that still reads as free.
    if (count < 2 || points == nullptr || kind == DisplayFree) {
        return 0;
    }
    stamp(id);
    DisplayObject& object = storageForNew(id);
    object = DisplayObject{};
    // Two points come from the small spares, three or more from the best fitting large one. When a
    // fitting spare turns up, the assign below allocates nothing.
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

// Takes over the caller's buffer instead of copying. The move happens only after the checks, so
// after a refusal the caller still has its points. The upper limit on count is there because the
// size is stored in 32 bits.
DisplayId DisplayObjectTable::createPolyline(std::vector<Point3>&& points, std::uint32_t kind) {
    const DisplayId id = allocateSlot();
    const std::size_t count = points.size();
    if (count < 2 || count > UINT32_MAX || kind == DisplayFree) {
        return 0;
    }
    stamp(id);
    DisplayObject& object = storageForNew(id);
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

// Counts the free ids in a row from id, up to want. With 40 slots, id 30 and want 100, a live slot
// 35 gives 5; if 30 to 39 are all free the answer is the full 100, since the table can grow to
// hold the rest.
std::uint64_t DisplayObjectTable::freeStretch(DisplayId id, std::uint64_t want) const {
    std::uint64_t end = id;
    const std::uint64_t limit = static_cast<std::uint64_t>(id) + want;
    while (end < limit && end < slotCount_) {
        if (runOf(static_cast<DisplayId>(end)) != nullptr) {
            break;
        }
        const std::size_t page = static_cast<std::size_t>(end / kPageSlots);
        if (page >= pages_.size() || !pages_[page]) {
            // A page never allocated is free throughout, up to the next run.
            std::uint64_t pageEnd = (end / kPageSlots + 1) * kPageSlots;
            // Runs do not fill slots, so a run's ids may lie in a page that was never allocated,
            // and the jump has to stop at the next run. The check above has shown that no run
            // covers end itself, so the next one starts beyond it.
            const auto run =
                std::upper_bound(runs_.begin(), runs_.end(), end,
                                 [](std::uint64_t x, const PointRun& r) { return x < r.first; });
            if (run != runs_.end()) {
                pageEnd = std::min<std::uint64_t>(pageEnd, run->first);
            }
            end = std::min(pageEnd, limit);
            continue;
        }
        if (slot(static_cast<DisplayId>(end)).type != DisplayFree) {
            break;
        }
        ++end;
    }
    // Past the last slot every id is free.
    return end >= slotCount_ ? want : end - id;
}

// Creates the points of a rectangular grid as runs that read from the shared rows, without an
// object per point. For 12 points with ids 5 to 9 and everything from 11 on free, it makes a run
// of 5 at id 5 with offset 0 and a run of 7 at id 11 with offset 5. Stretches come back in row
// order, with ascending ids. Rows of unequal length get one object per point.
std::vector<PointStretch> DisplayObjectTable::createPoints(std::shared_ptr<const PointRows> rows,
                                                           std::uint8_t r, std::uint8_t g,
                                                           std::uint8_t b) {
    std::vector<PointStretch> stretches;
    if (!rows || rows->empty()) {
        return stretches;
    }
    const std::size_t columns = (*rows)[0].size();
    bool rectangular = columns > 0;
    // A run stores a single column count to find a point's row and column from its index, so one
    // row of another length rules runs out.
    for (const std::vector<Point3>& row : *rows) {
        rectangular = rectangular && row.size() == columns;
    }
    if (!rectangular) {
        for (const std::vector<Point3>& row : *rows) {
            for (const Point3& p : row) {
                const DisplayId id = createPoint(p);
                setColor(id, r, g, b);
                // An id that follows the last stretch extends it: ids 7, 8 and 12 give the
                // stretches {7, 2} and {12, 1}.
                if (!stretches.empty() && stretches.back().first + stretches.back().count == id) {
                    ++stretches.back().count;
                } else {
                    stretches.push_back({id, 1});
                }
            }
        }
        return stretches;
    }
    const std::uint64_t total = static_cast<std::uint64_t>(rows->size()) * columns;
    std::uint64_t made = 0;
    while (made < total) {
        const DisplayId first = nextFreeId();
        if (runOf(first) != nullptr) {
            // A freed point of another run: this one gets an object of its own there.
            const DisplayId id = createPoint((*rows)[made / columns][made % columns]);
            setColor(id, r, g, b);
            if (!stretches.empty() && stretches.back().first + stretches.back().count == id) {
                ++stretches.back().count;
            } else {
                stretches.push_back({id, 1});
            }
            ++made;
            continue;
        }
        const std::uint64_t count = freeStretch(first, total - made);
        // Room comes first: the stretch may reach past the last slot, and stampRange below needs
        // revisions for all of its blocks.
        growTo(static_cast<std::uint64_t>(first) + count);
        PointRun run;
        run.first = first;
        run.count = static_cast<std::uint32_t>(count);
        run.live = run.count;
        run.rows = rows;
        run.offset = static_cast<std::size_t>(made);
        run.columns = columns;
        run.color[0] = r;
        run.color[1] = g;
        run.color[2] = b;
        // Inserting at the sorted place keeps the order that runOf's binary search needs.
        const auto place =
            std::upper_bound(runs_.begin(), runs_.end(), first,
                             [](DisplayId x, const PointRun& other) { return x < other.first; });
        runs_.insert(place, std::move(run));
        // Entries left from earlier objects of these ids describe nothing now.
        members_.erase(members_.lower_bound(first),
                       members_.lower_bound(static_cast<DisplayId>(first + count)));
        stampRange(first, count);
        liveCount_ += static_cast<std::uint32_t>(count);
        // nextFreeId found nothing free below first, and the whole run is now live, so the hint
        // can move past it.
        lowestFree_ = static_cast<DisplayId>(first + count);
        stretches.push_back({first, static_cast<std::uint32_t>(count)});
        made += count;
    }
    return stretches;
}

// Swaps the rows behind the matching runs and returns how many were swapped. Offset, columns and
// the points held in entries stay as they are, and nothing is stamped, so the new rows must have
// the same shape, and anyone watching revisions sees no change. A null to rebinds nothing.
std::size_t DisplayObjectTable::rebindPoints(const std::vector<PointStretch>& stretches,
                                             const PointRows* from,
                                             const std::shared_ptr<const PointRows>& to) {
    std::size_t rebound = 0;
    for (const PointStretch& stretch : stretches) {
        PointRun* run = runOf(stretch.first);
        if (run != nullptr && run->rows.get() == from && to) {
            run->rows = to;
            ++rebound;
        }
    }
    return rebound;
}

// Brings the runs back to the state in which createPoints would leave them, keeping their ids. All
// checks come before the first change to an object, so on false the caller finds its objects as
// they were and can free and create them instead.
bool DisplayObjectTable::resetPoints(const std::vector<PointStretch>& stretches,
                                     const PointRows* rows, std::uint8_t r, std::uint8_t g,
                                     std::uint8_t b) {
    if (stretches.empty() || rows == nullptr) {
        return false;
    }
    std::size_t offset = 0;
    std::vector<PointRun*> found;
    for (const PointStretch& stretch : stretches) {
        PointRun* run = runOf(stretch.first);
        // Each stretch must be one whole run, and together they must cover the rows from the start
        // without a gap: counts 5 and 7 need offsets 0 and 5.
        if (run == nullptr || run->first != stretch.first || run->count != stretch.count ||
            run->rows.get() != rows || run->offset != offset) {
            return false;
        }
        found.push_back(run);
        offset += stretch.count;
    }
    // A free id below the last one would be taken by a new creation first.
    const PointStretch& last = stretches.back();
    if (nextFreeId() < last.first + last.count) {
        return false;
    }
    for (PointRun* run : found) {
        const auto begin = members_.lower_bound(run->first);
        const auto end = members_.lower_bound(static_cast<DisplayId>(run->first + run->count));
        // Colours set per point count as a different colour even when r, g and b match, because
        // the reset on the next statement drops them.
        const bool recoloured = run->color[0] != r || run->color[1] != g || run->color[2] != b ||
                                run->colours != nullptr;
        run->colours.reset();
        // An untouched run of the right colour is left unstamped, so readers that compare
        // revisions have nothing to update.
        if (begin == end && !recoloured) {
            continue;
        }
        // Only what a member's own entry changed needs stamping; a new colour changes them all.
        if (recoloured) {
            stampRange(run->first, run->count);
        } else {
            for (auto entry = begin; entry != end; ++entry) {
                stamp(entry->first);
            }
        }
        // Objects that took freed points' ids become points again, as freeing every id and
        // creating the points would make them.
        std::uint32_t others = 0;
        for (auto entry = begin; entry != end; ++entry) {
            if (entry->second.foreign && entry->second.object.type != DisplayFree) {
                recycle(std::move(entry->second.object.points.many_));
                ++others;
            }
        }
        members_.erase(begin, end);
        // Own points that were freed come back and objects that took their ids go. In a run of 10
        // with two ids taken over, live is 8 and others is 2, so the total changes by 10 - 8 - 2 =
        // 0.
        liveCount_ += run->count - run->live - others;
        run->live = run->count;
        run->color[0] = r;
        run->color[1] = g;
        run->color[2] = b;
    }
    return true;
}

// Gives the runs a shared array of three bytes per point, counted from the start of the grid and
// not of the run: a run at offset 5 with 7 points needs 3 * 12 = 36 bytes. Null colours take the
// array away again. As in resetPoints, every stretch is checked before any run changes.
bool DisplayObjectTable::setPointColours(const std::vector<PointStretch>& stretches,
                                         const PointRows* rows,
                                         std::shared_ptr<const std::vector<std::uint8_t>> colours) {
    if (stretches.empty() || rows == nullptr) {
        return false;
    }
    std::vector<PointRun*> found;
    for (const PointStretch& stretch : stretches) {
        PointRun* run = runOf(stretch.first);
        if (run == nullptr || run->first != stretch.first || run->count != stretch.count ||
            run->rows.get() != rows ||
            (colours && colours->size() < 3 * (run->offset + std::size_t{run->count}))) {
            return false;
        }
        found.push_back(run);
    }
    for (PointRun* run : found) {
        run->colours = colours;
        stampRange(run->first, run->count);
        // The run's own points held apart (moved, or looked at) take their colour too.
        const auto end = members_.lower_bound(static_cast<DisplayId>(run->first + run->count));
        for (auto entry = members_.lower_bound(run->first); entry != end; ++entry) {
            DisplayObject& object = entry->second.object;
            if (!entry->second.foreign && object.type == DisplayPoint) {
                std::copy_n(run->colorOf(entry->first), 3, object.color);
            }
        }
    }
    return true;
}

// True when the stretch is exactly one run on these rows and no id in it has an entry, so that
// every point is as the rows have it. Equal lower bounds mean that there is no entry between them.
bool DisplayObjectTable::showsFromRows(const PointStretch& stretch, const PointRows* rows) const {
    const PointRun* run = runOf(stretch.first);
    return run != nullptr && run->rows.get() == rows && run->first == stretch.first &&
           run->count == stretch.count &&
           members_.lower_bound(run->first) ==
               members_.lower_bound(static_cast<DisplayId>(run->first + run->count));
}

bool DisplayObjectTable::showsFromRows(DisplayId id, const PointRows* rows) const {
    const PointRun* run = runOf(id);
    return run != nullptr && run->rows.get() == rows && members_.count(id) == 0;
}

// Takes a run out with its own points. Foreign objects within its ids are freed with it when
// freeOthers is set; otherwise they live on under the same ids in ordinary slots and stay in
// liveCount_.
void DisplayObjectTable::removeRun(std::size_t index, bool freeOthers) {
    // A copy, because the record in runs_ is erased before its ids and live count are used for the
    // last time.
    const PointRun run = runs_[index];
    const auto begin = members_.lower_bound(run.first);
    const auto end = members_.lower_bound(static_cast<DisplayId>(run.first + run.count));
    std::vector<std::pair<DisplayId, DisplayObject>> kept;
    for (auto entry = begin; entry != end; ++entry) {
        DisplayObject& object = entry->second.object;
        if (!entry->second.foreign || object.type == DisplayFree) {
            continue;
        }
        if (freeOthers) {
            recycle(std::move(object.points.many_));
            --liveCount_;
        } else {
            kept.emplace_back(entry->first, std::move(object));
        }
    }
    members_.erase(begin, end);
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(index));
    // Other objects with the run's ids move to slots of their own.
    for (auto& [id, object] : kept) {
        slotForWriting(id) = std::move(object);
    }
    // The slots under the run were free when it was made and were not written while it stood, so
    // its ids read as free again without any clearing.
    stampRange(run.first, run.count);
    liveCount_ -= run.live;
    // A kept object may occupy this id. A hint that is too low only costs nextFreeId some steps,
    // whereas one too high would hide free ids.
    lowestFree_ = std::min(lowestFree_, run.first);
}

// A stretch that is still a whole run goes in one step, along with objects that took over ids in
// it. Any other stretch is freed id by id, where ids already free are passed over.
void DisplayObjectTable::freePoints(const std::vector<PointStretch>& stretches) {
    for (const PointStretch& stretch : stretches) {
        const PointRun* run = runOf(stretch.first);
        if (run != nullptr && run->first == stretch.first && run->count == stretch.count) {
            removeRun(static_cast<std::size_t>(run - runs_.data()), true);
            continue;
        }
        // The counter has 64 bits so that a stretch ending at the highest id does not wrap round
        // and loop for ever.
        for (std::uint64_t id = stretch.first; id < stretch.first + std::uint64_t{stretch.count};
             ++id) {
            free(static_cast<DisplayId>(id));
        }
    }
}

// Moving a point of a run writes to its own entry, so the shared rows keep the old position.
// Objects of other types are refused before anything is stamped.
bool DisplayObjectTable::movePoint(DisplayId id, const Point3& p) {
    DisplayObject* object = liveForWriting(id);
    if (object == nullptr || object->type != DisplayPoint) {
        return false;
    }
    stamp(id);
    object->points.one_ = p;
    return true;
}

bool DisplayObjectTable::resetToPoint(DisplayId id, const Point3& p, std::uint8_t r, std::uint8_t g,
                                      std::uint8_t b) {
    DisplayObject* object = liveForWriting(id);
    if (object == nullptr) {
        return false;
    }
    resetLiveToPoint(id, *object, p, r, g, b);
    return true;
}

// Returns how many ids are live, counting those already in place. Free ids are skipped and not
// created anew, so a result below count tells the caller that some objects are gone.
std::size_t DisplayObjectTable::resetToPoints(const DisplayId* ids, const Point3* points,
                                              std::size_t count, std::uint8_t r, std::uint8_t g,
                                              std::uint8_t b) {
    std::size_t live = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const DisplayId id = ids[k];
        const DisplayObject* shown = find(id);
        if (shown == nullptr) {
            continue;
        }
        ++live;
        // A rebuild mostly finds the point and its colour already in place; leaving the slot
        // clean spares writing it back. The label is not read: a point never has one, as every
        // path that makes a point starts from a cleared object.
        if (shown->type == DisplayPoint && shown->visible && shown->color[0] == r &&
            shown->color[1] == g && shown->color[2] == b &&
            samePoint(shown->points.one_, points[k])) {
            continue;
        }
        // find has just shown the id to be live, so the pointer cannot be null here.
        resetLiveToPoint(id, *liveForWriting(id), points[k], r, g, b);
    }
    return live;
}

// since is a table revision the caller remembered, with 0 meaning that everything is checked. For
// since 12, a block stamped 13 is looked at and one stamped 12 is not. Ids past the last slot are
// ignored, which also keeps the block index in range.
void DisplayObjectTable::resetChangedPoints(const DisplayId* ids, const Point3* points,
                                            std::size_t count, std::uint8_t r, std::uint8_t g,
                                            std::uint8_t b, std::uint64_t since) {
    if (since == 0) {
        resetToPoints(ids, points, count, r, g, b);
        return;
    }
    for (std::size_t k = 0; k < count; ++k) {
        const DisplayId id = ids[k];
        // A rebuild after a drag finds one block changed among hundreds; only its slots and
        // points are read.
        if (id < slotCount_ && blockRevisions_[id / kBlockSlots] > since) {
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
        // The test is made once per block, so an unchanged block is skipped without reading its
        // slots. A block past the end of the table is passed on too, where its ids turn out free
        // and are left alone.
        if (since == 0 || block >= blockRevisions_.size() || blockRevisions_[block] > since) {
            for (; id < blockEnd; ++id) {
                const DisplayId one = static_cast<DisplayId>(id);
                resetToPoints(&one, &points[id - first], 1, r, g, b);
            }
        }
        id = blockEnd;
    }
}

// The object must be live already: liveCount_ is not touched. An object that took over a run's id
// stays foreign, since only its contents change.
void DisplayObjectTable::resetLiveToPoint(DisplayId id, DisplayObject& object, const Point3& p,
                                          std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    stamp(id);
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
    DisplayObject* object = liveForWriting(id);
    if (object == nullptr) {
        return false;
    }
    stamp(id);
    object->color[0] = r;
    object->color[1] = g;
    object->color[2] = b;
    return true;
}

// A hidden object stays live: it keeps its id and its place in liveCount_, and its slot is not
// offered for reuse.
bool DisplayObjectTable::setVisible(DisplayId id, bool visible) {
    DisplayObject* object = liveForWriting(id);
    if (object == nullptr) {
        return false;
    }
    stamp(id);
    object->visible = visible;
    return true;
}

// Returns false for an id that is already free, so a second free changes no count. Within a run
// the cleared entry stays behind as the mark that the id is free; without it the point would show
// from the rows again.
bool DisplayObjectTable::free(DisplayId id) {
    if (PointRun* run = runOf(id)) {
        Member& entry = member(*run, id);
        if (entry.object.type == DisplayFree) {
            return false;
        }
        stamp(id);
        recycle(std::move(entry.object.points.many_));
        entry.object = DisplayObject{};
        --liveCount_;
        lowestFree_ = std::min(lowestFree_, id);
        // A foreign object was not in the run's live count, which dropped when the original point
        // was freed. When the last own point goes, the run is removed and foreign objects still in
        // it move to slots. That ends the life of run and entry, so neither may be used
        // afterwards.
        if (entry.foreign) {
            entry.foreign = false;
        } else if (--run->live == 0) {
            removeRun(static_cast<std::size_t>(run - runs_.data()), false);
        }
        return true;
    }
    if (slot(id).type == DisplayFree) {
        return false;
    }
    // A freed slot keeps nothing: its label is released and its points go to the spares or back
    // to the heap.
    stamp(id);
    DisplayObject& object = slotForWriting(id);
    recycle(std::move(object.points.many_));
    object = DisplayObject{};
    --liveCount_;
    lowestFree_ = std::min(lowestFree_, id);
    return true;
}

// The buffer is taken out before the free, so that it goes to the caller and not to the spares.
// The result is empty for a point, whose position is not kept in a buffer, and for a free id.
std::vector<Point3> DisplayObjectTable::freeTakingPoints(DisplayId id) {
    std::vector<Point3> points;
    if (DisplayObject* object = liveForWriting(id)) {
        points = std::move(object->points.many_);
    }
    free(id);
    return points;
}

void DisplayObjectTable::freeAll() {
    // Taking runs from the back means that no others have to shift. With the runs gone, the calls
    // to free below deal with slots alone.
    while (!runs_.empty()) {
        removeRun(runs_.size() - 1, true);
    }
    members_.clear();
    for (std::size_t page = 0; page < pages_.size(); ++page) {
        if (!pages_[page]) {
            continue;
        }
        for (DisplayId k = 0; k < kPageSlots; ++k) {
            const DisplayId id = static_cast<DisplayId>(page * kPageSlots + k);
            // The last page can reach past slotCount_, and ids there are not part of the table.
            // The pages themselves stay allocated for the objects that come next.
            if (id != 0 && id < slotCount_) {
                free(id);
            }
        }
    }
    lowestFree_ = 1;
}

// The one table that the functions below share, made on the first call. Code with a table of its
// own calls the member functions directly.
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

// Returns 0 when the polyline is refused, for fewer than two points, null points or the kind
// DisplayFree.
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

// out needs room for as many points as displayObjectPointCount gives for the same id.
bool copyDisplayObjectPoints(DisplayId id, Point3* out) {
    return displayObjectTable().copyPoints(id, out);
}

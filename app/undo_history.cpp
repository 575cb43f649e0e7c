// The undo history, its bounds and clean index, and the two kinds of step.
#include "app/undo_history.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>

// Copies a whole B-spline surface into a SurfaceModel and back, and keeps a bounded history of
// changes built on such steps. A step is pushed after its change was made: push applies nothing,
// it drops the steps that could be redone, adds the new one and trims the oldest. Steps below
// m_index can be undone, those from m_index on redone, and m_clean is the index at which the
// surface was saved. undo and redo move m_index, and recount m_bytes because a step may change
// size when it runs.
SurfaceModel SurfaceModel::of(const BSplineSurface& surface) {
    SurfaceModel m;
    std::tie(m.orderU, m.orderV) = surface.getOrders();
    m.knotsU = surface.getKnotsU();
    m.knotsV = surface.getKnotsV();
    m.grid = surface.getGrid();
    m.weights = surface.getWeights();
    std::tie(m.samplesU, m.samplesV) = surface.getSamplesPerCurve();
    std::tie(m.isocurvesU, m.isocurvesV) = surface.getIsocurveCounts();
    return m;
}

void SurfaceModel::applyTo(BSplineSurface& surface) const {
    surface.setOrders(orderU, orderV);
    surface.setSamplesPerCurve(samplesU, samplesV);
    surface.setIsocurveCounts(isocurvesU, isocurvesV);
    // The grid first: knots left empty are made from it.
    surface.setGrid(grid);
    surface.setWeights(weights);
    surface.setKnotsU(knotsU);
    surface.setKnotsV(knotsV);
    // The ranges may have changed; the evaluation point stays inside them.
    surface.setEvalPoint(surface.getEvalPoint());
}

// Counts elements in use, not the vectors' spare capacity, so the real memory can be larger.
std::size_t SurfaceModel::bytes() const {
    std::size_t n = sizeof(*this) + (knotsU.size() + knotsV.size()) * sizeof(double);
    for (const std::vector<Point3>& row : grid) {
        n += sizeof(row) + row.size() * sizeof(Point3);
    }
    for (const std::vector<double>& row : weights) {
        n += sizeof(row) + row.size() * sizeof(double);
    }
    return n;
}

namespace {

// Compares bits, not values: 0.0 and -0.0 differ, while a NaN equals its own copy. The empty test
// keeps a null data() away from memcmp.
bool sameDoubles(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// Reads three doubles starting at x, so the coordinates must lie next to each other in Point3.
bool samePoints(const std::vector<Point3>& a, const std::vector<Point3>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::memcmp(&a[i].x, &b[i].x, 3 * sizeof(double)) != 0) {
            return false;
        }
    }
    return true;
}

} // namespace

bool SurfaceModel::sameAs(const SurfaceModel& other) const {
    // The row counts are compared here, so the loops below can index both models by the same i.
    if (std::tie(orderU, orderV, samplesU, samplesV, isocurvesU, isocurvesV) !=
            std::tie(other.orderU, other.orderV, other.samplesU, other.samplesV, other.isocurvesU,
                     other.isocurvesV) ||
        !sameDoubles(knotsU, other.knotsU) || !sameDoubles(knotsV, other.knotsV) ||
        grid.size() != other.grid.size() || weights.size() != other.weights.size()) {
        return false;
    }
    for (std::size_t i = 0; i < weights.size(); ++i) {
        if (!sameDoubles(weights[i], other.weights[i])) {
            return false;
        }
    }
    for (std::size_t i = 0; i < grid.size(); ++i) {
        if (!samePoints(grid[i], other.grid[i])) {
            return false;
        }
    }
    return true;
}

// Joins a later move into this step. Only the target of a known point is replaced, so a move from
// 1 to 2 followed by one from 2 to 5 becomes 1 to 5.
void MovePointsStep::merge(const std::vector<PointChange>& later) {
    // Holds indices, not pointers, since push_back below may move the elements.
    std::map<std::pair<int, int>, std::size_t> where;
    for (std::size_t k = 0; k < m_changes.size(); ++k) {
        where.emplace(std::make_pair(m_changes[k].row, m_changes[k].column), k);
    }
    for (const PointChange& c : later) {
        const auto found = where.find({c.row, c.column});
        if (found == where.end()) {
            where.emplace(std::make_pair(c.row, c.column), m_changes.size());
            m_changes.push_back(c);
        } else {
            std::copy(std::begin(c.to), std::end(c.to), m_changes[found->second].to);
        }
    }
}

// Swaps the surface with the held model; a second call swaps them back. The current state must be
// taken before applyTo overwrites it.
void ReplaceSurfaceStep::exchange(BSplineSurface& surface) {
    SurfaceModel current = SurfaceModel::of(surface);
    m_held.applyTo(surface);
    m_held = std::move(current);
}

namespace {

const char* reparameterizeName(ReparameterizeStep::Kind kind) {
    switch (kind) {
    case ReparameterizeStep::Kind::ReverseU:
        return "Reverse U";
    case ReparameterizeStep::Kind::ReverseV:
        return "Reverse V";
    case ReparameterizeStep::Kind::Swap:
        return "Swap U and V";
    }
    return "";
}

} // namespace

ReparameterizeStep::ReparameterizeStep(Kind kind, SurfaceModel replaced)
    : ReplaceSurfaceStep(reparameterizeName(kind), std::move(replaced)), m_kind(kind) {}

// Keeps the evaluation point on the same spot of the shape: with u from 0 to 4, reversing moves u
// = 1 to 3. The point is worked out before the exchange and set after it, since applyTo sets the
// old parameters again.
void ReparameterizeStep::exchangeFollowing(BSplineSurface& surface) {
    // Reversing maps the range onto itself, so its ends are the same before and after.
    ParamPoint p = surface.getEvalPoint();
    const std::vector<double> r = surface.getParamRanges();
    switch (m_kind) {
    case Kind::ReverseU:
        p.u = r[0] + r[1] - p.u;
        break;
    case Kind::ReverseV:
        p.v = r[2] + r[3] - p.v;
        break;
    case Kind::Swap:
        std::swap(p.u, p.v);
        break;
    }
    exchange(surface);
    surface.setEvalPoint(p);
}

UndoHistory::UndoHistory(std::size_t maxSteps, std::size_t maxBytes)
    : m_maxSteps(maxSteps == 0 ? 1 : maxSteps), m_maxBytes(maxBytes) {}

void UndoHistory::push(std::unique_ptr<UndoStep> step) {
    if (!step) {
        return;
    }
    while (m_steps.size() > m_index) {
        m_bytes -= m_steps.back()->bytes();
        m_steps.pop_back();
    }
    // The saved state was among the steps just dropped: it can no longer be reached.
    if (m_clean && *m_clean > m_index) {
        m_clean.reset();
    }
    m_bytes += step->bytes();
    m_steps.push_back(std::move(step));
    ++m_index;
    // A step that alone exceeds m_maxBytes is dropped too, which leaves the history empty.
    while (!m_steps.empty() && (m_steps.size() > m_maxSteps || m_bytes > m_maxBytes)) {
        dropOldest();
    }
}

// Indices count from the front, so m_index and m_clean both move down by one. A clean index of 0
// lies before the dropped step and can't be reached again.
void UndoHistory::dropOldest() {
    m_bytes -= m_steps.front()->bytes();
    m_steps.pop_front();
    --m_index;
    if (m_clean) {
        if (*m_clean == 0) {
            m_clean.reset();
        } else {
            --*m_clean;
        }
    }
}

std::string UndoHistory::undoName() const {
    return canUndo() ? m_steps[m_index - 1]->name() : std::string();
}

std::string UndoHistory::redoName() const {
    return canRedo() ? m_steps[m_index]->name() : std::string();
}

void UndoHistory::recount(std::size_t before, const UndoStep& step) {
    // before is already part of m_bytes, so subtracting it first can't wrap below zero.
    m_bytes = m_bytes - before + step.bytes();
}

// The returned step still belongs to the history; a later push or clear may destroy it.
const UndoStep* UndoHistory::undo(BSplineSurface& surface) {
    if (!canUndo()) {
        return nullptr;
    }
    UndoStep& step = *m_steps[--m_index];
    const std::size_t before = step.bytes();
    step.undo(surface);
    recount(before, step);
    return &step;
}

const UndoStep* UndoHistory::redo(BSplineSurface& surface) {
    if (!canRedo()) {
        return nullptr;
    }
    UndoStep& step = *m_steps[m_index++];
    const std::size_t before = step.bytes();
    step.redo(surface);
    recount(before, step);
    return &step;
}

void UndoHistory::setClean() {
    m_clean = m_index;
}

void UndoHistory::setNeverClean() {
    m_clean.reset();
}

// Index 0 becomes the clean one, so the surface counts as saved until setNeverClean says
// otherwise.
void UndoHistory::clear() {
    m_steps.clear();
    m_index = 0;
    m_clean = 0;
    m_bytes = 0;
}

// The document's history of changes: one step per user action, undo and redo, the saved state
// and a bound on what it keeps.
#pragma once

#include "kernel/point3.h"
#include "surface/bspline_surface.h"
#include "surface/point_move.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>

// One action that changed the surface, able to take the change back and make it again. A step
// is recorded after its change was made.
class UndoStep {
public:
    virtual ~UndoStep() = default;
    // What the step did, for the Edit menu ("Move Point").
    virtual std::string name() const = 0;
    virtual void undo(BSplineSurface& surface) = 0;
    virtual void redo(BSplineSurface& surface) = 0;
    // The memory the step holds, for the history's bound.
    virtual std::size_t bytes() const = 0;
    // True when undo and redo replace the whole model rather than one control point.
    virtual bool replacesSurface() const = 0;
    // The one control point (row, column) whose position alone undo and redo change, so that
    // only the curves it reaches need drawing again; none for any other step.
    virtual std::optional<std::pair<int, int>> movedPoint() const { return std::nullopt; }
};

// One control point moved (a drag from press to release): its indices and both positions.
class MovePointStep : public UndoStep {
public:
    MovePointStep(int row, int column, const Point3& from, const Point3& to)
        : m_row(row), m_column(column), m_from(from), m_to(to) {}
    std::string name() const override { return "Move Point"; }
    std::optional<std::pair<int, int>> movedPoint() const override {
        return std::pair<int, int>(m_row, m_column);
    }
    void undo(BSplineSurface& surface) override {
        surface.setControlPoint(m_row, m_column, m_from);
    }
    void redo(BSplineSurface& surface) override { surface.setControlPoint(m_row, m_column, m_to); }
    std::size_t bytes() const override { return sizeof(*this); }
    bool replacesSurface() const override { return false; }

private:
    int m_row;
    int m_column;
    Point3 m_from;
    Point3 m_to;
};

// Control points moved together (a drag of a selection, nudges, a transform): their indices
// and both positions, nothing of the rest of the grid.
class MovePointsStep : public UndoStep {
public:
    MovePointsStep(std::string name, std::vector<PointChange> changes)
        : m_name(std::move(name)), m_changes(std::move(changes)) {}
    std::string name() const override { return m_name; }
    void undo(BSplineSurface& surface) override { applyChanges(surface, m_changes, true); }
    void redo(BSplineSurface& surface) override { applyChanges(surface, m_changes); }
    std::size_t bytes() const override {
        return sizeof(*this) + m_name.capacity() + m_changes.capacity() * sizeof(PointChange);
    }
    bool replacesSurface() const override { return false; }
    // Folds a further change of the same points into this step: each point keeps its first
    // position and takes the latest; points new to the step are added.
    void merge(const std::vector<PointChange>& later);
    const std::vector<PointChange>& changes() const { return m_changes; }

private:
    std::string m_name;
    std::vector<PointChange> m_changes;
};

// One control point typed in the Control Point dialog: its position, its weight, or both.
class EditPointStep : public UndoStep {
public:
    struct State {
        Point3 point;
        double weight = 1.0;
    };
    EditPointStep(std::string name, int row, int column, State from, State to)
        : m_name(std::move(name)), m_row(row), m_column(column), m_from(from), m_to(to) {}
    std::string name() const override { return m_name; }
    void undo(BSplineSurface& surface) override { apply(surface, m_from); }
    void redo(BSplineSurface& surface) override { apply(surface, m_to); }
    std::size_t bytes() const override { return sizeof(*this) + m_name.size(); }
    bool replacesSurface() const override { return false; }

private:
    void apply(BSplineSurface& surface, const State& state) const {
        surface.setControlPoint(m_row, m_column, state.point);
        surface.setWeight(m_row, m_column, state.weight);
    }
    std::string m_name;
    int m_row;
    int m_column;
    State m_from;
    State m_to;
};

// Everything of a surface that an edit can change: what Save writes (orders, knots, grid,
// weights) and the sampling the dialogs set. The evaluation point, the camera and the path are
// view state.
struct SurfaceModel {
    int orderU = 0;
    int orderV = 0;
    KnotVector knotsU;
    KnotVector knotsV;
    ControlGrid grid;
    // Empty when every weight is 1.
    WeightGrid weights;
    int samplesU = 0;
    int samplesV = 0;
    int isocurvesU = 0;
    int isocurvesV = 0;

    static SurfaceModel of(const BSplineSurface& surface);
    // Gives the surface this model; display objects are left to the caller's update.
    void applyTo(BSplineSurface& surface) const;
    std::size_t bytes() const;
    // Bit for bit, so that -0.0 and 0.0 differ.
    bool sameAs(const SurfaceModel& other) const;
};

// An action that changed more than one point (knot insertion, a dialog's edit, and the like).
// It holds the model it replaced, once: undo and redo each exchange it with the surface's.
class ReplaceSurfaceStep : public UndoStep {
public:
    ReplaceSurfaceStep(std::string name, SurfaceModel replaced)
        : m_name(std::move(name)), m_held(std::move(replaced)) {}
    std::string name() const override { return m_name; }
    void undo(BSplineSurface& surface) override { exchange(surface); }
    void redo(BSplineSurface& surface) override { exchange(surface); }
    std::size_t bytes() const override { return sizeof(*this) + m_name.size() + m_held.bytes(); }
    bool replacesSurface() const override { return true; }

protected:
    void exchange(BSplineSurface& surface);

private:
    std::string m_name;
    SurfaceModel m_held;
};

// Reverse U or V, or the exchange of U and V: the model exchanged exactly as above, and the
// evaluation point taken along both ways, so that it stays on the same point of the surface.
class ReparameterizeStep : public ReplaceSurfaceStep {
public:
    enum class Kind { ReverseU, ReverseV, Swap };
    ReparameterizeStep(Kind kind, SurfaceModel replaced);
    void undo(BSplineSurface& surface) override { exchangeFollowing(surface); }
    void redo(BSplineSurface& surface) override { exchangeFollowing(surface); }
    // Each kind is its own inverse, so the view maps what it keeps of the grid (the
    // selection) the same way for undo and redo.
    Kind kind() const { return m_kind; }

private:
    void exchangeFollowing(BSplineSurface& surface);
    Kind m_kind;
};

// The steps of one document, oldest first, with the current position among them. The saved
// state is a position too (the clean index), or none when no position is the saved state.
class UndoHistory {
public:
    static constexpr std::size_t kDefaultMaxSteps = 1000;
    static constexpr std::size_t kDefaultMaxBytes = std::size_t{256} << 20;

    explicit UndoHistory(std::size_t maxSteps = kDefaultMaxSteps,
                         std::size_t maxBytes = kDefaultMaxBytes);

    // Records a step whose change has been made: the steps that could be redone go, then the
    // oldest go while the history holds more than its bounds allow (a step larger than the
    // byte bound by itself is not kept at all).
    void push(std::unique_ptr<UndoStep> step);

    bool canUndo() const { return m_index > 0; }
    bool canRedo() const { return m_index < m_steps.size(); }
    // Names of the steps that undo and redo would take; empty when there is none.
    std::string undoName() const;
    std::string redoName() const;
    // Takes back (or makes again) one step on surface and returns it; null when there is none.
    const UndoStep* undo(BSplineSurface& surface);
    const UndoStep* redo(BSplineSurface& surface);

    // The current position is the saved state.
    void setClean();
    // No position is the saved state (a document never saved).
    void setNeverClean();
    bool isClean() const { return m_clean && *m_clean == m_index; }
    // No steps, and the current position is the saved state.
    void clear();

    std::size_t count() const { return m_steps.size(); }
    std::size_t index() const { return m_index; }
    std::optional<std::size_t> cleanIndex() const { return m_clean; }
    std::size_t bytes() const { return m_bytes; }
    // The step undo would take, for a change that continues it (a run of nudges); null when
    // there is none.
    UndoStep* lastStep() { return canUndo() && !canRedo() ? m_steps[m_index - 1].get() : nullptr; }
    const UndoStep* lastStep() const {
        return canUndo() && !canRedo() ? m_steps[m_index - 1].get() : nullptr;
    }
    // After lastStep() grew or shrank: its bytes counted anew.
    void lastStepChanged(std::size_t bytesBefore) {
        if (UndoStep* step = lastStep()) {
            recount(bytesBefore, *step);
        }
    }

private:
    void dropOldest();
    void recount(std::size_t before, const UndoStep& step);

    std::size_t m_maxSteps;
    std::size_t m_maxBytes;
    std::deque<std::unique_ptr<UndoStep>> m_steps;
    // Steps before this position have been made; those from it on can be redone.
    std::size_t m_index = 0;
    std::optional<std::size_t> m_clean = 0;
    std::size_t m_bytes = 0;
};

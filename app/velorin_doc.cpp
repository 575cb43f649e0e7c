// The document's file name, modified state and history.
#include "app/velorin_doc.h"

#include <filesystem>

std::string CVelorinDoc::displayName() const {
    if (m_path.empty()) {
        return "Untitled";
    }
    return std::filesystem::path(m_path).filename().string();
}

std::string CVelorinDoc::fullName() const {
    return m_path.empty() ? std::string("Untitled") : m_path;
}

void CVelorinDoc::open(const std::string& path) {
    m_path = path;
    m_history.clear();
    changed();
}

void CVelorinDoc::openUnsaved(const std::string& path) {
    m_path = path;
    m_history.clear();
    // Must follow clear(), which makes the empty history's position the saved state; in the other
    // order the document would count as unmodified.
    m_history.setNeverClean();
    changed();
}

void CVelorinDoc::saved(const std::string& path) {
    m_path = path;
    // The steps stay: after a save at position 3, an undo to 2 reads as modified and a redo to 3
    // as unmodified again.
    m_history.setClean();
    changed();
}

void CVelorinDoc::record(std::unique_ptr<UndoStep> step) {
    m_history.push(std::move(step));
    changed();
}

bool CVelorinDoc::extendMove(const UndoStep* step, const std::vector<PointChange>& changes) {
    UndoStep* last = m_history.lastStep();
    auto* move = dynamic_cast<MovePointsStep*>(last);
    // A merge leaves the position where it is, so folding into the saved state would change the
    // surface while isModified() stayed false.
    if (step == nullptr || last != step || move == nullptr || m_history.isClean()) {
        return false;
    }
    // Taken before merge(), which can grow the step; the history needs the old size to correct its
    // total.
    const std::size_t before = move->bytes();
    move->merge(changes);
    m_history.lastStepChanged(before);
    changed();
    return true;
}

const UndoStep* CVelorinDoc::undo(BSplineSurface& surface) {
    const UndoStep* step = m_history.undo(surface);
    // Runs even when step is null, after the position has moved, so the listener reads the new
    // modified state.
    changed();
    return step;
}

const UndoStep* CVelorinDoc::redo(BSplineSurface& surface) {
    const UndoStep* step = m_history.redo(surface);
    changed();
    return step;
}

void CVelorinDoc::changed() {
    if (m_listener) {
        m_listener();
    }
}

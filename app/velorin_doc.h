// The document: the file the surface belongs to, whether it differs from that file, and the
// history of its changes. The surface itself lives in the view.
#pragma once

#include "app/undo_history.h"
#include "platform/command_target.h"

#include <functional>
#include <memory>
#include <string>

class CVelorinDoc : public platform::CommandMap {
public:
    // The document's file as an absolute path; empty for an untitled document.
    const std::string& path() const { return m_path; }
    // The name the title shows: the file's name, or "Untitled".
    std::string displayName() const;
    // The name prompts show: the whole path, or "Untitled".
    std::string fullName() const;
    // True while the surface differs from what the file holds (an untitled document with a
    // surface differs from every file).
    bool isModified() const { return !m_history.isClean(); }

    // A document read from path (absolute) or, with an empty path, one with nothing to save:
    // no history, not modified.
    void open(const std::string& path);
    // A surface that no file holds yet (New Surface, a recovered copy): no history, modified.
    // A recovered copy keeps the path it was meant for.
    void openUnsaved(const std::string& path = {});
    // The surface was written to path: it becomes the document's file and the saved state.
    void saved(const std::string& path);

    // Records a change already made to the surface.
    void record(std::unique_ptr<UndoStep> step);
    const UndoStep* undo(BSplineSurface& surface);
    const UndoStep* redo(BSplineSurface& surface);
    const UndoHistory& history() const { return m_history; }
    // Folds changes into the last step when it is still `step`, a move of points that can be
    // redone no further and is not the saved state (a run of nudges); false otherwise.
    bool extendMove(const UndoStep* step, const std::vector<PointChange>& changes);

    // Called after every change of the path, the modified state or the history.
    void setChangeListener(std::function<void()> listener) { m_listener = std::move(listener); }

private:
    void changed();

    std::string m_path;
    UndoHistory m_history;
    std::function<void()> m_listener;
};

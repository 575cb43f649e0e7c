// The modal file dialog for choosing a file to open or a name to save under.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class FileDialogMode { Open, Save };

class FileDialog {
public:
    // defaultExtension ("dat" or ".dat") is added to a typed name that has none; in save mode,
    // once the user picks a filter of one extension ("*.obj"), that one is added instead. filter
    // holds "Name|patterns" pairs separated and ended by '|', as in "DAT Files (*.dat)|*.dat||"; an
    // empty filter shows all files. In save mode, overwritePrompt asks before an existing file is
    // chosen. Open mode accepts a name that does not exist; the caller reports it.
    FileDialog(FileDialogMode mode, std::string defaultExtension, std::string filter,
               bool overwritePrompt = false);

    // The file the dialog shows chosen when it opens, its folder open; none by default.
    void setInitialPath(std::string path) { startPath = std::move(path); }
    const std::string& initialPath() const { return startPath; }
    // The dialog's title; empty gives the toolkit's own ("Open", "Save As").
    void setTitle(std::string title) { caption = std::move(title); }
    const std::string& title() const { return caption; }

    // Shows the dialog; true when the user chose a file, false on cancel.
    bool run();
    // The full path chosen in the last successful run().
    const std::string& path() const { return chosenPath; }

    FileDialogMode mode() const { return dialogMode; }
    // Without a leading dot.
    const std::string& defaultExtension() const { return extension; }
    const std::string& filter() const { return filterText; }
    bool overwritePrompt() const { return prompt; }
    // The filter's entries as (name, patterns); patterns separated by ';' as given.
    std::vector<std::pair<std::string, std::string>> filterEntries() const;

private:
    FileDialogMode dialogMode;
    std::string extension;
    std::string filterText;
    bool prompt;
    std::string startPath;
    std::string caption;
    std::string chosenPath;
};

// Answers a file dialog in place of the user: a path, returned as chosen (no extension is
// added and nothing is asked), or nullopt for cancel.
using FileDialogResponder = std::function<std::optional<std::string>(const FileDialog& dialog)>;
// Tests set a responder to answer file dialogs; an empty one restores interactive dialogs.
void setFileDialogResponder(FileDialogResponder responder);

} // namespace platform

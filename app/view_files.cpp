// The view's Open and Save commands and the one routine that opens a surface file.
#include "app/velorin_view.h"

#include "io/atomic_write.h"
#include "platform/application.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/progress_dialog.h"

#include <cstdint>
#include <filesystem>
#include <system_error>

namespace {

// The form kept in the recent-file list, so an entry opens from any working folder.
std::string absolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

} // namespace

bool CVelorinView::openSurfaceFile(const std::string& path) {
    m_filePath = path;
    // Read before anything changes: a file that does not read leaves the picture alone. A long
    // read shows its progress, and Cancel leaves everything as it was.
    SurfaceFileReader reader;
    platform::ProgressDialog progress("Opening \"" + path + "\"...");
    reader.setProgress([&progress](std::uint64_t done, std::uint64_t total) {
        return progress.update(done, total);
    });
    if (!reader.read(path)) {
        if (!reader.cancelled()) {
            platform::showMessage("Could not open \"" + path + "\".\n\n" + reader.error());
        }
        return false;
    }
    reader.setProgress({});
    m_reader = std::move(reader);

    resetView();
    // The grid is handed over, not copied: nothing reads the reader's data again.
    m_surface = BSplineSurface(std::move(m_reader.data));
    m_surface.update();
    invalidate();
    platform::RecentFileList().add(absolutePath(path));
    // The file is kept (Surface Attributes can mend orders and knots), but an empty view
    // alone would leave the user guessing.
    if (!m_surface.isUsable()) {
        platform::showMessage("\"" + path + "\" was read, but its surface cannot be drawn: " +
                              m_surface.unusableReason() +
                              ". Change the orders or knots under Surfaces, Surface Attributes.");
    }
    return true;
}

void CVelorinView::openRecentFile(const std::string& path) {
    if (!openSurfaceFile(path)) {
        platform::RecentFileList().remove(path);
    }
}

void CVelorinView::OnOpenSurfaceFile() {
    platform::FileDialog dialog(platform::FileDialogMode::Open, ".dat", "");
    if (!dialog.run()) {
        invalidate();
        return;
    }
    openSurfaceFile(dialog.path());
}

void CVelorinView::OnSaveSurfaceFile() {
    // With nothing ever created or opened there is no surface, and the file would not open.
    if (m_surface.getGrid().empty()) {
        platform::showMessage("There is no surface to save. Create one with New or open a file.");
        return;
    }
    platform::FileDialog dialog(platform::FileDialogMode::Save, "dat", "DAT Files (*.dat)|*.dat||",
                                true);
    if (!dialog.run()) {
        invalidate();
        return;
    }
    const std::string& path = dialog.path();
    std::string reason;
    if (writeFileReplacing(path, m_surface.toFileText() + "\n", reason)) {
        platform::RecentFileList().add(absolutePath(path));
    } else {
        platform::showMessage("Could not save \"" + path + "\".\n\n" + reason);
    }
    invalidate();
}

// The view's Open, Save and Save As commands, the prompt before a modified document is
// replaced, and the one routine that opens a surface file.
#include "app/velorin_view.h"

#include "app/velorin_doc.h"
#include "exchange/exchange.h"
#include "io/atomic_write.h"
#include "platform/application.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/progress_dialog.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

namespace {

// The form the document and the recent-file list keep, so a path opens from any working folder.
std::string absolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

const char* const kDatFilter = "DAT Files (*.dat)|*.dat||";
const char* const kOpenFilter =
    "Surfaces (*.dat *.step *.stp *.igs *.iges)|*.dat;*.step;*.stp;*.igs;*.iges|"
    "DAT Files (*.dat)|*.dat|"
    "STEP and IGES Files (*.step *.stp *.igs *.iges)|*.step;*.stp;*.igs;*.iges|"
    "All Files (*)|*||";

} // namespace

bool CVelorinView::openSurfaceFile(const std::string& path) {
    // A CAD file opens as Import takes it.
    const std::optional<ExchangeFormat> format = formatOfPath(path);
    if (format == ExchangeFormat::Step || format == ExchangeFormat::Iges) {
        return importCadFile(path);
    }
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

    // The grid is handed over, not copied: nothing reads the reader's data again.
    showSurface(std::move(m_reader.data));
    fitAfterOpen();
    const std::string absolute = absolutePath(path);
    if (m_document) {
        m_document->open(absolute);
    }
    platform::RecentFileList().add(absolute);
    // The file is kept (Surface Attributes can mend orders and knots), but an empty view
    // alone would leave the user guessing.
    if (!m_surface.isUsable()) {
        platform::showMessage("\"" + path + "\" was read, but its surface cannot be drawn: " +
                              m_surface.unusableReason() +
                              ". Change the orders or knots under Surfaces, Surface Attributes.");
    }
    return true;
}

void CVelorinView::showSurface(SurfaceFileData data) {
    m_pickedPoint.reset();
    m_insertKnotTyped = false;
    m_trimBoundary.clear();
    resetView();
    // Moved, not copied: a grid of a million points takes tens of milliseconds to copy.
    m_surface = BSplineSurface(std::move(data));
    m_surface.update();
    setReferenceFromSurface();
    showDensePointsSmaller();
    invalidate();
}

void CVelorinView::openRecentFile(const std::string& path) {
    if (!confirmDiscard("opening another file")) {
        return;
    }
    if (!openSurfaceFile(path)) {
        platform::RecentFileList().remove(path);
    }
}

void CVelorinView::OnOpenSurfaceFile() {
    if (!confirmDiscard("opening another file")) {
        invalidate();
        return;
    }
    platform::FileDialog dialog(platform::FileDialogMode::Open, ".dat", kOpenFilter);
    if (!dialog.run()) {
        invalidate();
        return;
    }
    openSurfaceFile(dialog.path());
}

bool CVelorinView::confirmDiscard(const std::string& action) {
    if (!m_document || !m_document->isModified()) {
        return true;
    }
    enum { kSave, kDiscard, kCancel };
    const int answer =
        platform::ask({"Save changes to " + m_document->fullName() + " before " + action + "?",
                       {"Save", "Discard", "Cancel"},
                       kSave,
                       kCancel});
    invalidate();
    switch (answer) {
    case kSave:
        return saveDocument();
    case kDiscard:
        return true;
    default:
        return false;
    }
}

bool CVelorinView::haveSurfaceToSave() {
    // Nothing created or opened yet, or a surface reset away: there is nothing a file could hold.
    if (m_surface.getControlPointCounts().second == 0 || !m_surface.isDefined()) {
        platform::showMessage("There is no surface to save. Create one with New or open a file.");
        return false;
    }
    return true;
}

bool CVelorinView::writeDocument(const std::string& path) {
    std::string reason;
    // Streamed: the text of a large surface would stand whole in memory beside its grid.
    const auto pieces = [this](const std::function<bool(std::string_view)>& piece) {
        return m_surface.writeFileText(piece) && piece("\n");
    };
    if (!writeFileReplacing(path, pieces, reason)) {
        platform::showMessage("Could not save \"" + path + "\".\n\n" + reason);
        return false;
    }
    if (m_document) {
        m_document->saved(path);
    }
    platform::RecentFileList().add(path);
    return true;
}

bool CVelorinView::saveDocument() {
    if (!m_document || m_document->path().empty()) {
        return saveDocumentAs();
    }
    return haveSurfaceToSave() && writeDocument(m_document->path());
}

bool CVelorinView::saveDocumentAs() {
    if (!haveSurfaceToSave()) {
        return false;
    }
    platform::FileDialog dialog(platform::FileDialogMode::Save, "dat", kDatFilter, true);
    if (m_document) {
        dialog.setInitialPath(m_document->path());
    }
    if (!dialog.run()) {
        return false;
    }
    return writeDocument(absolutePath(dialog.path()));
}

void CVelorinView::OnSaveSurfaceFile() {
    saveDocument();
    invalidate();
}

void CVelorinView::OnSaveSurfaceFileAs() {
    saveDocumentAs();
    invalidate();
}

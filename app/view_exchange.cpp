// The view's Import and Export: surfaces from STEP and IGES files, and to STEP, IGES, OBJ and STL.
#include "app/velorin_view.h"

#include "app/velorin_doc.h"
#include "exchange/exchange.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/progress_dialog.h"

#include <cstdint>
#include <string>

namespace {

const char* const kImportFilter =
    "STEP and IGES Files (*.step;*.stp;*.igs;*.iges)|*.step;*.stp;*.igs;*.iges|All Files (*)|*||";
const char* const kExportFilter = "STEP Files (*.step)|*.step|IGES Files (*.igs)|*.igs|"
                                  "OBJ Files (*.obj)|*.obj|STL Files (*.stl)|*.stl||";

// The translators' share of the work, in thousandths, for a progress window that shows itself
// only when the work takes more than half a second.
ExchangeProgress progressOf(platform::ProgressDialog& window) {
    return [&window](double done) {
        const double clamped = done < 0.0 ? 0.0 : (done > 1.0 ? 1.0 : done);
        return window.update(static_cast<std::uint64_t>(clamped * 1000.0), 1000);
    };
}

bool cancelled(const std::string& error) {
    return error == "cancelled";
}

} // namespace

void CVelorinView::OnImport() {
    if (!confirmDiscard("importing another surface")) {
        invalidate();
        return;
    }
    platform::FileDialog dialog(platform::FileDialogMode::Open, "step", kImportFilter);
    if (!dialog.run()) {
        invalidate();
        return;
    }
    importSurfaceFile(dialog.path());
}

void CVelorinView::importSurfaceFile(const std::string& path) {
    ImportResult result;
    {
        platform::ProgressDialog window("Importing \"" + path + "\"...");
        ImportOptions options;
        options.progress = progressOf(window);
        result = importSurface(path, options);
    }
    if (!result.ok) {
        // Cancel leaves everything as it was, and needs no message.
        if (!cancelled(result.error)) {
            platform::showMessage("Could not import \"" + path + "\".\n\n" + result.error);
        }
        invalidate();
        return;
    }
    showSurface(result.data);
    fitAfterOpen();
    // No ".dat" file holds the imported surface: Save asks where to put it.
    if (m_document) {
        m_document->openUnsaved();
    }
    std::string notes;
    for (const std::string& warning : result.warnings) {
        notes += (notes.empty() ? "" : "\n") + warning;
    }
    if (!notes.empty()) {
        platform::showMessage("Imported \"" + path + "\".\n\n" + notes);
    }
}

void CVelorinView::OnExport() {
    if (!requireSurface()) {
        return;
    }
    platform::FileDialog dialog(platform::FileDialogMode::Save, "step", kExportFilter, true);
    if (!dialog.run()) {
        invalidate();
        return;
    }
    const std::string path = dialog.path();
    const std::optional<ExchangeFormat> format = formatOfPath(path);
    if (!format || *format == ExchangeFormat::Dat) {
        platform::showMessage("Could not export \"" + path +
                              "\".\n\nChoose a name ending in .step, .stp, .igs, .iges, .obj or "
                              ".stl: the ending says which kind of file to write.");
        invalidate();
        return;
    }
    ExportOptions options;
    options.source = m_document ? m_document->fullName() : std::string("Untitled");
    std::string error;
    bool written = false;
    {
        platform::ProgressDialog window("Exporting \"" + path + "\"...");
        options.progress = progressOf(window);
        // The document keeps its own file and modified state: an export is a copy.
        written = exportSurface(m_surface, path, *format, options, error);
    }
    if (!written && !cancelled(error)) {
        platform::showMessage("Could not export \"" + path + "\".\n\n" + error);
    }
    invalidate();
}

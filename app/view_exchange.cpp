// The view's Import and Export: surfaces from STEP and IGES files, and to STEP, IGES, OBJ and STL.
#include "app/velorin_view.h"

#include "app/cad_import.h"
#include "app/velorin_doc.h"
#include "dialogs/face_dlg.h"
#include "exchange/exchange.h"
#include "platform/application.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/progress_dialog.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <tuple>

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

// The form the recent-file list keeps, so a path opens from any working folder.
std::string absoluteFilePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

} // namespace

void CVelorinView::OnImport() {
    if (!confirmDiscard("importing another surface")) {
        invalidate();
        return;
    }
    // The translator loads while the user chooses the file.
    prepareTranslator();
    platform::FileDialog dialog(platform::FileDialogMode::Open, "step", kImportFilter);
    dialog.setTitle("Import");
    if (!dialog.run()) {
        invalidate();
        return;
    }
    importCadFile(dialog.path());
}

bool CVelorinView::importCadFile(const std::string& path) {
    const auto refuse = [&](const std::string& error) {
        // Cancel leaves everything as it was, and needs no message.
        if (!cancelled(error)) {
            platform::showMessage("Could not import \"" + path + "\".\n\n" + error);
        }
        invalidate();
        return false;
    };
    ImportOptions options;
    bool chosen = false;
    // The translator that lists the faces waits with the file it read for the face chosen.
    CadImport reading;
    {
        platform::ProgressDialog window("Reading \"" + path + "\"...");
        const FaceList list = reading.faces(path, progressOf(window));
        if (!list.ok) {
            return refuse(list.error);
        }
        // A file of one face needs no question; that face is taken, approximated if it must.
        options.face = list.faces.size() == 1 ? 1 : 0;
        if (list.faces.size() > 1) {
            FaceDialog faces(list.faces, list.defaultFace > 0 ? list.defaultFace : 1);
            if (faces.runModal() != platform::kIdOk) {
                invalidate();
                return false;
            }
            options.face = faces.face;
            chosen = true;
        }
    }
    ImportResult result;
    {
        platform::ProgressDialog window("Importing \"" + path + "\"...");
        options.progress = progressOf(window);
        result = reading.import(options);
    }
    if (!result.ok) {
        return refuse(result.error);
    }
    showSurface(result.data);
    fitAfterOpen();
    setTrimBoundary(result.boundary);
    // No ".dat" file holds the imported surface: Save asks where to put it.
    if (m_document) {
        m_document->openUnsaved();
    }
    platform::RecentFileList().add(absoluteFilePath(path));
    std::string notes;
    for (const std::string& warning : result.warnings) {
        // The user has just chosen the face in the list.
        if (chosen && warning.rfind("the file holds ", 0) == 0) {
            continue;
        }
        notes += (notes.empty() ? "" : "\n") + warning;
    }
    if (!notes.empty()) {
        platform::showMessage("Imported \"" + path + "\".\n\n" + notes);
    }
    return true;
}

void CVelorinView::OnExport() {
    if (!requireSurface()) {
        return;
    }
    platform::FileDialog dialog(platform::FileDialogMode::Save, "step", kExportFilter, true);
    dialog.setTitle("Export");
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
    // A mesh asks how fine: cells (the display sampling at first) or a tolerance.
    if (*format == ExchangeFormat::Obj || *format == ExchangeFormat::Stl) {
        std::tie(m_meshSizeDlg.cellsU, m_meshSizeDlg.cellsV) = m_surface.getSamplesPerCurve();
        m_meshSizeDlg.maxCellsPerDirection = kMaxMeshCellsPerDirection;
        m_meshSizeDlg.maxCells = kMaxMeshCells;
        if (m_meshSizeDlg.runModal() != platform::kIdOk) {
            invalidate();
            return;
        }
        options.cellsU = m_meshSizeDlg.cellsU;
        options.cellsV = m_meshSizeDlg.cellsV;
        options.tolerance = m_meshSizeDlg.byTolerance ? m_meshSizeDlg.tolerance : 0.0;
    }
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

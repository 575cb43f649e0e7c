// Files dropped on the window and named on the command line: a ".dat" file opens as Open does,
// a STEP or IGES file imports as Import does.
#include "app/velorin_view.h"

#include "exchange/exchange.h"
#include "platform/message_box.h"

#include <filesystem>

namespace {

// The endings are written out by hand, so this text has to change along with the formats dropFiles
// lets through.
const char* const kDroppable = "A surface file (.dat), or a STEP or IGES file (.step, .stp, .igs, "
                               ".iges) to import, can be dropped on the window.";

// The file's name in double quotes, for messages.
std::string quotedName(const std::string& path) {
    std::string text = "\"";
    text.append(std::filesystem::path(path).filename().string()).append("\"");
    return text;
}

} // namespace

// True means only that the format was one of the three handled, not that the file loaded: the
// results of importCadFile and openSurfaceFile are dropped, and those two show their own error
// messages. Nothing here asks about unsaved changes, so a caller does that first.
bool CVelorinView::openOrImportFile(const std::string& path) {
    const std::optional<ExchangeFormat> format = formatOfPath(path);
    if (format == ExchangeFormat::Step || format == ExchangeFormat::Iges) {
        importCadFile(path);
        return true;
    }
    if (format == ExchangeFormat::Dat) {
        openSurfaceFile(path);
        return true;
    }
    return false;
}

void CVelorinView::dropFiles(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return;
    }
    const std::string& path = paths.front();
    const std::optional<ExchangeFormat> format = formatOfPath(path);
    const bool imports = format == ExchangeFormat::Step || format == ExchangeFormat::Iges;
    // An empty optional compares unequal to every format, so an unknown ending is refused here
    // just as OBJ and STL are, before the user is asked about unsaved changes.
    if (format != ExchangeFormat::Dat && !imports) {
        platform::showMessage(quotedName(path) + " cannot be opened here.\n\n" + kDroppable);
        invalidate();
        return;
    }
    // False covers a failed or abandoned save as well as Cancel; the current document then stays.
    if (!confirmDiscard(imports ? "importing another surface" : "opening another file")) {
        invalidate();
        return;
    }
    openOrImportFile(path);
    if (paths.size() > 1) {
        std::string others;
        // Starts at 1 because the first path is handled above: dropping a.dat, b.dat and c.stp
        // lists "b.dat", "c.stp".
        for (std::size_t k = 1; k < paths.size(); ++k) {
            if (!others.empty()) {
                others.append(", ");
            }
            others.append(quotedName(paths[k]));
        }
        platform::showMessage("Only the first dropped file, " + quotedName(path) +
                              ", was opened: one surface at a time. Not opened: " + others + ".");
    }
    invalidate();
}

// The file dialog on Qt's own file chooser, with an in-process responder for tests.
#include "platform/file_dialog.h"

#include "platform/modal_focus.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QStringList>

#include <string_view>

namespace platform {

namespace {

FileDialogResponder& fileDialogResponder() {
    static FileDialogResponder responder;
    return responder;
}

std::string withoutLeadingDot(std::string_view extension) {
    if (!extension.empty() && extension.front() == '.') {
        extension.remove_prefix(1);
    }
    return std::string(extension);
}

// Qt reads the patterns from the parentheses of each entry's name; give it them when the
// name does not already show them.
QStringList qtFilters(const std::vector<std::pair<std::string, std::string>>& entries) {
    QStringList filters;
    for (const auto& [name, patterns] : entries) {
        QString spaced = QString::fromStdString(patterns);
        spaced.replace(';', ' ');
        const QString qname = QString::fromStdString(name);
        if (qname.contains('(') && qname.contains(')')) {
            const int open = qname.lastIndexOf('(');
            const int close = qname.lastIndexOf(')');
            if (close > open &&
                qname.mid(open + 1, close - open - 1).simplified() == spaced.simplified()) {
                filters << qname;
                continue;
            }
        }
        filters << QString("%1 (%2)").arg(qname, spaced.simplified());
    }
    return filters;
}

} // namespace

void setFileDialogResponder(FileDialogResponder responder) {
    fileDialogResponder() = std::move(responder);
}

FileDialog::FileDialog(FileDialogMode mode, std::string defaultExtension, std::string filter,
                       bool overwritePrompt)
    : dialogMode(mode), extension(withoutLeadingDot(defaultExtension)),
      filterText(std::move(filter)), prompt(overwritePrompt) {}

std::vector<std::pair<std::string, std::string>> FileDialog::filterEntries() const {
    std::vector<std::pair<std::string, std::string>> entries;
    std::vector<std::string> parts;
    std::string part;
    for (const char c : filterText) {
        if (c == '|') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) {
        parts.push_back(part);
    }
    // Pairs of name and patterns; the closing "||" leaves empty parts behind, which end it.
    for (std::size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].empty()) {
            break;
        }
        entries.emplace_back(parts[i], parts[i + 1]);
    }
    return entries;
}

bool FileDialog::run() {
    if (const FileDialogResponder responder = fileDialogResponder()) {
        const std::optional<std::string> answer = responder(*this);
        if (!answer) {
            return false;
        }
        chosenPath = *answer;
        return true;
    }

    const FocusKeeper keeper;
    QFileDialog dialog(dialogOwner());
    dialog.setAcceptMode(dialogMode == FileDialogMode::Save ? QFileDialog::AcceptSave
                                                            : QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!caption.empty()) {
        dialog.setWindowTitle(QString::fromStdString(caption));
    }
    if (!extension.empty()) {
        dialog.setDefaultSuffix(QString::fromStdString(extension));
    }
    const std::vector<std::pair<std::string, std::string>> entries = filterEntries();
    const QStringList filters = qtFilters(entries);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // In save mode a filter of one extension ("*.obj") supplies the extension of a name
        // typed without one, so the file is what the filter chosen says it is.
        if (dialogMode == FileDialogMode::Save) {
            QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                             [&dialog, &entries, this](const QString& chosen) {
                                 for (const auto& [name, patterns] : entries) {
                                     if (qtFilters({{name, patterns}}).front() == chosen &&
                                         patterns.rfind("*.", 0) == 0 &&
                                         patterns.find_first_of(";*", 2) == std::string::npos) {
                                         dialog.setDefaultSuffix(
                                             QString::fromStdString(patterns.substr(2)));
                                         return;
                                     }
                                 }
                                 dialog.setDefaultSuffix(QString::fromStdString(extension));
                             });
        }
    }
    if (!startPath.empty()) {
        dialog.selectFile(QFile::decodeName(startPath.c_str()));
    }
    dialog.setOption(QFileDialog::DontConfirmOverwrite,
                     !(prompt && dialogMode == FileDialogMode::Save));
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) {
        return false;
    }
    // The dialog itself adds the default extension to a typed name, before it asks about
    // replacing a file, so the prompt sees the name that will be written.
    const QString chosen = files.front();
    chosenPath = QFile::encodeName(chosen).toStdString();
    return true;
}

} // namespace platform

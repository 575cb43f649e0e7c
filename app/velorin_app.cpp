// Start-up of the editor: settings, the single document, the main window and its view, and the
// recovery copies that keep unsaved work safe.
#include "app/velorin_app.h"

#include "app/about_dlg.h"
#include "app/resource_ids.h"
#include "app/resources.h"
#include "exchange/exchange.h"
#include "platform/application.h"
#include "platform/gl_window.h"
#include "platform/message_box.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

// Builds the document, the view, the recovery store and the frame, then joins them through
// callbacks. After start-up, a document change runs documentChanged, which refreshes the title and
// either removes the recovery copy or arms a one-shot timer that ends in writeRecovery. Copies
// left behind are offered once, after the window is shown and before a file from the command line
// is opened. Closing goes through mayClose, which may ask the user, while termination writes a
// copy without asking.
CVelorinApp::CVelorinApp() {
    on(ids::kAppAbout, [this] { OnAppAbout(); });
}

CVelorinApp::~CVelorinApp() {
    platform::setTerminationHandler({});
    m_recoveryTimer.stop();
    m_recoveryPoll.stop();
    if (m_document) {
        m_document->setChangeListener({});
    }
}

bool CVelorinApp::InitInstance(platform::Application& application) {
    return InitInstance(application, application.arguments());
}

bool CVelorinApp::InitInstance(platform::Application& application,
                               const std::vector<std::string>& arguments) {
    application.setSettingsKey("Local AppWizard-Generated Applications",
                               loadString(ids::kAppTitle));
    application.setIconName(ids::kAppIconName);

    m_document = std::make_unique<CVelorinDoc>();
    m_view = std::make_unique<CVelorinView>();
    m_view->setDocument(*m_document);
    m_recovery = std::make_shared<RecoveryStore>(RecoveryStore::defaultFolder());
    m_recoveryWriter = std::make_unique<RecoveryWriter>(m_recovery);
    // The window's buffers are chosen when it is made: with samples only when it starts smooth.
    constexpr int kSamples = 4;
    platform::setViewSamples(CVelorinView::startsAntialiased() ? kSamples : 0);
    // The CPU time the STEP and IGES translator may take on one file before it is stopped.
    setTranslatorTimeLimit(platform::storedNumber("Exchange/TranslatorTimeLimit", 60));
    m_frame = std::make_unique<CMainFrame>();
    if (!m_frame->OnCreate()) {
        return false;
    }
    platform::MainFrame& frame = m_frame->frame();
    m_view->attach(frame.createView(*m_view));
    m_view->restoreViewItems();
    frame.setCommandTargets({m_view.get(), m_document.get(), m_frame.get(), this});
    CVelorinView* view = m_view.get();
    frame.setRecentFileHandler([view](const std::string& path) { view->openRecentFile(path); });
    frame.setCloseGuard([this] { return mayClose(); });
    m_document->setChangeListener([this] { documentChanged(); });
    documentChanged();
    // A logout or a kill asks nothing: the copy is written and the editor goes.
    platform::setTerminationHandler([this] {
        if (m_document->isModified()) {
            writeRecoveryNow();
        }
    });
    frame.keepGeometry("MainWindow");
    frame.show(900, 700);

    const bool recovered = offerRecovery();
    if (arguments.size() > 1) {
        std::error_code error;
        const bool same =
            recovered && std::filesystem::equivalent(arguments[1], m_document->path(), error);
        if (!same && view->confirmDiscard("opening another file") &&
            !view->openOrImportFile(arguments[1])) {
            view->openSurfaceFile(arguments[1]);
        }
    }
    frame.updateCommandStates();
    return true;
}

void CVelorinApp::OnAppAbout() {
    CAboutDlg about(m_view->mouseStyle());
    about.runModal();
}

void CVelorinApp::documentChanged() {
    if (m_frame) {
        platform::MainFrame& frame = m_frame->frame();
        frame.setTitle(m_document->displayName() + "[*] - " + loadString(ids::kAppTitle));
        frame.setModified(m_document->isModified());
        // A notice about the document before this change is out of date now.
        frame.showIdleMessage();
    }
    if (!m_document->isModified()) {
        m_recoveryTimer.stop();
        removeRecovery();
    } else if (!m_recoveryTimer.isActive()) {
        // Not re-armed by later changes, so a copy is never more than the delay behind.
        m_recoveryTimer.startOnce(kRecoveryDelay, [this] { writeRecovery(); });
    }
}

void CVelorinApp::writeRecovery() {
    m_recoveryTimer.stop();
    if (!m_document->isModified()) {
        removeRecovery();
        return;
    }
    // The snapshot shares the grid: handing it over costs nothing, whatever the surface's size.
    m_recoveryWriter->submit(m_view->surface().snapshot(), m_document->path());
    collectRecovery();
}

bool CVelorinApp::writeRecoveryNow() {
    m_recoveryTimer.stop();
    std::string error;
    const bool written = m_recoveryWriter->writeNow(m_view->surface().snapshot(),
                                                    m_document->path(), kRecoveryWait, error);
    if (written) {
        m_recoveryOffSaid = false;
    } else {
        recoveryFailed(error);
    }
    return written;
}

bool CVelorinApp::removeRecovery(std::chrono::milliseconds wait) {
    // The removal follows a copy in flight on its thread, in order, whether or not this waits.
    return m_recoveryWriter->remove(wait);
}

void CVelorinApp::collectRecovery() {
    m_recoveryPoll.stop();
    if (const std::optional<std::string> outcome = m_recoveryWriter->takeOutcome()) {
        if (outcome->empty()) {
            m_recoveryOffSaid = false;
        } else {
            recoveryFailed(*outcome);
        }
    }
    if (m_recoveryWriter->busy()) {
        m_recoveryPoll.startOnce(20, [this] { collectRecovery(); });
    }
}

void CVelorinApp::recoveryFailed(const std::string& error) {
    // Saving is unaffected; say it once, where it does not interrupt the work.
    if (!m_recoveryOffSaid && m_frame) {
        m_recoveryOffSaid = true;
        m_frame->frame().setPaneText(platform::kMessagePane, "Recovery copies are off: " + error);
    }
}

bool CVelorinApp::offerRecovery() {
    for (RecoveryCopy& copy : m_recovery->claimOrphans()) {
        const std::string name =
            copy.originalPath().empty() ? std::string("Untitled") : copy.originalPath();
        SurfaceFileReader reader;
        if (!copy.noteRead() || !reader.read(copy.dataPath())) {
            const std::string reason =
                copy.noteRead() ? reader.error() : std::string("its note cannot be read");
            const std::string aside = copy.moveAside();
            platform::showMessage(
                "A recovery copy of " + name + " could not be read: " + reason +
                (aside.empty() ? std::string(".") : ".\n\nIt was moved to \"" + aside + "\"."));
            continue;
        }
        enum { kRecover, kDiscard, kLater };
        const int answer =
            platform::ask({"Velorin closed without saving changes to " + name + ". Recover them?",
                           {"Recover", "Discard", "Later"},
                           kRecover,
                           kLater});
        if (answer == kDiscard) {
            copy.discard();
        } else if (answer == kRecover) {
            m_view->showSurface(reader.data);
            m_document->openUnsaved(copy.originalPath());
            // This editor's own copy replaces the old one; until it does, the old one stays.
            if (writeRecoveryNow()) {
                copy.discard();
            }
            return true;
        }
    }
    return false;
}

bool CVelorinApp::mayClose() {
    if (!m_view->confirmDiscard("closing")) {
        return false;
    }
    m_recoveryTimer.stop();
    if (!removeRecovery(kRecoveryWait)) {
        // The window closes all the same: what is on disk is a whole earlier copy or none.
        platform::showMessage("The recovery copy \"" + m_recovery->copyPath() +
                              "\" could not be finished in time; it may hold an earlier state.");
    }
    return true;
}

// The application object: start-up, the About command and the windows it creates.
#pragma once

#include "app/main_frm.h"
#include "app/recovery_store.h"
#include "app/recovery_writer.h"
#include "app/velorin_doc.h"
#include "app/velorin_view.h"
#include "platform/application.h"
#include "platform/command_target.h"
#include "platform/timer.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class CVelorinApp : public platform::CommandMap {
public:
    // How long after a change its recovery copy is written at the latest.
    static constexpr int kRecoveryDelay = 1000;
    // How long a removal, a copy that must be written before going on (a logout, a recovered
    // document), or quitting waits for the recovery copy's thread.
    static constexpr std::chrono::milliseconds kRecoveryWait{10000};
    // How long a removal on a change of the document waits before the work goes on.
    static constexpr std::chrono::milliseconds kRemovalWait{200};

    CVelorinApp();
    ~CVelorinApp() override;
    CVelorinApp(const CVelorinApp&) = delete;
    CVelorinApp& operator=(const CVelorinApp&) = delete;

    // Settings key and recent-file list, then document, frame and view; shows the window,
    // offers the recovery copies that editors no longer running left behind, and opens a file
    // named on the command line as Open does. False when start-up failed.
    bool InitInstance(platform::Application& application);
    // The same with the command line given (program name first).
    bool InitInstance(platform::Application& application,
                      const std::vector<std::string>& arguments);

    void OnAppAbout();

    CMainFrame* mainFrame() { return m_frame.get(); }
    CVelorinView* view() { return m_view.get(); }
    CVelorinDoc* document() { return m_document.get(); }
    RecoveryStore* recovery() { return m_recovery.get(); }

private:
    // The title and the recovery copy follow every change of the document.
    void documentChanged();
    // Hands the recovery copy to its thread, or removes it when the document is not modified.
    void writeRecovery();
    // Writes the recovery copy and waits for it (bounded); false when it could not be written.
    bool writeRecoveryNow();
    // Removes the recovery copy once a copy being written is done, waiting for that at most
    // `wait` (a Save or an undo to the saved state need not wait for a large copy); false when
    // it did not finish in that time.
    bool removeRecovery(std::chrono::milliseconds wait = kRemovalWait);
    // Hears how the copies handed over went, on this thread; polls while one is under way.
    void collectRecovery();
    // Says once, in the status bar, that copies cannot be written.
    void recoveryFailed(const std::string& error);
    // Offers each copy left behind, newest first; true when one was recovered.
    bool offerRecovery();
    // The frame's close: asks to save a modified document; the copy goes when it closes.
    bool mayClose();

    std::unique_ptr<CVelorinDoc> m_document;
    std::unique_ptr<CVelorinView> m_view;
    std::shared_ptr<RecoveryStore> m_recovery;
    // Declared after the store, so that it goes first.
    std::unique_ptr<RecoveryWriter> m_recoveryWriter;
    platform::Timer m_recoveryTimer;
    platform::Timer m_recoveryPoll;
    // Recovery being off has been said since the last copy that could be written.
    bool m_recoveryOffSaid = false;
    // Declared last so it goes first: closing the frame destroys the view's window.
    std::unique_ptr<CMainFrame> m_frame;
};

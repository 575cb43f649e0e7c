// The application object: start-up, the About command and the windows it creates.
#pragma once

#include "app/main_frm.h"
#include "app/velorin_doc.h"
#include "app/velorin_view.h"
#include "platform/application.h"
#include "platform/command_target.h"

#include <memory>
#include <string>
#include <vector>

class CVelorinApp : public platform::CommandMap {
public:
    CVelorinApp();
    ~CVelorinApp() override;
    CVelorinApp(const CVelorinApp&) = delete;
    CVelorinApp& operator=(const CVelorinApp&) = delete;

    // Settings key and recent-file list, then document, frame and view; shows the window and
    // opens a file named on the command line as Open does. False when start-up failed.
    bool InitInstance(platform::Application& application);
    // The same with the command line given (program name first).
    bool InitInstance(platform::Application& application,
                      const std::vector<std::string>& arguments);

    void OnAppAbout();

    CMainFrame* mainFrame() { return m_frame.get(); }
    CVelorinView* view() { return m_view.get(); }
    CVelorinDoc* document() { return m_document.get(); }

private:
    std::unique_ptr<CVelorinDoc> m_document;
    std::unique_ptr<CVelorinView> m_view;
    // Declared last so it goes first: closing the frame destroys the view's window.
    std::unique_ptr<CMainFrame> m_frame;
};

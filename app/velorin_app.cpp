// Start-up of the editor: settings, the single document, the main window and its view.
#include "app/velorin_app.h"

#include "app/about_dlg.h"
#include "app/resource_ids.h"
#include "app/resources.h"

#include <string>
#include <vector>

CVelorinApp::CVelorinApp() {
    on(ids::kAppAbout, [this] { OnAppAbout(); });
}

CVelorinApp::~CVelorinApp() = default;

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
    m_frame = std::make_unique<CMainFrame>();
    if (!m_frame->OnCreate()) {
        return false;
    }
    platform::MainFrame& frame = m_frame->frame();
    frame.setTitle("Untitled - " + loadString(ids::kAppTitle));
    m_view->attach(frame.createView(*m_view));
    frame.setCommandTargets({m_view.get(), m_document.get(), m_frame.get(), this});
    CVelorinView* view = m_view.get();
    frame.setRecentFileHandler([view](const std::string& path) { view->openRecentFile(path); });
    frame.show(900, 700);

    if (arguments.size() > 1) {
        view->openSurfaceFile(arguments[1]);
        frame.updateCommandStates();
    }
    return true;
}

void CVelorinApp::OnAppAbout() {
    CAboutDlg about;
    about.runModal();
}

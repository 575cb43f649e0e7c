// Test entry point: the application object exists before any test, and settings go to a
// folder of the run's own.
#include "platform/application.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <sys/stat.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir home;
    // Settings and the runtime folder must not touch the user's own.
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit().constData(), 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const QByteArray runtime = (home.path() + "/runtime").toLocal8Bit();
        mkdir(runtime.constData(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.constData(), 1);
    }
    // Never destroyed: closing the window-system connection unloads the GL driver before the
    // leak check runs, and the driver's own allocations would then be reported unnamed.
    static int appArgc = argc;
    static platform::Application* app = new platform::Application(appArgc, argv);
    app->setSettingsKey("Local AppWizard-Generated Applications", "Velorin");
    return RUN_ALL_TESTS();
}

// Test entry point: one application object for the run, its settings in a folder of its own.
#include "editor_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

platform::Application* theApplication = nullptr;

} // namespace

platform::Application& testApplication() {
    return *theApplication;
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // The recent-file list and other settings must not touch the user's own.
    const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                       ("velorin-app-tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "config");
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        std::filesystem::create_directories(home / "runtime");
        chmod((home / "runtime").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (home / "runtime").c_str(), 1);
    }
    int result = 0;
    {
        platform::Application application(argc, argv);
        // The editor's own settings key from the first test on, so that a test can set up the
        // settings before it starts the editor.
        application.setSettingsKey("Local AppWizard-Generated Applications", "Velorin");
        theApplication = &application;
        result = RUN_ALL_TESTS();
        platform::keepLoadedLibrariesMapped();
        theApplication = nullptr;
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}

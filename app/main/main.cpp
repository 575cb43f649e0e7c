// The velorin executable: one application object, its start-up and the event loop.
#include "app/velorin_app.h"
#include "platform/application.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kVersion = "1.0";

constexpr const char* kUsage =
    "Usage: velorin [FILE]\n"
    "\n"
    "The B-spline surface editor. FILE opens as File > Open does when it is a surface file\n"
    "(.dat), and imports as File > Import does when it is a STEP or IGES file (.step, .stp,\n"
    ".igs, .iges). Files dropped on the window open the same way.\n"
    "\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n";

} // namespace

int main(int argc, char** argv) {
    // Answered before any window system is asked for, so they work without a display.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("velorin %s\n", kVersion);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    platform::Application application(argc, argv);
    CVelorinApp app;
    if (!app.InitInstance(application)) {
        return 1;
    }
    const int result = application.run();
    platform::keepLoadedLibrariesMapped();
    return result;
}

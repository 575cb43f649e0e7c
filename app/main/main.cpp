// The velorin executable: one application object, its start-up and the event loop.
#include "app/velorin_app.h"
#include "platform/application.h"

int main(int argc, char** argv) {
    platform::Application application(argc, argv);
    CVelorinApp app;
    if (!app.InitInstance(application)) {
        return 1;
    }
    const int result = application.run();
    platform::keepLoadedLibrariesMapped();
    return result;
}

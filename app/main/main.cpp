// The velorin executable: one application object, its start-up and the event loop.
#include "app/velorin_app.h"
#include "platform/application.h"

#include <dlfcn.h>
#include <link.h>

namespace {

// Keeps every loaded library (toolkit plugins, the GL driver) mapped until the process ends:
// the toolkit unloads them on the way out, and a leak checker's report at exit could then
// neither name nor suppress the driver's own allocations.
void keepLoadedLibrariesMapped() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0] != '\0') {
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

} // namespace

int main(int argc, char** argv) {
    platform::Application application(argc, argv);
    CVelorinApp app;
    if (!app.InitInstance(application)) {
        return 1;
    }
    const int result = application.run();
    keepLoadedLibrariesMapped();
    return result;
}

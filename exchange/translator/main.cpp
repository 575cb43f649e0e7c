// velorin-translator: the process apart in which STEP and IGES files are read and written.
#include "exchange/translator_protocol.h"

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    const int status = translator::childMain(argc, argv);
    // The reply is written: the models read are not torn down, which would keep the caller
    // waiting for the reply pipe's end.
    std::fflush(nullptr);
    ::_exit(status);
}

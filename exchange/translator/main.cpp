// velorin-translator: the process apart in which STEP and IGES files are read and written.
#include "exchange/translator_protocol.h"

int main(int argc, char** argv) {
    return translator::childMain(argc, argv);
}

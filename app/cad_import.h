// The editor's one way to the CAD translators: the faces of a STEP or IGES file and the import
// of one of them. Callers go through these alone, so where the translators run (in this
// process or another) is decided here.
#pragma once

#include "exchange/exchange.h"

#include <string>

// One Import: the listing of the file's faces, then the face chosen, from one reading of the
// file.
class CadImport {
public:
    FaceList faces(const std::string& path, const ExchangeProgress& progress);
    // The face of the file listed last; a new reading when nothing was listed.
    ImportResult import(const ImportOptions& options);

private:
    FaceSession session;
};

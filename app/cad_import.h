// The editor's one way to the CAD translators: the faces of a STEP or IGES file and the import
// of one of them. Callers go through these two alone, so where the translators run (in this
// process or another) is decided here.
#pragma once

#include "exchange/exchange.h"

#include <string>

FaceList cadFaceList(const std::string& path, const ExchangeProgress& progress);
ImportResult cadImport(const std::string& path, const ImportOptions& options);

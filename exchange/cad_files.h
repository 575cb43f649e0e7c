// STEP and IGES files through Open CASCADE's translators. Internal to exchange/.
#pragma once

#include "exchange/exchange.h"
#include "io/surface_file_data.h"

#include <string>

// The STEP (AP214) or IGES (5.3) file of one untrimmed face of the surface's B-spline, lengths in
// millimetres, every real written with all its digits; false with the reason on refusal, on a
// translator failure and on a cancel. format is Step or Iges.
bool encodeCadFile(const SurfaceFileData& data, ExchangeFormat format, const ExportOptions& options,
                   std::string& bytes, std::string& error);

// importSurface for a STEP or IGES file that is known to be a regular, non-empty file.
ImportResult importCadFile(const std::string& path, ExchangeFormat format,
                           const ImportOptions& options);

// listFaces for a STEP or IGES file that is known to be a regular, non-empty file.
FaceList listCadFaces(const std::string& path, ExchangeFormat format,
                      const ExchangeProgress& progress);

// Open CASCADE's translators set up (their controllers, messages and a first reader of each
// format), as a translator started ahead of its request does while it waits.
void prepareCadFiles();

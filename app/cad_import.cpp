// The CAD translators, reached in this process. velorin-tool-convert offers the same from a
// child: `faces FILE` prints the FaceList as JSON (one object a face: the fields of FaceInfo,
// and "default" for FaceList::defaultFace), and `convert IN - --face K [--tolerance T]
// [--exact] --boundary JSON` prints the surface's ".dat" text and its warnings on standard
// error, and writes the face taken, the trim's share and loops and an approximation's deviation
// to the file JSON.
#include "app/cad_import.h"

FaceList cadFaceList(const std::string& path, const ExchangeProgress& progress) {
    return listFaces(path, progress);
}

ImportResult cadImport(const std::string& path, const ImportOptions& options) {
    return importSurface(path, options);
}

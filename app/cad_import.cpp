// The CAD translators, reached in this process.
#include "app/cad_import.h"

FaceList cadFaceList(const std::string& path, const ExchangeProgress& progress) {
    return listFaces(path, progress);
}

ImportResult cadImport(const std::string& path, const ImportOptions& options) {
    return importSurface(path, options);
}

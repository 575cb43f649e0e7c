// The CAD translators, reached through a translator child that lists the faces and then, with
// the file it read, imports the one chosen. velorin-tool-convert offers the same from the
// command line: `faces FILE` prints the FaceList as JSON (one object a face: the fields of
// FaceInfo, and "default" for FaceList::defaultFace), and `convert IN - --face K [--tolerance T]
// [--exact] --boundary JSON` prints the surface's ".dat" text and its warnings on standard
// error, and writes the face taken, the trim's share and loops and an approximation's deviation
// to the file JSON.
#include "app/cad_import.h"

FaceList CadImport::faces(const std::string& path, const ExchangeProgress& progress) {
    return session.list(path, progress);
}

ImportResult CadImport::import(const ImportOptions& options) {
    return session.import(options);
}

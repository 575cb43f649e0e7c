// Surfaces to and from other programs' files: STEP and IGES exactly, OBJ and binary STL as meshes
// of surface samples, and the editor's own ".dat". No Open CASCADE type appears here.
#pragma once

#include "io/surface_file_data.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BSplineSurface;

enum class ExchangeFormat { Dat, Step, Iges, Obj, Stl };

// Formats and their properties

// The format a path's extension names, in any letter case: .dat, .step or .stp, .igs or .iges,
// .obj, .stl. Nothing for any other extension or none.
std::optional<ExchangeFormat> formatOfPath(const std::string& path);
// "DAT", "STEP", "IGES", "OBJ", "STL", for messages.
const char* formatName(ExchangeFormat format);
// importSurface reads .dat, STEP and IGES; every format can be written.
bool isImportFormat(ExchangeFormat format);
// STL is binary, so it never goes to a terminal or a text stream.
bool isBinaryFormat(ExchangeFormat format);

// Told the share of the work done so far, from 0 to 1, now and then on the calling thread;
// returning false cancels the work, which then fails with the error "cancelled".
using ExchangeProgress = std::function<bool(double done)>;

// The translator

// STEP and IGES are read and written in a process of their own (velorin-translator), so that a
// file that crashes, aborts, loops or floods memory ends that process and not its caller. Its
// limits: CPU time (seconds), address space and stack (bytes); a failure says which was reached,
// and a crash names its signal.
struct TranslatorLimits {
    int seconds = 60;
    unsigned long long addressSpace = 0; // half the machine's memory, at most 8 GiB
    unsigned long long stack = 0;
};
TranslatorLimits translatorLimits();
// The CPU time limit of every later import and export (60 s unless set); at least 1.
void setTranslatorTimeLimit(int seconds);
// The translator program of every later import and export, for a caller that is not installed
// beside it (a scripting module); VELORIN_TRANSLATOR still overrides it, and empty restores the
// search beside the running program. To be set before imports and exports run.
void setTranslatorProgram(const std::string& path);

// Starts a translator ahead of its use, loaded and set up, for the next import, listing or
// export to take at once: the editor does so while the user chooses a file. One at most; it is
// taken only while the program, limits and environment are those it was started with, and
// otherwise ended.
void prepareTranslator();

// Import

struct ImportOptions {
    // The face to take, counted from 1 in the file's order; 0 takes the first face whose own
    // surface is a B-spline, else the first whose surface converts exactly to one.
    int face = 0;
    // How far an approximated surface may stray from the face's own (offset surfaces and the
    // others without an exact B-spline form); 0 takes 1e-7 of the face's size.
    double tolerance = 0.0;
    // Refuses every face that would need an approximation.
    bool exact = false;
    ExchangeProgress progress;
};

// A closed loop of the face's boundary in its surface's parameter plane, as (u, v) pairs; the
// last point repeats the first.
using TrimLoop = std::vector<std::pair<double, double>>;

struct ImportResult {
    bool ok = false;
    // The surface read (orders, flat knot vectors, grid, weights for a rational surface, lengths
    // in millimetres); only when ok.
    SurfaceFileData data;
    // What the user should know about a successful import: a trim that was dropped, the other
    // faces of the file.
    std::vector<std::string> warnings;
    // Why the import failed, in words a user can act on; empty when ok.
    std::string error;
    // The faces the file holds and the one taken (from 1); both 0 for a ".dat" file.
    int faceCount = 0;
    int face = 0;
    // An approximated face: the largest distance from the face's own surface on a 20 x 20
    // lattice of its domain, and the tolerance it was held to. Both 0 for an exact conversion.
    double deviation = 0.0;
    double tolerance = 0.0;
    // A trimmed face: the loops of its boundary on the surface taken, and the share of the
    // surface's parameter area they keep (1 for an untrimmed face).
    std::vector<TrimLoop> boundary;
    double kept = 1.0;
};

// Reads the surface of a ".dat", STEP or IGES file, the format given by the extension. A STEP or
// IGES file gives the face chosen by options.face: its underlying surface whole (a trim is
// dropped, with a warning), a periodic or unbounded one bounded by the face and made
// non-periodic; a rational one (a cylinder, a sphere) keeps its weights. Fails, with the reason,
// for a path that is not a regular file, an empty file, a file the translator cannot read or
// reads only in part, one without a usable face, a face number beyond the count and a surface
// with no exact B-spline form.
ImportResult importSurface(const std::string& path, const ImportOptions& options = {});

// One face of a STEP or IGES file, as the face listing shows it.
struct FaceInfo {
    int index = 0;       // from 1, in the file's order
    std::string surface; // the file's own type: "bspline", "plane", "cylinder", "cone",
                         // "sphere", "torus", "revolution", "extrusion", "offset", "other"
    bool exact = false;  // converts exactly to a B-spline; otherwise only by approximation
    bool trimmed = false;
    // Of its B-spline form; unknown (0) for a face that would be approximated.
    bool rational = false;
    int orderU = 0;
    int orderV = 0;
    int pointsU = 0;
    int pointsV = 0;
    double size = 0.0; // the diagonal of its bounding box, millimetres
    double area = 0.0; // square millimetres
    double kept = 1.0; // the share of its surface's parameter area the trim keeps
};

struct FaceList {
    bool ok = false;
    std::vector<FaceInfo> faces;
    // The face Import takes by default (from 1), 0 when none would convert.
    int defaultFace = 0;
    // Entities of the file that could not be read, as a warning; empty when all read.
    std::vector<std::string> warnings;
    std::string error;
};

// The faces of a STEP or IGES file: the file read once, no face approximated. Fails as
// importSurface does for a file that does not read or holds no face.
FaceList listFaces(const std::string& path, const ExchangeProgress& progress = {});

namespace translator {
class Child;
}

// A STEP or IGES file read once for its face listing and the import of a face chosen from it:
// the translator that listed the faces keeps the file it read and waits, costing nothing, for
// the choice. Each step keeps the translator's limits and its refusals; the translator ends
// with the session, or once it has imported.
class FaceSession {
public:
    FaceSession();
    ~FaceSession();
    FaceSession(const FaceSession&) = delete;
    FaceSession& operator=(const FaceSession&) = delete;

    // listFaces(path, progress).
    FaceList list(const std::string& path, const ExchangeProgress& progress = {});
    // importSurface(path, options) of the path listed, from the translator's reading of it when
    // the listing succeeded (read again only if the file changed since), else from a new read.
    ImportResult import(const ImportOptions& options);

private:
    std::string path;
    std::unique_ptr<translator::Child> child;
};

// Export

// Mesh grids: between 1 and this many cells in each direction, and at most kMaxMeshCells cells.
inline constexpr int kMaxMeshCellsPerDirection = 10000;
inline constexpr long long kMaxMeshCells = 4000000;

struct ExportOptions {
    // Cells of the OBJ and STL sample grid in U and V; 0 takes the surface's display sampling
    // (its samples per curve) in that direction.
    int cellsU = 0;
    int cellsV = 0;
    // Above 0: the cells are instead chosen so that no point of the surface lies farther than
    // this from the triangles (in the surface's units), as few as that allows.
    double tolerance = 0.0;
    // The source the mesh's comment line and the STL header name (a path or a document's
    // title).
    std::string source;
    // The file name the STEP and IGES headers give and the OBJ object takes (without its
    // extension); exportSurface takes the file name of its path when this is empty, and the
    // OBJ object is then named after the source.
    std::string name;
    ExchangeProgress progress;
};

// The bytes of a file of the given format holding surface. STEP (AP214) and IGES (5.3): one
// untrimmed face of the surface's B-spline over its whole domain, orders, knots, control
// points and weights as they are, lengths in millimetres. OBJ: the samples of the grid with texture
// coordinates and unit normals, two triangles a cell wound counter-clockwise about the normal.
// STL: the same triangles, binary. ".dat": the surface's text, whatever it holds. False, with
// the reason, for a surface that is not usable or has a knot count other than control points
// plus order; for STEP and IGES one of order 1 or with a knot repeated so often that the
// surface breaks apart; for meshes one without a normal anywhere, or a grid outside the
// bounds above; and for a failing translator and a cancel.
bool encodeSurface(const BSplineSurface& surface, ExchangeFormat format,
                   const ExportOptions& options, std::string& bytes, std::string& error);

// encodeSurface, then the safe save of the bytes to path: an existing file there is replaced
// whole or left as it was. False with the reason: encodeSurface's, or the system's.
bool exportSurface(const BSplineSurface& surface, const std::string& path, ExchangeFormat format,
                   const ExportOptions& options, std::string& error);

// STEP and IGES through Open CASCADE: a few translator calls per direction, each status checked,
// every call guarded, the files printed by us with reals to the last digit.
#include "exchange/cad_files.h"

#include "exchange/cad_faces.h"
#include "exchange/cad_numbers.h"
#include "exchange/cad_surface.h"
#include "exchange/iges_weights.h"
#include "exchange/occt_support.h"

#include <APIHeaderSection_MakeHeader.hxx>
#ifndef VELORIN_STEP_ONLY
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <IGESData_GlobalSection.hxx>
#include <IGESData_IGESEntity.hxx>
#include <IGESData_IGESModel.hxx>
#include <IGESData_IGESWriter.hxx>
#include <IGESGeom_BoundedSurface.hxx>
#include <IGESGeom_TrimmedSurface.hxx>
#include <IGESSelect_WorkLibrary.hxx>
#include <IGESSolid_Face.hxx>
#endif
#include <Interface_Check.hxx>
#include <Interface_CheckIterator.hxx>
#include <Interface_EntityIterator.hxx>
#include <Interface_Graph.hxx>
#include <Interface_InterfaceModel.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <StepGeom_Surface.hxx>
#include <StepShape_FaceSurface.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <TransferBRep.hxx>
#include <Transfer_TransientProcess.hxx>
#include <XSControl_TransferReader.hxx>
#include <XSControl_WorkSession.hxx>

#include <algorithm>
#include <mutex>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>

namespace {

#ifdef VELORIN_STEP_ONLY
// The STEP translator hands IGES requests to the IGES one before they reach this.
constexpr const char* kIgesElsewhere = "IGES files are read and written by velorin-translator-iges";
#endif

// Seventeen significant digits give back every double; the translators' own 12 (STEP) and 9
// (IGES) would move the control points. E notation always carries the point a real needs.
constexpr const char* kRealFormat = "%.16E";
constexpr const char* kSystem = "Velorin";

// Header strings: printable ASCII without the quote and backslash that the formats escape.
Handle(TCollection_HAsciiString) headerText(const std::string& text) {
    std::string clean;
    for (char c : text) {
        clean += (c >= ' ' && c <= '~' && c != '\'' && c != '\\') ? c : '_';
    }
    return new TCollection_HAsciiString(clean.c_str());
}

// The product a STEP file describes: the file's name without its extension.
std::string productName(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    return headerText(stem.empty() ? "surface" : stem)->ToCString();
}

// Lengths in millimetres, in the model as in the file, whatever the process set before.
void useMillimetres() {
    Interface_Static::SetCVal("xstep.cascade.unit", "MM");
}

std::string translatorReason(const std::string& what) {
    const std::string failure = occt::takeFailure();
    return failure.empty() ? what : what + ": " + failure;
}

// Prints the model with reals to the last digit (they are formatted as the model is sent).
template <typename Printer, typename Protocol>
bool printModel(Printer& printer, const Protocol& protocol, const char* format, std::string& bytes,
                std::string& error) {
    printer.FloatWriter().SetFormat(kRealFormat);
    printer.SendModel(protocol);
    std::ostringstream out;
    if (!printer.Print(out)) {
        error =
            translatorReason(std::string("the ") + format + " translator could not print the file");
        return false;
    }
    bytes = out.str();
    return true;
}

bool writeStep(const TopoDS_Face& face, const ExportOptions& options,
               const Handle(occt::ProgressBridge) & progress, std::string& bytes,
               std::string& error) {
    // The writer takes the unit and schema when it is made.
    STEPControl_Controller::Init();
    useMillimetres();
    Interface_Static::SetCVal("write.step.unit", "MM");
    Interface_Static::SetCVal("write.step.schema", "AP214IS");
    Interface_Static::SetCVal("write.step.product.name", productName(options.name).c_str());
    STEPControl_Writer writer;
    occt::takeFailure();
    if (writer.Transfer(face, STEPControl_AsIs, Standard_True, progress->range()) !=
        IFSelect_RetDone) {
        error = progress->cancelled() ? "cancelled"
                                      : translatorReason("the STEP translator refused the face");
        return false;
    }
    const Handle(StepData_StepModel) model = writer.Model();
    APIHeaderSection_MakeHeader header(model);
    header.SetName(headerText(options.name));
    header.SetOriginatingSystem(headerText(kSystem));
    header.Apply(model);
    StepData_StepWriter printer(model);
    return printModel(printer, Handle(StepData_Protocol)::DownCast(model->Protocol()), "STEP",
                      bytes, error);
}

bool writeIges(const TopoDS_Face& face, const ExportOptions& options,
               const Handle(occt::ProgressBridge) & progress, std::string& bytes,
               std::string& error) {
#ifndef VELORIN_STEP_ONLY
    IGESControl_Controller::Init();
    useMillimetres();
    // Faces as trimmed surfaces (entity 144 over 128), the form every reader takes.
    IGESControl_Writer writer("MM", 0);
    occt::takeFailure();
    if (!writer.AddShape(face, progress->range())) {
        error = progress->cancelled() ? "cancelled"
                                      : translatorReason("the IGES translator refused the face");
        return false;
    }
    writer.ComputeModel();
    const Handle(IGESData_IGESModel) model = writer.Model();
    IGESData_GlobalSection global = model->GlobalSection();
    global.SetSendName(headerText(options.name));
    global.SetFileName(headerText(options.name));
    global.SetSystemId(headerText(kSystem));
    model->SetGlobalSection(global);
    IGESData_IGESWriter printer(model);
    return printModel(printer, IGESSelect_WorkLibrary::DefineProtocol(), "IGES", bytes, error);
#else
    (void)face;
    (void)options;
    (void)progress;
    (void)bytes;
    error = kIgesElsewhere;
    return false;
#endif
}

// A file read and transferred: its faces in file order, the entity each came from, and the
// entities the translator could not read. The session keeps the model and its graph.
struct CadFile {
    Handle(XSControl_WorkSession) session;
    std::vector<TopoDS_Face> faces;
    std::vector<Handle(Standard_Transient)> entities;
    // By entity number (from 1): true for an entity whose reading failed.
    std::vector<char> failed;
    int failedCount = 0;
    // The kinds of the failed entities, each once, in file order.
    std::vector<std::string> failedKinds;
};

std::string kindList(const std::vector<std::string>& kinds) {
    std::string text;
    for (const std::string& kind : kinds) {
        text += (text.empty() ? "" : ", ") + kind;
    }
    return text;
}

// "Parameter n0.6 (font) : Entity has illegal type" names the kind "font"; otherwise the
// entity's type.
std::string failedKind(const std::string& message, const Handle(Interface_InterfaceModel) & model,
                       const Handle(Standard_Transient) & entity) {
    const std::size_t open = message.find('(');
    const std::size_t close = message.find(')', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && close != std::string::npos && close > open + 1) {
        return message.substr(open + 1, close - open - 1);
    }
    if (!entity.IsNull()) {
        return model->TypeName(entity, false);
    }
    return "unknown";
}

void collectFailures(CadFile& file) {
    const Handle(Interface_InterfaceModel) model = file.session->Model();
    file.failed.assign(static_cast<std::size_t>(model->NbEntities()) + 1, 0);
    // What failed to read (the file's form); the semantic checks of every entity, which cost
    // more than a tenth of the read, say nothing of that.
    const Interface_CheckIterator checks = file.session->ModelCheckList(false);
    for (checks.Start(); checks.More(); checks.Next()) {
        const Handle(Interface_Check)& check = checks.Value();
        if (!check->HasFailed()) {
            continue;
        }
        ++file.failedCount;
        const int number = checks.Number();
        Handle(Standard_Transient) entity;
        if (number >= 1 && number <= model->NbEntities()) {
            file.failed[static_cast<std::size_t>(number)] = 1;
            entity = model->Value(number);
        }
        const std::string kind = failedKind(check->CFail(1), model, entity);
        if (std::find(file.failedKinds.begin(), file.failedKinds.end(), kind) ==
            file.failedKinds.end()) {
            file.failedKinds.push_back(kind);
        }
    }
}

// The entity of the face's surface: what the face's geometry depends on.
Handle(Standard_Transient) surfaceEntity(const Handle(Standard_Transient) & face) {
    if (const Handle(StepShape_FaceSurface) step = Handle(StepShape_FaceSurface)::DownCast(face)) {
        return step->FaceGeometry();
    }
#ifndef VELORIN_STEP_ONLY
    if (const Handle(IGESGeom_TrimmedSurface) trimmed =
            Handle(IGESGeom_TrimmedSurface)::DownCast(face)) {
        return trimmed->Surface();
    }
    if (const Handle(IGESSolid_Face) solid = Handle(IGESSolid_Face)::DownCast(face)) {
        return solid->Surface();
    }
    if (const Handle(IGESGeom_BoundedSurface) bounded =
            Handle(IGESGeom_BoundedSurface)::DownCast(face)) {
        return bounded->Surface();
    }
#endif
    return face;
}

// True when an entity that face k's surface refers to, directly or not, failed to read; also
// when the face's entity is not known, as nothing then shows what it depends on.
bool usesFailure(const CadFile& file, std::size_t k);

bool dependsOnFailure(const CadFile& file, std::size_t k) {
    if (file.failedCount == 0) {
        return false;
    }
    // The graph is built on first use, by the translator's code: guarded like the rest of it,
    // and a failure there counts as a use.
    bool uses = true;
    std::string failure;
    occt::guarded([&] { uses = usesFailure(file, k); }, failure);
    return uses;
}

bool usesFailure(const CadFile& file, std::size_t k) {
    const Handle(Standard_Transient) root =
        file.entities[k].IsNull() ? nullptr : surfaceEntity(file.entities[k]);
    if (root.IsNull()) {
        return true;
    }
    const Interface_Graph& graph = file.session->Graph();
    // As large as the surface's own entities, not the file's: each face is asked once.
    std::unordered_set<int> seen;
    std::vector<Handle(Standard_Transient)> pending = {root};
    while (!pending.empty()) {
        const Handle(Standard_Transient) entity = pending.back();
        pending.pop_back();
        const int number = graph.EntityNumber(entity);
        if (number <= 0 || static_cast<std::size_t>(number) >= file.failed.size() ||
            !seen.insert(number).second) {
            continue;
        }
        if (file.failed[number]) {
            return true;
        }
        for (Interface_EntityIterator shared = graph.Shareds(entity); shared.More();
             shared.Next()) {
            pending.push_back(shared.Value());
        }
    }
    return false;
}

// The entity each transferred face came from, by its shape, in one pass over the transfer's map.
void findFaceEntities(CadFile& file) {
    std::unordered_map<const TopoDS_TShape*, Handle(Standard_Transient)> byShape;
    const Handle(Transfer_TransientProcess) process =
        file.session->TransferReader()->TransientProcess();
    for (int i = 1; !process.IsNull() && i <= process->NbMapped(); ++i) {
        const TopoDS_Shape shape = TransferBRep::ShapeResult(process->MapItem(i));
        if (!shape.IsNull() && shape.ShapeType() == TopAbs_FACE) {
            byShape.emplace(shape.TShape().get(), process->Mapped(i));
        }
    }
    file.entities.clear();
    for (const TopoDS_Face& face : file.faces) {
        const auto found = byShape.find(face.TShape().get());
        file.entities.push_back(found == byShape.end() ? nullptr : found->second);
    }
}

// Reads and transfers the file. An entity that does not read fails only the faces that use it.
bool readFaces(XSControl_Reader& reader, const std::string& path, const char* format,
               const Handle(occt::ProgressBridge) & progress, CadFile& file, std::string& error) {
    occt::takeFailure();
    const std::string notReadable = std::string("not a readable ") + format + " file";
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
        error = translatorReason(notReadable);
        return false;
    }
    const Handle(Interface_InterfaceModel) model = reader.Model();
    if (model.IsNull() || model->NbEntities() == 0) {
        error = translatorReason(notReadable);
        return false;
    }
    const Handle(Interface_Check) global = model->GlobalCheck();
    if (global->HasFailed()) {
        error = notReadable + ": " + global->CFail(1);
        return false;
    }
    // Numbers that are no numbers, weights not above 0, decreasing knots: no surface of the
    // file is to be trusted.
    error = modelNumbersRefusal(model);
    if (!error.empty()) {
        return false;
    }
    keepSurfacesAsWritten(model);
    file.session = reader.WS();
    collectFailures(file);
    reader.TransferRoots(progress->range());
    if (progress->cancelled()) {
        error = "cancelled";
        return false;
    }
    const TopoDS_Shape shape = reader.OneShape();
    for (TopExp_Explorer e(shape, TopAbs_FACE); !shape.IsNull() && e.More(); e.Next()) {
        file.faces.push_back(TopoDS::Face(e.Current()));
    }
    if (file.faces.empty()) {
        error = translatorReason(std::string("the ") + format + " file holds no surface");
        if (file.failedCount > 0) {
            error = std::string("the ") + format +
                    " file is damaged: " + std::to_string(file.failedCount) +
                    (file.failedCount == 1 ? " entity" : " entities") + " could not be read (" +
                    kindList(file.failedKinds) + "), and no face remains";
        }
        return false;
    }
    if (file.failedCount > 0) {
        findFaceEntities(file);
    }
    return true;
}

// Reads and transfers a STEP or IGES file under the guard.
bool readCadFile(const std::string& path, ExchangeFormat format, const ExchangeProgress& callback,
                 CadFile& file, std::string& error) {
    const Handle(occt::ProgressBridge) progress = new occt::ProgressBridge(callback);
    const char* name = formatName(format);
    bool read = false;
    std::string failure;
    const bool ran = occt::guarded(
        [&] {
            if (format == ExchangeFormat::Step) {
                STEPControl_Reader reader;
                useMillimetres();
                read = readFaces(reader, path, name, progress, file, error);
            } else {
#ifndef VELORIN_STEP_ONLY
                IGESControl_Reader reader;
                useMillimetres();
                // Surfaces as they are: no splitting or smoothing at their C0 knots.
                Interface_Static::SetIVal("read.iges.bspline.continuity", 0);
                read = readFaces(reader, path, name, progress, file, error);
#else
                error = kIgesElsewhere;
#endif
            }
        },
        failure);
    if (!ran) {
        error = std::string("the ") + name + " translator failed: " + failure;
        return false;
    }
    return read;
}

std::string unreadNote(const CadFile& file) {
    return std::to_string(file.failedCount) + (file.failedCount == 1 ? " entity" : " entities") +
           " could not be read (" + kindList(file.failedKinds) + ")";
}

// The face k (from 0) as our data; false with the reason. A face whose surface uses an entity
// that did not read is refused: the translator fills what it could not read (a cut-off list of
// control points) with zeros, which would give a surface silently wrong.
bool takeFace(const CadFile& file, std::size_t k, const char* format, const ImportOptions& options,
              ImportResult& result) {
    const int number = static_cast<int>(k) + 1;
    if (dependsOnFailure(file, k)) {
        result.error = std::string("the ") + format + " file is damaged: the surface of face " +
                       std::to_string(number) + " uses entities that could not be read (" +
                       unreadNote(file) + ")";
        return false;
    }
    result.warnings.clear();
    if (!convertFace(file.faces[k], number, format, options, result)) {
        return false;
    }
    if (const std::string reason = surfaceNumbersRefusal(result.data); !reason.empty()) {
        result.error = "face " + std::to_string(number) + ": " + reason;
        return false;
    }
    return true;
}

// The face Import takes by default: the first whose own surface is a B-spline, else the first
// that converts exactly; faces is the listing when it is known.
std::vector<std::size_t> defaultOrder(const CadFile& file) {
    std::vector<std::size_t> bsplines;
    std::vector<std::size_t> others;
    // Installed once for all the faces, not once a face.
    const occt::FaultSignals faults;
    for (std::size_t k = 0; k < file.faces.size(); ++k) {
        const std::string type = ownSurfaceType(file.faces[k]);
        (type == "bspline" ? bsplines : others).push_back(k);
    }
    bsplines.insert(bsplines.end(), others.begin(), others.end());
    return bsplines;
}
} // namespace

bool encodeCadFile(const SurfaceFileData& data, ExchangeFormat format, const ExportOptions& options,
                   std::string& bytes, std::string& error) {
    const Handle(Geom_BSplineSurface) surface = toGeomSurface(data, error);
    if (surface.IsNull()) {
        return false;
    }
    const TopoDS_Face face = wholeFace(surface, error);
    if (face.IsNull()) {
        return false;
    }
    const Handle(occt::ProgressBridge) progress = new occt::ProgressBridge(options.progress);
    bool written = false;
    std::string failure;
    const bool ran = occt::guarded(
        [&] {
            written = format == ExchangeFormat::Step
                          ? writeStep(face, options, progress, bytes, error)
                          : writeIges(face, options, progress, bytes, error);
        },
        failure);
    if (!ran) {
        error = std::string("the ") + formatName(format) + " translator failed: " + failure;
    }
    return ran && written;
}

namespace {

// The file the last listing read, so that the import of a face chosen from the list reads it
// no second time; taken by that import, and dropped whenever the file's size or modification
// time differ from what they were.
struct ListedFile {
    std::string path;
    struct stat info {};
    CadFile file;
};

std::mutex& listedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<ListedFile>& listedFile() {
    static std::optional<ListedFile> listed;
    return listed;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The listed file, when path is still that file; otherwise nothing. Either way it is forgotten.
std::optional<CadFile> takeListed(const std::string& path) {
    const std::lock_guard<std::mutex> lock(listedMutex());
    std::optional<ListedFile> listed = std::move(listedFile());
    listedFile().reset();
    struct stat now {};
    if (!listed || listed->path != path || ::stat(path.c_str(), &now) != 0 ||
        !sameFile(now, listed->info)) {
        return std::nullopt;
    }
    return std::move(listed->file);
}

void keepListed(const std::string& path, const struct stat& info, CadFile file) {
    const std::lock_guard<std::mutex> lock(listedMutex());
    listedFile() = ListedFile{path, info, std::move(file)};
}

} // namespace

ImportResult importCadFile(const std::string& path, ExchangeFormat format,
                           const ImportOptions& options) {
    ImportResult result;
    // IGES weights as the file writes them: the translator would quietly replace some.
    const std::vector<IgesSurfaceWeights> igesWeights = format == ExchangeFormat::Iges
                                                            ? igesSurfaceWeights(path)
                                                            : std::vector<IgesSurfaceWeights>{};
    result.error = igesWeightsRefusal(igesWeights);
    if (!result.error.empty()) {
        return result;
    }
    const char* name = formatName(format);
    std::optional<CadFile> listed = takeListed(path);
    CadFile file;
    if (listed) {
        file = std::move(*listed);
    } else if (!readCadFile(path, format, options.progress, file, result.error)) {
        return result;
    }
    result.faceCount = static_cast<int>(file.faces.size());
    if (options.face > result.faceCount) {
        result.error = "the file holds " + std::to_string(result.faceCount) + " face" +
                       (result.faceCount == 1 ? "" : "s") + "; there is no face " +
                       std::to_string(options.face);
        return result;
    }
    bool bspline = false;
    if (options.face > 0) {
        result.ok =
            takeFace(file, static_cast<std::size_t>(options.face - 1), name, options, result);
    } else {
        // Only faces that convert exactly are taken unasked.
        ImportOptions exactly = options;
        exactly.exact = true;
        std::string firstError;
        for (std::size_t k : defaultOrder(file)) {
            result.ok = takeFace(file, k, name, exactly, result);
            if (result.ok) {
                bspline = ownSurfaceType(file.faces[k]) == "bspline";
                break;
            }
            if (firstError.empty()) {
                firstError = result.error;
            }
        }
        if (!result.ok) {
            result.error = result.faceCount == 1
                               ? firstError
                               : "no face of the file converts exactly to a B-spline surface (" +
                                     firstError + "); --face K takes one by approximation";
        }
    }
    if (!result.ok) {
        result.data.clear();
        return result;
    }
    restoreIgesWeights(igesWeights, result.data);
    result.error.clear();
    if (file.failedCount > 0) {
        result.warnings.push_back(unreadNote(file) + "; the surface does not use them");
    }
    if (result.faceCount > 1) {
        const std::string count = std::to_string(result.faceCount);
        const std::string taken = std::to_string(result.face);
        result.warnings.push_back("the file holds " + count + " faces; face " + taken +
                                  (options.face > 0 ? std::string()
                                   : bspline        ? ", the first with a B-spline surface,"
                                                    : ", the first that converts exactly,") +
                                  " was taken (--face K from 1 to " + count + " takes another)");
    }
    return result;
}

FaceList listCadFaces(const std::string& path, ExchangeFormat format,
                      const ExchangeProgress& progress) {
    FaceList list;
    CadFile file;
    // Taken before the read, so that a file changed while it is read is read again.
    struct stat before {};
    const bool known = ::stat(path.c_str(), &before) == 0;
    takeListed("");
    if (!readCadFile(path, format, progress, file, list.error)) {
        return list;
    }
    list.faces = describeFaces(file.faces);
    for (const bool wantBSpline : {true, false}) {
        for (std::size_t k = 0; k < file.faces.size() && list.defaultFace == 0; ++k) {
            const FaceInfo& info = list.faces[k];
            if (info.exact && (!wantBSpline || info.surface == "bspline") &&
                !dependsOnFailure(file, k)) {
                list.defaultFace = info.index;
            }
        }
    }
    if (file.failedCount > 0) {
        list.warnings.push_back(unreadNote(file));
    }
    if (known) {
        keepListed(path, before, std::move(file));
    }
    list.ok = true;
    return list;
}

void prepareCadFiles() {
    std::string failure;
    occt::guarded(
        [] {
            STEPControl_Controller::Init();
            const STEPControl_Reader step;
#ifndef VELORIN_STEP_ONLY
            IGESControl_Controller::Init();
            const IGESControl_Reader iges;
#endif
        },
        failure);
}

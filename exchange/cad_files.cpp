// STEP and IGES through Open CASCADE: a few translator calls per direction, each status checked,
// every call guarded, the files printed by us with reals to the last digit.
#include "exchange/cad_files.h"

#include "exchange/cad_numbers.h"
#include "exchange/cad_surface.h"
#include "exchange/iges_weights.h"
#include "exchange/occt_support.h"

#include <APIHeaderSection_MakeHeader.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <IGESData_GlobalSection.hxx>
#include <IGESData_IGESModel.hxx>
#include <IGESData_IGESWriter.hxx>
#include <IGESSelect_WorkLibrary.hxx>
#include <Interface_Check.hxx>
#include <Interface_CheckIterator.hxx>
#include <Interface_InterfaceModel.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <TCollection_HAsciiString.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shape.hxx>
#include <XSControl_WorkSession.hxx>

#include <sstream>
#include <vector>

namespace {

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
}

// Why the file is damaged, or empty when it is not: the translator fills what it could not read
// of an entity (a cut-off list of control points) with zeros, so a fault anywhere is a refusal
// rather than a surface that is silently wrong.
std::string damage(const Handle(XSControl_WorkSession) & session, const char* format) {
    const Interface_CheckIterator checks = session->ModelCheckList();
    int failed = 0;
    std::string first;
    for (checks.Start(); checks.More(); checks.Next()) {
        const Handle(Interface_Check)& check = checks.Value();
        if (check->HasFailed() && failed++ == 0) {
            first = check->CFail(1);
        }
    }
    if (failed == 0) {
        return {};
    }
    return std::string("the ") + format + " file is damaged: the translator cannot read " +
           std::to_string(failed) + " of its entities (" + first + ")";
}

// Reads and transfers the file; the faces of the result in file order.
bool readFaces(XSControl_Reader& reader, const std::string& path, const char* format,
               const Handle(occt::ProgressBridge) & progress, std::vector<TopoDS_Face>& faces,
               std::string& error) {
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
    error = damage(reader.WS(), format);
    if (error.empty()) {
        error = modelNumbersRefusal(model);
    }
    if (!error.empty()) {
        return false;
    }
    keepSurfacesAsWritten(model);
    reader.TransferRoots(progress->range());
    if (progress->cancelled()) {
        error = "cancelled";
        return false;
    }
    const TopoDS_Shape shape = reader.OneShape();
    for (TopExp_Explorer e(shape, TopAbs_FACE); !shape.IsNull() && e.More(); e.Next()) {
        faces.push_back(TopoDS::Face(e.Current()));
    }
    if (faces.empty()) {
        error = translatorReason(std::string("the ") + format + " file holds no surface");
        return false;
    }
    return true;
}

// The face's surface as our data; false with the reason.
bool takeFace(const TopoDS_Face& face, int number, ImportResult& result) {
    bool trimmed = false;
    std::string reason;
    const Handle(Geom_BSplineSurface) surface = faceSurface(face, trimmed, reason);
    if (surface.IsNull() || !fromGeomSurface(surface, result.data, reason) ||
        !(reason = surfaceNumbersRefusal(result.data)).empty()) {
        result.error = "face " + std::to_string(number) + ": " + reason;
        return false;
    }
    result.face = number;
    if (trimmed) {
        result.warnings.push_back("face " + std::to_string(number) +
                                  " is trimmed: the trim was dropped and its whole underlying "
                                  "surface taken");
    }
    return true;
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
    const Handle(occt::ProgressBridge) progress = new occt::ProgressBridge(options.progress);
    const char* name = formatName(format);
    std::vector<TopoDS_Face> faces;
    bool read = false;
    std::string failure;
    const bool ran = occt::guarded(
        [&] {
            if (format == ExchangeFormat::Step) {
                STEPControl_Reader reader;
                useMillimetres();
                read = readFaces(reader, path, name, progress, faces, result.error);
            } else {
                IGESControl_Reader reader;
                useMillimetres();
                // Surfaces as they are: no splitting or smoothing at their C0 knots.
                Interface_Static::SetIVal("read.iges.bspline.continuity", 0);
                read = readFaces(reader, path, name, progress, faces, result.error);
            }
        },
        failure);
    if (!ran) {
        result.error = std::string("the ") + name + " translator failed: " + failure;
        return result;
    }
    if (!read) {
        return result;
    }
    result.faceCount = static_cast<int>(faces.size());
    if (options.face > result.faceCount) {
        result.error = "the file holds " + std::to_string(result.faceCount) + " face" +
                       (result.faceCount == 1 ? "" : "s") + "; there is no face " +
                       std::to_string(options.face);
        return result;
    }
    if (options.face > 0) {
        result.ok = takeFace(faces[options.face - 1], options.face, result);
    } else {
        std::string firstError;
        for (int k = 1; k <= result.faceCount && !result.ok; ++k) {
            result.ok = takeFace(faces[k - 1], k, result);
            if (k == 1) {
                firstError = result.error;
            }
        }
        if (!result.ok) {
            result.error =
                result.faceCount == 1
                    ? firstError
                    : "no face of the file gives a B-spline surface (" + firstError + ")";
        }
    }
    if (!result.ok) {
        result.data.clear();
        return result;
    }
    restoreIgesWeights(igesWeights, result.data);
    result.error.clear();
    if (result.faceCount > 1) {
        result.warnings.push_back("the file holds " + std::to_string(result.faceCount) +
                                  " faces; face " + std::to_string(result.face) + " was taken");
    }
    return result;
}

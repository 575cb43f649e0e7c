// Faces of real CAD files: every sample imports onto its face, the listing against the samples'
// index, unreadable entities that the surface does not use, approximation of offset surfaces.
#include "exchange/cad_surface.h"
#include "exchange/exchange.h"
#include "exchange/translator_process.h"
#include "tests/exchange/exchange_fixtures.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_OffsetSurface.hxx>
#include <TopoDS_Compound.hxx>

#include <nlohmann/json.hpp>

#include <map>
#include <regex>

namespace {

// While it lives, the translator is a stand-in that notes the first word of each start in the
// folder's "starts" file, then starts the real one.
struct CountedStarts {
    explicit CountedStarts(const std::string& folder) : starts(folder + "/starts") {
        const std::string script = folder + "/translator.sh";
        writeText(script, "#!/bin/sh\necho \"$1\" >>'" + starts + "'\nexec '" +
                              translator::programPath() + "' \"$@\"\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        ::setenv("VELORIN_TRANSLATOR", script.c_str(), 1);
    }
    ~CountedStarts() { ::unsetenv("VELORIN_TRANSLATOR"); }
    CountedStarts(const CountedStarts&) = delete;
    CountedStarts& operator=(const CountedStarts&) = delete;

    const std::string starts;
};

// The shared folder beside the repository holds the samples; CI has a copy of it there.
std::string samplesFolder() {
    const char* other = std::getenv("VELORIN_CAD_SAMPLES");
    return other != nullptr && *other != '\0'
               ? std::string(other)
               : std::string(VELORIN_SOURCE_DIR) + "/../shared/real-cad-samples";
}

// VELORIN_CAD_SAMPLES names another folder of them.
#define REQUIRE_SAMPLES()                                                                          \
    if (!std::filesystem::exists(samplesFolder() + "/index.json")) {                               \
        GTEST_SKIP() << "no real CAD samples beside the repository (../shared/real-cad-samples)";  \
    }

// The largest distance from points of ours, on a 10 x 10 lattice of its domain, to the face's
// own surface in Open CASCADE's reading of the file.
double distanceToFace(const BSplineSurface& ours, const TopoDS_Face& face) {
    const Handle(Geom_Surface) theirs = BRep_Tool::Surface(face);
    const std::vector<double> r = ours.getParamRanges();
    double largest = 0.0;
    GeomAPI_ProjectPointOnSurf projection;
    for (int a = 0; a <= 9; ++a) {
        for (int b = 0; b <= 9; ++b) {
            const double u = a == 9 ? std::nextafter(r[1], r[0]) : r[0] + (r[1] - r[0]) * a / 9;
            const double v = b == 9 ? std::nextafter(r[3], r[2]) : r[2] + (r[3] - r[2]) * b / 9;
            const Point3 p = ours.pointAt(u, v);
            projection.Init(gp_Pnt(p.x, p.y, p.z), theirs);
            if (projection.NbPoints() == 0) {
                return INFINITY;
            }
            largest = std::max(largest, projection.LowerDistance());
        }
    }
    return largest;
}

TEST(RealCadSamples, EverySampleImportsOntoItsDefaultFace) {
    REQUIRE_SAMPLES();
    // The face taken: the first with a B-spline surface, else the first (every sample's first
    // face converts exactly). The two files with unreadable styles and text import with a note.
    const struct {
        const char* file;
        int faces;
        int taken;
        const char* note;
    } samples[] = {
        {"HEAD_BACK.stp", 12, 1, ""},
        {"MAINBODY_FRONT.stp", 22, 6, ""},
        {"TAIL_TURBINE.stp", 20, 1, ""},
        {"as1-tu-203.stp", 160, 7, ""},
        {"conical-surface.step", 5, 1, ""},
        {"cube-in.step", 6, 1, ""},
        {"dm1-id-214.stp", 48, 1, ""},
        {"dm1-pe-214.stp", 61, 1, ""},
        {"footfront.stp", 13, 1, ""},
        {"head_back_prt.stp", 12, 1, ""},
        {"io1-cm-214.stp", 29, 1, "15 entities could not be read (font, "},
        {"io1-tu-203.stp", 29, 1, "9 entities could not be read (collected_text, "},
        {"main_body_back_prt.stp", 20, 4, ""},
        {"rounded-cube.step", 7, 1, ""},
        {"sg1-c5-214.stp", 16, 1, ""},
        {"tailturbine.stp", 21, 4, ""},
    };
    for (const auto& sample : samples) {
        const std::string file = samplesFolder() + "/" + sample.file;
        const ImportResult result = importSurface(file);
        ASSERT_TRUE(result.ok) << sample.file << ": " << result.error;
        EXPECT_EQ(result.faceCount, sample.faces) << sample.file;
        EXPECT_EQ(result.face, sample.taken) << sample.file;
        const std::string taken = "face " + std::to_string(sample.taken) + ", the first";
        EXPECT_NE(result.warnings.back().find(taken), std::string::npos) << result.warnings.back();
        if (*sample.note != '\0') {
            EXPECT_NE(result.warnings[0].find(sample.note), std::string::npos)
                << sample.file << ": " << result.warnings[0];
            EXPECT_NE(result.warnings[0].find("the surface does not use them"), std::string::npos);
        }
        const BSplineSurface surface(result.data);
        ASSERT_TRUE(surface.isUsable()) << sample.file << ": " << surface.unusableReason();
        const std::vector<TopoDS_Face> faces = occtFaces(file, true);
        ASSERT_EQ(faces.size(), static_cast<std::size_t>(sample.faces)) << sample.file;
        const FaceInfo info = listFaces(file).faces.at(sample.taken - 1);
        EXPECT_LT(distanceToFace(surface, faces[sample.taken - 1]), 1e-7 * info.size)
            << sample.file;
    }
}

TEST(RealCadSamples, TheListingGivesEachFaceItsTypeAsTheIndexDoes) {
    REQUIRE_SAMPLES();
    std::ifstream in(samplesFolder() + "/index.json");
    const nlohmann::json index = nlohmann::json::parse(in);
    const std::map<std::string, std::string> names = {
        {"Plane", "plane"},           {"CylindricalSurface", "cylinder"},
        {"ConicalSurface", "cone"},   {"SphericalSurface", "sphere"},
        {"ToroidalSurface", "torus"}, {"BSplineSurface", "bspline"}};
    for (const char* file : {"MAINBODY_FRONT.stp", "as1-tu-203.stp", "io1-cm-214.stp"}) {
        const nlohmann::json& expected = index.at(file);
        const FaceList list = listFaces(samplesFolder() + "/" + file);
        ASSERT_TRUE(list.ok) << file << ": " << list.error;
        ASSERT_EQ(list.faces.size(), expected.at("faces").get<std::size_t>()) << file;
        // The areas against Open CASCADE's own integration of its reading of the file.
        const std::vector<TopoDS_Face> theirs = occtFaces(samplesFolder() + "/" + file, true);
        ASSERT_EQ(theirs.size(), list.faces.size());
        std::map<std::string, int> counts;
        std::vector<int> bsplines;
        for (const FaceInfo& face : list.faces) {
            GProp_GProps props;
            BRepGProp::SurfaceProperties(theirs[face.index - 1], props);
            EXPECT_NEAR(face.area, props.Mass(), 1e-3 * props.Mass())
                << file << " face " << face.index << " (" << face.surface << ")";
            ++counts[face.surface];
            if (face.surface == "bspline") {
                bsplines.push_back(face.index);
            }
            EXPECT_TRUE(face.exact) << file << " face " << face.index;
            EXPECT_GE(face.orderU, 2) << file << " face " << face.index;
            EXPECT_GE(face.pointsU, face.orderU) << file << " face " << face.index;
            EXPECT_GT(face.size, 0.0) << file << " face " << face.index;
            EXPECT_GT(face.area, 0.0) << file << " face " << face.index;
            EXPECT_TRUE(face.kept > 0.0 && face.kept <= 1.0) << file << " face " << face.index;
        }
        for (const auto& [type, count] : expected.at("types").items()) {
            EXPECT_EQ(counts[names.at(type)], count.get<int>()) << file << " " << type;
        }
        EXPECT_EQ(bsplines, expected.at("bspline_faces").get<std::vector<int>>()) << file;
        EXPECT_EQ(list.defaultFace, bsplines.empty() ? 1 : bsplines[0]) << file;
    }
    // A plane face of MAINBODY_FRONT keeps a small part of the rectangle its outline spans.
    const FaceList front = listFaces(samplesFolder() + "/MAINBODY_FRONT.stp");
    EXPECT_TRUE(front.faces[0].trimmed);
    EXPECT_LT(front.faces[0].kept, 0.1);
    EXPECT_FALSE(front.faces[5].trimmed);
    EXPECT_EQ(front.faces[5].orderU, 6);
    EXPECT_EQ(front.faces[5].pointsV, 7);
}

// Our STEP file of a surface, with one entity's text replaced.
std::string stepWith(const std::string& text, const std::regex& entity,
                     const std::string& replacement) {
    return std::regex_replace(text, entity, replacement, std::regex_constants::format_first_only);
}

TEST_F(ExchangeTest, OnlyUnreadableEntitiesTheSurfaceUsesRefuseTheFile) {
    std::string error;
    const SurfaceFileData data = exchangeSurfaces()[0].data;
    ASSERT_TRUE(
        exportSurface(BSplineSurface(data), path("whole.step"), ExchangeFormat::Step, {}, error))
        << error;
    const std::string whole = fileText(path("whole.step"));
    // The surface's first control point: the first point its entity names.
    std::smatch surface;
    ASSERT_TRUE(std::regex_search(
        whole, surface,
        std::regex(R"(B_SPLINE_SURFACE_WITH_KNOTS\('[^']*',\d+,\d+,\(\s*\(#(\d+))")));
    const std::string firstPoint = surface[1];
    const struct {
        const char* name;
        std::string text;
        const char* outcome; // a warning when the file imports, else the reason
        bool imports;
    } cases[] = {
        {"unused.step",
         stepWith(whole, std::regex("ENDSEC;\\s*END-ISO"),
                  "#99999 = CARTESIAN_POINT('',(1.,'x',3.));\nENDSEC;\nEND-ISO"),
         "1 entity could not be read (", true},
        {"point.step",
         stepWith(whole, std::regex("#" + firstPoint + " = CARTESIAN_POINT\\([^;]*;"),
                  "#" + firstPoint + " = CARTESIAN_POINT('',(1.,'x',3.));"),
         "the STEP file is damaged: the surface of face 1 uses entities that could not be read",
         false},
        // A number that reads, but as no finite one.
        {"infinite.step",
         stepWith(whole, std::regex("(#" + firstPoint + " = CARTESIAN_POINT\\('',\\()[^,]*"),
                  "$011.0E+999"),
         // Refused before any face is made, naming the entity and the value.
         "the point has the coordinate inf: coordinates must be finite numbers", false},
    };
    for (const auto& c : cases) {
        writeText(path(c.name), c.text);
        const ImportResult result = importSurface(path(c.name));
        ASSERT_EQ(result.ok, c.imports) << c.name << ": " << result.error;
        const std::string said = c.imports ? result.warnings.at(0) : result.error;
        EXPECT_NE(said.find(c.outcome), std::string::npos) << c.name << ": " << said;
        if (c.imports) {
            EXPECT_EQ(result.data.grid[0][0].x, data.grid[0][0].x);
        }
    }

    // IGES holds the control points inside the surface's own entity; a file cut inside them is
    // refused in FilesWithoutASurfaceAreRefusedWithAReason.
}

TEST_F(ExchangeTest, AnImportAfterTheListingReadsTheFileAsItIsNow) {
    // The translator that listed the faces imports the one chosen from the file it read, unless
    // the file has changed since; each start of a translator is counted by a stand-in that
    // starts the real one.
    const CountedStarts counted(folder);
    const std::string starts = counted.starts;
    std::string error;
    const std::string file = path("part.step");
    const SurfaceFileData first = exchangeSurfaces()[0].data;
    const SurfaceFileData second = exchangeSurfaces()[4].data;
    ASSERT_TRUE(exportSurface(BSplineSurface(first), file, ExchangeFormat::Step, {}, error));
    {
        FaceSession session;
        ASSERT_TRUE(session.list(file).ok);
        const ImportResult same = session.import({});
        ASSERT_TRUE(same.ok) << same.error;
        EXPECT_EQ(same.data.knotsU, first.knotsU);
        EXPECT_EQ(same.data.grid.size(), first.grid.size());
        const ImportResult alone = importSurface(file);
        ASSERT_TRUE(alone.ok) << alone.error;
        EXPECT_EQ(same.data.grid.back().back().z, alone.data.grid.back().back().z);
        EXPECT_EQ(same.data.knotsV, alone.data.knotsV);
    }
    EXPECT_EQ(fileText(starts), "export\nfaces\nimport\n");

    FaceSession session;
    ASSERT_TRUE(session.list(file).ok);
    ASSERT_TRUE(exportSurface(BSplineSurface(second), file, ExchangeFormat::Step, {}, error));
    ImportOptions options;
    options.face = 1;
    const ImportResult changed = session.import(options);
    ASSERT_TRUE(changed.ok) << changed.error;
    EXPECT_EQ(changed.data.knotsU, second.knotsU);
    EXPECT_EQ(changed.data.grid.size(), second.grid.size());
    // A second import from the session, its translator gone: a new reading, as importSurface.
    const ImportResult again = session.import(options);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(again.data.knotsU, changed.data.knotsU);
    EXPECT_EQ(again.data.grid.back().back().z, changed.data.grid.back().back().z);
}

// A translator prepared ahead takes the next request, and gives what a new one gives; one
// started under other limits is not taken.
TEST_F(ExchangeTest, APreparedTranslatorTakesTheNextRequestStartedAsItWas) {
    std::string error;
    const std::string file = path("part.step");
    const SurfaceFileData data = exchangeSurfaces()[1].data;
    ASSERT_TRUE(exportSurface(BSplineSurface(data), file, ExchangeFormat::Step, {}, error));
    const ImportResult fresh = importSurface(file);
    ASSERT_TRUE(fresh.ok) << fresh.error;
    const CountedStarts counted(folder);
    const std::string starts = counted.starts;
    const struct Restore {
        ~Restore() { setTranslatorTimeLimit(60); }
    } restore;

    prepareTranslator();
    const ImportResult prepared = importSurface(file);
    ASSERT_TRUE(prepared.ok) << prepared.error;
    EXPECT_EQ(prepared.data.knotsU, fresh.data.knotsU);
    EXPECT_EQ(prepared.data.grid.back().back().y, fresh.data.grid.back().back().y);
    EXPECT_EQ(prepared.warnings, fresh.warnings);
    FaceSession session;
    prepareTranslator();
    ASSERT_TRUE(session.list(file).ok);
    EXPECT_TRUE(session.import({}).ok);

    prepareTranslator();
    setTranslatorTimeLimit(30);
    EXPECT_TRUE(importSurface(file).ok);
    // The third, ended at once when it was not taken, may not have said it started.
    const std::string started = fileText(starts);
    EXPECT_TRUE(started == "serve\nserve\nserve\nimport\n" || started == "serve\nserve\nimport\n")
        << started;
}

// The translator carries STEP alone and becomes the IGES program for an IGES request, also
// when it was prepared ahead; an IGES export, whose surface follows the request, starts anew.
TEST_F(ExchangeTest, IgesRequestsGoToTheIgesProgramPreparedOrNot) {
    std::string error;
    const SurfaceFileData data = exchangeSurfaces()[1].data;
    const CountedStarts counted(folder);
    const std::string starts = counted.starts;

    ASSERT_TRUE(exportSurface(BSplineSurface(data), path("a.igs"), ExchangeFormat::Iges, {}, error))
        << error;
    const ImportResult fresh = importSurface(path("a.igs"));
    ASSERT_TRUE(fresh.ok) << fresh.error;
    const auto text = [](const ImportResult& r) { return BSplineSurface(r.data).toFileText(); };

    prepareTranslator();
    const ImportResult prepared = importSurface(path("a.igs"));
    ASSERT_TRUE(prepared.ok) << prepared.error;
    EXPECT_EQ(text(prepared), text(fresh));
    EXPECT_EQ(prepared.warnings, fresh.warnings);

    prepareTranslator();
    ASSERT_TRUE(exportSurface(BSplineSurface(data), path("b.igs"), ExchangeFormat::Iges, {}, error))
        << error;
    const ImportResult exported = importSurface(path("b.igs"));
    ASSERT_TRUE(exported.ok) << exported.error;
    EXPECT_EQ(text(exported), text(fresh));
    // The prepared one ended unused may not have said it started.
    const std::string started = fileText(starts);
    EXPECT_TRUE(started == "export\nimport\nserve\nserve\nexport\nimport\n" ||
                started == "export\nimport\nserve\nexport\nimport\n")
        << started;
}

TEST_F(ExchangeTest, AnOffsetSurfaceIsApproximatedWithinItsTolerance) {
    std::string error;
    const Handle(Geom_Surface) basis = toGeomSurface(exchangeSurfaces()[0].data, error);
    const Handle(Geom_Surface) offset = new Geom_OffsetSurface(basis, 0.5);
    TopoDS_Compound both;
    BRep_Builder builder;
    builder.MakeCompound(both);
    builder.Add(both, BRepBuilderAPI_MakeFace(offset, 1e-7).Face());
    builder.Add(both, wholeFace(toGeomSurface(exchangeSurfaces()[1].data, error), error));
    const std::string file = path("offset.step");
    ASSERT_TRUE(occtWrite(both, file, true));

    // Unasked, the exact face is taken.
    EXPECT_EQ(importSurface(file).face, 2);

    const FaceList list = listFaces(file);
    ASSERT_TRUE(list.ok) << list.error;
    EXPECT_EQ(list.faces[0].surface, "offset");
    EXPECT_FALSE(list.faces[0].exact);
    EXPECT_EQ(list.faces[0].orderU, 0);
    EXPECT_EQ(list.defaultFace, 2);

    ImportOptions options;
    options.face = 1;
    const ImportResult approximated = importSurface(file, options);
    ASSERT_TRUE(approximated.ok) << approximated.error;
    EXPECT_GT(approximated.tolerance, 0.0);
    EXPECT_LE(approximated.deviation, approximated.tolerance);
    EXPECT_NE(approximated.warnings.at(0).find("face 1 is an offset surface; approximated within"),
              std::string::npos)
        << approximated.warnings[0];
    // Measured here apart from the import's own lattice, between its points.
    const BSplineSurface surface(approximated.data);
    const std::vector<double> r = surface.getParamRanges();
    for (int a = 0; a <= 12; ++a) {
        for (int b = 0; b <= 12; ++b) {
            const double u = r[0] + (r[1] - r[0]) * (a + 0.37) / 13.4;
            const double v = r[2] + (r[3] - r[2]) * (b + 0.61) / 13.4;
            const gp_Pnt q = offset->Value(u, v);
            EXPECT_LT(length(surface.pointAt(u, v) - Point3(q.X(), q.Y(), q.Z())),
                      2 * approximated.tolerance)
                << u << " " << v;
        }
    }

    const struct {
        bool exact;
        double tolerance;
        const char* reason;
    } refused[] = {
        {true, 0.0, "face 1: it is an offset surface, which has no exact B-spline form"},
        {false, 1e-13, "face 1: it is an offset surface, and its approximation reached "},
        {false, -1.0, "the tolerance must be a finite number above 0"},
        {false, NAN, "the tolerance must be a finite number above 0"},
    };
    for (const auto& r : refused) {
        options.exact = r.exact;
        options.tolerance = r.tolerance;
        const ImportResult result = importSurface(file, options);
        EXPECT_FALSE(result.ok) << r.reason;
        EXPECT_NE(result.error.find(r.reason), std::string::npos) << result.error;
        EXPECT_TRUE(result.data.grid.empty());
    }
}

TEST_F(ExchangeTest, ATrimmedFaceKeepsItsBoundaryOnTheSurface) {
    std::string error;
    const Handle(Geom_BSplineSurface) surface = toGeomSurface(exchangeSurfaces()[2].data, error);
    const TopoDS_Face part = BRepBuilderAPI_MakeFace(surface, 0.2, 0.7, 0.1, 0.9, 1e-7).Face();
    ASSERT_TRUE(occtWrite(part, path("part.step"), true));
    const ImportResult result = importSurface(path("part.step"));
    ASSERT_TRUE(result.ok) << result.error;
    // The rectangle [0.2, 0.7] x [0.1, 0.9] of the unit square.
    EXPECT_NEAR(result.kept, 0.5 * 0.8, 1e-9);
    ASSERT_EQ(result.boundary.size(), 1u);
    for (const auto& [u, v] : result.boundary[0]) {
        const bool onU = std::fabs(u - 0.2) < 1e-9 || std::fabs(u - 0.7) < 1e-9;
        const bool onV = std::fabs(v - 0.1) < 1e-9 || std::fabs(v - 0.9) < 1e-9;
        EXPECT_TRUE(onU || onV) << u << " " << v;
    }
    EXPECT_EQ(result.boundary[0].front(), result.boundary[0].back());
    EXPECT_NE(result.warnings.at(0).find("keeps 40%"), std::string::npos) << result.warnings[0];
}

} // namespace

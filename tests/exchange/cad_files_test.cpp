// STEP and IGES: our files read by Open CASCADE's own readers, its files read by ours, analytic
// and trimmed faces, other units, refusals, and the guard around the translators.
#include "exchange/cad_surface.h"
#include "exchange/exchange.h"
#include "exchange/occt_support.h"
#include "io/surface_file_writer.h"
#include "tests/exchange/exchange_fixtures.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRep_Builder.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Ax3.hxx>
#include <gp_Pln.hxx>

#include <csignal>

namespace {

// Checks STEP and IGES exchange by crossing two implementations: what exportSurface writes is read
// through Open CASCADE's readers, and what occtWrite writes is read through importSurface, so an
// error shared by our own writer and reader would still show. Tests that cover both formats loop
// over one table, which pairs each format with its extension and tolerance. Files go into the
// fixture's folder through path(), and a loop often overwrites the same name. Some checks skip the
// files and call faceSurface, encodeSurface or occt::guarded directly. The last tests cover
// refusals, signal handling, progress with cancelling, and the mapping from extension to format.
struct CadFormat {
    ExchangeFormat format;
    const char* extension;
    bool step;
    // Largest distance on the lattice, as a share of the surface's size.
    double tolerance;
};

// The three first columns must agree: format drives our writer, step picks Open CASCADE's reader
// or writer, and importSurface is given nothing but the path with its extension. The tolerance is
// relative, so a test multiplies it by a length: for STEP and a surface of size 10 the limit is
// 1e-12 * 10 = 1e-11.
const CadFormat kCadFormats[] = {
    {ExchangeFormat::Step, ".step", true, 1e-12},
    {ExchangeFormat::Iges, ".igs", false, 1e-9},
};

// Compares bit-for-bit values rather than near ones, since our files are expected to carry each
// double through unchanged. Weights are not compared here, so a rational surface needs a further
// check by the caller. The size assertions guard the indexing below; when one fails it leaves this
// helper but not the test that called it.
void expectSameData(const SurfaceFileData& a, const SurfaceFileData& b, const std::string& what) {
    EXPECT_EQ(a.orderU, b.orderU) << what;
    EXPECT_EQ(a.orderV, b.orderV) << what;
    EXPECT_EQ(a.knotsU, b.knotsU) << what;
    EXPECT_EQ(a.knotsV, b.knotsV) << what;
    ASSERT_EQ(a.grid.size(), b.grid.size()) << what;
    for (std::size_t j = 0; j < a.grid.size(); ++j) {
        ASSERT_EQ(a.grid[j].size(), b.grid[j].size()) << what;
        for (std::size_t i = 0; i < a.grid[j].size(); ++i) {
            const Point3& p = a.grid[j][i];
            const Point3& q = b.grid[j][i];
            // Plain == lets 0 and -0 pass as equal, while a NaN on either side fails.
            EXPECT_TRUE(p.x == q.x && p.y == q.y && p.z == q.z)
                << what << ": control point (" << j << ", " << i << ")";
        }
    }
}

// The largest distance between our surface and Open CASCADE's on a 9 x 9 lattice inside the
// domain (the closing edges included only as far as our evaluation takes them).
double latticeDistance(const BSplineSurface& ours, const Handle(Geom_BSplineSurface) & theirs) {
    // The ranges come as {u low, u high, v low, v high}, the same order that Bounds fills in
    // below.
    const std::vector<double> r = ours.getParamRanges();
    double largest = 0.0;
    for (int a = 0; a <= 8; ++a) {
        for (int b = 0; b <= 8; ++b) {
            // Just inside the closing end, where every evaluation takes the last span.
            const double u = a == 8 ? std::nextafter(r[1], r[0]) : r[0] + (r[1] - r[0]) * a / 8;
            const double v = b == 8 ? std::nextafter(r[3], r[2]) : r[2] + (r[3] - r[2]) * b / 8;
            const Point3 p = ours.pointAt(u, v);
            // Both surfaces are evaluated at the same parameters, with no projection, so a surface
            // of the right shape but with shifted or rescaled knots also gives a large distance.
            const gp_Pnt q = theirs->Value(u, v);
            largest = std::max(largest, length(p - Point3(q.X(), q.Y(), q.Z())));
        }
    }
    return largest;
}

// DownCast gives a null handle, not an exception, when the face lies on another kind of surface. A
// file that came back as a plane, say, therefore shows up as a null result.
Handle(Geom_BSplineSurface) bsplineOf(const TopoDS_Face& face) {
    return Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(face));
}

// Each surface makes two trips from one exported file: into Open CASCADE, judged by degree, bounds
// and distance, and back through importSurface, judged by exact equality.
TEST_F(ExchangeTest, OurFilesReadByOpenCascadeGiveTheSameSurface) {
    for (const CadFormat& f : kCadFormats) {
        for (const NamedSurface& s : exchangeSurfaces()) {
            const std::string what = std::string(s.name) + f.extension;
            const BSplineSurface surface(s.data);
            ASSERT_TRUE(surface.isUsable()) << what;
            std::string error;
            const std::string file = path("surface") + f.extension;
            ASSERT_TRUE(exportSurface(surface, file, f.format, {}, error)) << what << ": " << error;

            const std::vector<TopoDS_Face> faces = occtFaces(file, f.step);
            ASSERT_EQ(faces.size(), 1u) << what;
            const Handle(Geom_BSplineSurface) theirs = bsplineOf(faces[0]);
            ASSERT_FALSE(theirs.IsNull()) << what;
            // Our data stores orders, Open CASCADE stores degrees, and an order is one more than
            // the degree: order 4 must be read as degree 3.
            EXPECT_EQ(theirs->UDegree(), s.data.orderU - 1) << what;
            EXPECT_EQ(theirs->VDegree(), s.data.orderV - 1) << what;
            double u1 = 0.0;
            double u2 = 0.0;
            double v1 = 0.0;
            double v2 = 0.0;
            theirs->Bounds(u1, u2, v1, v2);
            // Exact equality on purpose: the domain ends are knots, and the text of the file must
            // hold enough digits to give the same doubles back.
            EXPECT_EQ(std::vector<double>({u1, u2, v1, v2}), surface.getParamRanges()) << what;
            EXPECT_LE(latticeDistance(surface, theirs), f.tolerance * sizeOf(s.data)) << what;

            // And our reader gives back every knot and control point as it was.
            const ImportResult back = importSurface(file);
            ASSERT_TRUE(back.ok) << what << ": " << back.error;
            // The message indexes warnings[0], which works because gtest evaluates the streamed
            // part only when the expectation fails, that is when the list has an element.
            EXPECT_TRUE(back.warnings.empty()) << what << ": " << back.warnings[0];
            expectSameData(back.data, s.data, what);
        }
    }
}

TEST_F(ExchangeTest, RationalSurfacesKeepTheirWeightsBothWays) {
    SurfaceFileData random = exchangeSurfaces()[1].data;
    // Weights get the shape of the grid, so weights[j][i] belongs to the control point grid[j][i].
    random.weights.assign(random.grid.size(), std::vector<double>(random.grid[0].size()));
    for (std::size_t j = 0; j < random.weights.size(); ++j) {
        for (std::size_t i = 0; i < random.weights[j].size(); ++i) {
            // The sine term stays within 0.7 / 3, so every weight lies between about 0.767 and
            // 1.233 and is positive. At j = 0, i = 0 the weight is 1; at j = 0, i = 1 it is 1 +
            // 0.7 * sin(1.3) / 3, about 1.2248, a value whose digits would not survive short
            // printing.
            random.weights[j][i] = 1.0 + 0.7 * std::sin(1.3 * i + 0.4 * j) / 3.0;
        }
    }
    const std::vector<NamedSurface> surfaces = {
        {"quarter cylinder", exampleData("quarter_cylinder.dat")},
        {"sphere octant", exampleData("sphere_octant.dat")},
        {"unclamped, weights of all digits", random}};
    for (const CadFormat& f : kCadFormats) {
        for (const NamedSurface& s : surfaces) {
            const std::string what = std::string(s.name) + f.extension;
            const BSplineSurface surface(s.data);
            // Without this check a surface that lost its weights before the export could pass the
            // rest of the loop as a polynomial one.
            ASSERT_TRUE(surface.isRational()) << what;
            std::string error;
            const std::string file = path("rational") + f.extension;
            ASSERT_TRUE(exportSurface(surface, file, f.format, {}, error)) << what << ": " << error;
            // Open CASCADE reads the same rational surface.
            const std::vector<TopoDS_Face> faces = occtFaces(file, f.step);
            ASSERT_EQ(faces.size(), 1u) << what;
            const Handle(Geom_BSplineSurface) theirs = bsplineOf(faces[0]);
            ASSERT_FALSE(theirs.IsNull()) << what;
            // Open CASCADE reports rationality for each direction apart, and weights may vary
            // along just one of them, as on a cylinder, so either answer is enough.
            EXPECT_TRUE(theirs->IsURational() || theirs->IsVRational()) << what;
            EXPECT_LE(latticeDistance(surface, theirs), f.tolerance * sizeOf(s.data)) << what;
            // And ours gives back every weight as it was, and so the same file.
            const ImportResult back = importSurface(file);
            ASSERT_TRUE(back.ok) << what << ": " << back.error;
            expectSameData(back.data, s.data, what);
            // The text comparison covers the weights, which expectSameData leaves out.
            EXPECT_EQ(surfaceFileText(back.data), surfaceFileText(s.data)) << what;
        }
    }
}

TEST_F(ExchangeTest, OpenCascadeFilesReadByUsGiveBackOurFile) {
    // Values its writers print exactly (12 digits for STEP, 9 for IGES), so the text must match.
    SurfaceFileData unclamped = surfaceData(3, 2, {0, 0.5, 1, 1.5, 2, 2.5}, {-1, -1, 0.25, 2, 2});
    // The knot 0.5 has multiplicity 3 in order 4, equal to the degree. The surface is still
    // continuous there but may have a crease, the strongest repetition inside the domain that
    // keeps it in one piece.
    SurfaceFileData repeated = surfaceData(4, 3, clamped(4, {0.5, 0.5, 0.5}), clamped(3, {0.75}));
    for (SurfaceFileData* data : {&unclamped, &repeated}) {
        for (std::vector<Point3>& row : data->grid) {
            // Rounds each coordinate to a multiple of 1/8, which needs at most three decimals:
            // 1.37 becomes round(10.96) / 8 = 1.375. The loop works through pointers and
            // references, so the two surfaces above are themselves changed before they are written
            // and compared.
            for (Point3& p : row) {
                // Adding 0 turns a rounded -0 into 0, which IGES does not tell apart.
                p = Point3(std::round(p.x * 8) / 8 + 0.0, std::round(p.y * 8) / 8 + 0.0,
                           std::round(p.z * 8) / 8 + 0.0);
            }
        }
    }
    for (const CadFormat& f : kCadFormats) {
        for (const SurfaceFileData* data : {&unclamped, &repeated}) {
            std::string error;
            const TopoDS_Face face = wholeFace(toGeomSurface(*data, error), error);
            ASSERT_FALSE(face.IsNull()) << error;
            const std::string file = path("theirs") + f.extension;
            ASSERT_TRUE(occtWrite(face, file, f.step));
            const ImportResult back = importSurface(file);
            ASSERT_TRUE(back.ok) << f.extension << ": " << back.error;
            // Equal text means equal orders, knots and points in one comparison; it relies on the
            // rounding above, since the other writers print fewer digits than a double has.
            EXPECT_EQ(surfaceFileText(back.data), surfaceFileText(*data)) << f.extension;
        }
    }
}

TEST_F(ExchangeTest, OtherUnitsAreConvertedToMillimetres) {
    const SurfaceFileData data = exchangeSurfaces()[0].data;
    std::string error;
    const TopoDS_Face face = wholeFace(toGeomSurface(data, error), error);
    for (const CadFormat& f : kCadFormats) {
        const std::string file = path("inches") + f.extension;
        ASSERT_TRUE(occtWrite(face, file, f.step, "INCH"));
        const ImportResult back = importSurface(file);
        ASSERT_TRUE(back.ok) << f.extension << ": " << back.error;
        const Point3& p = back.data.grid[1][2];
        const Point3& q = data.grid[1][2];
        // The factor 10 turns the relative tolerance into an absolute one in millimetres: 1e-11
        // for STEP and 1e-8 for IGES.
        EXPECT_NEAR(p.x, q.x, f.tolerance * 10) << f.extension;
        EXPECT_NEAR(p.z, q.z, f.tolerance * 10) << f.extension;
        // The file itself holds inches.
        const std::vector<TopoDS_Face> raw = occtFaces(file, f.step);
        ASSERT_EQ(raw.size(), 1u);
        // This parameter is global to the process, not tied to one reader. It is set to inches for
        // a single reading and put back before the next assertion, so that a failure there cannot
        // leave later tests reading in inches.
        Interface_Static::SetCVal("xstep.cascade.unit", "INCH");
        const std::vector<TopoDS_Face> inInches = occtFaces(file, f.step);
        Interface_Static::SetCVal("xstep.cascade.unit", "MM");
        ASSERT_EQ(inInches.size(), 1u);
        // Pole counts from 1 with U first, while the grid counts from 0 with the V row first, so
        // Pole(3, 2) is grid[1][2]. The expected value is the millimetre coordinate over 25.4:
        // 50.8 mm must read as 2.
        EXPECT_NEAR(bsplineOf(inInches[0])->Pole(3, 2).X(), q.x / 25.4, 1e-9) << f.extension;
    }
}

// A face Open CASCADE makes, written by its STEP writer and read by us.
ImportResult importedFace(const ExchangeTest& test, const TopoDS_Shape& shape,
                          const std::string& name, bool step = true) {
    // One flag picks both the extension and the writer, so the two cannot disagree. The write is
    // checked with EXPECT because gtest's ASSERT cannot be used in a function that returns a
    // value; the import then runs anyway and its result goes to the caller.
    const std::string file = test.path(name + (step ? ".step" : ".igs"));
    EXPECT_TRUE(occtWrite(shape, file, step)) << name;
    return importSurface(file);
}

using ExchangeFaces = ExchangeTest;

TEST_F(ExchangeFaces, AnalyticSurfacesAreConvertedExactly) {
    // A plane over its face's bounds: bilinear, corners on the plane.
    const gp_Pln plane(gp_Ax3(gp_Pnt(1, 2, 3), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)));
    // The face spans 10 along the plane's X axis and 5 along its Y axis from the origin (1, 2, 3),
    // so the far corner is (1 + 10, 2 + 5, 3) = (11, 7, 3). The knots keep these lengths instead
    // of being rescaled to 0 .. 1.
    const ImportResult flat =
        importedFace(*this, BRepBuilderAPI_MakeFace(plane, 0, 10, 0, 5).Face(), "plane");
    ASSERT_TRUE(flat.ok) << flat.error;
    EXPECT_TRUE(flat.warnings.empty());
    EXPECT_EQ(flat.data.orderU, 2);
    EXPECT_EQ(flat.data.knotsU, KnotVector({0, 0, 10, 10}));
    EXPECT_EQ(flat.data.knotsV, KnotVector({0, 0, 5, 5}));
    ASSERT_EQ(flat.data.grid.size(), 2u);
    EXPECT_EQ(flat.data.grid[1][1].x, 11);
    EXPECT_EQ(flat.data.grid[1][1].y, 7);
    EXPECT_EQ(flat.data.grid[1][1].z, 3);

    // A Bezier patch: one span, clamped, the same poles.
    TColgp_Array2OfPnt poles(1, 3, 1, 4);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 4; ++j) {
            poles.SetValue(i, j, gp_Pnt(i, j, (i * j) % 3 * 0.5));
        }
    }
    const Handle(Geom_Surface) bezier = new Geom_BezierSurface(poles);
    const ImportResult patch =
        importedFace(*this, BRepBuilderAPI_MakeFace(bezier, 1e-7).Face(), "bezier");
    ASSERT_TRUE(patch.ok) << patch.error;
    // A Bezier patch has as many poles in a direction as its order: 3 in U and 4 in V.
    EXPECT_EQ(patch.data.orderU, 3);
    EXPECT_EQ(patch.data.orderV, 4);
    EXPECT_EQ(patch.data.knotsV, KnotVector({0, 0, 0, 0, 1, 1, 1, 1}));
    // The indices swap: poles(3, 4) is the third in U and the fourth in V, which is row 3, column
    // 2 of the grid.
    EXPECT_EQ(patch.data.grid[3][2].z, poles(3, 4).Z());

    // A B-spline curve swept along a line: its knots in U, a straight V.
    TColgp_Array1OfPnt curvePoles(1, 4);
    for (int i = 1; i <= 4; ++i) {
        curvePoles.SetValue(i, gp_Pnt(i, i % 2, 0));
    }
    // Open CASCADE takes distinct knots with multiplicities, not a flat vector. Two knots of
    // multiplicity 4 stand for {0, 0, 0, 0, 1, 1, 1, 1}, the 8 knots that 4 poles of degree 3
    // need.
    TColStd_Array1OfReal knots(1, 2);
    knots.SetValue(1, 0);
    knots.SetValue(2, 1);
    TColStd_Array1OfInteger mults(1, 2);
    mults.Init(4);
    const Handle(Geom_Curve) curve = new Geom_BSplineCurve(curvePoles, knots, mults, 3);
    const Handle(Geom_Surface) swept = new Geom_SurfaceOfLinearExtrusion(curve, gp_Dir(0, 0, 1));
    const ImportResult extrusion =
        importedFace(*this, BRepBuilderAPI_MakeFace(swept, 0, 1, 0, 2, 1e-7).Face(), "extrusion");
    ASSERT_TRUE(extrusion.ok) << extrusion.error;
    EXPECT_EQ(extrusion.data.orderU, 4);
    EXPECT_EQ(extrusion.data.orderV, 2);
    const BSplineSurface s(extrusion.data);
    // V is the distance along the sweep direction, so this point lies at z = 1.5 above the curve's
    // point at 0.3. Comparing at the same pair checks the parameters as well as the shape.
    const gp_Pnt q = swept->Value(0.3, 1.5);
    EXPECT_LT(length(s.pointAt(0.3, 1.5) - Point3(q.X(), q.Y(), q.Z())), 1e-12);
}

TEST(ExchangeSurfaces, APeriodicSurfaceComesBackNonPeriodicOverOnePeriod) {
    // Periodic in u (degree 3 over the knots 0 .. 6), clamped quadratic in v.
    TColgp_Array2OfPnt poles(1, 6, 1, 3);
    // Six poles sit 60 degrees apart on each ring, with radius 2 + j and height j * j: radius 3 at
    // height 1 for j = 1, radius 5 at height 9 for j = 3. The first pole is not repeated, since
    // the periodic surface closes by itself.
    for (int i = 1; i <= 6; ++i) {
        for (int j = 1; j <= 3; ++j) {
            const double a = i * M_PI / 3;
            poles.SetValue(i, j, gp_Pnt((2 + j) * std::cos(a), (2 + j) * std::sin(a), j * j));
        }
    }
    // In a periodic direction the number of poles is the sum of the multiplicities without the
    // last one: seven simple knots give 6 poles, and the period is 6 - 0 = 6.
    TColStd_Array1OfReal uKnots(1, 7);
    TColStd_Array1OfInteger uMults(1, 7);
    for (int k = 1; k <= 7; ++k) {
        uKnots.SetValue(k, k - 1);
        uMults.SetValue(k, 1);
    }
    TColStd_Array1OfReal vKnots(1, 2);
    vKnots.SetValue(1, 0);
    vKnots.SetValue(2, 1);
    TColStd_Array1OfInteger vMults(1, 2);
    vMults.Init(3);
    const Handle(Geom_BSplineSurface) ring =
        new Geom_BSplineSurface(poles, uKnots, vKnots, uMults, vMults, 3, 2, true, false);
    // Starts as true so that the later check proves faceSurface set it to false.
    bool trimmed = true;
    std::string error;
    const Handle(Geom_BSplineSurface) converted =
        faceSurface(BRepBuilderAPI_MakeFace(ring, 1e-7).Face(), trimmed, error);
    ASSERT_FALSE(converted.IsNull()) << error;
    EXPECT_FALSE(trimmed);
    SurfaceFileData data;
    ASSERT_TRUE(fromGeomSurface(converted, data, error)) << error;
    const BSplineSurface s(data);
    ASSERT_TRUE(s.isUsable());
    EXPECT_EQ(s.getParamRanges(), std::vector<double>({0, 6, 0, 1}));
    // Includes the seam at 0 and a value shortly before it closes at 6, where poles wrapped in the
    // wrong order would show, besides values inside the period.
    for (double u : {0.0, 0.7, 2.5, 5.9}) {
        for (double v : {0.0, 0.4, 0.99}) {
            const gp_Pnt q = ring->Value(u, v);
            EXPECT_LT(length(s.pointAt(u, v) - Point3(q.X(), q.Y(), q.Z())), 1e-12)
                << u << " " << v;
        }
    }
}

TEST_F(ExchangeFaces, CylindersComeInRationalAndOffsetsAreRefused) {
    const Handle(Geom_Surface) cylinder =
        new Geom_CylindricalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1)), 2.0);
    for (const CadFormat& f : kCadFormats) {
        // The bounds are U from 0 to 1 radian and V from 0 to 1 along the axis.
        const ImportResult round = importedFace(
            *this, BRepBuilderAPI_MakeFace(cylinder, 0, 1, 0, 1, 1e-7).Face(), "cylinder", f.step);
        ASSERT_TRUE(round.ok) << f.extension << ": " << round.error;
        const BSplineSurface s(round.data);
        ASSERT_TRUE(s.isUsable()) << s.unusableReason();
        EXPECT_TRUE(s.isRational());
        // An arc of 1 radian of radius 2, from z = 0 to 1, to the digits Open CASCADE's own
        // writers print (fewer than a double has in IGES).
        const double tolerance = 1e-9;
        const std::vector<double> r = s.getParamRanges();
        // Returns the upper end itself for k = 10, because low + (high - low) may round to a
        // neighbouring double, possibly outside the domain.
        const auto at = [](double low, double high, int k) {
            return k == 10 ? high : low + (high - low) * k / 10;
        };
        for (int i = 0; i <= 10; ++i) {
            for (int j = 0; j <= 10; ++j) {
                const Point3 p = s.pointAt(at(r[0], r[1], i), at(r[2], r[3], j));
                // A rational arc does not run evenly in angle, so points are not compared with the
                // cylinder at equal parameters. The radius and the angle's limits are tested
                // instead, and the corner check after the loops fixes the directions.
                EXPECT_NEAR(std::hypot(p.x, p.y), 2.0, tolerance) << f.extension;
                EXPECT_GE(std::atan2(p.y, p.x), -tolerance) << f.extension;
                EXPECT_LE(std::atan2(p.y, p.x), 1 + tolerance) << f.extension;
            }
        }
        EXPECT_LT(length(s.pointAt(r[0], r[3]) - Point3(2, 0, 1)), tolerance) << f.extension;
    }

    std::string error;
    const Handle(Geom_Surface) offset =
        new Geom_OffsetSurface(toGeomSurface(exchangeSurfaces()[0].data, error), 0.5);
    bool trimmed = false;
    // faceSurface converts exactly or not at all, so an offset surface gives a null handle and a
    // reason. Approximation is a matter for importSurface, when its options do not ask for an
    // exact result.
    EXPECT_TRUE(faceSurface(BRepBuilderAPI_MakeFace(offset, 1e-7).Face(), trimmed, error).IsNull());
    EXPECT_NE(error.find("offset"), std::string::npos) << error;
}

TEST_F(ExchangeFaces, ATrimmedFaceGivesItsWholeSurfaceWithAWarning) {
    // Knots that Open CASCADE's writer prints exactly.
    const SurfaceFileData data = exchangeSurfaces()[2].data;
    std::string error;
    // The face covers only [0.2, 0.7] x [0.1, 0.9] of the surface. The import must return the
    // untrimmed surface with its original knots, not one cut at the edges of the trim.
    const TopoDS_Face part =
        BRepBuilderAPI_MakeFace(toGeomSurface(data, error), 0.2, 0.7, 0.1, 0.9, 1e-7).Face();
    for (const CadFormat& f : kCadFormats) {
        const ImportResult result = importedFace(*this, part, "trimmed", f.step);
        ASSERT_TRUE(result.ok) << f.extension << ": " << result.error;
        ASSERT_EQ(result.warnings.size(), 1u) << f.extension;
        EXPECT_NE(result.warnings[0].find("trim was dropped"), std::string::npos)
            << result.warnings[0];
        EXPECT_EQ(result.data.knotsU, data.knotsU) << f.extension;
        EXPECT_EQ(result.data.grid.size(), data.grid.size()) << f.extension;
    }
}

TEST_F(ExchangeFaces, TheFaceIsChosenAmongSeveral) {
    // An offset surface first, which is refused, then our surface.
    std::string error;
    const Handle(Geom_Surface) offset =
        new Geom_OffsetSurface(toGeomSurface(exchangeSurfaces()[0].data, error), 0.5);
    TopoDS_Compound both;
    BRep_Builder builder;
    builder.MakeCompound(both);
    builder.Add(both, BRepBuilderAPI_MakeFace(offset, 1e-7).Face());
    builder.Add(both, wholeFace(toGeomSurface(exchangeSurfaces()[1].data, error), error));
    const std::string file = path("two.step");
    ASSERT_TRUE(occtWrite(both, file, true));

    const ImportResult first = importSurface(file);
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_EQ(first.faceCount, 2);
    // Faces are numbered from 1 in the order they were added, and with no face asked for the
    // import passes over the offset surface and takes number 2.
    EXPECT_EQ(first.face, 2);
    EXPECT_EQ(first.data.knotsU, exchangeSurfaces()[1].data.knotsU);
    ASSERT_FALSE(first.warnings.empty());
    EXPECT_NE(first.warnings.back().find("2 faces"), std::string::npos) << first.warnings.back();

    const struct {
        int face;
        const char* error;
    } refused[] = {{1, "face 1: "}, {3, "holds 2 faces; there is no face 3"}};
    for (const auto& r : refused) {
        ImportOptions options;
        options.face = r.face;
        // Without this, face 1 would be approximated and accepted instead of refused.
        options.exact = true;
        const ImportResult result = importSurface(file, options);
        EXPECT_FALSE(result.ok) << r.face;
        EXPECT_NE(result.error.find(r.error), std::string::npos) << result.error;
    }
}

TEST_F(ExchangeTest, FilesWithoutASurfaceAreRefusedWithAReason) {
    std::string error;
    const std::string file = path("vertex.step");
    ASSERT_TRUE(occtWrite(BRepBuilderAPI_MakeVertex(gp_Pnt(1, 2, 3)).Vertex(), file, true));
    std::string truncated = fileText(file);
    // Half of a valid file keeps a proper beginning, so the refusal has to come from the missing
    // rest and not from an unknown header.
    truncated.resize(truncated.size() / 2);
    // An IGES file cut inside the control points of its surface.
    ASSERT_TRUE(exportSurface(BSplineSurface(exchangeSurfaces()[4].data), path("whole.igs"),
                              ExchangeFormat::Iges, {}, error));
    const std::string whole = fileText(path("whole.igs"));
    // Keeps the first 60% of the text: 6000 characters of a file of 10000.
    const std::string cutIges = whole.substr(0, whole.size() * 6 / 10);
    // The reasons are fragments looked for inside the message. The binary case passes the length 8
    // explicitly because its first literal holds zero bytes, at which a string built from the bare
    // literal would end.
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"empty.step", "", "empty"},
        {"words.step", "hello world\n", "not a readable STEP file: "},
        {"binary.stp", std::string("\x7f\x45\x4c\x46\x02\x01\x00\x00", 8) + "\xff\xfe", "STEP"},
        {"surface.step", "2 2\npoints[2][2] = \n0 0 0\n1 0 0\n\n0 1 0\n1 1 0\n", "STEP"},
        {"cut.step", truncated, "not a readable STEP file"},
        {"vertex.step", fileText(file), "holds no surface"},
        {"empty.igs", "", "empty"},
        {"words.IGES", "hello world\n", "not a readable IGES file"},
        {"cut.iges", cutIges, "the IGES file is damaged"},
        {"no-extension", "hello", "extension"},
    };
    for (const auto& c : cases) {
        writeText(path(c.name), c.text);
        const ImportResult result = importSurface(path(c.name));
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << c.name << ": " << result.error;
        // A refused import must hand back no points, so a caller cannot mistake a half-read
        // surface for a result.
        EXPECT_TRUE(result.data.grid.empty()) << c.name;
    }
    const ImportResult folderResult = importSurface(folder + "/.step");
    EXPECT_FALSE(folderResult.ok);
    // A directory whose name has an accepted extension gets past the choice of format and is
    // refused for what it is. Here the whole message is compared, not a fragment.
    std::filesystem::create_directory(path("folder.step"));
    EXPECT_EQ(importSurface(path("folder.step")).error, "not a regular file");
}

TEST_F(ExchangeTest, SurfacesTheFormatsCannotHoldAreRefused) {
    // Each surface breaks one rule: an order below 2, an inner knot repeated as often as the order
    // (3 times in order 3, where the surface could come apart), and a knot count that does not
    // match the points.
    const struct {
        const char* name;
        SurfaceFileData data;
        const char* reason;
    } cases[] = {
        {"order 1", surfaceData(1, 2, {0, 1, 2, 3}, {0, 0, 1, 1}), "order in U is 1"},
        {"a break inside", surfaceData(3, 2, clamped(3, {0.5, 0.5, 0.5}), {0, 0, 1, 1}),
         "the knot 0.5 in U appears 3 times"},
        {"too many knots",
         [] {
             SurfaceFileData d = surfaceData(2, 2, {0, 0, 1, 1}, {0, 0, 1, 1});
             // The knot is added after the grid was made, so the 2 points in V stay: they need 2 +
             // 2 = 4 knots and now there are 5.
             d.knotsV.push_back(2);
             return d;
         }(),
         "the V knot vector has 5 knots, but 2 control points of order 2 need 4"},
    };
    for (const CadFormat& f : kCadFormats) {
        for (const auto& c : cases) {
            std::string bytes;
            std::string error;
            EXPECT_FALSE(encodeSurface(BSplineSurface(c.data), f.format, {}, bytes, error))
                << c.name;
            EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        }
        std::string bytes;
        std::string error;
        // A default-constructed surface has no usable data and must be refused before any
        // format-specific rule is reached.
        EXPECT_FALSE(encodeSurface(BSplineSurface(), f.format, {}, bytes, error));
        EXPECT_NE(error.find("cannot be drawn"), std::string::npos) << error;
    }
}

TEST(ExchangeGuard, AFaultInsideATransferComesBackAsAReason) {
    struct sigaction faultBefore {};
    struct sigaction interruptBefore {};
    // With a null new action, sigaction only reads the current handler, so these two calls record
    // the state to compare with later.
    sigaction(SIGSEGV, nullptr, &faultBefore);
    sigaction(SIGINT, nullptr, &interruptBefore);
    std::string error;
    // The signal is raised for real. Unless guarded catches it and returns false, the whole test
    // program ends here.
    EXPECT_FALSE(occt::guarded([] { std::raise(SIGSEGV); }, error));
    EXPECT_NE(error.find("SIGSEGV"), std::string::npos) << error;
    // An interrupt keeps its handler throughout, and outside a transfer a fault is the
    // process's own affair again.
    struct sigaction interruptInside {};
    // The handler is read from inside the guarded call, the one moment when a replaced SIGINT
    // handler would be visible. The call must also succeed after the fault before it, so the guard
    // can be used again.
    EXPECT_TRUE(occt::guarded([&] { sigaction(SIGINT, nullptr, &interruptInside); }, error));
    EXPECT_EQ(interruptInside.sa_sigaction, interruptBefore.sa_sigaction);
    struct sigaction faultAfter {};
    // Read after both a faulting and a normal call, so it covers restoring the handler on either
    // way out.
    sigaction(SIGSEGV, nullptr, &faultAfter);
    EXPECT_EQ(faultAfter.sa_sigaction, faultBefore.sa_sigaction);
}

TEST_F(ExchangeTest, ProgressIsReportedAndACancelStopsTheWork) {
    const BSplineSurface surface(exchangeSurfaces()[4].data);
    for (ExchangeFormat format :
         {ExchangeFormat::Step, ExchangeFormat::Iges, ExchangeFormat::Obj, ExchangeFormat::Stl}) {
        std::vector<double> seen;
        ExportOptions options;
        options.cellsU = options.cellsV = 40;
        // The callback's return value decides whether the work goes on: true continues, false
        // cancels.
        options.progress = [&](double done) {
            seen.push_back(done);
            return true;
        };
        std::string bytes;
        std::string error;
        ASSERT_TRUE(encodeSurface(surface, format, options, bytes, error)) << error;
        ASSERT_FALSE(seen.empty()) << formatName(format);
        // Equal neighbours are allowed, steps backwards are not. As the list is sorted, checking
        // its first and last values bounds all the others between 0 and 1.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << formatName(format);
        EXPECT_GE(seen.front(), 0.0);
        EXPECT_LE(seen.back(), 1.0);

        // Refuses at the first report. The error must then be exactly "cancelled", which lets a
        // caller tell a cancel from a failure.
        options.progress = [](double) { return false; };
        EXPECT_FALSE(encodeSurface(surface, format, options, bytes, error)) << formatName(format);
        EXPECT_EQ(error, "cancelled") << formatName(format);
    }
}

TEST(ExchangeFormats, ExtensionsNameTheFormatInAnyCase) {
    // The extension is what follows the last dot of the final path component, in any case. So
    // "dir.v2/A.STEP" is STEP despite the earlier dot, while "dir.step/file" and the bare word
    // "step" name no format.
    const struct {
        const char* path;
        std::optional<ExchangeFormat> format;
    } cases[] = {
        {"a.dat", ExchangeFormat::Dat},
        {"dir.v2/A.STEP", ExchangeFormat::Step},
        {"b.Stp", ExchangeFormat::Step},
        {"c.igs", ExchangeFormat::Iges},
        {"c.IGES", ExchangeFormat::Iges},
        {"mesh.Obj", ExchangeFormat::Obj},
        {"print.STL", ExchangeFormat::Stl},
        {"notes.txt", std::nullopt},
        {"step", std::nullopt},
        {"dir.step/file", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatOfPath(c.path), c.format) << c.path;
    }
}

} // namespace

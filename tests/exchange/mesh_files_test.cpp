// OBJ and STL: counts, vertices on the surface at their parameters, unit normals, winding, the
// binary layout, singular points and the grid's bounds.
#include "exchange/exchange.h"
#include "exchange/mesh_files.h"
#include "tests/exchange/exchange_fixtures.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// Encodes surfaces as OBJ and STL in memory and checks the bytes against the surfaces themselves.
// The OBJ text is parsed back into lists of vertices, parameters, normals and faces, so that
// counts, positions and winding can be compared with direct evaluation. The parsed OBJ then serves
// as the reference for the binary STL of the same grid, whose records are read back as
// little-endian floats. Further cases cover a collapsed edge, a rational surface, the default grid
// and grids that must be refused.
struct Obj {
    std::vector<std::string> comments;
    std::string object;
    std::vector<Point3> v;
    std::vector<std::pair<double, double>> vt;
    std::vector<Point3> vn;
    // Per triangle, per corner: the v, vt and vn indices (from 1).
    std::vector<std::array<std::array<long, 3>, 3>> f;
    std::vector<std::string> unknown;
};

Obj parseObj(const std::string& text) {
    Obj obj;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "#") {
            obj.comments.push_back(line);
        } else if (kind == "o") {
            // Takes the rest of the line rather than one word, so a name with spaces stays whole.
            obj.object = line.substr(2);
        } else if (kind == "v" || kind == "vn") {
            Point3 p;
            in >> p.x >> p.y >> p.z;
            (kind == "v" ? obj.v : obj.vn).push_back(p);
        } else if (kind == "vt") {
            double s = 0.0;
            double t = 0.0;
            in >> s >> t;
            obj.vt.emplace_back(s, t);
        } else if (kind == "f") {
            // The zeros matter: a face line that breaks off early leaves index 0 in what was not
            // read, and indices must start from 1.
            std::array<std::array<long, 3>, 3> corners{};
            for (auto& corner : corners) {
                char slash = 0;
                in >> corner[0] >> slash >> corner[1] >> slash >> corner[2];
            }
            obj.f.push_back(corners);
        } else {
            // Blank lines land here too, so expecting this list to be empty pins down the whole
            // set of line kinds written.
            obj.unknown.push_back(line);
        }
    }
    return obj;
}

// A usable surface with its sampling set to the given grid.
std::string encoded(const SurfaceFileData& data, ExchangeFormat format, int cellsU, int cellsV) {
    BSplineSurface surface(data);
    ExportOptions options;
    options.cellsU = cellsU;
    options.cellsV = cellsV;
    options.source = "the source.dat";
    options.name = "mesh.obj";
    std::string bytes;
    std::string error;
    // Not an ASSERT, which cannot be used in a function that returns a value; after a failure the
    // caller goes on with whatever bytes holds.
    EXPECT_TRUE(encodeSurface(surface, format, options, bytes, error)) << error;
    return bytes;
}

std::vector<NamedSurface> meshSurfaces() {
    std::vector<NamedSurface> surfaces = exchangeSurfaces();
    // Keeps the bicubic and the unclamped surface. Index 5, added next, has the domain [2, 5] x
    // [-1, 3], so confusing a parameter in [0, 1] with the surface's own would show.
    surfaces.resize(2);
    surfaces.push_back(exchangeSurfaces()[5]);
    return surfaces;
}

TEST(ObjFile, SamplesTheSurfaceWithParametersNormalsAndCounterClockwiseTriangles) {
    // Unequal counts make a swap of the directions visible: 7 x 5 = 35 samples and 2 x 6 x 4 = 48
    // triangles.
    const int cellsU = 6;
    const int cellsV = 4;
    for (const NamedSurface& s : meshSurfaces()) {
        const BSplineSurface surface(s.data);
        const Obj obj = parseObj(encoded(s.data, ExchangeFormat::Obj, cellsU, cellsV));
        ASSERT_EQ(obj.comments.size(), 1u) << s.name;
        EXPECT_NE(obj.comments[0].find("Velorin"), std::string::npos);
        EXPECT_NE(obj.comments[0].find("the source.dat"), std::string::npos);
        EXPECT_EQ(obj.object, "mesh");
        // The message is evaluated only when the check fails, so unknown[0] is not read from an
        // empty list.
        EXPECT_TRUE(obj.unknown.empty()) << obj.unknown[0];
        const std::size_t samples = (cellsU + 1) * (cellsV + 1);
        ASSERT_EQ(obj.v.size(), samples) << s.name;
        ASSERT_EQ(obj.vt.size(), samples) << s.name;
        ASSERT_EQ(obj.vn.size(), samples) << s.name;
        ASSERT_EQ(obj.f.size(), 2u * cellsU * cellsV) << s.name;

        const std::vector<double> r = surface.getParamRanges();
        const double tolerance = 1e-12 * sizeOf(s.data);
        for (std::size_t k = 0; k < samples; ++k) {
            const auto [a, b] = obj.vt[k];
            // Samples run along u first: with 7 to a row, k = 9 is column 2 of row 1, so vt must
            // be 2/6 and 1/4. Exact equality needs enough digits in the text to give back the same
            // double.
            EXPECT_EQ(a, static_cast<double>(k % (cellsU + 1)) / cellsU) << s.name << " " << k;
            EXPECT_EQ(b, static_cast<double>(k / (cellsU + 1)) / cellsV) << s.name << " " << k;
            // Our evaluation stops just short of the closing ends.
            const double u = std::min(r[0] + a * (r[1] - r[0]), std::nextafter(r[1], r[0]));
            const double v = std::min(r[2] + b * (r[3] - r[2]), std::nextafter(r[3], r[2]));
            EXPECT_LE(length(obj.v[k] - surface.pointAt(u, v)), tolerance) << s.name << " " << k;
            const Point3 n = normalized(cross(surface.firstDerivative(ParamDirection::U, u, v),
                                              surface.firstDerivative(ParamDirection::V, u, v)));
            EXPECT_LE(length(obj.vn[k] - n), 1e-9) << s.name << " " << k;
        }
        for (const auto& triangle : obj.f) {
            for (const auto& corner : triangle) {
                EXPECT_EQ(corner[0], corner[1]);
                EXPECT_EQ(corner[0], corner[2]);
                ASSERT_GE(corner[0], 1);
                ASSERT_LE(corner[0], static_cast<long>(samples));
            }
            const Point3& a = obj.v[triangle[0][0] - 1];
            const Point3& b = obj.v[triangle[1][0] - 1];
            const Point3& c = obj.v[triangle[2][0] - 1];
            // The edges' cross product must point to the same side as the first corner's normal,
            // which makes the triangle counter-clockwise seen from that side.
            EXPECT_GT(dot(cross(b - a, c - a), obj.vn[triangle[0][0] - 1]), 0.0) << s.name;
        }
    }
}

TEST(ObjFile, AtACollapsedEdgeTheNormalsComeFromTheNeighbours) {
    // Every control point of the first row in one place: the edge v = 0 is a single point, where
    // the tangent along u vanishes.
    SurfaceFileData data = surfaceData(3, 3, clamped(3, {0.5}), clamped(3, {0.5}));
    // The knots along v are clamped, so the surface at v = 0 depends on this row alone.
    for (Point3& p : data.grid[0]) {
        p = Point3(2, -1, 0);
    }
    const Obj obj = parseObj(encoded(data, ExchangeFormat::Obj, 8, 8));
    for (int i = 0; i <= 8; ++i) {
        const Point3& n = obj.vn[i];
        EXPECT_NEAR(length(n), 1.0, 1e-12) << i;
        // With 9 samples to a row, i + 9 is the sample next to i in the second row; a dot product
        // above 0.5 keeps the two normals within 60 degrees.
        EXPECT_GT(dot(n, obj.vn[i + 9]), 0.5) << i;
    }
}

std::uint32_t littleEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int b = 3; b >= 0; --b) {
        // Goes from the highest byte down, so 1E 00 00 00 gives 30. Without the cast, a byte from
        // 0x80 up could be sign-extended and spoil the higher bits.
        value = (value << 8) | static_cast<unsigned char>(bytes[at + b]);
    }
    return value;
}

Point3 floats(const std::string& bytes, std::size_t at) {
    float f[3];
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t bits = littleEndian32(bytes, at + 4 * k);
        std::memcpy(&f[k], &bits, sizeof bits);
    }
    return Point3(f[0], f[1], f[2]);
}

TEST(ObjFile, SamplesARationalSurface) {
    // The sphere octant of radius 50: every vertex on the sphere, every normal along its radius,
    // the pole's (a point, without a normal of its own) from its neighbours.
    const Obj obj = parseObj(encoded(exampleData("sphere_octant.dat"), ExchangeFormat::Obj, 12, 8));
    ASSERT_EQ(obj.v.size(), 13u * 9u);
    ASSERT_EQ(obj.vn.size(), obj.v.size());
    // Row 8, the last of 9, starts at 13 x 8 = 104; its 13 samples all fall on the pole.
    const std::size_t pole = 13u * 8u;
    for (std::size_t k = 0; k < obj.v.size(); ++k) {
        EXPECT_NEAR(length(obj.v[k]), 50.0, 1e-12 * 50) << k;
        if (k < pole) {
            EXPECT_LT(length(obj.vn[k] - obj.v[k] / 50.0), 1e-12) << k;
        } else {
            EXPECT_GT(obj.vn[k].z, 0.98) << k;
        }
    }
}

TEST(MeshFiles, ThePoleOfTheSphereGivesNoTriangleWithoutAreaAndTheMeshStaysClosed) {
    // 12 x 8 cells; the last row of cells (v = 1) meets at the pole, where each cell's second
    // triangle has two corners at the one point.
    const Obj obj = parseObj(encoded(exampleData("sphere_octant.dat"), ExchangeFormat::Obj, 12, 8));
    ASSERT_EQ(obj.f.size(), 2u * 12u * 8u - 12u);
    // Edges between corners at distinct points, the corners merged by position: each edge
    // belongs to one triangle on the border and to two inside, as on the surface itself.
    std::map<std::pair<std::size_t, std::size_t>, int> edges;
    const auto place = [&obj](long k) {
        const Point3& p = obj.v[static_cast<std::size_t>(k - 1)];
        for (std::size_t m = 0; m < obj.v.size(); ++m) {
            if (obj.v[m].x == p.x && obj.v[m].y == p.y && obj.v[m].z == p.z) {
                return m;
            }
        }
        return obj.v.size();
    };
    for (const auto& corners : obj.f) {
        std::size_t at[3];
        for (int c = 0; c < 3; ++c) {
            at[c] = place(corners[c][0]);
        }
        ASSERT_TRUE(at[0] != at[1] && at[1] != at[2] && at[0] != at[2])
            << "a triangle without area";
        for (int c = 0; c < 3; ++c) {
            ++edges[std::minmax(at[c], at[(c + 1) % 3])];
        }
    }
    int border = 0;
    for (const auto& [edge, triangles] : edges) {
        EXPECT_LE(triangles, 2);
        border += triangles == 1 ? 1 : 0;
    }
    // The border: u = 0 and u = 1 along 8 cells each, v = 0 along 12; the pole has none.
    EXPECT_EQ(border, 8 + 8 + 12);

    const std::string stl = encoded(exampleData("sphere_octant.dat"), ExchangeFormat::Stl, 12, 8);
    EXPECT_EQ(littleEndian32(stl, 80), obj.f.size());
    for (std::size_t t = 0; t < obj.f.size(); ++t) {
        const Point3 n = floats(stl, 84 + 50 * t);
        EXPECT_NEAR(length(n), 1.0, 1e-6) << t;
        // Outward, along the radius through the triangle.
        EXPECT_GT(dot(n, normalized(floats(stl, 84 + 50 * t + 12))), 0.9) << t;
    }
}

// The paraboloid z = (x^2 + y^2) / 10 over [-10, 10]^2: one biquadratic Bezier patch.
SurfaceFileData paraboloid() {
    SurfaceFileData data;
    data.orderU = 3;
    data.orderV = 3;
    data.knotsU = clamped(3, {});
    data.knotsV = clamped(3, {});
    const double a[3] = {10, -10, 10};
    for (int j = 0; j < 3; ++j) {
        data.grid.emplace_back();
        for (int i = 0; i < 3; ++i) {
            data.grid.back().emplace_back(10.0 * (i - 1), 10.0 * (j - 1), a[i] + a[j]);
        }
    }
    return data;
}

// The largest distance between the surface and the OBJ's triangles, at 15 points of each
// triangle: the surface at the parameters the corners' texture coordinates interpolate, against
// the same blend of the corners (which bounds the distance to the triangle).
double largestDeviation(const SurfaceFileData& data, const Obj& obj) {
    const BSplineSurface surface(data);
    const std::vector<double> r = surface.getParamRanges();
    double largest = 0.0;
    for (const auto& corners : obj.f) {
        for (int a = 0; a <= 4; ++a) {
            for (int b = 0; a + b <= 4; ++b) {
                const double w[3] = {1.0 - (a + b) / 4.0, a / 4.0, b / 4.0};
                Point3 p;
                double s = 0.0;
                double t = 0.0;
                for (int c = 0; c < 3; ++c) {
                    p += obj.v[corners[c][0] - 1] * w[c];
                    s += obj.vt[corners[c][1] - 1].first * w[c];
                    t += obj.vt[corners[c][1] - 1].second * w[c];
                }
                const Point3 q =
                    surface.pointAt(r[0] + s * (r[1] - r[0]), r[2] + t * (r[3] - r[2]));
                largest = std::max(largest, length(q - p));
            }
        }
    }
    return largest;
}

TEST(MeshFiles, AToleranceChoosesTheCellsThatKeepTheTrianglesWithinIt) {
    struct Case {
        const char* name;
        SurfaceFileData data;
    };
    for (const Case& c : {Case{"paraboloid", paraboloid()},
                          Case{"sphere octant", exampleData("sphere_octant.dat")}}) {
        std::size_t triangles = 0;
        for (const double tolerance : {0.1, 0.01}) {
            SCOPED_TRACE(std::string(c.name) + " within " + std::to_string(tolerance));
            BSplineSurface surface(c.data);
            ExportOptions options;
            options.tolerance = tolerance;
            options.cellsU = 3; // the tolerance decides
            std::string bytes;
            std::string error;
            ASSERT_TRUE(encodeSurface(surface, ExchangeFormat::Obj, options, bytes, error))
                << error;
            const Obj obj = parseObj(bytes);
            const double deviation = largestDeviation(c.data, obj);
            EXPECT_LE(deviation, tolerance);
            // Not far finer than it needs: within a quarter of the tolerance would have taken
            // about half the cells each way.
            EXPECT_GT(deviation, tolerance / 4);
            EXPECT_GT(obj.f.size(), triangles);
            triangles = obj.f.size();
        }
    }
    BSplineSurface surface(paraboloid());
    ExportOptions options;
    std::string bytes;
    std::string error;
    options.tolerance = 1e-9;
    EXPECT_FALSE(encodeSurface(surface, ExchangeFormat::Stl, options, bytes, error));
    EXPECT_NE(error.find("needs more cells than a mesh may have"), std::string::npos) << error;
}

TEST(StlFile, HoldsTheObjTrianglesAsFloatsWithUnitNormalsFromTheWinding) {
    const SurfaceFileData data = exchangeSurfaces()[1].data;
    const Obj obj = parseObj(encoded(data, ExchangeFormat::Obj, 5, 3));
    const std::string stl = encoded(data, ExchangeFormat::Stl, 5, 3);
    // An 80-byte header and a 4-byte count, then 50 bytes a triangle: 5 x 3 cells give 30
    // triangles and 1584 bytes.
    ASSERT_EQ(stl.size(), 84u + 50u * obj.f.size());
    // Many readers take a file that begins with "solid" for the text form of STL.
    EXPECT_NE(stl.compare(0, 5, "solid"), 0);
    EXPECT_EQ(stl.compare(0, 7, "Velorin"), 0);
    EXPECT_EQ(littleEndian32(stl, 80), obj.f.size());
    for (std::size_t t = 0; t < obj.f.size(); ++t) {
        // Each record holds the normal at 0, the corners at 12, 24 and 36, and a two-byte
        // attribute at 48.
        const std::size_t at = 84 + 50 * t;
        Point3 corners[3];
        for (int c = 0; c < 3; ++c) {
            corners[c] = floats(stl, at + 12 + 12 * c);
            const Point3& v = obj.v[obj.f[t][c][0] - 1];
            EXPECT_EQ(corners[c].x, static_cast<float>(v.x)) << t;
            EXPECT_EQ(corners[c].z, static_cast<float>(v.z)) << t;
        }
        const Point3 n = floats(stl, at);
        EXPECT_NEAR(length(n), 1.0, 1e-6) << t;
        const Point3 winding = cross(corners[1] - corners[0], corners[2] - corners[0]);
        EXPECT_NEAR(dot(n, normalized(winding)), 1.0, 1e-5) << t;
        EXPECT_EQ(stl[at + 48], 0);
        EXPECT_EQ(stl[at + 49], 0);
    }
}

TEST(MeshFiles, TheGridDefaultsToTheDisplaySamplingAndStaysWithinItsBounds) {
    BSplineSurface surface(exchangeSurfaces()[0].data);
    surface.setSamplesPerCurve(7, 3);
    std::string bytes;
    std::string error;
    ASSERT_TRUE(encodeSurface(surface, ExchangeFormat::Obj, {}, bytes, error)) << error;
    // Empty options leave the choice to the surface's 7 x 3 sampling, hence 8 x 4 vertices.
    EXPECT_EQ(parseObj(bytes).v.size(), 8u * 4u);

    // A negative count, one cell past the limit for a direction, and 4000 x 1001 = 4,004,000 cells
    // in all.
    const struct {
        int u;
        int v;
    } outside[] = {{-1, 5}, {5, kMaxMeshCellsPerDirection + 1}, {4000, 1001}};
    for (const auto& grid : outside) {
        ExportOptions options;
        options.cellsU = grid.u;
        options.cellsV = grid.v;
        for (ExchangeFormat format : {ExchangeFormat::Obj, ExchangeFormat::Stl}) {
            EXPECT_FALSE(encodeSurface(surface, format, options, bytes, error));
            EXPECT_NE(error.find("cells"), std::string::npos) << error;
        }
    }
    // Order 1 has no tangents, so no normal anywhere.
    const BSplineSurface flat(surfaceData(1, 2, {0, 1, 2, 3}, {0, 0, 1, 1}));
    EXPECT_FALSE(encodeSurface(flat, ExchangeFormat::Stl, {}, bytes, error));
    EXPECT_NE(error.find("no normal"), std::string::npos) << error;
}

} // namespace

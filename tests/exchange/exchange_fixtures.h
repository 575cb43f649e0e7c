// Surfaces that exchange must carry unchanged, a private folder for the files of a test, and
// Open CASCADE's own readers and writers to check our files against.
#pragma once

#include "exchange/occt_support.h"
#include "io/surface_file_data.h"
#include "io/surface_file_reader.h"
#include "surface/bspline_surface.h"

#include <BRep_Tool.hxx>
#include <Geom_BSplineSurface.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

struct NamedSurface {
    const char* name;
    SurfaceFileData data;
};

inline SurfaceFileData surfaceData(int orderU, int orderV, KnotVector knotsU, KnotVector knotsV) {
    SurfaceFileData data;
    data.orderU = orderU;
    data.orderV = orderV;
    const std::size_t columns = knotsU.size() - static_cast<std::size_t>(orderU);
    const std::size_t rows = knotsV.size() - static_cast<std::size_t>(orderV);
    data.knotsU = std::move(knotsU);
    data.knotsV = std::move(knotsV);
    // Coordinates with all the digits a double has, so that any rounding on the way shows.
    for (std::size_t j = 0; j < rows; ++j) {
        std::vector<Point3> row;
        for (std::size_t i = 0; i < columns; ++i) {
            const double a = static_cast<double>(i);
            const double b = static_cast<double>(j);
            row.emplace_back(a * 1.1 + 0.3 * std::sin(b), b * 0.9 + 0.1 * std::cos(a),
                             std::sin(a * 0.7) * std::cos(b * 0.4) * 2.0 / 3.0);
        }
        data.grid.push_back(row);
    }
    return data;
}

inline KnotVector clamped(int order, std::vector<double> interior, double low = 0.0,
                          double high = 1.0) {
    KnotVector knots(static_cast<std::size_t>(order), low);
    knots.insert(knots.end(), interior.begin(), interior.end());
    knots.insert(knots.end(), static_cast<std::size_t>(order), high);
    return knots;
}

// Unclamped knots, repeated interior knots, orders 2 to 8, non-square grids, a domain away
// from [0, 1].
inline std::vector<NamedSurface> exchangeSurfaces() {
    return {
        {"bicubic by quadratic, 5 x 4",
         surfaceData(4, 3, clamped(4, {1.0 / 3}), clamped(3, {0.7}))},
        {"unclamped",
         surfaceData(3, 4, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5})},
        {"repeated interior knots",
         surfaceData(4, 3, clamped(4, {0.5, 0.5, 0.5}), clamped(3, {0.4, 0.4}))},
        {"orders 2 and 8", surfaceData(2, 8, clamped(2, {0.5}), clamped(8, {0.5}))},
        {"orders 7 and 5, 10 x 6",
         surfaceData(7, 5, clamped(7, {0.25, 0.5, 0.75}), clamped(5, {0.5}))},
        {"orders 6 and 2 on [2, 5] x [-1, 3]",
         surfaceData(6, 2, clamped(6, {3.0, 4.5}, 2.0, 5.0), clamped(2, {0.0, 1.0}, -1.0, 3.0))},
    };
}

// A surface of examples/, as its file gives it.
inline SurfaceFileData exampleData(const std::string& name) {
    SurfaceFileReader reader;
    EXPECT_TRUE(reader.read(std::string(VELORIN_SOURCE_DIR) + "/examples/" + name))
        << reader.error();
    return reader.data;
}

// Largest distance of the control points from the origin: the size tolerances scale with.
inline double sizeOf(const SurfaceFileData& data) {
    double size = 0.0;
    for (const std::vector<Point3>& row : data.grid) {
        for (const Point3& p : row) {
            size = std::max(size, length(p));
        }
    }
    return size;
}

// A fresh folder for the files of one test, removed with everything in it afterwards.
class ExchangeTest : public ::testing::Test {
public:
    std::string path(const std::string& name) const { return folder + "/" + name; }

protected:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velorin-exchange-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // Open CASCADE's own writers, used for reference files, print through the messenger.
        occt::prepare();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string folder;
};

inline std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The faces Open CASCADE's own reader finds in a STEP or IGES file.
inline std::vector<TopoDS_Face> occtFaces(const std::string& path, bool step) {
    STEPControl_Reader stepReader;
    IGESControl_Reader igesReader;
    XSControl_Reader& reader = step ? static_cast<XSControl_Reader&>(stepReader)
                                    : static_cast<XSControl_Reader&>(igesReader);
    std::vector<TopoDS_Face> faces;
    if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) {
        return faces;
    }
    reader.TransferRoots();
    const TopoDS_Shape shape = reader.OneShape();
    for (TopExp_Explorer e(shape, TopAbs_FACE); !shape.IsNull() && e.More(); e.Next()) {
        faces.push_back(TopoDS::Face(e.Current()));
    }
    return faces;
}

// Writes a shape with Open CASCADE's own STEP or IGES writer in the given unit ("MM", "INCH").
inline bool occtWrite(const TopoDS_Shape& shape, const std::string& path, bool step,
                      const char* unit = "MM") {
    if (step) {
        // The writer takes the unit when it is made.
        STEPControl_Controller::Init();
        Interface_Static::SetCVal("write.step.unit", unit);
        STEPControl_Writer writer;
        const bool done = writer.Transfer(shape, STEPControl_AsIs) == IFSelect_RetDone &&
                          writer.Write(path.c_str()) == IFSelect_RetDone;
        Interface_Static::SetCVal("write.step.unit", "MM");
        return done;
    }
    IGESControl_Controller::Init();
    IGESControl_Writer writer(std::string(unit) == "INCH" ? "IN" : unit, 0);
    return writer.AddShape(shape) && writer.Write(path.c_str());
}

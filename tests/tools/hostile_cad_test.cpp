// velorin-tool convert against hostile STEP and IGES files: each is refused with its reason and
// exit 1, writes nothing, leaves no temporary file, and never takes the tool down.
#include "tests/exchange/hostile_cad_cases.h"
#include "tests/tools/run_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error, so callers have to check for that themselves.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string quoted(const fs::path& path) {
    return "'" + path.string() + "'";
}

// The process id separates runs and the name separates the tests within one. Removing the folder
// first clears what an earlier run with the same id, or a test that stopped at a failed assertion,
// left behind; the file counts below rely on an empty start.
fs::path freshFolder(const std::string& name) {
    const fs::path folder = fs::temp_directory_path() /
                            ("velorin-hostile-cad-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Our exports of the two examples, made once by the tool itself.
const hostile_cad::Bases& bases() {
    // The lambda runs on the first call only and later calls return the same texts, so the four
    // conversions are paid for once per process, however many cases use them.
    static const hostile_cad::Bases made = [] {
        const fs::path folder = freshFolder("bases");
        for (const char* name : {"saddle.step", "saddle.igs", "cylinder.step", "cylinder.igs"}) {
            // A prefix test: the two saddle names are made from saddle.dat, the two cylinder names
            // from quarter_cylinder.dat.
            const std::string source =
                std::string(name).rfind("saddle", 0) == 0 ? "saddle.dat" : "quarter_cylinder.dat";
            runTool("convert " + example(source) + " " + quoted(folder / name));
        }
        // The texts are matched to the members by position, so their order here must follow the
        // declaration of Bases.
        hostile_cad::Bases b{readText(folder / "saddle.step"), readText(folder / "saddle.igs"),
                             readText(folder / "cylinder.step"), readText(folder / "cylinder.igs")};
        // The texts are in memory by now, so the folder is no longer needed.
        fs::remove_all(folder);
        return b;
    }();
    return made;
}

class HostileCad : public testing::TestWithParam<hostile_cad::CadCase> {};

} // namespace

TEST_P(HostileCad, ConvertRefusesWithItsReasonAndWritesNothing) {
    const hostile_cad::CadCase& c = GetParam();
    // With an empty base a case would be built from nothing and could be refused for a reason
    // other than its own.
    ASSERT_FALSE(bases().saddleIges.empty());
    const fs::path folder = freshFolder(c.name);
    const fs::path in = folder / (std::string("hostile") + c.extension);
    writeText(in, c.contents(bases()));
    const fs::path out = folder / "out.dat";
    // Standard error is merged into the output because the reason is looked for in result.out.
    const Result result =
        runTool("convert --time-limit " + std::to_string(hostile_cad::kTimeLimit) + " " +
                quoted(in) + " " + quoted(out) + " 2>&1");
    EXPECT_EQ(result.status, 1) << result.out; // -1: the tool itself was ended by a signal
    EXPECT_TRUE(hostile_cad::namesItsReason(c, result.out)) << result.out;
    EXPECT_FALSE(fs::exists(out));
    // The one entry is the hostile input itself; an output or a temporary file left beside it
    // would make the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}

// Each case's name becomes part of its test's name, so it must be unique and made of letters,
// digits and underscores. It also names the case's folder.
INSTANTIATE_TEST_SUITE_P(Files, HostileCad, testing::ValuesIn(hostile_cad::cases()),
                         [](const testing::TestParamInfo<hostile_cad::CadCase>& info) {
                             return std::string(info.param.name);
                         });

// The other side of the weights: tiny and huge ones that are numbers above 0 are kept exactly,
// and the surface stays rational.
TEST(HostileCadWeights, TinyAndHugeWeightsComeThroughExactly) {
    const fs::path folder = freshFolder("weights");
    for (const char* weight : {"1.E-300", "1.E308"}) {
        const fs::path in = folder / "w.igs";
        writeText(in, hostile_cad::igesWeight(bases(), weight));
        // The target "-" puts the surface on standard output, and standard error is dropped so
        // that no message mixes with the text searched below.
        const Result result = runTool("convert " + quoted(in) + " - 2>/dev/null");
        ASSERT_EQ(result.status, 0) << weight;
        // The line breaks on both sides make the number stand alone on its line, so a longer
        // number containing the same digits does not match. 1.E308 is still below the largest
        // double, about 1.8e308, and is printed as 1e+308.
        const std::string expected = std::string(weight) == "1.E308" ? "\n1e+308\n" : "\n1e-300\n";
        EXPECT_NE(result.out.find("weights[2][3]"), std::string::npos) << result.out;
        EXPECT_NE(result.out.find(expected), std::string::npos) << result.out;
    }
    fs::remove_all(folder);
}

// A closed tube comes back from STEP and IGES with the clamped knots it went out with.
TEST(HostileCadRoundTrip, AClosedTubeKeepsItsClampedKnots) {
    const fs::path folder = freshFolder("tube");
    // Five points of order 3 need the 8 knots given in U. The first and last point of each row
    // coincide, which closes the tube, while the threefold knots 0 and 1 clamp its ends. The
    // uneven inner knots 0.25 and 0.5 would show a reparametrisation.
    writeText(folder / "tube.dat", "3 2\n"
                                   "u_knots[8] = 0 0 0 0.25 0.5 1 1 1\n"
                                   "v_knots[4] = 0 0 1 1\n"
                                   "points[2][5] =\n"
                                   "10 0 0\n0 10 0\n-10 0 0\n0 -10 0\n10 0 0\n\n"
                                   "10 0 5\n0 10 5\n-10 0 5\n0 -10 5\n10 0 5\n");
    // The reference is the tool's own printing of the tube, not the text written above, so a
    // difference in number formatting cannot fail the comparison.
    const std::string original = runTool("convert " + quoted(folder / "tube.dat") + " -").out;
    for (const char* file : {"tube.step", "tube.igs"}) {
        ASSERT_EQ(
            runTool("convert " + quoted(folder / "tube.dat") + " " + quoted(folder / file)).status,
            0)
            << file;
        EXPECT_EQ(runTool("convert " + quoted(folder / file) + " -").out, original) << file;
    }
    fs::remove_all(folder);
}

// An export its own import would not read back is refused before anything is written.
TEST(HostileCadExport, WhatWouldNotReadBackIsRefusedAndNothingWritten) {
    const fs::path folder = freshFolder("export");
    // Both surfaces consist of finite doubles with the right number of knots. The first has
    // extreme coordinates and the second extreme knots, and both must end in the same message.
    const std::string tiny = "2 2\nu_knots[4] = 0 0 1 1\nv_knots[4] = 0 0 1 1\npoints[2][2] =\n"
                             "0 0 0\n1e-300 0 0\n\n0 1e-300 0\n1e-300 1e-300 1e-300\n";
    const std::string hugeKnots = "2 2\nu_knots[4] = 0 0 1e300 1e300\nv_knots[4] = 0 0 1 1\n"
                                  "points[2][2] =\n0 0 0\n1 0 0\n\n0 1 0\n1 1 1\n";
    for (const std::string& text : {tiny, hugeKnots}) {
        writeText(folder / "in.dat", text);
        const Result result = runTool("convert " + quoted(folder / "in.dat") + " " +
                                      quoted(folder / "out.step") + " 2>&1");
        EXPECT_EQ(result.status, 1) << result.out;
        EXPECT_NE(result.out.find("the surface cannot be exported as STEP: it holds numbers "
                                  "beyond what the format's readers take"),
                  std::string::npos)
            << result.out;
        EXPECT_FALSE(fs::exists(folder / "out.step"));
        // in.dat is overwritten on the second pass, so one entry is the right count both times.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
    fs::remove_all(folder);
}

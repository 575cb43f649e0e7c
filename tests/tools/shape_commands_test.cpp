// Runs velorin-tool's shape commands on the examples: what they write, refuse and exit with;
// set-weight among them, and convert carrying the weights it gives.
#include "tests/tools/run_tool.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using nlohmann::json;

// A scratch folder for one test's files, removed at its end.
class ShapeCommands : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two runs of the test program apart and the test's name keeps its
        // tests apart, so tests running at the same time do not write into or delete each other's
        // files.
        dir = std::filesystem::temp_directory_path() /
              ("velorin_shape_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Quoted for the shell, so the result belongs in a runTool command line. Code that opens the
    // file itself uses dir / name, as text() does, since there the quotes would count as part of
    // the name.
    std::string path(const std::string& name) const { return "'" + (dir / name).string() + "'"; }
    // Gives an empty string when the file does not exist, so a caller that needs the file checks
    // the tool's exit status first.
    std::string text(const std::string& name) const {
        std::ifstream in(dir / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The argument must come already quoted, from path() or example(). The exit status is not
    // looked at: output that is no JSON makes json::parse throw, which fails the test.
    json info(const std::string& file) const { return json::parse(runTool("info " + file).out); }

    std::filesystem::path dir;
};

// A newline at the end of the text adds no empty last entry, while blank lines inside are kept, so
// an index into the result is a line's position in the file.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

TEST_F(ShapeCommands, EachWritesASurfaceThatReadsBack) {
    ASSERT_EQ(runTool("elevate " + example("saddle.dat") + " U -o " + path("e.dat")).status, 0);
    const json e = info(path("e.dat"));
    EXPECT_EQ(e["orderU"], 4);
    EXPECT_EQ(e["columns"], 8); // 5 + one per span
    // Knots are columns plus order, 8 + 4. It agrees with the knot vector too: raising the order
    // repeats each of the four distinct knots 0, 1/3, 2/3 and 1 once more, and the old 8 + 4 is
    // 12.
    EXPECT_EQ(e["knotsU"].size(), 12u);
    EXPECT_TRUE(e["usable"].get<bool>());

    ASSERT_EQ(runTool("elevate " + example("saddle.dat") + " V 3 -o " + path("e3.dat")).status, 0);
    EXPECT_EQ(info(path("e3.dat"))["orderV"], 6);

    // The sheet has a single span and 3 rows along V. Cutting it into 3 parts puts in two knots,
    // at 1/3 and 2/3, and each brings one more row: 3 + 2 = 5.
    ASSERT_EQ(runTool("refine " + example("bent_sheet.dat") + " V 3 -o " + path("r.dat")).status,
              0);
    const json r = info(path("r.dat"));
    EXPECT_EQ(r["rows"], 5);
    // Compared exactly: the decimals are read back to the nearest double, so info has to print the
    // knots with enough digits.
    EXPECT_EQ(r["knotsV"], json::parse("[0, 0, 0, 0.3333333333333333, 0.6666666666666666, 1, 1, "
                                       "1]"));

    // Swapped, the 4 x 3 sheet is 3 x 4 with the orders exchanged; reversed, it keeps both.
    ASSERT_EQ(runTool("swap " + example("bent_sheet.dat") + " -o " + path("s.dat")).status, 0);
    const json s = info(path("s.dat"));
    EXPECT_EQ(s["columns"], 3);
    EXPECT_EQ(s["rows"], 4);
    EXPECT_EQ(s["orderU"], 3);
    EXPECT_EQ(s["orderV"], 2);
    const Result reversed = runTool("reverse " + example("shifted_domain.dat") + " U");
    ASSERT_EQ(reversed.status, 0);
    // Reversing keeps the domain [2, 5]. The interior knot 3.5 is its middle and is mirrored onto
    // itself: 2 + 5 - 3.5 = 3.5.
    EXPECT_NE(reversed.out.find("u_knots[7] = 2 2 2 3.5 5 5 5 \n"), std::string::npos)
        << reversed.out;

    // Removing the knot that insert-knot added gives the knots back.
    ASSERT_EQ(runTool("insert-knot " + example("saddle.dat") + " U 0.5 -o " + path("i.dat")).status,
              0);
    ASSERT_EQ(runTool("remove-knot " + path("i.dat") + " U 0.5 -o " + path("back.dat")).status, 0);
    EXPECT_EQ(info(path("back.dat"))["knotsU"], info(example("saddle.dat"))["knotsU"]);
}

TEST_F(ShapeCommands, SetPointChangesExactlyOnePoint) {
    // The same point given its own coordinates writes the file unchanged, in the writer's form.
    ASSERT_EQ(runTool("set-point " + example("saddle.dat") + " 2 3 0 2.5 0 -o " + path("same.dat"))
                  .status,
              0);
    // Starts from same.dat and not from the example, so both files come from the same writer and a
    // difference in layout cannot count as a changed line.
    ASSERT_EQ(
        runTool("set-point " + path("same.dat") + " 2 3 1 -2 0.125 -o " + path("moved.dat")).status,
        0);
    const std::vector<std::string> same = lines(text("same.dat"));
    const std::vector<std::string> moved = lines(text("moved.dat"));
    ASSERT_EQ(same.size(), moved.size());
    std::vector<std::size_t> changed;
    for (std::size_t k = 0; k < same.size(); ++k) {
        if (same[k] != moved[k]) {
            changed.push_back(k);
        }
    }
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(moved[changed[0]], "1 -2 0.125");
    // Row J = 3 (y = 2.5), point I = 2 (x = 0) of it.
    EXPECT_EQ(same[changed[0]], "0 2.5 0");
}

TEST_F(ShapeCommands, RefusalsGiveTheirReasonAndExitOne) {
    const struct {
        std::string arguments;
        std::string message;
    } cases[] = {
        {"remove-knot " + example("saddle.dat") + " U 0.3",
         "0.3 is not a knot of U; the nearest interior knot is 0.333333.\n"},
        {"remove-knot " + example("saddle.dat") + " V 1",
         "1 is an end of the domain [0, 1] of V; only interior knots can be removed.\n"},
        {"remove-knot " + example("saddle.dat") + " U 0.333333 --times 2",
         "0.333333 occurs once in U; it cannot be removed twice.\n"},
        {"elevate " + example("wave.dat") + " V 23",
         "Raising the order in V by 23 would give 27, above the largest order 26.\n"},
        {"elevate " + example("wave.dat") + " V 0", "The order can only be raised by 1 or more.\n"},
        {"refine " + example("saddle.dat") + " U 1", "Refining needs 2 or more parts per span.\n"},
        {"set-point " + example("saddle.dat") + " 5 0 1 2 3",
         "There is no control point I = 5, J = 0: the grid has 5 along U (I) and 5 along V (J).\n"},
        {"set-point " + example("bent_sheet.dat") + " 0 -1 1 2 3",
         "There is no control point I = 0, J = -1: the grid has 4 along U (I) and 3 along V "
         "(J).\n"},
    };
    for (const auto& c : cases) {
        // Standard error is joined to the captured output, and every case names an output file,
        // which lets the check after the loop show that a refusal creates none.
        const Result r = runTool(c.arguments + " 2>&1 -o " + path("never.dat"));
        EXPECT_EQ(r.status, 1) << c.arguments;
        EXPECT_EQ(r.out, c.message) << c.arguments;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "never.dat"));

    // Beyond the tolerance: the message names how far and the tolerance; a larger one removes.
    const Result far = runTool("remove-knot " + example("saddle.dat") + " U 0.333333 2>&1");
    EXPECT_EQ(far.status, 1);
    // rfind with position 0 asks whether the text starts with this. The distance that follows is
    // not compared, only the words on both sides of it.
    EXPECT_EQ(far.out.rfind("Removing 0.333333 from U would move the surface by ", 0), 0u)
        << far.out;
    EXPECT_NE(far.out.find(", more than the tolerance 1.73e-08.\n"), std::string::npos) << far.out;
    const Result tight =
        runTool("remove-knot " + example("saddle.dat") + " U 0.333333 --tolerance 0.01 2>&1");
    // The distance lies between 0.01 and 5: the first tolerance still refuses, the second lets the
    // knot go.
    EXPECT_EQ(tight.status, 1);
    EXPECT_NE(tight.out.find(", more than the tolerance 0.01.\n"), std::string::npos) << tight.out;
    const Result loose =
        runTool("remove-knot " + example("saddle.dat") + " U 0.333333 --tolerance 5");
    EXPECT_EQ(loose.status, 0);
    EXPECT_EQ(loose.out.rfind("3 3\nu_knots[7] = 0 0 0 0.666667 1 1 1 \n", 0), 0u) << loose.out;
}

TEST_F(ShapeCommands, BadArgumentsAreUsageErrors) {
    // The test never creates a.dat: status 2 instead of 1 shows that the arguments are refused for
    // their own form, before the file matters.
    for (const char* arguments : {"elevate a.dat",
                                  "elevate a.dat W",
                                  "elevate a.dat U 1.5",
                                  "elevate a.dat U 1 2",
                                  "remove-knot a.dat U",
                                  "remove-knot a.dat U x",
                                  "remove-knot a.dat U 0.5 --times",
                                  "remove-knot a.dat U 0.5 --times 1 --times 2",
                                  "remove-knot a.dat U 0.5 --times 0.5",
                                  "remove-knot a.dat U 0.5 --tolerance x",
                                  "remove-knot a.dat U 0.5 -x 1",
                                  "refine a.dat U",
                                  "refine a.dat U 2.5",
                                  "reverse a.dat",
                                  "reverse a.dat UV",
                                  "swap",
                                  "swap a.dat b.dat",
                                  "set-point a.dat 1 2 3 4",
                                  "set-point a.dat 1 2 3 4 x",
                                  "set-point a.dat 1.5 2 3 4 5",
                                  "swap a.dat -o"}) {
        EXPECT_EQ(runTool(std::string(arguments) + " 2>/dev/null").status, 2) << arguments;
    }
    const Result help = runTool("--help");
    for (const char* command : {"elevate FILE", "remove-knot FILE", "refine FILE", "reverse FILE",
                                "swap FILE", "set-point FILE"}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
}

TEST_F(ShapeCommands, SetWeightWritesAWeightsBlockOnlyWhileSomeWeightIsNotOne) {
    // Written once unchanged, for the writer's form of the file.
    ASSERT_EQ(runTool("set-weight " + example("bent_sheet.dat") + " 0 0 1 -o " + path("plain.dat"))
                  .status,
              0);
    EXPECT_EQ(text("plain.dat").find("weights"), std::string::npos);
    ASSERT_EQ(
        runTool("set-weight " + path("plain.dat") + " 3 1 0.25 -o " + path("weighted.dat")).status,
        0);
    const std::string weighted = text("weighted.dat");
    // I = 3 along U of row J = 1: the eighth of the twelve weights, four to a row.
    EXPECT_EQ(weighted.substr(text("plain.dat").size()),
              "weights[3][4] = \n1\n1\n1\n1\n\n1\n1\n1\n0.25\n\n1\n1\n1\n1\n\n");
    EXPECT_TRUE(json::parse(runTool("info " + path("weighted.dat")).out)["rational"].get<bool>());
    // The weight pulls the surface towards its control point (5, 0, 3): away from it.
    const json plainPoint = json::parse(runTool("eval " + path("plain.dat") + " 1 0.5").out);
    const json lighter = json::parse(runTool("eval " + path("weighted.dat") + " 1 0.5").out);
    // At u = 1 only the column I = 3 counts, with heights 0, 3, 0 and, at v = 0.5, shares 1/4,
    // 1/2, 1/4. With weights of 1 that gives z = 1.5; with 0.25 in the middle it gives 0.375 /
    // 0.625 = 0.6.
    EXPECT_LT(lighter["point"][2].get<double>(), plainPoint["point"][2].get<double>());
    // Back to 1: the polynomial surface's file again.
    ASSERT_EQ(
        runTool("set-weight " + path("weighted.dat") + " 3 1 1 -o " + path("back.dat")).status, 0);
    EXPECT_EQ(text("back.dat"), text("plain.dat"));
}

TEST_F(ShapeCommands, SetWeightRefusesWhatIsNotAWeightOrNotAPoint) {
    const Result outside =
        runTool("set-weight " + example("bent_sheet.dat") + " 4 0 2 2>&1 -o " + path("x.dat"));
    // A well-formed request for a point that is not there exits with 1; a W that is no weight,
    // below, is a usage error and exits with 2.
    EXPECT_EQ(outside.status, 1);
    EXPECT_EQ(outside.out,
              "There is no control point I = 4, J = 0: the grid has 4 along U (I) and 3 along V "
              "(J).\n");
    // Zero and negatives are refused along with what is no finite decimal number: 1e400 is beyond
    // the range of a double, and 0x1p-1 is 0.5 written in hexadecimal.
    for (const char* w : {"0", "-0", "-2", "nan", "inf", "1e400", "0x1p-1", "heavy", ""}) {
        // The single quotes keep the empty W as an argument of its own; without them the shell
        // would drop it.
        const Result r = runTool("set-weight " + example("bent_sheet.dat") + " 1 1 '" + w +
                                 "' 2>&1 -o " + path("x.dat"));
        EXPECT_EQ(r.status, 2) << w;
        EXPECT_EQ(r.out.rfind("velorin-tool: W must be ", 0), 0u) << w << ": " << r.out;
    }
    for (const char* arguments : {"set-weight a.dat 1 2", "set-weight a.dat 1.5 2 1",
                                  "set-weight a.dat 1 2 1 4", "set-weight a.dat 1 2 1 -o"}) {
        EXPECT_EQ(runTool(std::string(arguments) + " 2>/dev/null").status, 2) << arguments;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "x.dat"));
    EXPECT_NE(runTool("--help").out.find("set-weight FILE I J W [-o OUT]"), std::string::npos);
}

TEST_F(ShapeCommands, ConvertCarriesTheWeightsThroughStepAndIges) {
    // The tool's own text output serves as the reference, since the files coming back are printed
    // by the same writer and can be compared character by character.
    const std::string original = runTool("convert " + example("quarter_cylinder.dat") + " -").out;
    // The middle weight of a quarter circle is the cosine of 45 degrees, the square root of 1/2.
    // This checks the first row; the second is covered by the comparison of the whole text.
    ASSERT_NE(original.find("weights[2][3] = \n1\n0.7071067811865476\n1\n"), std::string::npos);
    for (const char* file : {"c.step", "c.igs"}) {
        ASSERT_EQ(runTool("convert " + example("quarter_cylinder.dat") + " " + path(file)).status,
                  0)
            << file;
        EXPECT_EQ(runTool("convert " + path(file) + " -").out, original) << file;
    }
}

} // namespace

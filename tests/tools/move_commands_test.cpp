// Runs velorin-tool's move-points and transform on the examples: the points they move, the
// ranges and options they take, and the arguments they refuse.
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

// The control points of a ".dat" text, row after row, each as its three numbers.
std::vector<std::vector<double>> points(const std::string& text) {
    std::vector<std::vector<double>> result;
    std::istringstream in(text.substr(text.find("points[")));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        if (line.find('[') != std::string::npos) {
            break;
        }
        std::istringstream numbers(line);
        std::vector<double> p(3);
        numbers >> p[0] >> p[1] >> p[2];
        result.push_back(p);
    }
    return result;
}

// Point I of row J of the 5 x 5 saddle, as the flat list holds it.
std::size_t at(int i, int j) {
    return static_cast<std::size_t>(j * 5 + i);
}

TEST(MoveCommands, MovePointsOverRangesWithConstraintAndFalloff) {
    const std::vector<std::vector<double>> before =
        points(runTool("move-points " + example("saddle.dat") + " 0 0 0 0 0").out);
    struct Case {
        const char* args;
        int i;
        int j;
        std::vector<double> moved; // the change of point (i, j)
    };
    const std::vector<Case> cases = {
        {"1 2 1 2 3", 1, 2, {1, 2, 3}},
        {"1 2 1 2 3", 2, 1, {0, 0, 0}},
        {"1:3 all 0 0 -1", 3, 4, {0, 0, -1}},
        {"1:3 all 0 0 -1", 4, 4, {0, 0, 0}},
        {"2 2 1 2 3 --along y", 2, 2, {0, 2, 0}},
        {"2 2 0 0 4 --falloff 2 --shape linear", 3, 2, {0, 0, 2}},
        {"2 2 0 0 4 --falloff 2 --shape linear", 3, 3, {0, 0, 4 * (1 - std::sqrt(2.0) / 2)}},
        {"2 2 0 0 4 --falloff 2", 2, 3, {0, 0, 4 * 0.5625}},
        {"2 2 0 0 4 --falloff 2 --shape constant", 4, 2, {0, 0, 0}},
        // At the saddle's centre the normal is z.
        {"2 2 --normal 2", 2, 2, {0, 0, 2}},
    };
    for (const Case& c : cases) {
        const Result r = runTool("move-points " + example("saddle.dat") + " " + c.args);
        ASSERT_EQ(r.status, 0) << c.args;
        const std::vector<std::vector<double>> after = points(r.out);
        ASSERT_EQ(after.size(), 25u) << c.args;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(after[at(c.i, c.j)][k] - before[at(c.i, c.j)][k], c.moved[k], 1e-12)
                << c.args << " at " << c.i << ", " << c.j;
        }
    }
}

TEST(MoveCommands, TransformAboutTheCentroid) {
    const std::vector<std::vector<double>> before =
        points(runTool("move-points " + example("saddle.dat") + " 0 0 0 0 0").out);
    // All points: the centroid is the origin.
    Result r = runTool("transform " + example("saddle.dat") + " --scale 2 1 1");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(points(r.out)[at(4, 0)][0], 10.0);
    // Row 0 alone: centroid (0, -5, 0); a quarter turn about z takes (5, -5) to (0, 0).
    r = runTool("transform " + example("saddle.dat") + " --rotate z 90 --j 0");
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(points(r.out)[at(4, 0)][0], 0.0, 1e-12);
    EXPECT_NEAR(points(r.out)[at(4, 0)][1], 0.0, 1e-12);
    EXPECT_EQ(points(r.out)[at(4, 1)], before[at(4, 1)]);
    r = runTool("transform " + example("saddle.dat") + " --move 0 0 1 --i 0:1 --j 4");
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(points(r.out)[at(1, 4)][2], before[at(1, 4)][2] + 1);
    EXPECT_EQ(points(r.out)[at(2, 4)][2], before[at(2, 4)][2]);
    // A scale of 0 is refused with its reason.
    EXPECT_EQ(runTool("transform " + example("saddle.dat") + " --scale 0 1 1 2>&1").status, 1);
    EXPECT_NE(runTool("transform " + example("saddle.dat") + " --scale 0 1 1 2>&1")
                  .out.find("scale factor of 0"),
              std::string::npos);
}

TEST(MoveCommands, BadArgumentsAreUsageErrorsNamingTheArgument) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"move-points FILE 5 0 1 1 1", "I"},
        {"move-points FILE 0 2:1 1 1 1", "J"},
        {"move-points FILE 0 0:9 1 1 1", "J"},
        {"move-points FILE x 0 1 1 1", "I"},
        {"move-points FILE 0 0 1 nan 1", "DY"},
        {"move-points FILE 0 0 1 1 1 --along w", "--along"},
        {"move-points FILE 0 0 1 1 1 --shape round", "--shape"},
        {"move-points FILE 0 0 --normal inf", "--normal"},
        {"transform FILE --rotate q 10", "--rotate"},
        {"transform FILE --move 1 2 1e999", "DZ"},
        {"transform FILE --scale 1 1 1 --i 0:7", "--i"},
    };
    for (const auto& [args, name] : cases) {
        std::string command = args;
        command.replace(command.find("FILE"), 4, example("saddle.dat"));
        const Result r = runTool(command + " 2>&1");
        EXPECT_EQ(r.status, 2) << args;
        EXPECT_NE(r.out.find(name), std::string::npos) << args << ": " << r.out;
    }
    EXPECT_EQ(
        runTool("transform " + example("saddle.dat") + " --move 1 1 1 --scale 1 1 1 2>&1").status,
        2);
}

} // namespace

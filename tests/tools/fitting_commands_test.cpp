// Runs velorin-tool fit and rebuild: the surface they write, their summaries, their refusals.
#include "tests/tools/run_tool.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using nlohmann::json;

// Each test works in a folder of its own, named by process id and test name so that tests running
// at the same time do not meet. SetUp fills it with grid.csv, the tests pass its files to the tool
// through path(), and TearDown deletes it with whatever the tool wrote there.
class FittingCommands : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("velorin_fit_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        // A 12 x 15 grid of a gentle wave, with a header and commas.
        std::ofstream out(dir / "grid.csv");
        out << "x,y,z\n";
        // The blank line after each pass of j ends a row, which is how the tool comes to report 15
        // points in U and 12 in V.
        for (int j = 0; j < 12; ++j) {
            for (int i = 0; i < 15; ++i) {
                out << 4.0 * i << "," << 5.0 * j << "," << std::sin(0.3 * i) * std::cos(0.2 * j)
                    << "\n";
            }
            out << "\n";
        }
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The single quotes keep the shell from splitting a folder name that holds spaces.
    std::string path(const std::string& name) const { return "'" + (dir / name).string() + "'"; }
    void write(const std::string& name, const std::string& text) const {
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the tool is started.
        std::ofstream(dir / name) << text;
    }

    std::filesystem::path dir;
};

TEST_F(FittingCommands, FitAndRebuildWriteSurfacesWithTheirSummaries) {
    // With -o the surface goes to the file and standard output carries the summary alone, so it
    // parses as JSON.
    const Result interpolated = runTool("fit " + path("grid.csv") + " -o " + path("i.dat"));
    ASSERT_EQ(interpolated.status, 0) << interpolated.out;
    const json i = json::parse(interpolated.out);
    EXPECT_EQ(i["method"], "interpolation");
    EXPECT_EQ(i["pointsU"], 15);
    EXPECT_EQ(i["pointsV"], 12);
    // An interpolating surface passes through the given points, which leaves only rounding.
    EXPECT_LT(i["maxDeviation"].get<double>(), 1e-12);
    EXPECT_EQ(runTool("check " + path("i.dat")).out, "ok\n");

    // Without -o: the surface on standard output, the summary on standard error.
    const Result squares =
        runTool("fit " + path("grid.csv") + " --points 6 5 --orders 3 3 --smooth 0.01 2>" +
                path("summary.json"));
    ASSERT_EQ(squares.status, 0);
    // rfind from position 0 can match only at the very start, so this checks that the output
    // begins with the two orders and no summary text.
    EXPECT_EQ(squares.out.rfind("3 3\n", 0), 0u) << squares.out;
    write("ls.dat", squares.out);
    const json info = json::parse(runTool("info " + path("ls.dat")).out);
    EXPECT_EQ(info["columns"], 6);
    EXPECT_EQ(info["rows"], 5);

    const Result rebuilt =
        runTool("rebuild " + path("i.dat") + " --points 8 7 -o " + path("r.dat"));
    ASSERT_EQ(rebuilt.status, 0) << rebuilt.out;
    const json r = json::parse(rebuilt.out);
    EXPECT_EQ(r["method"], "rebuild");
    // 8 x 7 points cannot follow the 15 x 12 interpolation exactly: a deviation of 0 would mean
    // that it was not measured.
    EXPECT_GT(r["maxDeviation"].get<double>(), 0.0);
    EXPECT_LT(r["maxDeviation"].get<double>(), 0.05);

    const Result within = runTool("rebuild " + path("i.dat") + " --tolerance 0.01");
    EXPECT_EQ(within.status, 0);

    const Result scattered =
        runTool("fit " + path("grid.csv") + " --scattered --points 5 5 -o " + path("s.dat"));
    ASSERT_EQ(scattered.status, 0) << scattered.out;
    EXPECT_EQ(json::parse(scattered.out)["method"], "scattered");
}

TEST_F(FittingCommands, RefusalsExitOneAndUsageTwo) {
    write("uneven.xyz", "0 0 0\n1 0 0\n\n0 1 0\n");
    const Result uneven = runTool("fit " + path("uneven.xyz") + " 2>&1");
    EXPECT_EQ(uneven.status, 1);
    EXPECT_NE(uneven.out.find("uneven.xyz: line 4: row 2 holds 1 points"), std::string::npos)
        << uneven.out;

    // 20 is above the 15 points in U while 5 is below the 12 in V: one direction too many is
    // enough for a refusal.
    const Result tooMany = runTool("fit " + path("grid.csv") + " --points 20 5 2>&1");
    EXPECT_EQ(tooMany.status, 1);
    EXPECT_NE(tooMany.out.find("20 x 5 control points are more than the grid's points (15 x 12)"),
              std::string::npos)
        << tooMany.out;

    for (const char* bad : {" --param fast", " --points 5", " --scattered", " --orders 0 4",
                            " --smooth -1", " --base x.dat"}) {
        EXPECT_EQ(runTool("fit " + path("grid.csv") + bad + " 2>/dev/null").status, 2) << bad;
    }
    // rebuild takes either --points or --tolerance: giving neither is a usage error, and so is
    // giving both.
    EXPECT_EQ(runTool("rebuild " + example("saddle.dat") + " 2>/dev/null").status, 2);
    EXPECT_EQ(
        runTool("rebuild " + example("saddle.dat") + " --points 4 4 --tolerance 1 2>/dev/null")
            .status,
        2);
}

} // namespace

// One verdict: check, info's usable and every command that needs a drawable surface agree, with
// the same reason, on a surface with too few knots and on one whose knots the editor refuses.
#include "tests/tools/run_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

// Two surfaces that cannot be used go through info, which must report the reason in its JSON, and
// then through seven commands, which must each exit with 3 and print the same sentence.
TEST(OneVerdict, CheckInfoAndTheCommandsGiveTheSameReason) {
    const fs::path folder =
        fs::temp_directory_path() / ("velorin-one-verdict-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // Three rows of five points: at order 3, U needs 5 + 3 = 8 knots and V needs 3 + 3 = 6.
    const std::string grid = "points[3][5] =\n0 0 0\n1 0 0\n2 0 0\n3 0 0\n4 0 0\n\n"
                             "0 1 0\n1 1 0\n2 1 0\n3 1 0\n4 1 1\n\n"
                             "0 2 0\n1 2 0\n2 2 0\n3 2 0\n4 2 0\n";
    // few.dat has 6 knots in U where 8 are needed. repeated.dat has the right 8, so only the
    // fourfold 0.5 is left to object to.
    const struct {
        const char* name;
        std::string text;
        std::string reason;
    } files[] = {
        {"few.dat", "3 3\nu_knots[6] = 0 0 0 1 1 1\nv_knots[6] = 0 0 0 1 1 1\n" + grid,
         "the knot vector in U holds 6 knots, but 5 control points of order 3 need 8"},
        {"repeated.dat",
         "3 3\nu_knots[8] = 0 0 0 0.5 0.5 0.5 0.5 1\nv_knots[6] = 0 0 0 1 1 1\n" + grid,
         "the knot 0.5 appears 4 times in U, more often than the order 3 allows"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::string path = "'" + (folder / f.name).string() + "'";
        std::ofstream(folder / f.name) << f.text;
        const Result info = runTool("info " + path);
        EXPECT_NE(info.out.find("\"usable\":false"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("\"reason\":\"" + f.reason + "\""), std::string::npos) << info.out;
        // The surface must be judged before the command's own work: few.dat has no knot 0.5 to
        // remove, yet remove-knot must still give the knot count as its reason.
        for (const std::string& command :
             {"check " + path, "elevate " + path + " U", "refine " + path + " U 2",
              "reverse " + path + " U", "swap " + path, "remove-knot " + path + " U 0.5",
              "convert " + path + " '" + (folder / "out.step").string() + "'"}) {
            const Result result = runTool(command + " 2>&1");
            EXPECT_EQ(result.status, 3) << command << ": " << result.out;
            EXPECT_NE(result.out.find(f.reason), std::string::npos)
                << command << ": " << result.out;
        }
        // Checked after the loop because convert, the one command here with an output file, runs
        // last.
        EXPECT_FALSE(fs::exists(folder / "out.step"));
    }
    fs::remove_all(folder);
}

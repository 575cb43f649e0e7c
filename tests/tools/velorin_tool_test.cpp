// Runs velorin-tool on the bundled examples and checks what it prints and how it exits.
#include "tests/tools/run_tool.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using nlohmann::json;

const char* const kExamples[] = {"saddle.dat", "wave.dat", "bent_sheet.dat", "shifted_domain.dat"};

TEST(VelorinTool, EveryExampleChecksAndEvaluates) {
    for (const char* name : kExamples) {
        const Result check = runTool("check " + example(name));
        EXPECT_EQ(check.status, 0) << name;
        EXPECT_EQ(check.out, "ok\n") << name;

        const Result info = runTool("info " + example(name));
        ASSERT_EQ(info.status, 0) << name;
        const json i = json::parse(info.out);
        EXPECT_TRUE(i["usable"].get<bool>()) << name;
        EXPECT_EQ(i["knotsU"].size(), i["columns"].get<std::size_t>() + i["orderU"].get<int>());

        const Result eval = runTool("eval " + example(name) + " 0.4 0.45");
        ASSERT_EQ(eval.status, 0) << name;
        const json e = json::parse(eval.out);
        for (const char* key : {"point", "Su", "Sv", "Suu", "Svv", "Suv", "normal"}) {
            EXPECT_EQ(e[key].size(), 3u) << name << " " << key;
        }

        const Result curves = runTool("curves " + example(name));
        ASSERT_EQ(curves.status, 0) << name;
        const json c = json::parse(curves.out);
        EXPECT_EQ(c["constantU"].size(), 42u) << name;
        EXPECT_EQ(c["constantV"].size(), 42u) << name;
        EXPECT_EQ(c["controlPoints"].get<std::size_t>(),
                  i["rows"].get<std::size_t>() * i["columns"].get<std::size_t>());
    }
}

TEST(VelorinTool, InfoOfAShiftedDomain) {
    const json i = json::parse(runTool("info " + example("shifted_domain.dat")).out);
    EXPECT_EQ(i["uRange"], json::parse("[2, 5]"));
    EXPECT_EQ(i["vRange"], json::parse("[0, 3]"));
    EXPECT_EQ(i["rows"], 4);
    // The evaluation point is clamped into the range.
    const json e = json::parse(runTool("eval " + example("shifted_domain.dat") + " 0.5 -1").out);
    EXPECT_EQ(e["u"], 2.0);
    EXPECT_EQ(e["v"], 0.0);
}

TEST(VelorinTool, EvalOfTheBentSheet) {
    // z = 6 v (1 - v), y = 10 v - 5: at v = 0.5 the curvature along v is -12 / 100.
    const json e = json::parse(runTool("eval " + example("bent_sheet.dat") + " 0.5 0.5").out);
    EXPECT_NEAR(e["point"][2].get<double>(), 1.5, 1e-12);
    EXPECT_NEAR(e["Svv"][2].get<double>(), -12, 1e-12);
    EXPECT_NEAR(e["k1"].get<double>(), -0.12, 1e-12);
    EXPECT_NEAR(e["k2"].get<double>(), 0, 1e-12);
    EXPECT_EQ(e["circles"], 1);

    const Result end = runTool("eval " + example("bent_sheet.dat") + " 1 0.5");
    EXPECT_EQ(end.status, 1);
    EXPECT_TRUE(json::parse(end.out).contains("error"));
}

TEST(VelorinTool, CurvesCarryTheirParameters) {
    const json c = json::parse(runTool("curves " + example("bent_sheet.dat")).out);
    const json& first = c["constantU"][0];
    EXPECT_EQ(first["t"], 0.0);
    EXPECT_EQ(first["points"].size(), 301u);
    EXPECT_EQ(first["points"][0], json::parse("[-5, -5, 0]"));
    EXPECT_LT(c["constantV"][41]["t"].get<double>(), 1.0);
}

TEST(VelorinTool, InsertKnotWritesASurfaceThatReadsBack) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / "velorin_tool_test_insert.dat";
    const Result r =
        runTool("insert-knot " + example("saddle.dat") + " V 0.25 -o '" + out.string() + "'");
    ASSERT_EQ(r.status, 0);
    const json i = json::parse(runTool("info '" + out.string() + "'").out);
    EXPECT_EQ(i["rows"], 6);
    EXPECT_EQ(i["knotsV"][3], 0.25);
    std::filesystem::remove(out);

    const Result toStdout = runTool("insert-knot " + example("saddle.dat") + " U 0.5");
    EXPECT_EQ(toStdout.status, 0);
    EXPECT_EQ(toStdout.out.rfind("3 3\n", 0), 0u);

    const Result refused = runTool("insert-knot " + example("saddle.dat") + " U 1 2>&1");
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "Could not insert knot.\n");
}

TEST(VelorinTool, ErrorsAndUsage) {
    const std::filesystem::path bad =
        std::filesystem::temp_directory_path() / "velorin_tool_test_bad.dat";
    std::ofstream(bad) << "# orders\n3 3\nu_knots[3] 0 0.5 1\npoints[1][1] =\n0 0 0\n";
    const Result check = runTool("check '" + bad.string() + "' 2>&1");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out.rfind(bad.string() + ":3: ", 0), 0u) << check.out;
    std::filesystem::remove(bad);

    for (const char* arguments : {"", "frobnicate x", "check", "eval a.dat 0.5", "eval a.dat x 1",
                                  "insert-knot a.dat W 0.5", "insert-knot a.dat U 0.5 -x b"}) {
        EXPECT_EQ(runTool(std::string(arguments) + " 2>/dev/null").status, 2) << arguments;
    }
    const Result help = runTool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("insert-knot"), std::string::npos);
}

} // namespace

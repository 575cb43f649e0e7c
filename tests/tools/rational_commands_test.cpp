// velorin-tool on rational surfaces: info tells them apart, eval, analyze, curves and convert
// take the weights, and set-weight changes one weight with the tool's strict arguments.
#include "tests/tools/run_tool.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

using nlohmann::json;

constexpr double kRadius = 50.0;

double norm(const json& p) {
    return std::sqrt(p[0].get<double>() * p[0].get<double>() +
                     p[1].get<double>() * p[1].get<double>() +
                     p[2].get<double>() * p[2].get<double>());
}

TEST(RationalCommands, InspectAndEvaluateTheCylinderAndTheSphere) {
    EXPECT_FALSE(json::parse(runTool("info " + example("saddle.dat")).out)["rational"].get<bool>());
    for (const char* name : {"quarter_cylinder.dat", "sphere_octant.dat"}) {
        const bool sphere = std::string(name) == "sphere_octant.dat";
        const json i = json::parse(runTool("info " + example(name)).out);
        EXPECT_TRUE(i["rational"].get<bool>()) << name;
        EXPECT_TRUE(i["usable"].get<bool>()) << name;

        const json e = json::parse(runTool("eval " + example(name) + " 0.3 0.6").out);
        const json& p = e["point"];
        const double r = sphere ? norm(p) : std::hypot(p[0].get<double>(), p[2].get<double>());
        EXPECT_NEAR(r, kRadius, 1e-12 * kRadius) << name;
        EXPECT_NEAR(e["K"].get<double>(), sphere ? 1 / (kRadius * kRadius) : 0.0, 1e-12) << name;
        EXPECT_NEAR(e["k1"].get<double>(), -1 / kRadius, 1e-9) << name;

        const json a = json::parse(runTool("analyze " + example(name) + " --grid 21").out);
        const double K = sphere ? 1 / (kRadius * kRadius) : 0.0;
        EXPECT_NEAR(a["K"]["min"].get<double>(), K, 1e-12) << name;
        EXPECT_NEAR(a["K"]["max"].get<double>(), K, 1e-12) << name;
        // The sphere's pole is the one row without a normal.
        EXPECT_EQ(a["singular"].get<int>(), sphere ? 21 : 0) << name;

        const json c = json::parse(runTool("curves " + example(name)).out);
        for (const char* family : {"constantU", "constantV"}) {
            ASSERT_EQ(c[family].size(), 42u) << name;
            for (const json& curve : c[family]) {
                for (const json& q : curve["points"]) {
                    const double d =
                        sphere ? norm(q) : std::hypot(q[0].get<double>(), q[2].get<double>());
                    ASSERT_NEAR(d, kRadius, 1e-12 * kRadius) << name;
                }
            }
        }
    }
}

class SetWeight : public testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("velorin_weight_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string path(const std::string& name) const { return "'" + (dir / name).string() + "'"; }
    std::string text(const std::string& name) const {
        std::ifstream in(dir / name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path dir;
};

TEST_F(SetWeight, WritesAWeightsBlockOnlyWhileSomeWeightIsNotOne) {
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
    EXPECT_LT(lighter["point"][2].get<double>(), plainPoint["point"][2].get<double>());
    // Back to 1: the polynomial surface's file again.
    ASSERT_EQ(
        runTool("set-weight " + path("weighted.dat") + " 3 1 1 -o " + path("back.dat")).status, 0);
    EXPECT_EQ(text("back.dat"), text("plain.dat"));
}

TEST_F(SetWeight, RefusesWhatIsNotAWeightOrNotAPoint) {
    const Result outside =
        runTool("set-weight " + example("bent_sheet.dat") + " 4 0 2 2>&1 -o " + path("x.dat"));
    EXPECT_EQ(outside.status, 1);
    EXPECT_EQ(outside.out,
              "There is no control point I = 4, J = 0: the grid has 4 along U (I) and 3 along V "
              "(J).\n");
    for (const char* w : {"0", "-0", "-2", "nan", "inf", "1e400", "0x1p-1", "heavy", ""}) {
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

TEST_F(SetWeight, ConvertCarriesTheWeightsThroughStepAndIges) {
    const std::string original = runTool("convert " + example("quarter_cylinder.dat") + " -").out;
    ASSERT_NE(original.find("weights[2][3] = \n1\n0.7071067811865476\n1\n"), std::string::npos);
    for (const char* file : {"c.step", "c.igs"}) {
        ASSERT_EQ(runTool("convert " + example("quarter_cylinder.dat") + " " + path(file)).status,
                  0)
            << file;
        EXPECT_EQ(runTool("convert " + path(file) + " -").out, original) << file;
    }
}

} // namespace

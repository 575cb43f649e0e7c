// velorin-tool on rational surfaces: info tells them apart, and eval, analyze and curves take
// the weights (set-weight and convert are with the shape commands).
#include "tests/tools/run_tool.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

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
        // H keeps its sign in min and max (-1/r on the sphere, whose normal points outwards);
        // only the percentile is of magnitudes, and its name says so.
        if (sphere) {
            EXPECT_NEAR(a["H"]["min"].get<double>(), -1 / kRadius, 1e-9);
            EXPECT_NEAR(a["H"]["max"].get<double>(), -1 / kRadius, 1e-9);
            EXPECT_NEAR(a["H"]["p98_abs"].get<double>(), 1 / kRadius, 1e-9);
            EXPECT_FALSE(a["H"].contains("p98"));
        }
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

} // namespace

// The principal curvatures of the frame and of the shading lattice against Open CASCADE's own
// local properties of the same surface, over the exchange table, the rational examples and
// random weights.
#include "exchange/cad_surface.h"
#include "surface/bspline_surface.h"
#include "surface/surface_samples.h"
#include "tests/exchange/exchange_fixtures.h"

#include <GeomLProp_SLProps.hxx>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(CurvatureAgainstOcct, FrameAndLatticeAgreeTo1e12) {
    std::vector<NamedSurface> table = exchangeSurfaces();
    table.push_back({"quarter cylinder", exampleData("quarter_cylinder.dat")});
    table.push_back({"sphere octant", exampleData("sphere_octant.dat")});
    // Random weights on a bicubic surface: a rational surface with no symmetry to hide behind.
    NamedSurface weighted{"random weights",
                          surfaceData(4, 4, clamped(4, {0.3, 0.6}), clamped(4, {0.5}))};
    std::mt19937 random(27);
    std::uniform_real_distribution<double> weight(0.3, 3.0);
    for (const auto& row : weighted.data.grid) {
        weighted.data.weights.emplace_back();
        for (std::size_t i = 0; i < row.size(); ++i) {
            weighted.data.weights.back().push_back(weight(random));
        }
    }
    table.push_back(weighted);

    for (const NamedSurface& c : table) {
        SCOPED_TRACE(c.name);
        std::string error;
        const Handle(Geom_BSplineSurface) occt = toGeomSurface(c.data, error);
        ASSERT_FALSE(occt.IsNull()) << error;
        BSplineSurface s(c.data);
        ASSERT_TRUE(s.isUsable()) << s.unusableReason();
        const std::vector<double> r = s.getParamRanges();
        const std::vector<double> us = latticeParams(r[0], r[1], 13);
        const std::vector<double> vs = latticeParams(r[2], r[3], 11);
        // The curvatures are compared to 1e-12 of the largest one over the surface, and only
        // where Open CASCADE's quadratic keeps its digits: away from umbilics, where its
        // discriminant cancels.
        std::vector<std::vector<double>> ours(vs.size(), std::vector<double>(2 * us.size()));
        ASSERT_TRUE(sampleLattice(s, us, vs, [&](int j, const SampleValues* row) {
            for (std::size_t i = 0; i < us.size(); ++i) {
                ours[j][2 * i] = row[i].regular ? row[i].k1 : NAN;
                ours[j][2 * i + 1] = row[i].regular ? row[i].k2 : NAN;
            }
        }));
        int compared = 0;
        for (std::size_t j = 0; j < vs.size(); ++j) {
            for (std::size_t i = 0; i < us.size(); ++i) {
                GeomLProp_SLProps props(occt, us[i], vs[j], 2, 1e-12);
                if (!props.IsCurvatureDefined() || !std::isfinite(ours[j][2 * i])) {
                    continue;
                }
                const double lo = props.MinCurvature();
                const double hi = props.MaxCurvature();
                const double scale = std::max({std::fabs(lo), std::fabs(hi), 1e-3});
                s.setEvalPoint({us[i], vs[j]});
                s.refreshFrame();
                ASSERT_TRUE(s.frameHasNormal());
                const FrameCurvature k = s.getFrameCurvature();
                const std::string at = std::to_string(us[i]) + ", " + std::to_string(vs[j]);
                if (props.IsUmbilic() || hi - lo < 1e-6 * scale) {
                    // Both curvatures agree with the mean, which the quadratic keeps exactly.
                    EXPECT_NEAR(k.k1 + k.k2, lo + hi, 1e-12 * scale) << at;
                    continue;
                }
                ++compared;
                EXPECT_NEAR(k.k1, lo, 1e-12 * scale) << at;
                EXPECT_NEAR(k.k2, hi, 1e-12 * scale) << at;
                EXPECT_NEAR(ours[j][2 * i], lo, 1e-12 * scale) << at;
                EXPECT_NEAR(ours[j][2 * i + 1], hi, 1e-12 * scale) << at;
            }
        }
        if (c.name != std::string("sphere octant")) {
            EXPECT_GT(compared, 0);
        }
        s.releaseDisplayObjects();
    }
}

} // namespace

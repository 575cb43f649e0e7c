// The surface point under a window position: exact parameters where the surface is shown,
// nothing off it.
#include "surface/window_point.h"

#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Seen from above at 10 pixels a unit, tilted a little so that z shows too.
WindowMap tiltedTopView() {
    WindowMap m;
    const double c = std::cos(0.3);
    const double s = std::sin(0.3);
    m.rows[0][0] = 10;
    m.rows[0][1] = 0;
    m.rows[0][2] = 0;
    m.rows[0][3] = 320;
    m.rows[1][0] = 0;
    m.rows[1][1] = -10 * c;
    m.rows[1][2] = -10 * s;
    m.rows[1][3] = 240;
    m.rows[2][0] = 0;
    m.rows[2][1] = s;
    m.rows[2][2] = -c;
    m.rows[2][3] = 0;
    return m;
}

TEST(WindowPoint, FindsTheParametersUnderTheCursorAndNothingBesideTheSurface) {
    BSplineSurface s(makeData(4, 4, {}, {}, makeGrid(6, 7, [](int i, int j) {
                                  return std::sin(0.8 * i) * std::cos(0.6 * j);
                              })));
    const LatticeSamples samples = shadingSamples(s);
    const WindowMap map = tiltedTopView();
    for (const ParamPoint target : {ParamPoint{0.3, 0.7}, ParamPoint{0.51, 0.02},
                                    ParamPoint{0.999, 0.5}, ParamPoint{0.0, 0.0}}) {
        const Point3 shown = map.apply(s.pointAt(target.u, target.v));
        const std::optional<ParamPoint> found = surfaceParamsAt(s, samples, map, shown.x, shown.y);
        ASSERT_TRUE(found.has_value()) << target.u << " " << target.v;
        EXPECT_NEAR(found->u, target.u, 1e-9);
        EXPECT_NEAR(found->v, target.v, 1e-9);
    }
    // Well beside the surface (its x runs from 0 to 6 units, 320 to 380 pixels).
    EXPECT_FALSE(surfaceParamsAt(s, samples, map, 200, 240).has_value());
    EXPECT_FALSE(surfaceParamsAt(s, samples, map, 395, 240).has_value());
    EXPECT_FALSE(surfaceParamsAt(BSplineSurface(), samples, map, 330, 240).has_value());
}

} // namespace

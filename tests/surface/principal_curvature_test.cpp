// The principal curvatures against closed forms: exact to rounding at the umbilics of a sphere,
// on a cylinder and on a saddle, at the frame and on the shading lattice alike.
#include "surface/bspline_surface.h"
#include "surface/surface_samples.h"
#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The data with every control point scaled by s about the origin.
SurfaceFileData scaled(SurfaceFileData data, double s) {
    for (auto& row : data.grid) {
        for (Point3& p : row) {
            p = p * s;
        }
    }
    return data;
}

struct Expected {
    double k1;
    double k2;
};

struct Case {
    const char* name;
    std::function<BSplineSurface*()> make;
    // The closed form at a surface point, and the tolerance relative to the larger |k|.
    std::function<Expected(const Point3&)> expected;
    double tolerance;
};

// The saddle z = x y: K = -1 / W^2, H = -x y / W^(3/2) with W = 1 + x^2 + y^2, against the
// normal Su x Sv, which points up.
Expected saddle(const Point3& p) {
    const double w = 1 + p.x * p.x + p.y * p.y;
    const double K = -1 / (w * w);
    const double H = -p.x * p.y / std::pow(w, 1.5);
    const double d = std::sqrt(H * H - K);
    return {H - d, H + d};
}

TEST(PrincipalCurvatures, ClosedFormsAtFrameAndLattice) {
    const std::vector<Case> cases = {
        // Every point an umbilic, the normal pointing out: k = -1/r twice.
        {"sphere octant r = 50", [] { return new BSplineSurface(example("sphere_octant.dat")); },
         [](const Point3&) {
             return Expected{-1 / 50.0, -1 / 50.0};
         },
         1e-13},
        {"sphere r = 2, a knot inserted",
         [] {
             auto* s = new BSplineSurface(scaled(example("sphere_octant.dat"), 2 / 50.0));
             EXPECT_TRUE(s->insertSurfaceKnot(ParamDirection::U, 0.3));
             EXPECT_TRUE(s->insertSurfaceKnot(ParamDirection::V, 0.6));
             return s;
         },
         // The inserted knots round the control points, and near the pole, where Sv
         // vanishes, the rounding grows a little.
         [](const Point3&) {
             return Expected{-1 / 2.0, -1 / 2.0};
         },
         3e-13},
        {"quarter cylinder r = 50",
         [] { return new BSplineSurface(example("quarter_cylinder.dat")); },
         [](const Point3&) {
             return Expected{-1 / 50.0, 0.0};
         },
         1e-13},
        {"saddle z = x y", [] { return new BSplineSurface(saddleData()); }, saddle, 1e-13},
        {"plane", [] { return new BSplineSurface(flatData()); },
         [](const Point3&) {
             return Expected{0.0, 0.0};
         },
         0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<BSplineSurface> s(c.make());
        ASSERT_TRUE(s->isUsable()) << s->unusableReason();
        const std::vector<double> us = latticeParams(0, 1, 21);
        auto check = [&](const Point3& p, double k1, double k2, const std::string& at) {
            const Expected e = c.expected(p);
            const double tol = c.tolerance * std::max({std::fabs(e.k1), std::fabs(e.k2), 1e-300});
            EXPECT_NEAR(k1, e.k1, tol) << at;
            EXPECT_NEAR(k2, e.k2, tol) << at;
            EXPECT_LE(k1, k2) << at;
        };
        int frames = 0;
        for (double u : us) {
            for (double v : us) {
                s->setEvalPoint({u, v});
                s->refreshFrame();
                if (!s->frameHasNormal()) {
                    continue;
                }
                ++frames;
                const FrameCurvature k = s->getFrameCurvature();
                check(s->getSurfacePoint(), k.k1, k.k2,
                      "frame at " + std::to_string(u) + ", " + std::to_string(v));
            }
        }
        // Only the sphere's pole has no tangent plane.
        EXPECT_GE(frames, 21 * 20);
        ASSERT_TRUE(sampleLattice(*s, us, us, [&](int j, const SampleValues* row) {
            for (std::size_t i = 0; i < us.size(); ++i) {
                if (row[i].regular) {
                    check(row[i].point, row[i].k1, row[i].k2,
                          "sample " + std::to_string(i) + ", " + std::to_string(j));
                    EXPECT_NEAR(row[i].gaussian, row[i].k1 * row[i].k2, 1e-300);
                }
            }
        }));
        s->releaseDisplayObjects();
    }
}

} // namespace

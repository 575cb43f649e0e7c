// The signed distance of measured points from a surface: points on known offsets of a plane and
// of a sphere give the offsets, in file order and shuffled, and nothing is made up where the
// surface cannot be measured.
#include "surface/point_deviation.h"

#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

namespace {

TEST(PointDeviation, PointsOnAnOffsetOfAPlaneGiveTheOffsetWithItsSign) {
    // The plane z = 0 over [-5, 5]^2, its normal +z.
    const BSplineSurface plane(flatData());
    for (const double offset : {0.25, -0.125, 0.0}) {
        SCOPED_TRACE(offset);
        std::vector<Point3> points;
        for (int j = 0; j < 9; ++j) {
            for (int i = 0; i < 11; ++i) {
                points.push_back({i - 5.0, 1.2 * j - 4.8, offset});
            }
        }
        std::vector<Point3> shuffled = points;
        std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
        for (const auto& [cloud, columns] : {std::pair{&points, 11}, std::pair{&shuffled, 0}}) {
            const std::vector<double> d = pointDeviations(plane, *cloud, columns);
            ASSERT_EQ(d.size(), cloud->size());
            for (double value : d) {
                EXPECT_NEAR(value, offset, 1e-12);
            }
        }
    }
}

TEST(PointDeviation, PointsAroundASphereGiveTheirRadiusLessTheSpheres) {
    // The exact octant of radius 50, rational, its normal outward; enough points for threads,
    // in no order, half outside by 2 and half inside by 1.
    const BSplineSurface sphere(example("sphere_octant.dat"));
    ASSERT_TRUE(sphere.isUsable());
    std::mt19937 random(3);
    std::uniform_real_distribution<double> angle(0.02, 1.55);
    std::vector<Point3> points;
    std::vector<double> expected;
    for (int k = 0; k < 50000; ++k) {
        const double a = angle(random);
        const double b = angle(random);
        const double radius = k % 2 == 0 ? 52.0 : 49.0;
        points.push_back({radius * std::cos(b) * std::cos(a), radius * std::cos(b) * std::sin(a),
                          radius * std::sin(b)});
        expected.push_back(radius - 50.0);
    }
    const std::vector<double> d = pointDeviations(sphere, points, 0);
    ASSERT_EQ(d.size(), points.size());
    double worst = 0.0;
    for (std::size_t k = 0; k < d.size(); ++k) {
        worst = std::max(worst, std::isfinite(d[k]) ? std::fabs(d[k] - expected[k]) : HUGE_VAL);
    }
    EXPECT_LE(worst, 1e-9);
}

TEST(PointDeviation, AnUnusableSurfaceMeasuresNothing) {
    SurfaceFileData data = flatData();
    data.knotsU = {0, 1, 0, 1};
    const BSplineSurface broken(data);
    ASSERT_FALSE(broken.isUsable());
    const std::vector<double> d = pointDeviations(broken, {{0, 0, 1}, {1, 1, 1}}, 0);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_TRUE(std::isnan(d[0]) && std::isnan(d[1]));
    EXPECT_TRUE(pointDeviations(BSplineSurface(flatData()), {}, 0).empty());
}

} // namespace

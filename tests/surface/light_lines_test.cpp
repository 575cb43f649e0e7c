// Light lines: isophotes of a sphere at their angles, highlight lines of a plane straight and
// parallel, nothing divided by zero where a field is constant or undefined.
#include "surface/light_lines.h"

#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <string>

namespace {

// The index of the level nearest to value, and how far it is.
std::pair<std::size_t, double> nearestLevel(const std::vector<double>& levels, double value) {
    std::size_t best = 0;
    for (std::size_t k = 1; k < levels.size(); ++k) {
        if (std::fabs(levels[k] - value) < std::fabs(levels[best] - value)) {
            best = k;
        }
    }
    return {best, std::fabs(levels[best] - value)};
}

TEST(LightLines, IsophotesOfASphereAreCirclesAtTheirAngles) {
    const BSplineSurface sphere(example("sphere_octant.dat"));
    const LatticeSamples samples = shadingSamples(sphere);
    ASSERT_FALSE(samples.empty());
    EyeFrame eye;
    eye.toward = normalized(Point3(1, 1, 1));
    eye.right = normalized(Point3(1, -1, 0));
    eye.up = cross(eye.toward, eye.right);
    const LightField field = lightField(LightLineKind::Isophotes, samples, eye, 16);
    EXPECT_NEAR(field.levels[0], 10.0, 1e-12);
    const std::vector<Point3> segments = contourSegments(samples, field);
    ASSERT_GT(segments.size(), 100u);
    std::set<std::size_t> seen;
    for (const Point3& p : segments) {
        // The normal of the sphere at p is p / r: its angle with the light is the level's.
        const double angle = std::acos(std::clamp(dot(normalized(p), eye.toward), -1.0, 1.0)) *
                             180 / std::numbers::pi;
        const auto [level, off] = nearestLevel(field.levels, angle);
        // Within what linear interpolation across a cell of the lattice leaves.
        EXPECT_LT(off, 0.2) << angle;
        seen.insert(level);
    }
    // The octant spans about 55 degrees about (1, 1, 1): 10 to 50 degrees show.
    EXPECT_GE(seen.size(), 5u);
}

TEST(LightLines, HighlightLinesOfAPlaneAreStraightAndParallel) {
    const BSplineSurface plane(flatData());
    const LatticeSamples samples = shadingSamples(plane);
    const LightField field = lightField(LightLineKind::Highlight, samples, EyeFrame(), 16);
    ASSERT_EQ(field.levels.size(), 16u);
    const std::vector<Point3> segments = contourSegments(samples, field);
    ASSERT_FALSE(segments.empty());
    std::set<std::size_t> lines;
    for (std::size_t k = 0; k + 1 < segments.size(); k += 2) {
        const Point3& a = segments[k];
        const Point3& b = segments[k + 1];
        // Along x, at one level's y, on the plane.
        EXPECT_NEAR(a.y, b.y, 1e-12);
        const auto [level, off] = nearestLevel(field.levels, a.y);
        EXPECT_LT(off, 1e-12);
        lines.insert(level);
        EXPECT_EQ(a.z, 0.0);
    }
    EXPECT_EQ(lines.size(), 16u) << "every light line shows";

    // A constant field gives no line and nothing that is not a number.
    for (LightLineKind kind : {LightLineKind::Isophotes, LightLineKind::Reflection}) {
        const LightField constant = lightField(kind, samples, EyeFrame(), 16);
        for (double v : constant.values) {
            EXPECT_TRUE(std::isfinite(v));
        }
        EXPECT_TRUE(contourSegments(samples, constant).empty());
    }
    // Seen edge-on (the normal across the light plane), highlight values are undefined.
    LatticeSamples edgeOn = samples;
    for (Point3& n : edgeOn.normals) {
        n = Point3(0, 1, 0);
    }
    EXPECT_TRUE(
        contourSegments(edgeOn, lightField(LightLineKind::Highlight, edgeOn, EyeFrame(), 16))
            .empty());
}

TEST(LightLines, ReflectionLinesTurnWithTheEye) {
    const BSplineSurface sphere(example("sphere_octant.dat"));
    const LatticeSamples samples = shadingSamples(sphere);
    EyeFrame a;
    a.toward = normalized(Point3(1, 1, 1));
    a.right = normalized(Point3(1, -1, 0));
    a.up = cross(a.toward, a.right);
    EyeFrame b;
    b.toward = normalized(Point3(1, 0.5, 1));
    b.right = normalized(cross(Point3(0, 0, 1), b.toward));
    b.up = cross(b.toward, b.right);
    const std::vector<Point3> sa =
        contourSegments(samples, lightField(LightLineKind::Reflection, samples, a, 16));
    const std::vector<Point3> sb =
        contourSegments(samples, lightField(LightLineKind::Reflection, samples, b, 16));
    EXPECT_GT(sa.size(), 50u);
    EXPECT_GT(sb.size(), 50u);
    bool differ = sa.size() != sb.size();
    for (std::size_t k = 0; !differ && k < sa.size(); ++k) {
        differ = length(sa[k] - sb[k]) > 1e-9;
    }
    EXPECT_TRUE(differ);

    // The field is the angle of the reflected ray about the eye's right axis, to rounding.
    const LightField field = lightField(LightLineKind::Reflection, samples, a, 16);
    ASSERT_EQ(field.values.size(), samples.normals.size());
    for (std::size_t k = 0; k < field.values.size(); ++k) {
        const Point3& n = samples.normals[k];
        if (length(n) == 0.0) {
            // The octant's pole has no normal, and no value.
            EXPECT_TRUE(std::isnan(field.values[k])) << k;
            continue;
        }
        const Point3 r = n * (2.0 * dot(n, a.toward)) - a.toward;
        EXPECT_NEAR(field.values[k], std::atan2(dot(r, a.up), dot(r, a.toward)), 4e-15) << k;
    }
}

} // namespace

// Fitting points into an orthographic view, keeping the camera's rotation, and the standard
// views' rotations.
#include "render/view_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

Point3 apply(const Matrix4& m, const Point3& p) {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// A modelview turned about x then y and scaled, as the camera operations make one.
Matrix4 turned(double ax, double ay, double scale) {
    const double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay);
    // Rx(ax) * Ry(ay), column order.
    return {scale * cy, scale * sx * sy,  -scale * cx * sy, 0, 0,  scale * cx, scale * sx, 0,
            scale * sy, -scale * sx * cy, scale * cx * cy,  0, 30, -20,        5,          1};
}

std::vector<Point3> box(double x0, double x1, double y0, double y1, double z0, double z1) {
    std::vector<Point3> points;
    for (double x : {x0, x1}) {
        for (double y : {y0, y1}) {
            for (double z : {z0, z1}) {
                points.push_back({x, y, z});
            }
        }
    }
    return points;
}

TEST(ViewFit, EveryPointInsideAndTheTighterSideFilledForAnyShape) {
    // Half extents of the orthographic view of an 800 x 400, a square and a 400 x 800 window.
    struct Shape {
        const char* name;
        double halfWidth, halfHeight, halfDepth;
    };
    const Shape shapes[] = {
        {"wide", 200, 100, 6000}, {"square", 100, 100, 3000}, {"tall", 100, 200, 6000}};
    const std::vector<Point3> points = box(-5, 5, -3, 4, 0, 2);
    const Matrix4 cameras[] = {turned(0, 0, 1), turned(0.4, -1.1, 0.02), turned(2.0, 0.7, 50)};
    for (const Shape& shape : shapes) {
        for (const Matrix4& camera : cameras) {
            EyeExtent extent(camera);
            extent.add(points.data(), points.size());
            const Matrix4 fitted =
                extent.fit(shape.halfWidth, shape.halfHeight, shape.halfDepth, 0.05);
            double reach = 0.0;
            for (const Point3& p : points) {
                const Point3 q = apply(fitted, p);
                EXPECT_LE(std::fabs(q.x), 0.95 * shape.halfWidth + 1e-9) << shape.name;
                EXPECT_LE(std::fabs(q.y), 0.95 * shape.halfHeight + 1e-9) << shape.name;
                EXPECT_LE(std::fabs(q.z), shape.halfDepth) << shape.name;
                reach = std::max(
                    {reach, std::fabs(q.x) / shape.halfWidth, std::fabs(q.y) / shape.halfHeight});
            }
            EXPECT_NEAR(reach, 0.95, 1e-9) << shape.name << ": the view is filled";
            // The rotation is kept: the fitted matrix's 3 x 3 part is a multiple of the old one.
            const double ratio = fitted[0] / camera[0];
            for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10}) {
                EXPECT_NEAR(fitted[k], ratio * camera[k], 1e-9 * std::fabs(ratio)) << k;
            }
        }
    }
}

TEST(ViewFit, DegenerateAndEmptyPointSets) {
    const Matrix4 camera = turned(0.3, 0.2, 2);
    EyeExtent none(camera);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.fit(100, 100, 3000, 0.05), camera);

    // One point is centred at the present scale; points that are not finite are left out.
    const Point3 points[] = {{1, 2, 3}, {NAN, 0, 0}, {INFINITY, 1, 1}};
    EyeExtent one(camera);
    one.add(points, 3);
    const Matrix4 centred = one.fit(100, 100, 3000, 0.05);
    const Point3 q = apply(centred, points[0]);
    EXPECT_NEAR(length(q), 0, 1e-12);
    EXPECT_NEAR(centred[0], camera[0], 1e-12);

    // A flat square seen edge-on has no height: its width decides.
    const std::vector<Point3> flat = box(-5, 5, -5, 5, 0, 0);
    EyeExtent edgeOn(standardRotation(StandardView::Front));
    edgeOn.add(flat.data(), flat.size());
    const Matrix4 fitted = edgeOn.fit(100, 100, 3000, 0.05);
    EXPECT_NEAR(apply(fitted, {5, 0, 0}).x, 95, 1e-9);
}

TEST(ViewFit, StandardViewsLookAlongTheirAxes) {
    struct Case {
        StandardView view;
        Point3 right, up, toward;
    };
    const Case cases[] = {
        {StandardView::Top, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {StandardView::Bottom, {1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
        {StandardView::Front, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {StandardView::Back, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {StandardView::Right, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {StandardView::Left, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        const Matrix4 m = standardRotation(c.view);
        // The world direction that points right shows as eye x, and so on.
        EXPECT_NEAR(length(apply(m, c.right) - Point3(1, 0, 0)), 0, 1e-15);
        EXPECT_NEAR(length(apply(m, c.up) - Point3(0, 1, 0)), 0, 1e-15);
        EXPECT_NEAR(length(apply(m, c.toward) - Point3(0, 0, 1)), 0, 1e-15);
    }
}

} // namespace

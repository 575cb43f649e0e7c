// The camera without a window: zoom and orbit about a point, the projections, Fit, and the
// conversions between window and scene.
#include "app/camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Projection = Camera::Projection;

// A camera of 640 x 480 pixels, turned and zoomed off the first look, fitted to points.
Camera turnedCamera(Projection projection, const std::vector<Point3>& points) {
    Camera camera;
    camera.setViewport(640, 480);
    camera.turn(30, -50);
    camera.setProjection(projection, {});
    // The sphere has to hold the whole scene. The farthest of kPoints, (10, 10, 8), lies about
    // 16.2 from the origin, inside the radius of 20.
    camera.setSceneSphere({0, 0, 0}, 20);
    camera.fit(points, 0.05);
    return camera;
}

// The points lie on both sides of z = 0 and away from one plane, so a mistake in depth shows up as
// well as one in x or y. Tests pick single points by index, so their order matters.
const std::vector<Point3> kPoints = {{-10, -10, 0}, {10, -10, 3}, {-10, 10, -4},
                                     {10, 10, 8},   {0, 0, 12},   {3, -7, -9}};

double largestDifference(const Matrix4& a, const Matrix4& b) {
    double most = 0.0;
    for (int k = 0; k < 16; ++k) {
        // Entries are compared one by one, so a bound on the result is a bound on each of the
        // sixteen.
        most = std::max(most, std::fabs(a[k] - b[k]));
    }
    return most;
}

} // namespace

TEST(CameraTest, ZoomAtAPointKeepsItUnderTheCursorAndANotchBackUndoesIt) {
    for (const Projection projection : {Projection::Orthographic, Projection::Perspective}) {
        const std::string name = projection == Projection::Perspective ? "perspective" : "ortho";
        for (const Point3& target : kPoints) {
            Camera camera = turnedCamera(projection, kPoints);
            const Matrix4 before = camera.model();
            const Point3 at = camera.toWindow(target);
            // The target is compared with its first position after each factor, not with the
            // previous one, so small drifts would add up and be caught.
            for (const double factor : {1.4, 1.4, 10.0, 0.1, 1 / 1.4}) {
                camera.zoomAt(factor, at.x, at.y);
                const Point3 now = camera.toWindow(target);
                EXPECT_NEAR(now.x, at.x, 1e-9 * 640) << name;
                EXPECT_NEAR(now.y, at.y, 1e-9 * 480) << name;
            }
            // 1.4 * 1.4 * 10 * 0.1 / 1.4 = 1.4: one notch back gives the first matrices.
            camera.zoomAt(1 / 1.4, at.x, at.y);
            EXPECT_LT(largestDifference(camera.model(), before), 1e-12) << name;
        }
    }
}

TEST(CameraTest, ZoomStopsAtItsRangeAndStillZoomsBackIn) {
    Camera camera = turnedCamera(Projection::Orthographic, kPoints);
    const double scale = camera.zoomScale();
    camera.setZoomRange(scale / 2, scale * 3);
    // zoomAt returns the factor it really applied: 10 is asked for, but the range ends at three
    // times the starting scale. A second zoom in from that end therefore returns 1.
    EXPECT_DOUBLE_EQ(camera.zoomAt(10, 100, 100), 3.0);
    EXPECT_EQ(camera.zoomAt(1.4, 100, 100), 1.0) << "no further";
    EXPECT_NEAR(camera.zoomScale(), 3 * scale, 1e-12 * scale);
    // From 3 times the scale, a half leads to 1.5 times, inside the range, so it is applied whole.
    // The 0.01 that follows would lead to 0.015 times and stops at one half.
    EXPECT_EQ(camera.zoomAt(0.5, 100, 100), 0.5);
    camera.zoomAt(0.01, 100, 100);
    EXPECT_NEAR(camera.zoomScale(), scale / 2, 1e-12 * scale);
    // Factors that would flatten or mirror the scene change nothing.
    const Matrix4 now = camera.model();
    // Infinity is refused like the others and does not run to the upper end of the range. The
    // model matrix must stay equal to the last bit, hence no tolerance below.
    for (const double bad : {0.0, -2.0, std::nan(""), HUGE_VAL}) {
        EXPECT_EQ(camera.zoomAt(bad, 10, 10), 1.0);
    }
    EXPECT_EQ(camera.model(), now);
}

TEST(CameraTest, TurnAboutAPivotKeepsThePivotWhereItShows) {
    for (const Projection projection : {Projection::Orthographic, Projection::Perspective}) {
        Camera camera = turnedCamera(projection, kPoints);
        // The pivot (10, 10, 8) is away from the origin, so a turn that ignored it and went about
        // the origin would move it on the screen.
        const Point3 pivot = kPoints[3];
        const Point3 at = camera.toWindow(pivot);
        // Twenty small turns are made before the check, so an error in each would add up.
        for (int step = 0; step < 20; ++step) {
            camera.turnAbout(7.5, -4.0, pivot);
        }
        const Point3 now = camera.toWindow(pivot);
        EXPECT_NEAR(now.x, at.x, 1e-9 * 640);
        EXPECT_NEAR(now.y, at.y, 1e-9 * 480);
        // Only the orthographic case also requires the pivot's window depth to stay the same.
        if (projection == Projection::Orthographic) {
            EXPECT_NEAR(now.z, at.z, 1e-9);
        }
        // The plain turn swings the same point away.
        camera.turn(20, 0);
        EXPECT_GT(std::fabs(camera.toWindow(pivot).y - at.y), 1.0);
    }
}

TEST(CameraTest, WindowToSceneAndBack) {
    for (const Projection projection : {Projection::Orthographic, Projection::Perspective}) {
        const Camera camera = turnedCamera(projection, kPoints);
        for (const Point3& p : kPoints) {
            const Point3 w = camera.toWindow(p);
            ASSERT_GT(w.z, 0.0) << "inside near and far";
            ASSERT_LT(w.z, 1.0);
            const Point3 back = camera.toScene(w.x, w.y, w.z);
            // The tolerance is relative to the scene sphere's radius of 20, as the pixel
            // tolerances are to the window's width and height.
            EXPECT_LT(length(back - p), 1e-9 * 20);
            const Point3 again = camera.toWindow(back);
            EXPECT_NEAR(again.x, w.x, 1e-9 * 640);
            EXPECT_NEAR(again.y, w.y, 1e-9 * 480);
        }
        // A drag in the plane through a point parallel to the screen keeps its depth.
        const Point3 moved = camera.toSceneAtDepthOf(100, 50, kPoints[1]);
        const Point3 w = camera.toWindow(moved);
        EXPECT_NEAR(w.x, 100, 1e-9 * 640);
        EXPECT_NEAR(w.y, 50, 1e-9 * 480);
        EXPECT_NEAR(w.z, camera.toWindow(kPoints[1]).z, 1e-12);
    }
}

TEST(CameraTest, PerspectiveFitShowsEveryPointAndTheSwitchKeepsThePivotsSize) {
    // Points far in front of the others are the ones perspective magnifies.
    std::vector<Point3> points = kPoints;
    points.push_back({0, 0, 60});
    points.push_back({-10, 10, 40});
    Camera camera;
    // The window is half as wide as it is high, so a fit that looked at the height alone would cut
    // points off at the sides.
    camera.setViewport(300, 600);
    camera.setProjection(Projection::Perspective, {});
    // The sphere has to cover the two added points as well: it reaches from z = -20 to z = 70,
    // while the points run from -9 to 60.
    camera.setSceneSphere({0, 0, 25}, 45);
    camera.fit(points, 0.05);
    for (const Point3& p : points) {
        const Point3 w = camera.toWindow(p);
        EXPECT_GE(w.x, 0.0);
        EXPECT_LE(w.x, 300.0);
        EXPECT_GE(w.y, 0.0);
        EXPECT_LE(w.y, 600.0);
        EXPECT_GT(w.z, 0.0);
        EXPECT_LT(w.z, 1.0);
    }

    // About the pivot the scene shows as large in both projections.
    Camera ortho = turnedCamera(Projection::Orthographic, kPoints);
    const Point3 pivot = kPoints[4];
    const Point3 at = ortho.toWindow(pivot);
    // A point beside it, at its depth.
    const Point3 near = ortho.toScene(at.x + 1.0, at.y, at.z);
    // Size is the distance in pixels between the pivot and the point beside it, so it starts at
    // about one pixel. Both have the same depth in the orthographic view the pair was made in.
    const auto shownSize = [&](const Camera& c) {
        const Point3 a = c.toWindow(pivot);
        const Point3 b = c.toWindow(near);
        return std::hypot(a.x - b.x, a.y - b.y);
    };
    const double before = shownSize(ortho);
    ortho.setProjection(Projection::Perspective, pivot);
    EXPECT_NEAR(shownSize(ortho), before, 1e-6 * before);
    EXPECT_NEAR(ortho.toWindow(pivot).x, at.x, 1e-9 * 640);
    // Switching back must restore the size too, so that repeated switches do not make the scene
    // grow or shrink.
    ortho.setProjection(Projection::Orthographic, pivot);
    EXPECT_NEAR(shownSize(ortho), before, 1e-9 * before);
}

TEST(CameraTest, NearAndFarHoldTheSceneAtAnyZoom) {
    for (const Projection projection : {Projection::Orthographic, Projection::Perspective}) {
        Camera camera = turnedCamera(projection, kPoints);
        const Point3 at = camera.toWindow(kPoints[2]);
        int inFront = 0;
        // Forty notches ask for a magnification of 1.4 to the 40th, about 700,000, so near and far
        // have to follow the zoom over a very wide range.
        for (int notch = 0; notch < 40; ++notch) {
            camera.zoomAt(1.4, at.x, at.y);
            for (const Point3& p : kPoints) {
                const Matrix4& m = camera.model();
                // The matrix is stored by columns, so entries 2, 6, 10 and 14 form its third row,
                // and this is the point's z after the model transform.
                const double eyeZ = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
                // What the perspective eye has passed cannot show; all else lies inside.
                if (projection == Projection::Perspective && eyeZ >= camera.eyeDistance()) {
                    continue;
                }
                ++inFront;
                const Point3 w = camera.toWindow(p);
                EXPECT_GE(w.z, 0.0) << notch;
                EXPECT_LE(w.z, 1.0) << notch;
            }
        }
        // Guards against a loop that skips nearly everything. Orthographic counts 6 points at 40
        // notches, 240 in all; in perspective points drop out as the eye passes them.
        EXPECT_GT(inFront, 40);
    }
}

TEST(CameraTest, AffineWindowMapIsExactOrthographicAndTangentInPerspective) {
    for (const Projection projection : {Projection::Orthographic, Projection::Perspective}) {
        const Camera camera = turnedCamera(projection, kPoints);
        const Point3 about = kPoints[1];
        const auto rows = camera.windowMapAbout(about);
        const auto apply = [&rows](const Point3& p) {
            double out[3];
            for (int r = 0; r < 3; ++r) {
                out[r] = rows[r][0] * p.x + rows[r][1] * p.y + rows[r][2] * p.z + rows[r][3];
            }
            return Point3{out[0], out[1], out[2]};
        };
        // The bound is 0.1 pixel at a step of 0.1 and 0.001 at 0.01. An error of first order that
        // just met the former would be 0.01 at the latter, ten times too large.
        for (const double step : {1e-2, 1e-1}) {
            const Point3 p = about + Point3{step, -step, 0.5 * step};
            const Point3 mapped = apply(p);
            const Point3 exact = camera.toWindow(p);
            const double error = std::hypot(mapped.x - exact.x, mapped.y - exact.y);
            if (projection == Projection::Orthographic) {
                EXPECT_LT(error, 1e-9);
                EXPECT_NEAR(mapped.z, exact.z, 1e-12);
            } else {
                // Second order: a tenth of the step, a hundredth of the error.
                EXPECT_LT(error, 10.0 * step * step) << step;
            }
        }
        // At the point of contact itself the map has to agree in both projections, whatever the
        // step.
        const Point3 at = apply(about);
        EXPECT_NEAR(at.x, camera.toWindow(about).x, 1e-9);
    }
}

TEST(CameraTest, EnclosingSphereHoldsBoth) {
    struct Case {
        Point3 a;
        double ra;
        Point3 b;
        double rb;
    };
    // The expected radii are 3, 5, 10 and 0. For the first, (4 + 1 + 1) / 2 = 3. In the second,
    // sqrt(2) + 1 is below 5, so the larger sphere stays. The last has no distance between the
    // centres and no radius, so no direction can be taken from it.
    const Case cases[] = {
        {{0, 0, 0}, 1, {4, 0, 0}, 1},  // apart
        {{0, 0, 0}, 5, {1, 1, 0}, 1},  // the second inside
        {{0, 0, 0}, 1, {1, 0, 0}, 10}, // the first inside
        {{2, 2, 2}, 0, {2, 2, 2}, 0},  // one point
    };
    for (const Case& c : cases) {
        Point3 centre = c.a;
        double radius = c.ra;
        encloseSphere(centre, radius, c.b, c.rb);
        // A sphere lies inside another when the distance of the centres plus its own radius does
        // not exceed the other's radius.
        EXPECT_LE(length(c.a - centre) + c.ra, radius + 1e-12);
        EXPECT_LE(length(c.b - centre) + c.rb, radius + 1e-12);
        // The least: the larger one when it holds the other, else the one through both.
        const double held = length(c.b - c.a) + std::min(c.ra, c.rb) <= std::max(c.ra, c.rb)
                                ? std::max(c.ra, c.rb)
                                : 0.5 * (length(c.b - c.a) + c.ra + c.rb);
        EXPECT_NEAR(radius, held, 1e-12);
    }
}

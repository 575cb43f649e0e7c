// The frame's five display objects, ids and points exactly, across repeated frame updates.
#include "surface/arcs.h"
#include "surface/bspline_surface.h"

#include "tests/surface/surface_fixtures.h"

#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Checks the objects a surface draws for its frame in two ways: against recorded ids, point counts
// and digests, and against circles rebuilt vertex by vertex from the surface's own point, normal
// and curvatures. Points are compared through a 64-bit digest of their bit patterns, so a change
// in the last bit of a coordinate shows. Both tests walk a surface through several evaluation
// points, calling setEvalPoint and then refreshFrame before reading the frame, so that state
// carried over from an earlier point would show too. Display objects outlive the surface calls
// that make them and are shared by the tests, so the fixture clears them around each one.
class FrameObjects : public ::testing::Test {
protected:
    // The recorded ids hold only when numbering starts from an empty set of display objects,
    // whatever ran before in the same process.
    void SetUp() override { freeAllDisplayObjects(); }
    void TearDown() override { freeAllDisplayObjects(); }
};

// FNV-1a over the bit patterns of every coordinate.
std::uint64_t digest(const std::vector<Point3>& points) {
    // The starting value is also the digest of an empty list: in hex it is cbf29ce484222325, which
    // the recorded text shows for a circle that was not drawn.
    std::uint64_t h = 14695981039346656037ull;
    for (const Point3& p : points) {
        for (double c : {p.x, p.y, p.z}) {
            // Taking the bits rather than the value tells 0.0 from -0.0.
            std::uint64_t bits = std::bit_cast<std::uint64_t>(c);
            for (int k = 0; k < 8; ++k) {
                // The xor comes before the multiplication, and the product wraps modulo 2^64 as
                // unsigned arithmetic does. Bytes are taken from the low end by shifting, so the
                // result does not depend on the machine's byte order.
                h = (h ^ (bits & 0xff)) * 1099511628211ull;
                bits >>= 8;
            }
        }
    }
    return h;
}

// "id:count:digest" for each of the five objects.
std::string describeFrame(const BSplineSurface& s) {
    std::string text;
    // The order is part of the recorded text: the two tangents, the normal, then the two circles.
    // An object that was not drawn has id 0 and still takes its place, as "0:0:" and the empty
    // digest.
    for (DisplayId id : {s.getTangentUId(), s.getTangentVId(), s.getNormalId(), s.getCircle1Id(),
                         s.getCircle2Id()}) {
        char item[64];
        // Zero padding keeps each digest at 16 digits. The space at the end is why each recorded
        // line has one before its newline.
        std::snprintf(item, sizeof item, "%u:%u:%016" PRIx64 " ", id, displayObjectPointCount(id),
                      digest(displayPoints(id)));
        text += item;
    }
    return text;
}

// Both directions get the same order, and the knots are left unset. The recorded digests depend on
// the exact heights, so changing a coefficient here invalidates the last twelve recorded lines.
SurfaceFileData bumpyData(int rows, int columns, int order) {
    SurfaceFileData data;
    data.orderU = order;
    data.orderV = order;
    data.grid = makeGrid(rows, columns, [](int i, int j) {
        return std::sin(0.7 * i + 0.3) * std::cos(1.3 * j - 0.2);
    });
    return data;
}

// The circle the frame draws for curvature k along d, computed point by point without any
// shared or reused state.
std::vector<Point3> plainCircle(const BSplineSurface& s, double k, const Point3& d) {
    // The curvature k must not be zero, since the radius is 1 / k; callers ask only for circles
    // that were drawn. A negative k gives a negative radius, which puts the center on the other
    // side of the surface. With k = 0.5 the center lies 2 along the normal, the first vertex 4
    // along it, and the vertex half a turn later is back at the surface point.
    const Point3 n = s.getUnitNormal();
    const double r = 1 / k;
    const Point3 center = s.getSurfacePoint() + r * normalized(n);
    // Normalizing a second time can change the last bit, so it matters to a bitwise comparison.
    const Point3 e1 = normalized(normalized(n));
    // For a unit d perpendicular to n, (n x d) x n is d again, so the circle lies in the plane of
    // the normal and the curvature direction.
    const Point3 e2 = normalized(cross(cross(n, normalized(d)), e1));
    std::vector<Point3> points;
    const double dTheta = kFullTurn / 360;
    double theta = 0.0;
    double radius = r;
    // 360 steps make 361 points, the last closing the circle.
    while (theta <= kFullTurn && points.size() < 361) {
        points.push_back(center + (radius * std::cos(theta)) * e1 +
                         (radius * std::sin(theta)) * e2);
        // The angle is a running sum; computing it as i * dTheta would round differently and break
        // the bitwise match.
        theta = theta + dTheta;
        radius = radius + 0.0;
    }
    return points;
}

// The counts are compared first, so digests are computed only for lists of equal length.
bool sameBits(const std::vector<Point3>& a, const std::vector<Point3>& b) {
    return a.size() == b.size() && digest(a) == digest(b);
}

// Ids and point digests of the frame objects as the first implementation made them, on
// surfaces moved through a walk of evaluation points; the circles where the second equation of
// the principal direction is the better-conditioned one as they have been made since.
TEST_F(FrameObjects, IdsAndPointsMatchTheRecordedOnes) {
    // The walk returns to (0.5, 0.5) after two other points, so the second and fifth of a
    // surface's six recorded lines must be equal.
    const ParamPoint walk[] = {{0.5, 0.5}, {0.13, 0.71}, {0.9, 0.2}, {0.5, 0.5}, {0.31, 0.07}};
    const SurfaceFileData surfaces[] = {saddleData(), bentAlongVData(), bumpyData(12, 12, 4),
                                        bumpyData(7, 9, 3)};
    std::string actual;
    for (const SurfaceFileData& data : surfaces) {
        BSplineSurface s(data);
        // The first line of each surface describes the frame as update() leaves it; the five after
        // it come from refreshFrame() alone and keep the same ids.
        s.update();
        actual += describeFrame(s) + "\n";
        for (const ParamPoint& p : walk) {
            s.setEvalPoint(p);
            s.refreshFrame();
            actual += describeFrame(s) + "\n";
        }
        // Freeing everything restarts the numbering for the next surface: the third one's frame
        // begins at id 229, the fourth one's at 148.
        freeAllDisplayObjects();
    }
    // Six lines for each of the four surfaces, in the order of the array. The second surface has
    // no second circle at any of its points.
    const char* expected = "89:2:263cd483e2d33d18 90:2:a26ece0788142e38 91:2:a1ad455a1dbf83d8 "
                           "92:361:af58bf62293dde64 93:361:4eb67896539a4064 \n"
                           "89:2:263cd483e2d33d18 90:2:a26ece0788142e38 91:2:a1ad455a1dbf83d8 "
                           "92:361:af58bf62293dde64 93:361:4eb67896539a4064 \n"
                           "89:2:ac1e89befd89e25d 90:2:d870f9f816f7c868 91:2:8e2b1ad795c915da "
                           "92:361:2509409b5d9d185c 93:361:cf4e54de5df3a5dc \n"
                           "89:2:5f7da674b0fb3ae1 90:2:a3e6b1dd56952637 91:2:bf7febec11fa2330 "
                           "92:361:3a478fd02cc96cc4 93:361:70b5d1c1251c624c \n"
                           "89:2:263cd483e2d33d18 90:2:a26ece0788142e38 91:2:a1ad455a1dbf83d8 "
                           "92:361:af58bf62293dde64 93:361:4eb67896539a4064 \n"
                           "89:2:a47b25aa6ebc4aa6 90:2:12ff0a13f485eecb 91:2:2d504a038657ab89 "
                           "92:361:2b8f15922178790b 93:361:fd38e9d5e55c74e8 \n"
                           "91:2:f26561cfe39c9d38 92:2:328e239e448cbc18 93:2:54cf23ac002f7c38 "
                           "94:361:36e841a231bab480 0:0:cbf29ce484222325 \n"
                           "91:2:f26561cfe39c9d38 92:2:328e239e448cbc18 93:2:54cf23ac002f7c38 "
                           "94:361:36e841a231bab480 0:0:cbf29ce484222325 \n"
                           "91:2:7743b71cb862c155 92:2:0f047ca649507360 93:2:cf9382a60aaf06da "
                           "94:361:8580623abd4a5d83 0:0:cbf29ce484222325 \n"
                           "91:2:a1ac148a1007e1d9 92:2:eae79d1d9376e9f8 93:2:21fc552dd02a9706 "
                           "94:361:ca88d37528bbd533 0:0:cbf29ce484222325 \n"
                           "91:2:f26561cfe39c9d38 92:2:328e239e448cbc18 93:2:54cf23ac002f7c38 "
                           "94:361:36e841a231bab480 0:0:cbf29ce484222325 \n"
                           "91:2:ed48780162773bde 92:2:97aa84891f0d305b 93:2:f8ccac4364f98489 "
                           "94:361:bfd835e735d28f09 0:0:cbf29ce484222325 \n"
                           "229:2:706e5593c7eccb6f 230:2:31c8a9110633d6f7 231:2:72400eb15142302b "
                           "232:361:d27e7c3b8cf26fc6 233:361:021b60107edd39d5 \n"
                           "229:2:706e5593c7eccb6f 230:2:31c8a9110633d6f7 231:2:72400eb15142302b "
                           "232:361:d27e7c3b8cf26fc6 233:361:021b60107edd39d5 \n"
                           "229:2:6cd0a676e89996b6 230:2:b9b6fd2094d477ae 231:2:684617f7359591e1 "
                           "232:361:5c77c88681eaf03e 233:361:02a1110a132595cf \n"
                           "229:2:e1a13daecbb57bd1 230:2:4eae109a446ef598 231:2:2f07e5b798f5ca9c "
                           "232:361:2899624b8d2bbfbe 233:361:170a8d0e03f5818b \n"
                           "229:2:706e5593c7eccb6f 230:2:31c8a9110633d6f7 231:2:72400eb15142302b "
                           "232:361:d27e7c3b8cf26fc6 233:361:021b60107edd39d5 \n"
                           "229:2:fcea5843d3f5f668 230:2:0096fd2145082200 231:2:3de0956920740104 "
                           "232:361:5e152fcd955f099f 233:361:457523af26b6daba \n"
                           "148:2:1abf924283381b3b 149:2:a986f7d41222a4e1 150:2:0ad05385eb84f361 "
                           "151:361:13040bff217cf52b 152:361:794ae6223fd248d7 \n"
                           "148:2:1abf924283381b3b 149:2:a986f7d41222a4e1 150:2:0ad05385eb84f361 "
                           "151:361:13040bff217cf52b 152:361:794ae6223fd248d7 \n"
                           "148:2:b25abb0efeea896f 149:2:8bba00b822635867 150:2:a812158dc3ba72ce "
                           "151:361:647d805bbf33b93c 152:361:db0bf9aa5044b1d5 \n"
                           "148:2:920dcb3ed99f6bb0 149:2:2060ed5fecbdd385 150:2:86f3fc0f47c3758e "
                           "151:361:4eb7291aa319cc01 152:361:d06f11d84cd52752 \n"
                           "148:2:1abf924283381b3b 149:2:a986f7d41222a4e1 150:2:0ad05385eb84f361 "
                           "151:361:13040bff217cf52b 152:361:794ae6223fd248d7 \n"
                           "148:2:088207de65e6620c 149:2:648fd4e91ac6933b 150:2:d6a27ed3ce93da4e "
                           "151:361:d533bfbf455a05c8 152:361:c4da48946568fe3b \n";
    EXPECT_EQ(actual, expected);
}

// The circles equal the point-by-point construction whatever was drawn before them.
TEST_F(FrameObjects, CirclesEqualThePlainConstruction) {
    BSplineSurface s(bumpyData(10, 10, 4));
    s.update();
    int circles = 0;
    for (double u : {0.21, 0.47, 0.83}) {
        for (double v : {0.12, 0.58, 0.94}) {
            // An arc of other angles in between must not leave anything behind.
            freeDisplayObject(makeArc({0, 0, 0}, {1, 0, 0}, {0, 0, 1}, 2.0, 0.3, 1.1, 7));
            s.setEvalPoint({u, v});
            s.refreshFrame();
            // Read after the refresh, so that k and d belong to the same evaluation point as the
            // surface point and normal that plainCircle reads.
            const FrameCurvature c = s.getFrameCurvature();
            if (s.getCircle1Id() != 0) {
                EXPECT_TRUE(sameBits(displayPoints(s.getCircle1Id()), plainCircle(s, c.k1, c.d1)));
                ++circles;
            }
            if (s.getCircle2Id() != 0) {
                EXPECT_TRUE(sameBits(displayPoints(s.getCircle2Id()), plainCircle(s, c.k2, c.d2)));
                ++circles;
            }
        }
    }
    // Nine points can give up to 18 circles. Requiring at least nine keeps the test from passing
    // when few or none were drawn and the comparisons above were skipped.
    EXPECT_GT(circles, 8);
}

} // namespace

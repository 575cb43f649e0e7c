// Tests of the point record: its order, the reserved fields and the scalar helpers.
#include "kernel/point3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

bool reservedZero(const Point3& p) {
    return p.reserved[0] == 0 && p.reserved[1] == 0 && p.reserved[2] == 0;
}

} // namespace

// The order compares lengths alone, so (1, 0, 0) and (0, 1, 0), both of length 1, are less in
// neither direction, and an ordered container using it would take them for the same key. The sign
// does not count: (0, 0, -4) has length 4 and comes after length 3.
TEST(Point3, OrdersByLengthSoEquallyLongPointsAreEquivalent) {
    const Point3 a(1, 0, 0);
    const Point3 b(0, 1, 0);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(Point3(0, 0, 0.5) < a);
    EXPECT_TRUE(Point3(3, 0, 0) < Point3(0, 0, -4));
}

TEST(Point3, NewResultsHaveZeroReservedFieldsAndInPlaceKeepsThem) {
    Point3 a(1, 2, 3);
    a.reserved[0] = 7;
    a.reserved[2] = 9;
    const Point3 b(0.5, 0.5, 0.5);
    for (const Point3& r : {a + b, a - b, a * 2.0, 2.0 * a, a / 2.0, cross(a, b)}) {
        EXPECT_TRUE(reservedZero(r));
    }
    // Worked through, (1, 2, 3) plus 0.5 in each coordinate less (0, 1, 0) is (1.5, 1.5, 3.5), and
    // the 7 and 9 set above must survive both steps.
    a += b;
    a -= Point3(0, 1, 0);
    EXPECT_EQ(a.reserved[0], 7);
    EXPECT_EQ(a.reserved[2], 9);
    EXPECT_DOUBLE_EQ(a.x, 1.5);
    EXPECT_DOUBLE_EQ(a.y, 1.5);
    EXPECT_DOUBLE_EQ(a.z, 3.5);
}

// The comparison is exact on purpose: multiplying by a rounded 1/3 can differ in the last bit from
// dividing each coordinate by 3.
TEST(Point3, DivisionMultipliesByTheReciprocal) {
    const Point3 v(1, 2, 10);
    const Point3 q = v / 3.0;
    const double r = 1.0 / 3.0;
    EXPECT_EQ(q.x, 1 * r);
    EXPECT_EQ(q.y, 2 * r);
    EXPECT_EQ(q.z, 10 * r);
}

TEST(Point3, VectorProductsAndNormalisation) {
    const Point3 c = cross(Point3(1, 0, 0), Point3(0, 1, 0));
    EXPECT_EQ(c.z, 1.0);
    EXPECT_EQ(dot(Point3(1, 2, 3), Point3(4, -5, 6)), 12.0);
    EXPECT_DOUBLE_EQ(length(normalized(Point3(3, 4, 12))), 1.0);
    // A zero vector gets no special case, so callers receive NaN in all three coordinates.
    const Point3 zero = normalized(Point3());
    EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.y) && std::isnan(zero.z));
}

TEST(Point3, WithinToleranceIsStrict) {
    EXPECT_FALSE(withinTolerance(0.0, 0.0001, kTolerance));
    EXPECT_TRUE(withinTolerance(0.0, 0.00009, kTolerance));
    EXPECT_TRUE(withinTolerance(5.0, 5.0, 1e-300));
    EXPECT_FALSE(withinTolerance(NAN, 0.0, kTolerance));
}

TEST(Point3, ClampToRangeAppliesTheLowerBoundFirst) {
    struct Case {
        double value, low, high, expected;
    };
    // The last two cases cross the bounds: 0.5 is raised to 2 and then cut to 1, whereas the
    // opposite order would end at 2.
    for (const Case& c : {Case{5, 0, 1, 1}, Case{-5, 0, 1, 0}, Case{0.25, 0, 1, 0.25},
                          Case{0.5, 2, 1, 1}, Case{3, 2, 1, 1}}) {
        EXPECT_EQ(clampToRange(c.value, c.low, c.high), c.expected)
            << c.value << " in [" << c.low << ", " << c.high << "]";
    }
}

// Tests of the two text forms of a curve.
#include "kernel/bspline.h"

#include <gtest/gtest.h>

namespace {

BSpline sampleCurve() {
    BSpline c;
    c.setDegree(2);
    // Order and point count are both 3 here, and the points carry weight 1 in the object text.
    c.setControlPoints({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}});
    EXPECT_TRUE(c.setKnots({0, 0, 0, 1, 1, 1}));
    return c;
}

} // namespace

TEST(CurveText, EmptyWithoutControlPoints) {
    BSpline c;
    // The knots alone are not enough: without a control point both forms give the empty string,
    // with no header.
    ASSERT_TRUE(c.setKnots({0, 0, 1, 1}));
    EXPECT_EQ(c.toObjectText(3), "");
    EXPECT_EQ(c.toKnotListText(0), "");
}

TEST(CurveText, ObjectText) {
    // The argument becomes the suffix of the object's name. Each point row starts with the weight,
    // followed by x and y, so [1 1 2] is the point (1, 2) of weight 1. The z coordinate is not
    // written.
    EXPECT_EQ(sampleCurve().toObjectText(7), "[OBJECT BSPLINE7\n"
                                             "\t[CURVE BSPLINE 3 3 P2\n"
                                             "\t\t[KV 0 0 0 1 1 1]\n"
                                             "\t\t[1 0 0]\n"
                                             "\t\t[1 1 2]\n"
                                             "\t\t[1 2 0]\n"
                                             "\t]\n"
                                             "]\n");
}

TEST(CurveText, KnotListBreaksAfterEveryFifthIndex) {
    // The breaks come after indices 5, 10 and so on, so the first row holds six knots and later
    // ones five. Six knots end exactly on a break, which leaves a row with only a tab. Points are
    // written as x, y, z without the weight, and the argument 99 does not appear.
    EXPECT_EQ(sampleCurve().toKnotListText(99), "3\n"
                                                "knots[6] = \n"
                                                "\t0 0 0 1 1 1 \n"
                                                "\t\n"
                                                "0 0 0\n"
                                                "1 2 0\n"
                                                "2 0 0\n"
                                                "\n");
    BSpline c;
    c.setDegree(1);
    c.setControlPoints({{1.0 / 3, 2.5e-7, -4}});
    // Thirteen knots are more than one point of degree 1 needs, and all of them are written. The
    // leading 2 is the order, degree + 1.
    ASSERT_TRUE(c.setKnots({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(c.toKnotListText(0), "2\n"
                                   "knots[13] = \n"
                                   "\t0 1 2 3 4 5 \n"
                                   "\t6 7 8 9 10 \n"
                                   "\t11 12 \n"
                                   "0.333333 2.5e-07 -4\n"
                                   "\n");
}

TEST(CurveText, NumbersUseSixSignificantDigits) {
    BSpline c;
    c.setDegree(0);
    // The large x switches to exponent form, 1.23457e+08, and 1/7 is cut to 0.142857, while 0.125
    // is short enough to appear in full.
    ASSERT_TRUE(c.addControlPoint({123456789.0, 1.0 / 7, 0}, 0.125, -1));
    ASSERT_TRUE(c.setKnots({0, 1e-5}));
    EXPECT_EQ(c.toObjectText(0), "[OBJECT BSPLINE0\n"
                                 "\t[CURVE BSPLINE 1 1 P2\n"
                                 "\t\t[KV 0 1e-05]\n"
                                 "\t\t[0.125 1.23457e+08 0.142857]\n"
                                 "\t]\n"
                                 "]\n");
}

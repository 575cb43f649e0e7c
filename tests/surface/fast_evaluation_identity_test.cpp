// The surface's evaluation gives, bit for bit, what the step-by-step reference evaluation gives:
// drawn curves, vertex parameters, frame values, partial derivatives and which of them fail.
#include "bench/reference/reference_evaluation.h"
#include "surface/bspline_surface.h"
#include "surface_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

// Compares the surface with a plain reference evaluation, requiring equal bits and not just close
// values. A table of named cases feeds two parameterized tests: one draws the isocurves and
// compares each vertex, its parameters and the frame, the other walks both sides through delicate
// parameters in step. The reference model is built from what the surface reports about itself, so
// both start from the same knots, grid and counts. Failures count as results too: where one side
// throws, the other must throw as well.
struct Case {
    std::string name;
    SurfaceFileData data;
    // These defaults hold for a case unless it is changed after being added, as the last two in
    // the table are.
    int isocurveCountU = 40;
    int isocurveCountV = 40;
    int samplesU = 300;
    int samplesV = 300;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show a failing
// parameter by name instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Comparing bit patterns is stricter than == for zeros, as 0.0 and -0.0 differ, and looser for
// NaN, as two NaNs with the same bits match. The second point matters for the huge coordinates,
// where overflow can lead to infinities and NaNs on both sides.
bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameBits(const Point3& a, const Point3& b) {
    return sameBits(a.x, b.x) && sameBits(a.y, b.y) && sameBits(a.z, b.z);
}

std::string text(const Point3& p) {
    char buffer[128];
    // Seventeen significant digits tell any two different doubles apart, so a mismatch in the last
    // bit shows in the message. A number takes at most 24 characters, which keeps the whole text
    // under 80 and well within the buffer.
    std::snprintf(buffer, sizeof buffer, "(%.17g, %.17g, %.17g)", p.x, p.y, p.z);
    return buffer;
}

// A height field with features at every scale, so no coordinate sum is trivially exact.
ControlGrid bumpyGrid(int rows, int columns) {
    return makeGrid(rows, columns, [](int i, int j) {
        return std::sin(0.7 * i + 0.3) * std::cos(1.3 * j - 0.2) + 0.01 * i * j;
    });
}

// order copies of each end, the interior knots between them.
KnotVector clamped(int order, double low, double high, const std::vector<double>& interior) {
    // For example, order 3 on 0 to 1 with interior {0.5} gives 0, 0, 0, 0.5, 1, 1, 1. The interior
    // knots are inserted as given, so the caller must pass them in ascending order and within the
    // ends.
    KnotVector knots(order, low);
    knots.insert(knots.end(), interior.begin(), interior.end());
    knots.insert(knots.end(), order, high);
    return knots;
}

// Uniform knots without end multiplicity.
KnotVector uniform(int count, double start, double spacing) {
    KnotVector knots;
    for (int i = 0; i < count; ++i) {
        // Each knot is computed from its index, not by repeated addition, so rounding does not
        // build up along the vector.
        knots.push_back(start + spacing * i);
    }
    return knots;
}

std::vector<Case> cases() {
    std::vector<Case> table;
    auto add = [&](std::string name, int orderU, int orderV, KnotVector knotsU, KnotVector knotsV,
                   ControlGrid grid) {
        table.push_back({std::move(name), makeData(orderU, orderV, std::move(knotsU),
                                                   std::move(knotsV), std::move(grid))});
        // The pointer is good only until the next add, because push_back may move the table. That
        // is why the counts of one case are set below before another case is added.
        return &table.back();
    };
    // The benchmark grids (default clamped uniform knots).
    add("grid 4x4 order 3", 3, 3, {}, {}, bumpyGrid(4, 4));
    add("grid 10x10 order 4", 4, 4, {}, {}, bumpyGrid(10, 10));
    add("grid 50x50 order 4", 4, 4, {}, {}, bumpyGrid(50, 50));
    add("grid 50x50 order 6", 6, 6, {}, {}, bumpyGrid(50, 50));
    // Orders 1 to 6, mixed per direction.
    add("orders 1 and 2", 1, 2, {}, {}, bumpyGrid(4, 5));
    add("orders 2 and 1", 2, 1, {}, {}, bumpyGrid(3, 6));
    add("orders 5 and 3", 5, 3, {}, {}, bumpyGrid(7, 8));
    // Six columns at order 6 and four rows at order 4 leave no room for interior knots, so the
    // surface is a single polynomial patch.
    add("Bezier orders 6 and 4", 6, 4, {}, {}, bumpyGrid(4, 6));
    // Repeated interior knots, up to full multiplicity.
    add("repeated knots", 3, 4, clamped(3, 0, 1, {0.25, 0.5, 0.5, 0.75}),
        clamped(4, 0, 1, {0.4, 0.4, 0.4, 0.4}), bumpyGrid(8, 7));
    // Knots closer than the tolerance, which the recursion treats as equal.
    add("knots closer than the tolerance", 4, 3, clamped(4, 0, 1, {0.3, 0.30005, 0.7}),
        clamped(3, 0, 1, {0.5, 0.50009, 0.50011}), bumpyGrid(6, 7));
    // Domains other than [0, 1], clamped and not.
    add("shifted clamped domain", 3, 4, clamped(3, -2, 3.5, {-1, 0.125, 2}),
        clamped(4, 10, 10.75, {10.25, 10.5}), bumpyGrid(6, 6));
    // The knot counts fit exactly: 5 columns plus order 3 make 8 knots in u, and 6 rows plus order
    // 3 make 9 in v, running from -3 to 1.
    add("unclamped uniform knots", 3, 3, uniform(8, 0, 1), uniform(9, -3, 0.5), bumpyGrid(6, 5));
    // More knots than the control points use: the ends of the range are not covered.
    add("surplus knots", 3, 2, uniform(10, 0, 1), clamped(2, 0, 1, {0.2, 0.6, 0.8}),
        bumpyGrid(4, 5));
    // Fewer knots than a curve needs: the isocurves are not valid curves.
    add("short knots", 3, 3, {0, 0, 0, 0.5, 1, 1}, clamped(3, 0, 1, {0.5}), bumpyGrid(4, 4));
    // Coordinates near the end of the double range, where sums may overflow.
    add("huge coordinates", 3, 3, {}, {},
        makeGrid(4, 5, [](int i, int j) { return (i + j) % 2 == 0 ? 1.7e308 : -1.6e308; }));
    // A flat surface (no curvature) and a saddle.
    add("flat", 2, 2, {}, {}, flatData().grid);
    add("saddle", 2, 2, {}, {}, saddleData().grid);
    // Other counts change the rounding of the running parameters.
    Case& odd = *add("odd counts", 4, 3, clamped(4, 0, 2.5, {0.7, 1.3}), {}, bumpyGrid(6, 6));
    odd.isocurveCountU = 5;
    // Zero curves in one direction and a single sample setting exercise the smallest counts,
    // beside the odd values 5 and 7.
    odd.isocurveCountV = 0;
    odd.samplesU = 7;
    odd.samplesV = 1;
    Case& few = *add("three curves, 100 samples", 3, 3, {}, {}, bumpyGrid(5, 5));
    few.isocurveCountU = 3;
    few.isocurveCountV = 1;
    few.samplesU = 100;
    few.samplesV = 2;
    return table;
}

// Copies the reference's input from the surface's getters and not from the test case. Where a case
// gives no knots, the reference thus receives the ones the surface chose, and the counts are those
// the surface holds after its setters ran.
reference::SurfaceModel modelOf(const BSplineSurface& s) {
    reference::SurfaceModel m;
    std::tie(m.orderU, m.orderV) = s.getOrders();
    m.knotsU = s.getKnotsU();
    m.knotsV = s.getKnotsV();
    m.grid = s.getGrid();
    std::tie(m.isocurveCountU, m.isocurveCountV) = s.getIsocurveCounts();
    std::tie(m.samplesPerCurveU, m.samplesPerCurveV) = s.getSamplesPerCurve();
    return m;
}

// The surface's stored frame equals the reference's.
void expectSameFrame(const BSplineSurface& s, const reference::Frame& f, const std::string& at) {
    const FrameCurvature c = s.getFrameCurvature();
    const struct {
        const char* name;
        Point3 ours;
        Point3 theirs;
    } vectors[] = {
        {"point", s.getSurfacePoint(), f.surfacePoint},
        {"Su", s.getDerivU(), f.derivU},
        {"Sv", s.getDerivV(), f.derivV},
        {"normal", s.getUnitNormal(), f.unitNormal},
        {"Suu", c.suu, f.suu},
        {"Svv", c.svv, f.svv},
        {"Suv", c.suv, f.suv},
    };
    for (const auto& v : vectors) {
        EXPECT_TRUE(sameBits(v.ours, v.theirs))
            << at << ": " << v.name << " " << text(v.ours) << " vs " << text(v.theirs);
    }
    EXPECT_EQ(c.computed, f.computed) << at;
    // The curvatures come from the shape operator in an orthonormal basis, the reference's from
    // the quadratic in k: they agree to rounding, and so do the directions taken from them.
    const double scale = std::max({1.0, std::fabs(f.k1), std::fabs(f.k2)});
    EXPECT_NEAR(c.k1, f.k1, 1e-12 * scale) << at;
    EXPECT_NEAR(c.k2, f.k2, 1e-12 * scale) << at;
    const struct {
        const char* name;
        Point3 ours;
        Point3 theirs;
    } directions[] = {{"d1", c.d1, f.d1}, {"d2", c.d2, f.d2}};
    for (const auto& d : directions) {
        EXPECT_LE(length(d.ours - d.theirs), 1e-9 * std::max(1.0, length(d.theirs)))
            << at << ": " << d.name << " " << text(d.ours) << " vs " << text(d.theirs);
    }
}

// Runs f; the value, or nothing when it throws.
std::optional<Point3> attempt(const std::function<Point3()>& f) {
    // Only exceptions derived from std::exception count as a failed evaluation; anything else
    // leaves this function and fails the test. The type and message are dropped, so two sides that
    // throw for different reasons still agree.
    try {
        return f();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void expectSameOutcome(const std::optional<Point3>& ours, const std::optional<Point3>& theirs,
                       const std::string& what) {
    // This must be an ASSERT, since the lines below read both values once ours is present. It
    // returns from this helper only, so the caller carries on with its next comparison.
    ASSERT_EQ(ours.has_value(), theirs.has_value()) << what << (ours ? " succeeds" : " throws");
    if (ours) {
        EXPECT_TRUE(sameBits(*ours, *theirs))
            << what << " " << text(*ours) << " vs " << text(*theirs);
    }
}

// Parameters where the evaluation is delicate: the ends of the range and just inside them, then
// up to eight knots of the range and the parameters within the tolerance on either side.
std::vector<double> probeParams(const KnotVector& knots, double low, double high) {
    // These six values must stay in front and keep their number in step with ends in probePoints,
    // which pairs them all with each other.
    std::vector<double> params = {low, high, high - 1e-9, high - 5e-5, high - 0.001, low + 1e-12};
    std::vector<double> inside;
    for (double k : knots) {
        // The strict comparison leaves out the repeated end knots. A repeated interior knot stays
        // in the list once per copy.
        if (k > low && k < high) {
            inside.push_back(k);
        }
    }
    const std::size_t taken = std::min<std::size_t>(inside.size(), 8);
    for (std::size_t i = 0; i < taken; ++i) {
        // Spreads the picks over the whole range when there are more than eight knots: with 46
        // inside, the indices are 0, 5, 11, 17, 23, 28, 34 and 40. With eight or fewer, the index
        // is simply i, and with none the loop is skipped, so there is no division by zero.
        const double k = inside[i * inside.size() / taken];
        params.push_back(k);
        // The closest double below the knot belongs to the span before it, while the knot itself
        // starts the next.
        params.push_back(std::nextafter(k, low));
        params.push_back(k - 5e-5);
        params.push_back(k + 5e-5);
    }
    // An ordinary parameter away from the ends, which also gives surfaces without interior knots a
    // seventh value to visit.
    params.push_back(low + 0.3 * (high - low));
    return params;
}

// Every pair of the end parameters, then the others paired off so each is visited once.
std::vector<ParamPoint> probePoints(const std::vector<double>& us, const std::vector<double>& vs) {
    constexpr std::size_t ends = 6;
    std::vector<ParamPoint> points;
    for (std::size_t i = 0; i < ends; ++i) {
        for (std::size_t j = 0; j < ends; ++j) {
            points.push_back({us[i], vs[j]});
        }
    }
    const std::size_t n = std::max(us.size(), vs.size());
    for (std::size_t k = ends; k < n; ++k) {
        // The index taken straight from k walks its list in full, wrapping round in the shorter
        // one, while the multiplied index picks the partner. With 11 and 15 values, k = 12 gives
        // (us[1], vs[9]) and then (us[5], vs[12]).
        points.push_back({us[k % us.size()], vs[(k * 7) % vs.size()]});
        points.push_back({us[(k * 5) % us.size()], vs[k % vs.size()]});
    }
    return points;
}

class FastEvaluationIdentity : public ::testing::TestWithParam<Case> {
protected:
    // Display objects live outside the surface in a shared store. Freeing them here also covers a
    // test that an ASSERT ended early.
    void TearDown() override { freeAllDisplayObjects(); }
};

TEST_P(FastEvaluationIdentity, UpdateDrawsTheReferenceCurvesAndFrame) {
    const Case& c = GetParam();
    BSplineSurface surface(c.data);
    surface.setIsocurveCounts(c.isocurveCountU, c.isocurveCountV);
    surface.setSamplesPerCurve(c.samplesU, c.samplesV);
    ASSERT_TRUE(surface.isUsable());
    surface.update();

    reference::Surface ref(modelOf(surface));
    // The reference is given the evaluation point the surface actually holds, so both frames are
    // computed at the same place.
    const ParamPoint e = surface.getEvalPoint();
    ref.update(e.u, e.v);

    const std::vector<DisplayId>& ids = surface.getIsocurveIds();
    // The curves are matched by position, so the counts must agree before ref.curves is indexed,
    // and both sides must create their curves in the same order.
    ASSERT_EQ(ids.size(), ref.curves.size());
    for (std::size_t k = 0; k < ids.size(); ++k) {
        const std::vector<Point3> points = displayPoints(ids[k]);
        const reference::Isocurve& expected = ref.curves[k];
        ASSERT_EQ(points.size(), expected.points.size()) << "curve " << k;
        const auto entry = surface.getSampleParamsByCurve().find(ids[k]);
        ASSERT_NE(entry, surface.getSampleParamsByCurve().end()) << "curve " << k;
        const std::vector<ParamPoint>& params = entry->second;
        ASSERT_EQ(params.size(), expected.params.size()) << "curve " << k;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // The first wrong vertex ends the test; otherwise one cause could repeat its message
            // for thousands of vertices.
            ASSERT_TRUE(sameBits(points[i], expected.points[i]))
                << "curve " << k << " vertex " << i << ": " << text(points[i]) << " vs "
                << text(expected.points[i]);
            ASSERT_TRUE(sameBits(params[i].u, expected.params[i].u) &&
                        sameBits(params[i].v, expected.params[i].v))
                << "curve " << k << " vertex " << i;
        }
    }
    expectSameFrame(surface, ref.frame, "update");
}

TEST_P(FastEvaluationIdentity, FrameAndDerivativesMatchAtDelicateParameters) {
    const Case& c = GetParam();
    BSplineSurface surface(c.data);
    surface.setIsocurveCounts(c.isocurveCountU, c.isocurveCountV);
    surface.setSamplesPerCurve(c.samplesU, c.samplesV);
    // Neither side draws curves in this test. Both objects live through the whole walk, so the
    // frame each one carries from probe to probe is part of what is compared.
    reference::Surface ref(modelOf(surface));
    const std::vector<double> ranges = surface.getParamRanges();
    const std::vector<double> us = probeParams(surface.getKnotsU(), ranges[0], ranges[1]);
    const std::vector<double> vs = probeParams(surface.getKnotsV(), ranges[2], ranges[3]);

    for (const ParamPoint& probe : probePoints(us, vs)) {
        {
            const double u = probe.u;
            const double v = probe.v;
            const std::string at = "(" + std::to_string(u) + ", " + std::to_string(v) + ")";
            // The frame keeps earlier values where an update stops early, so the walk over the
            // parameters also compares what each failure leaves behind.
            surface.setEvalPoint({u, v});
            // Read back because the frame is computed at the stored point. The direct evaluations
            // further down take the raw u and v instead.
            const ParamPoint e = surface.getEvalPoint();
            bool ourThrow = false;
            bool theirThrow = false;
            try {
                surface.refreshFrame();
            } catch (const std::exception&) {
                ourThrow = true;
            }
            try {
                ref.updateFrame(e.u, e.v);
            } catch (const std::exception&) {
                theirThrow = true;
            }
            // The frames are compared next even when both sides threw, so values written before
            // the failure and values kept from earlier probes must match too.
            EXPECT_EQ(ourThrow, theirThrow) << at;
            expectSameFrame(surface, ref.frame, "frame at " + at);

            expectSameOutcome(attempt([&] { return surface.pointAt(u, v); }),
                              attempt([&] { return ref.pointAt(u, v); }), "pointAt " + at);
            const DerivativeKind kinds[] = {DerivativeKind::Du, DerivativeKind::Dv,
                                            DerivativeKind::Duu, DerivativeKind::Dvv,
                                            DerivativeKind::Duv};
            for (DerivativeKind kind : kinds) {
                // The conversion goes by number, so both enumerations must list their kinds in the
                // same order. The directions below are mapped by name and do not depend on that.
                const auto theirKind = static_cast<reference::Kind>(static_cast<int>(kind));
                expectSameOutcome(attempt([&] { return surface.partialDerivative(kind, u, v); }),
                                  attempt([&] { return ref.partialDerivative(theirKind, u, v); }),
                                  "derivative " + std::to_string(static_cast<int>(kind)) + " at " +
                                      at);
            }
            for (ParamDirection d : {ParamDirection::U, ParamDirection::V}) {
                const auto theirs =
                    d == ParamDirection::U ? reference::Direction::U : reference::Direction::V;
                expectSameOutcome(attempt([&] { return surface.firstDerivative(d, u, v); }),
                                  attempt([&] { return ref.firstDerivative(theirs, u, v); }),
                                  "first derivative at " + at);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Surfaces, FastEvaluationIdentity, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "grid 4x4 order 3" becomes grid_4x4_order_3. Names must also be
                             // unique, so two cases may not differ only in spaces or punctuation.
                             std::string name;
                             for (char ch : info.param.name) {
                                 // The cast is needed because isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

} // namespace

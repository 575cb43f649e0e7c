// The editor's surface data as Open CASCADE B-splines and faces, and the surfaces of faces back.
#include "exchange/cad_surface.h"

#include "exchange/occt_support.h"
#include "kernel/knot_vector.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Geom2d_Curve.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomConvert.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_BoundedSurface.hxx>
#include <Geom_Conic.hxx>
#include <Geom_ElementarySurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SweptSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <gp_Pnt2d.hxx>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

// std::to_chars gives the shortest text that reads back as the same double, so 0.1 stays "0.1" in
// a message. It writes no terminating zero, hence the string is built from the range up to
// result.ptr.
std::string number(double value) {
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The distinct values of a flat knot vector and how often each appears.
struct KnotRuns {
    std::vector<double> values;
    std::vector<int> counts;
};

// Turns 0 0 0 0.5 1 1 1 into values 0, 0.5, 1 with counts 3, 1, 3, the form Open CASCADE's
// constructors take. Only neighbours are compared, and exactly: the knots must already be in
// order, and two that differ in the last bit stay two separate values.
KnotRuns runsOf(const KnotVector& knots) {
    KnotRuns runs;
    for (double k : knots) {
        if (!runs.values.empty() && runs.values.back() == k) {
            ++runs.counts.back();
        } else {
            runs.values.push_back(k);
            runs.counts.push_back(1);
        }
    }
    return runs;
}

// Checks one direction in a fixed order, the order, then the number of knots, then how often each
// repeats, and returns the first reason found. count is the number of control points in that
// direction. The later tests rely on the earlier ones, since both the needed length and the
// allowed repeats are derived from the order.
std::string directionRefusal(char name, int order, const KnotVector& knots, std::size_t count) {
    const std::string direction(1, name);
    if (order < 2) {
        return "the order in " + direction + " is " + std::to_string(order) +
               "; STEP and IGES hold orders from 2 (degree 1)";
    }
    if (order > kMaxOrder) {
        return "the order in " + direction + " is " + std::to_string(order) +
               "; STEP and IGES hold orders up to " + std::to_string(kMaxOrder);
    }
    // For 5 control points of order 4 this is 9, as in 0 0 0 0 0.5 1 1 1 1.
    const std::size_t needed = count + static_cast<std::size_t>(order);
    if (knots.size() != needed) {
        return "the " + direction + " knot vector has " + std::to_string(knots.size()) +
               " knots, but " + std::to_string(count) + " control points of order " +
               std::to_string(order) + " need " + std::to_string(needed);
    }
    const KnotRuns runs = runsOf(knots);
    for (std::size_t r = 0; r < runs.values.size(); ++r) {
        const bool end = r == 0 || r + 1 == runs.values.size();
        // With order 4 an end knot may appear 4 times and an inner one 3 times. A vector with a
        // single distinct value counts as an end, because r is 0.
        const int allowed = end ? order : order - 1;
        if (runs.counts[r] > allowed) {
            return "the knot " + number(runs.values[r]) + " in " + direction + " appears " +
                   std::to_string(runs.counts[r]) + " times; STEP and IGES allow " +
                   std::to_string(allowed) +
                   (end ? " at an end (the order)"
                        : " inside (the degree), so the surface would "
                          "break apart there");
        }
    }
    return {};
}

// The array runs from 1 to the number of values, as Open CASCADE numbers knots and poles, so
// values[0] lands at index 1.
TColStd_Array1OfReal realArray(const std::vector<double>& values) {
    TColStd_Array1OfReal array(1, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        array.SetValue(static_cast<int>(i) + 1, values[i]);
    }
    return array;
}

TColStd_Array1OfInteger integerArray(const std::vector<int>& values) {
    TColStd_Array1OfInteger array(1, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        array.SetValue(static_cast<int>(i) + 1, values[i]);
    }
    return array;
}

// Curves that GeomConvert turns into B-splines without approximation.
bool curveConvertsExactly(Handle(Geom_Curve) curve) {
    while (!curve.IsNull() && curve->IsKind(STANDARD_TYPE(Geom_TrimmedCurve))) {
        curve = Handle(Geom_TrimmedCurve)::DownCast(curve)->BasisCurve();
    }
    return !curve.IsNull() &&
           (curve->IsKind(STANDARD_TYPE(Geom_Line)) || curve->IsKind(STANDARD_TYPE(Geom_Conic)) ||
            curve->IsKind(STANDARD_TYPE(Geom_BezierCurve)) ||
            curve->IsKind(STANDARD_TYPE(Geom_BSplineCurve)));
}

// GeomConvert approximates what it has no formula for (offsets of free-form surfaces, sweeps of
// offset curves): such surfaces are refused rather than changed.
} // namespace

// Peels trims and offsets in turn until neither is left, then judges what remains: a trimmed
// offset of a plane ends as a plane and passes. The surface must not be null, since it is
// dereferenced at once; faceSurface tests that first. error is written only when the answer is
// false.
bool convertsExactly(Handle(Geom_Surface) surface, std::string& error) {
    for (;;) {
        if (surface->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface))) {
            surface = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface)->BasisSurface();
        } else if (surface->IsKind(STANDARD_TYPE(Geom_OffsetSurface))) {
            // An offset of a plane, cylinder and the like is again one; other offsets are not.
            const Handle(Geom_Surface) same =
                Handle(Geom_OffsetSurface)::DownCast(surface)->Surface();
            if (same.IsNull()) {
                error = "its surface is an offset surface, which has no exact B-spline form";
                return false;
            }
            surface = same;
        } else {
            break;
        }
    }
    if (surface->IsKind(STANDARD_TYPE(Geom_ElementarySurface)) ||
        surface->IsKind(STANDARD_TYPE(Geom_BSplineSurface)) ||
        surface->IsKind(STANDARD_TYPE(Geom_BezierSurface))) {
        return true;
    }
    // A sweep is as exact as the curve it moves, so extrusions and revolutions are judged by their
    // basis curve alone.
    if (surface->IsKind(STANDARD_TYPE(Geom_SweptSurface)) &&
        curveConvertsExactly(Handle(Geom_SweptSurface)::DownCast(surface)->BasisCurve())) {
        return true;
    }
    error = std::string("its surface (") + surface->DynamicType()->Name() +
            ") has no exact B-spline form";
    return false;
}

namespace {

bool near(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

} // namespace

// Compares the edges' parameter curves on the face with the parameter rectangle of surface. Those
// curves are in the parameters of the face's own surface, so surface must have its borders at the
// same parameter values; faceSurface passes the B-spline converted from that very surface.
bool boundedByDomain(const TopoDS_Face& face, const Handle(Geom_Surface) & surface) {
    double u1 = 0.0;
    double u2 = 0.0;
    double v1 = 0.0;
    double v2 = 0.0;
    surface->Bounds(u1, u2, v1, v2);
    int wires = 0;
    for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next()) {
        ++wires;
    }
    // A second wire is a hole, which leaves out part of the domain wherever it lies, so there is
    // no need to sample.
    if (wires > 1) {
        return false;
    }
    const GeomAdaptor_Surface adaptor(surface);
    constexpr int kSamples = 8;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
        double first = 0.0;
        double last = 0.0;
        const Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(edge, face, first, last);
        // Without a parameter curve the edge cannot be compared with the border, so the face
        // counts as trimmed.
        if (curve.IsNull()) {
            return false;
        }
        // The edge's own tolerance in parameters, and never below rounding of the range.
        const double tolerance = std::max(BRep_Tool::Tolerance(edge), Precision::Confusion());
        // UResolution turns a distance in space into a step in U. The second term keeps the margin
        // from vanishing where that step is tiny: for a domain from 0 to 1 it is never below 1e-9.
        const double tu = std::max(2.0 * adaptor.UResolution(tolerance), 1e-9 * (u2 - u1));
        const double tv = std::max(2.0 * adaptor.VResolution(tolerance), 1e-9 * (v2 - v1));
        // Nine points, both ends included. Each needs to lie on just one of the four borders: on a
        // domain of 0 to 1 both ways, (0.5, 0) passes as a point of the lower V border, while
        // (0.5, 0.5) makes the face a trimmed one.
        for (int k = 0; k <= kSamples; ++k) {
            const gp_Pnt2d p = curve->Value(first + (last - first) * k / kSamples);
            if (!near(p.X(), u1, tu) && !near(p.X(), u2, tu) && !near(p.Y(), v1, tv) &&
                !near(p.Y(), v2, tv)) {
                return false;
            }
        }
    }
    return true;
}

// A row of the grid runs along U and the rows follow each other along V, so the U knots are
// measured against the row length and the V knots against the number of rows. With 4 rows of 6
// points and order 4 both ways, U needs 10 knots and V needs 8. The length is read from the first
// row, so the rows must all be equally long. A reason in U hides one in V.
std::string cadRefusal(const SurfaceFileData& data) {
    const std::size_t rows = data.grid.size();
    const std::size_t columns = rows == 0 ? 0 : data.grid[0].size();
    std::string reason = directionRefusal('U', data.orderU, data.knotsU, columns);
    if (reason.empty()) {
        reason = directionRefusal('V', data.orderV, data.knotsV, rows);
    }
    return reason;
}

// cadRefusal goes first, so that the common misfits get a message naming the knot or the order;
// what only Open CASCADE objects to comes back through the guard. Degrees are the orders less 1,
// so order 4 becomes degree 3.
Handle(Geom_BSplineSurface) toGeomSurface(const SurfaceFileData& data, std::string& error) {
    error = cadRefusal(data);
    if (!error.empty()) {
        return nullptr;
    }
    const int columns = static_cast<int>(data.grid[0].size());
    const int rows = static_cast<int>(data.grid.size());
    const KnotRuns u = runsOf(data.knotsU);
    const KnotRuns v = runsOf(data.knotsV);
    Handle(Geom_BSplineSurface) surface;
    std::string failure;
    // The Geom_BSplineSurface constructor throws when it rejects its input. The guard turns that
    // into a false return and a text in failure, so no exception leaves this function.
    const bool built = occt::guarded(
        [&] {
            TColgp_Array2OfPnt poles(1, columns, 1, rows);
            for (int j = 0; j < rows; ++j) {
                for (int i = 0; i < columns; ++i) {
                    const Point3& p = data.grid[j][i];
                    // The indices swap places here: the grid is addressed by row and then column,
                    // the poles by U and then V, both from 1. grid[2][0] becomes pole (1, 3). The
                    // weights below must follow the same swap, or they would belong to other
                    // points.
                    poles.SetValue(i + 1, j + 1, gp_Pnt(p.x, p.y, p.z));
                }
            }
            // The constructor without weights makes a polynomial surface. data.weights is indexed
            // only past this branch, where it must have the shape of the grid.
            if (!anyWeightBesidesOne(data.weights)) {
                surface = new Geom_BSplineSurface(poles, realArray(u.values), realArray(v.values),
                                                  integerArray(u.counts), integerArray(v.counts),
                                                  data.orderU - 1, data.orderV - 1);
                return;
            }
            TColStd_Array2OfReal weights(1, columns, 1, rows);
            for (int j = 0; j < rows; ++j) {
                for (int i = 0; i < columns; ++i) {
                    weights.SetValue(i + 1, j + 1, data.weights[j][i]);
                }
            }
            surface = new Geom_BSplineSurface(
                poles, weights, realArray(u.values), realArray(v.values), integerArray(u.counts),
                integerArray(v.counts), data.orderU - 1, data.orderV - 1);
        },
        failure);
    if (!built) {
        error = "Open CASCADE refuses the surface: " + failure;
        return nullptr;
    }
    return surface;
}

TopoDS_Face wholeFace(const Handle(Geom_BSplineSurface) & surface, std::string& error) {
    TopoDS_Face face;
    std::string failure;
    const bool built = occt::guarded(
        [&] {
            BRepBuilderAPI_MakeFace maker(surface, Precision::Confusion());
            // MakeFace can fail without throwing. The face then stays null and failure stays
            // empty, which is why the test below looks at both and the message adds the colon only
            // when there is a text.
            if (maker.IsDone()) {
                face = maker.Face();
            }
        },
        failure);
    if (!built || face.IsNull()) {
        error = "Open CASCADE cannot make a face of the surface" +
                (failure.empty() ? std::string() : ": " + failure);
    }
    return face;
}

namespace {

// A closed surface the translator made periodic comes back unclamped: its first and last knots
// lie beyond the domain (-0.25 0 0 ... 1 1 1.25). Where each end knot already appears degree
// times, the outermost knot shapes nothing inside the domain, so it takes the end's value: the
// clamped knots of the file, the surface and its control points unchanged.
void clampEnds(KnotVector& knots, int degree) {
    const std::size_t n = knots.size();
    // Two full ends take degree + 1 knots each. A shorter vector would let the two index ranges
    // overlap or run out of bounds.
    if (degree < 1 || n < static_cast<std::size_t>(2 * degree + 2)) {
        return;
    }
    // Both indices are included, and the comparison is exact.
    const auto repeats = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from + 1; k <= to; ++k) {
            if (knots[k] != knots[from]) {
                return false;
            }
        }
        return true;
    };
    const std::size_t p = static_cast<std::size_t>(degree);
    if (repeats(1, p)) {
        knots[0] = knots[1];
    }
    if (repeats(n - 1 - p, n - 2)) {
        knots[n - 1] = knots[n - 2];
    }
}

// Reads everything from a surface that is no longer periodic, since a periodic one has fewer poles
// and a shorter knot sequence than the flat layout of SurfaceFileData needs. Called inside the
// guard of fromGeomSurface, because these steps can throw with data half filled.
void takeGeomSurface(const Handle(Geom_BSplineSurface) & given, SurfaceFileData& data) {
    Handle(Geom_BSplineSurface) surface = given;
    if (surface->IsUPeriodic() || surface->IsVPeriodic()) {
        // SetUNotPeriodic changes the surface in place, so it works on a copy and the caller's
        // surface stays periodic.
        surface = Handle(Geom_BSplineSurface)::DownCast(given->Copy());
        if (surface->IsUPeriodic()) {
            surface->SetUNotPeriodic();
        }
        if (surface->IsVPeriodic()) {
            surface->SetVNotPeriodic();
        }
    }
    const int columns = surface->NbUPoles();
    const int rows = surface->NbVPoles();
    // Control points plus order, the length of a flat non-periodic knot vector. The pole counts
    // must therefore be read after the periodicity is removed, as that step adds poles.
    TColStd_Array1OfReal uKnots(1, columns + surface->UDegree() + 1);
    TColStd_Array1OfReal vKnots(1, rows + surface->VDegree() + 1);
    surface->UKnotSequence(uKnots);
    surface->VKnotSequence(vKnots);
    data.clear();
    data.orderU = surface->UDegree() + 1;
    data.orderV = surface->VDegree() + 1;
    data.knotsU.assign(uKnots.begin(), uKnots.end());
    data.knotsV.assign(vKnots.begin(), vKnots.end());
    // Asks given, not surface: the copy has just lost the flag. A surface that was never periodic
    // keeps its knots untouched, even unclamped ones.
    if (given->IsUPeriodic()) {
        clampEnds(data.knotsU, data.orderU - 1);
    }
    if (given->IsVPeriodic()) {
        clampEnds(data.knotsV, data.orderV - 1);
    }
    const TColgp_Array2OfPnt& poles = surface->Poles();
    data.grid.assign(static_cast<std::size_t>(rows), std::vector<Point3>(columns));
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            const gp_Pnt& p = poles.Value(i + 1, j + 1);
            // The reverse of the swap in toGeomSurface: pole (1, 3) goes back to grid[2][0].
            data.grid[j][i] = Point3(p.X(), p.Y(), p.Z());
        }
    }
    // Weights that are all equal give the polynomial surface of the same poles.
    if (surface->IsURational() || surface->IsVRational()) {
        // Weights() gives a null pointer for a surface that is not rational, so it may be followed
        // only inside this branch.
        const TColStd_Array2OfReal* weights = surface->Weights();
        data.weights.assign(static_cast<std::size_t>(rows), std::vector<double>(columns));
        for (int j = 0; j < rows; ++j) {
            for (int i = 0; i < columns; ++i) {
                data.weights[j][i] = weights->Value(i + 1, j + 1);
            }
        }
    }
}

} // namespace

bool fromGeomSurface(const Handle(Geom_BSplineSurface) & given, SurfaceFileData& data,
                     std::string& error) {
    error.clear();
    // Inside the guard: making a periodic surface non-periodic throws for some degrees.
    std::string failure;
    const bool ran = occt::guarded([&] { takeGeomSurface(given, data); }, failure);
    if (!ran) {
        // The exception may have come after some members were filled, so the caller gets cleared
        // data rather than half a surface.
        data.clear();
        error = "Open CASCADE cannot give the surface's B-spline: " + failure;
    }
    return ran;
}

// Three routes lead to the result: a B-spline is copied, another bounded surface is converted
// whole, and the rest is first cut to the face's parameter range. trimmed is settled last, against
// the surface actually returned, and stays false on failure.
Handle(Geom_BSplineSurface)
    faceSurface(const TopoDS_Face& face, bool& trimmed, std::string& error) {
    trimmed = false;
    Handle(Geom_BSplineSurface) result;
    std::string failure;
    const bool converted = occt::guarded(
        [&] {
            const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
            if (surface.IsNull()) {
                failure = "the face has no surface";
                return;
            }
            // Must come before any conversion, because GeomConvert would approximate the refused
            // kinds without saying so. The reason goes into failure; returning from the lambda is
            // no exception, so the null result is what marks the failure afterwards.
            if (!convertsExactly(surface, failure)) {
                return;
            }
            if (surface->IsKind(STANDARD_TYPE(Geom_BSplineSurface))) {
                // The copy lets the caller change the result without changing the face's own
                // geometry.
                result = Handle(Geom_BSplineSurface)::DownCast(surface->Copy());
            } else if (surface->IsKind(STANDARD_TYPE(Geom_BoundedSurface))) {
                result = GeomConvert::SurfaceToBSplineSurface(surface);
            } else {
                // Planes, cylinders, sweeps: unbounded or periodic, so the face bounds them.
                double u1 = 0.0;
                double u2 = 0.0;
                double v1 = 0.0;
                double v2 = 0.0;
                BRepTools::UVBounds(face, u1, u2, v1, v2);
                // The negated comparisons refuse an empty range and also one with a NaN in it,
                // which would slip past u2 <= u1.
                if (Precision::IsInfinite(u1) || Precision::IsInfinite(u2) ||
                    Precision::IsInfinite(v1) || Precision::IsInfinite(v2) || !(u2 > u1) ||
                    !(v2 > v1)) {
                    failure = "the face is unbounded";
                    return;
                }
                // A cylinder face of a full turn and height 10 becomes the patch from 0 to 2 pi by
                // 0 to 10.
                result = GeomConvert::SurfaceToBSplineSurface(
                    new Geom_RectangularTrimmedSurface(surface, u1, u2, v1, v2));
            }
            if (!result.IsNull()) {
                // A disc on a plane shows why this is needed: its patch is the square around the
                // circle, the circle touches that square at only four points, and so the face is
                // reported as trimmed.
                trimmed = !boundedByDomain(face, result);
            }
        },
        failure);
    if (!converted || result.IsNull()) {
        error = failure.empty() ? "its surface cannot be converted to a B-spline" : failure;
        return nullptr;
    }
    return result;
}

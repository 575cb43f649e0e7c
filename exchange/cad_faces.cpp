// What each face of a CAD file is, and its surface taken exactly or approximated.
#include "exchange/cad_faces.h"

#include "exchange/cad_surface.h"
#include "exchange/occt_support.h"

#include <BRepBndLib.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRepTools_WireExplorer.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <GProp_GProps.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_Curve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <GeomConvert_ApproxSurface.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_BoundedSurface.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>
#include <gp_Vec.hxx>
#include <gp_Vec2d.hxx>
#include <math.hxx>
#include <math_Vector.hxx>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <thread>

namespace {

// The lattice on which an approximation is measured against the face's own surface.
constexpr int kLattice = 20;
// Default tolerance of an approximation, as a share of the face's size.
constexpr double kDefaultTolerance = 1e-7;
constexpr double kFinestTolerance = 1e-10;
// Points of a boundary edge that is not a straight line in the parameter plane.
constexpr int kEdgeSamples = 24;
// The threads that describe the faces of a file.
constexpr std::size_t kMostThreads = 8;
constexpr std::size_t kFacesPerThread = 4;

Handle(Geom_Surface) basisOf(Handle(Geom_Surface) surface) {
    while (!surface.IsNull() && surface->IsKind(STANDARD_TYPE(Geom_RectangularTrimmedSurface))) {
        surface = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface)->BasisSurface();
    }
    return surface;
}

std::string typeOf(const Handle(Geom_Surface) & given) {
    const Handle(Geom_Surface) surface = basisOf(given);
    if (surface.IsNull()) {
        return "other";
    }
    const struct {
        Handle(Standard_Type) type;
        const char* name;
    } kinds[] = {
        {STANDARD_TYPE(Geom_BSplineSurface), "bspline"},
        {STANDARD_TYPE(Geom_BezierSurface), "bspline"},
        {STANDARD_TYPE(Geom_Plane), "plane"},
        {STANDARD_TYPE(Geom_CylindricalSurface), "cylinder"},
        {STANDARD_TYPE(Geom_ConicalSurface), "cone"},
        {STANDARD_TYPE(Geom_SphericalSurface), "sphere"},
        {STANDARD_TYPE(Geom_ToroidalSurface), "torus"},
        {STANDARD_TYPE(Geom_SurfaceOfRevolution), "revolution"},
        {STANDARD_TYPE(Geom_SurfaceOfLinearExtrusion), "extrusion"},
        {STANDARD_TYPE(Geom_OffsetSurface), "offset"},
    };
    for (const auto& kind : kinds) {
        if (surface->IsKind(kind.type)) {
            return kind.name;
        }
    }
    return "other";
}

// "an offset surface", "a surface of revolution", for the messages.
std::string described(const std::string& type) {
    if (type == "offset") {
        return "an offset surface";
    }
    if (type == "revolution") {
        return "a surface of revolution";
    }
    if (type == "extrusion") {
        return "a surface of linear extrusion";
    }
    if (type == "other") {
        return "a surface of a kind without a B-spline form";
    }
    return "a " + type + " surface";
}

std::string shortNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2g", value);
    return text;
}

double faceSize(const TopoDS_Face& face) {
    Bnd_Box box;
    BRepBndLib::Add(face, box, false);
    return box.IsVoid() ? 0.0 : std::sqrt(box.SquareExtent());
}

// The parameter rectangle that the conversion covers: a bounded surface's own, else (planes,
// periodic and swept surfaces) the face's.
void domainOf(const TopoDS_Face& face, const Handle(Geom_Surface) & surface, double& u1, double& u2,
              double& v1, double& v2) {
    surface->Bounds(u1, u2, v1, v2);
    const bool bounded =
        surface->IsKind(STANDARD_TYPE(Geom_BoundedSurface)) ||
        (!Precision::IsInfinite(u1) && !Precision::IsInfinite(u2) && !Precision::IsInfinite(v1) &&
         !Precision::IsInfinite(v2) && !surface->IsUPeriodic() && !surface->IsVPeriodic());
    if (!bounded) {
        BRepTools::UVBounds(face, u1, u2, v1, v2);
    }
}

// The face's wires as closed polylines in its own surface's parameter plane.
std::vector<TrimLoop> loopsOf(const TopoDS_Face& face) {
    std::vector<TrimLoop> loops;
    for (TopExp_Explorer w(face, TopAbs_WIRE); w.More(); w.Next()) {
        TrimLoop loop;
        for (BRepTools_WireExplorer e(TopoDS::Wire(w.Current()), face); e.More(); e.Next()) {
            const TopoDS_Edge& edge = e.Current();
            double first = 0.0;
            double last = 0.0;
            const Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(edge, face, first, last);
            if (curve.IsNull()) {
                continue;
            }
            const bool straight = Geom2dAdaptor_Curve(curve).GetType() == GeomAbs_Line;
            const int samples = straight ? 1 : kEdgeSamples;
            const bool reversed = edge.Orientation() == TopAbs_REVERSED;
            // The end of each edge is the start of the next; the loop is closed at the end.
            for (int k = 0; k < samples; ++k) {
                const double t = reversed ? last - (last - first) * k / samples
                                          : first + (last - first) * k / samples;
                const gp_Pnt2d p = curve->Value(t);
                loop.emplace_back(p.X(), p.Y());
            }
        }
        if (loop.size() >= 2) {
            loop.push_back(loop.front());
            loops.push_back(std::move(loop));
        }
    }
    return loops;
}

// Five-point Gauss rules on four pieces of each edge: exact for straight edges, to about 1e-12
// for arcs.
constexpr double kNodes[] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                             0.9061798459386640};
constexpr double kWeights[] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889,
                               0.4786286704993665, 0.2369268850561891};
constexpr int kPieces = 4;

// The share of an edge in twice the area it helps enclose: the integral of x dy - y dx over
// [first, last], point(t, x, y, dx, dy) giving the edge's parameter-plane point and tangent.
template <typename Point> double edgeShare(double first, double last, const Point& point) {
    double share = 0.0;
    const double half = (last - first) / kPieces / 2.0;
    for (int piece = 0; piece < kPieces; ++piece) {
        const double middle = first + (2 * piece + 1) * half;
        for (int k = 0; k < 5; ++k) {
            double x = 0.0;
            double y = 0.0;
            double dx = 0.0;
            double dy = 0.0;
            point(middle + kNodes[k] * half, x, y, dx, dy);
            share += kWeights[k] * half * (x * dy - y * dx);
        }
    }
    return share;
}

// The area the face's edges enclose in its parameter plane, half the boundary integral of
// x dy - y dx, edge by edge: each oriented edge's share is its own, so no wire needs ordering
// (holes wind the other way and subtract). On a plane, whose parameters are the coordinates
// along its axes, an edge's points are its 3-D curve's taken to the plane: Open CASCADE keeps
// no parameter curve of a plane's edges and would project one for every call.
double enclosedArea(const TopoDS_Face& face) {
    TopLoc_Location at;
    const Handle(Geom_Plane) plane = Handle(Geom_Plane)::DownCast(BRep_Tool::Surface(face, at));
    gp_Ax3 axes;
    if (!plane.IsNull()) {
        axes = plane->Position().Transformed(at.Transformation());
    }
    const gp_Pnt origin = axes.Location();
    // The plane's own lengths, which a scaled placement stretches.
    const double scale = at.Transformation().ScaleFactor();
    const gp_Vec xAxis = gp_Vec(axes.XDirection()) / scale;
    const gp_Vec yAxis = gp_Vec(axes.YDirection()) / scale;
    double area = 0.0;
    for (TopExp_Explorer e(face, TopAbs_EDGE); e.More(); e.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(e.Current());
        const double sign = edge.Orientation() == TopAbs_REVERSED ? -1.0 : 1.0;
        double first = 0.0;
        double last = 0.0;
        TopLoc_Location edgeAt;
        const Handle(Geom_Curve) spatial =
            plane.IsNull() ? nullptr : BRep_Tool::Curve(edge, edgeAt, first, last);
        if (!spatial.IsNull()) {
            const gp_Trsf move = edgeAt.Transformation();
            area += sign * edgeShare(first, last,
                                     [&](double t, double& x, double& y, double& dx, double& dy) {
                                         gp_Pnt p;
                                         gp_Vec d;
                                         spatial->D1(t, p, d);
                                         const gp_Vec r(origin, p.Transformed(move));
                                         d.Transform(move);
                                         x = r.Dot(xAxis);
                                         y = r.Dot(yAxis);
                                         dx = d.Dot(xAxis);
                                         dy = d.Dot(yAxis);
                                     });
            continue;
        }
        const Handle(Geom2d_Curve) curve = BRep_Tool::CurveOnSurface(edge, face, first, last);
        if (curve.IsNull()) {
            continue;
        }
        area += sign *
                edgeShare(first, last, [&](double t, double& x, double& y, double& dx, double& dy) {
                    gp_Pnt2d p;
                    gp_Vec2d d;
                    curve->D1(t, p, d);
                    x = p.X();
                    y = p.Y();
                    dx = d.X();
                    dy = d.Y();
                });
    }
    return std::fabs(area) / 2.0;
}

// The integral of |Su x Sv| over a non-periodic B-spline's whole domain: a Gauss-Legendre rule
// of n points on each knot span in each direction.
double spanArea(const GeomAdaptor_Surface& surface, const Handle(Geom_BSplineSurface) & form,
                int n) {
    math_Vector nodes(1, n);
    math_Vector weights(1, n);
    math::GaussPoints(n, nodes);
    math::GaussWeights(n, weights);
    double area = 0.0;
    for (int i = 1; i < form->NbUKnots(); ++i) {
        const double u1 = form->UKnot(i);
        const double uh = (form->UKnot(i + 1) - u1) / 2.0;
        for (int j = 1; j < form->NbVKnots(); ++j) {
            const double v1 = form->VKnot(j);
            const double vh = (form->VKnot(j + 1) - v1) / 2.0;
            for (int a = 1; a <= n; ++a) {
                for (int b = 1; b <= n; ++b) {
                    gp_Pnt p;
                    gp_Vec du;
                    gp_Vec dv;
                    surface.D1(u1 + uh * (1.0 + nodes(a)), v1 + vh * (1.0 + nodes(b)), p, du, dv);
                    area += weights(a) * weights(b) * uh * vh * du.Crossed(dv).Magnitude();
                }
            }
        }
    }
    return area;
}

// The area of a face that covers the whole domain of its non-periodic B-spline surface, by
// rules of 8 and 12 points a span that agree within 1e-10 of it (each exact for a bilinear patch,
// and closer than that for any smooth one of a few spans' curvature); a negative number when they
// do not agree, for Open CASCADE's integration, which follows the face's boundary, to decide.
double wholeSurfaceArea(const Handle(Geom_BSplineSurface) & form) {
    if (form->IsUPeriodic() || form->IsVPeriodic()) {
        return -1.0;
    }
    const GeomAdaptor_Surface surface(form);
    const double coarse = spanArea(surface, form, 8);
    const double fine = spanArea(surface, form, 12);
    return std::isfinite(fine) && std::fabs(fine - coarse) <= 1e-10 * fine ? fine : -1.0;
}

// The face's area: from its parameter area where the surface's parameters are lengths (a
// plane) or an angle and a length (a cylinder), over the B-spline's spans where the face covers
// its whole surface, else by Open CASCADE's integration.
double faceArea(const TopoDS_Face& face, const Handle(Geom_Surface) & own, double parameterArea,
                bool whole) {
    const bool unscaled = std::fabs(face.Location().Transformation().ScaleFactor() - 1.0) < 1e-12;
    const Handle(Geom_Surface) basis = basisOf(own);
    if (unscaled && basis->IsKind(STANDARD_TYPE(Geom_Plane))) {
        return parameterArea;
    }
    if (unscaled && basis->IsKind(STANDARD_TYPE(Geom_CylindricalSurface))) {
        return Handle(Geom_CylindricalSurface)::DownCast(basis)->Radius() * parameterArea;
    }
    if (unscaled && whole && own->IsKind(STANDARD_TYPE(Geom_BSplineSurface))) {
        const double area = wholeSurfaceArea(Handle(Geom_BSplineSurface)::DownCast(own));
        if (area >= 0.0) {
            return area;
        }
    }
    GProp_GProps props;
    BRepGProp::SurfaceProperties(face, props);
    return props.Mass();
}

// The share of the rectangle [u1, u2] x [v1, v2] that an enclosed parameter area takes.
double keptShare(double parameterArea, double u1, double u2, double v1, double v2) {
    const double whole = (u2 - u1) * (v2 - v1);
    return whole > 0.0 ? std::clamp(parameterArea / whole, 0.0, 1.0) : 1.0;
}

// The loops carried to the parameter plane of the B-spline taken. Its parameters are the face's
// own for B-spline, Bezier and plane surfaces and for approximations; the rational forms of
// the others run at another pace, so their points are found on it by projection.
std::vector<TrimLoop> boundaryOn(std::vector<TrimLoop> loops, const std::string& type,
                                 bool approximated, const Handle(Geom_Surface) & own,
                                 const Handle(Geom_BSplineSurface) & taken) {
    if (approximated || type == "bspline" || type == "plane") {
        return loops;
    }
    GeomAPI_ProjectPointOnSurf projection;
    double u1 = 0.0;
    double u2 = 0.0;
    double v1 = 0.0;
    double v2 = 0.0;
    taken->Bounds(u1, u2, v1, v2);
    projection.Init(taken, u1, u2, v1, v2);
    for (TrimLoop& loop : loops) {
        for (auto& [u, v] : loop) {
            projection.Perform(own->Value(u, v));
            if (projection.NbPoints() > 0) {
                projection.LowerDistanceParameters(u, v);
            }
        }
    }
    return loops;
}

// The approximation of surface over [u1, u2] x [v1, v2] within tolerance, and the largest
// distance from surface it reaches on the lattice; null when Open CASCADE gives none.
Handle(Geom_BSplineSurface)
    approximate(const Handle(Geom_Surface) & surface, double u1, double u2, double v1, double v2,
                double tolerance, double size, double& deviation) {
    const Handle(Geom_Surface) bounded =
        new Geom_RectangularTrimmedSurface(surface, u1, u2, v1, v2);
    // Degrees up to 9 keep the orders well within what the editor and the formats hold. C0:
    // the offset of a surface whose basis is C1 at a knot has a kink there. Below about 1e-10 of
    // the size the work grows without bound and rounding decides, so the approximation aims no
    // lower; the deviation it reaches is then held to the tolerance asked for.
    const double aim = std::max(tolerance, kFinestTolerance * size);
    GeomConvert_ApproxSurface approximation(bounded, aim, GeomAbs_C0, GeomAbs_C0, 9, 9, 100, 1);
    if (!approximation.HasResult()) {
        return nullptr;
    }
    const Handle(Geom_BSplineSurface) result = approximation.Surface();
    deviation = 0.0;
    for (int i = 0; i < kLattice; ++i) {
        const double u = u1 + (u2 - u1) * i / (kLattice - 1);
        for (int j = 0; j < kLattice; ++j) {
            const double v = v1 + (v2 - v1) * j / (kLattice - 1);
            const double d = result->Value(u, v).Distance(surface->Value(u, v));
            deviation = std::isnan(d) ? d : std::max(deviation, d);
            if (std::isnan(deviation)) {
                return result;
            }
        }
    }
    return result;
}

bool allFinite(const SurfaceFileData& data) {
    const auto finite = [](double x) { return std::isfinite(x); };
    if (!std::all_of(data.knotsU.begin(), data.knotsU.end(), finite) ||
        !std::all_of(data.knotsV.begin(), data.knotsV.end(), finite)) {
        return false;
    }
    for (const std::vector<Point3>& row : data.grid) {
        for (const Point3& p : row) {
            if (!finite(p.x) || !finite(p.y) || !finite(p.z)) {
                return false;
            }
        }
    }
    for (const std::vector<double>& row : data.weights) {
        if (!std::all_of(row.begin(), row.end(), finite)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::string ownSurfaceType(const TopoDS_Face& face) {
    std::string type = "other";
    std::string failure;
    occt::guarded([&] { type = typeOf(BRep_Tool::Surface(face)); }, failure);
    return type;
}

FaceInfo describeFace(const TopoDS_Face& face, int index) {
    FaceInfo info;
    info.index = index;
    std::string failure;
    occt::guarded(
        [&] {
            const Handle(Geom_Surface) own = BRep_Tool::Surface(face);
            info.surface = typeOf(own);
            if (own.IsNull()) {
                return;
            }
            std::string why;
            info.exact = convertsExactly(own, why);
            info.size = faceSize(face);
            const double parameterArea = enclosedArea(face);
            double u1 = 0.0;
            double u2 = 0.0;
            double v1 = 0.0;
            double v2 = 0.0;
            domainOf(face, own, u1, u2, v1, v2);
            info.kept = keptShare(parameterArea, u1, u2, v1, v2);
            // A B-spline face bounded by its domain's edges and keeping all of it is the whole
            // surface.
            const Handle(Geom_BSplineSurface) spline = Handle(Geom_BSplineSurface)::DownCast(own);
            const bool whole =
                !spline.IsNull() && info.kept > 1.0 - 1e-9 && boundedByDomain(face, spline);
            info.area = faceArea(face, own, parameterArea, whole);
            if (!info.exact) {
                info.trimmed =
                    !boundedByDomain(face, new Geom_RectangularTrimmedSurface(own, u1, u2, v1, v2));
                return;
            }
            std::string error;
            // A B-spline is its own form: read, not copied.
            Handle(Geom_BSplineSurface) form = Handle(Geom_BSplineSurface)::DownCast(own);
            if (!form.IsNull()) {
                info.trimmed = !boundedByDomain(face, form);
            } else {
                form = faceSurface(face, info.trimmed, error);
            }
            if (form.IsNull()) {
                info.exact = false;
                return;
            }
            info.rational = form->IsURational() || form->IsVRational();
            info.orderU = form->UDegree() + 1;
            info.orderV = form->VDegree() + 1;
            // A periodic B-spline gains its wrapped poles when it is made non-periodic.
            info.pointsU = form->NbUPoles() + (form->IsUPeriodic() ? form->UDegree() : 0);
            info.pointsV = form->NbVPoles() + (form->IsVPeriodic() ? form->VDegree() : 0);
        },
        failure);
    return info;
}

std::vector<FaceInfo> describeFaces(const std::vector<TopoDS_Face>& faces) {
    std::vector<FaceInfo> infos(faces.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t k = next++; k < faces.size(); k = next++) {
            infos[k] = describeFace(faces[k], static_cast<int>(k) + 1);
        }
    };
    // A few faces a thread at least, so that a small part is not slowed by starting them.
    const std::size_t wanted =
        std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), kMostThreads,
                               (faces.size() + kFacesPerThread - 1) / kFacesPerThread});
    // Installed once for all the threads and faces, not once a face.
    const occt::FaultSignals faults;
    std::vector<std::thread> threads;
    for (std::size_t t = 1; t < wanted; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads to be had (a limit): those started and this one do the rest.
            break;
        }
    }
    work();
    for (std::thread& thread : threads) {
        thread.join();
    }
    return infos;
}

bool convertFace(const TopoDS_Face& face, int number, const char* format,
                 const ImportOptions& options, ImportResult& result) {
    const std::string label = "face " + std::to_string(number);
    Handle(Geom_BSplineSurface) taken;
    std::string type;
    std::string reason;
    bool trimmed = false;
    bool approximated = false;
    std::vector<TrimLoop> loops;
    double kept = 1.0;
    std::string failure;
    const bool ran = occt::guarded(
        [&] {
            const Handle(Geom_Surface) own = BRep_Tool::Surface(face);
            if (own.IsNull()) {
                reason = "the face has no surface";
                return;
            }
            type = typeOf(own);
            double u1 = 0.0;
            double u2 = 0.0;
            double v1 = 0.0;
            double v2 = 0.0;
            domainOf(face, own, u1, u2, v1, v2);
            loops = loopsOf(face);
            kept = keptShare(enclosedArea(face), u1, u2, v1, v2);
            std::string why;
            if (convertsExactly(own, why)) {
                taken = faceSurface(face, trimmed, reason);
            } else if (options.exact) {
                reason = "it is " + described(type) +
                         ", which has no exact B-spline form, and only exact conversions were "
                         "asked for";
            } else if (Precision::IsInfinite(u1) || Precision::IsInfinite(u2) ||
                       Precision::IsInfinite(v1) || Precision::IsInfinite(v2) || !(u2 > u1) ||
                       !(v2 > v1)) {
                reason = "the face is unbounded";
            } else {
                const double size = faceSize(face);
                const double tolerance =
                    options.tolerance > 0.0 ? options.tolerance : kDefaultTolerance * size;
                double deviation = 0.0;
                taken = approximate(own, u1, u2, v1, v2, tolerance, size, deviation);
                if (taken.IsNull()) {
                    reason = "it is " + described(type) +
                             ", and Open CASCADE gives no approximation of it";
                } else if (!(deviation <= tolerance)) {
                    reason = "it is " + described(type) + ", and its approximation reached " +
                             shortNumber(deviation) + ", beyond the tolerance " +
                             shortNumber(tolerance);
                    taken.Nullify();
                } else {
                    approximated = true;
                    trimmed = !boundedByDomain(face, taken);
                    result.deviation = deviation;
                    result.tolerance = tolerance;
                    result.warnings.push_back(label + " is " + described(type) +
                                              "; approximated within " + shortNumber(deviation) +
                                              " (tolerance " + shortNumber(tolerance) + ")");
                }
            }
            if (!taken.IsNull() && trimmed) {
                loops = boundaryOn(std::move(loops), type, approximated, own, taken);
            }
        },
        failure);
    if (!ran) {
        reason = failure;
    }
    if (!ran || taken.IsNull() || !fromGeomSurface(taken, result.data, reason)) {
        result.error = label + ": " + (reason.empty() ? "its surface cannot be converted" : reason);
        result.data.clear();
        return false;
    }
    if (!allFinite(result.data)) {
        result.error = std::string("the ") + format + " file is damaged: the surface of " + label +
                       " has a control point, knot or weight that is not a finite number";
        result.data.clear();
        return false;
    }
    result.face = number;
    if (trimmed) {
        result.boundary = std::move(loops);
        result.kept = kept;
        result.warnings.push_back(label + " is trimmed (it keeps " +
                                  std::to_string(static_cast<int>(std::lround(kept * 100))) +
                                  "% of its surface's parameter area): the trim was dropped and "
                                  "its whole underlying surface taken");
    }
    return true;
}

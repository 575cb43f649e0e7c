#include "surface/surface_probe.h"

#include "kernel/number_text.h"
#include "surface/arcs.h"
#include "surface/frame_geometry.h"
#include "surface/rational_evaluation.h"
#include "surface/surface_evaluator.h"

#include <cmath>
#include <exception>

SurfaceProbe::SurfaceProbe(const BSplineSurface& s) : surface(s) {
    if (!s.isUsable()) {
        reason_ = s.unusableReason();
        if (reason_.empty()) {
            reason_ = "the surface cannot be drawn";
        }
        return;
    }
    const std::vector<double> r = s.getParamRanges();
    for (int i = 0; i < 4; ++i) {
        range[i] = r[static_cast<std::size_t>(i)];
    }
    if (s.isRational()) {
        rational = std::make_unique<RationalEvaluator>(s.rationalEvaluator());
    } else if (s.evaluatesFast()) {
        fast = std::make_unique<SurfaceEvaluator>(s.orderU, s.orderV, s.knotsU, s.knotsV, *s.grid);
    }
}

SurfaceProbe::~SurfaceProbe() = default;

namespace {

std::string outside(const char* name, double t, double low, double high) {
    return std::string(name) + " = " + shortestText(t) + " lies outside the domain [" +
           shortestText(low) + ", " + shortestText(high) + "]";
}

} // namespace

std::string SurfaceProbe::outsideDomain(double u, double v) const {
    if (!(u >= range[0] && u <= range[1])) {
        return outside("u", u, range[0], range[1]);
    }
    if (!(v >= range[2] && v <= range[3])) {
        return outside("v", v, range[2], range[3]);
    }
    return {};
}

Point3 SurfaceProbe::point(double u, double v) const {
    // As pointAt, which takes the same three ways.
    if (rational) {
        return rational->at(u, v).point;
    }
    if (fast) {
        return fast->point(u, v);
    }
    return surface.pointAt(u, v);
}

SurfaceGeometry SurfaceProbe::geometry(double u, double v) const {
    SurfaceGeometry g;
    try {
        if (rational) {
            const SurfaceDerivatives d = rational->at(u, v);
            g.evaluated = isFinitePoint(d.point) && isFinitePoint(d.su) && isFinitePoint(d.sv) &&
                          isFinitePoint(d.suu) && isFinitePoint(d.svv) && isFinitePoint(d.suv);
            g.point = d.point;
            g.su = d.su;
            g.sv = d.sv;
            g.suu = d.suu;
            g.svv = d.svv;
            g.suv = d.suv;
        } else if (fast) {
            SurfaceEvaluator::Frame f;
            g.evaluated = fast->frame(u, v, f);
            g.point = f.point;
            g.su = f.su;
            g.sv = f.sv;
            g.suu = f.suu;
            g.svv = f.svv;
            g.suv = f.suv;
        } else {
            // Coordinates so large that the shared basis could overflow: the curves, one by one.
            g.point = surface.pointAt(u, v);
            g.su = surface.firstDerivative(ParamDirection::U, u, v);
            g.sv = surface.firstDerivative(ParamDirection::V, u, v);
            g.suu = surface.partialDerivative(DerivativeKind::Duu, u, v);
            g.svv = surface.partialDerivative(DerivativeKind::Dvv, u, v);
            g.suv = surface.partialDerivative(DerivativeKind::Duv, u, v);
            g.evaluated = true;
        }
    } catch (const std::exception&) {
        return SurfaceGeometry();
    }
    if (!g.evaluated) {
        return SurfaceGeometry();
    }
    g.hasNormal = tangentPlane(g.su, g.sv, g.normal);
    if (!g.hasNormal) {
        return g;
    }
    const FrameCurvature c = curvatureAt(g.su, g.sv, g.suu, g.svv, g.suv, g.normal);
    g.hasCurvature = c.computed;
    g.k1 = c.k1;
    g.k2 = c.k2;
    unitPrincipalDirectionsOf(c, g.normal, g.su, g.e1, g.e2);
    return g;
}

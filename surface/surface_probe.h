// A usable surface evaluated at many parameters, from any number of threads at once: the point,
// the derivatives, the normal and the curvatures, each the same double as the frame update at
// the evaluation point gives. No display object is made or read, so nothing is shared between
// calls but the surface's data.
#pragma once

#include "kernel/point3.h"
#include "surface/bspline_surface.h"
#include "surface/surface_derivatives.h"

#include <memory>
#include <string>

class SurfaceEvaluator;
class RationalEvaluator;

// The highest order the plain sums of SurfaceProbe::sumPoint take on the stack.
inline constexpr int kPlainOrder = 26;

// What the surface is at one parameter pair, as the frame update finds it there.
struct SurfaceGeometry : SurfaceDerivatives {
    // False when S(u, v) could not be evaluated (a sum too large, a vanishing weight sum): then
    // nothing of it holds.
    bool evaluated = false;
    // The tangents span a plane: normal is the unit normal Su x Sv.
    bool hasNormal = false;
    Point3 normal;
    // With a normal: the principal curvatures k1 <= k2, signed against it, and their unit
    // directions (e2 = n x e1 where the curvature gives none, e1 along Su at an umbilic).
    bool hasCurvature = false;
    double k1 = 0.0;
    double k2 = 0.0;
    Point3 e1;
    Point3 e2;
};

class SurfaceProbe {
public:
    // The surface must stay alive and unchanged while the probe is used.
    explicit SurfaceProbe(const BSplineSurface& surface);
    ~SurfaceProbe();
    SurfaceProbe(const SurfaceProbe&) = delete;
    SurfaceProbe& operator=(const SurfaceProbe&) = delete;

    // The surface is usable; otherwise reason() says why, and nothing may be evaluated.
    bool valid() const { return reason_.empty(); }
    const std::string& reason() const { return reason_; }
    double uMin() const { return range[0]; }
    double uMax() const { return range[1]; }
    double vMin() const { return range[2]; }
    double vMax() const { return range[3]; }
    // Why (u, v) cannot be evaluated: a value that is no number or outside the domain ("u = 1.5
    // lies outside the domain [0, 1]"); empty when it can.
    std::string outsideDomain(double u, double v) const;

    // S(u, v), as pointAt gives it. Needs a valid probe and (u, v) in the domain; throws
    // std::exception where the evaluation fails.
    Point3 point(double u, double v) const;
    // The same without throwing: false where it cannot be evaluated or is not a finite point.
    bool pointAt(double u, double v, Point3& p) const;
    // The point and the derivatives up to the second, as the frame update evaluates them; false
    // (for a probe that is not valid too) where they cannot be evaluated or are not all finite.
    bool derivatives(double u, double v, SurfaceDerivatives& d) const;
    // The larger of the control points' box diagonal and their largest coordinate: the scale of
    // the surface's rounding.
    double size() const { return size_; }
    // S(u, v) by the plain tensor-product sum of the basis values: within a few units of
    // rounding of point(), in a fraction of its time. Only where plainSums() holds; elsewhere
    // it is point().
    Point3 sumPoint(double u, double v) const;
    // The surface is polynomial with count + order knots in each direction and coordinates that
    // no sum can overflow: its basis sums to 1 over the whole domain.
    bool plainSums() const { return plain; }
    // Everything at (u, v), as the frame update computes it; never throws.
    SurfaceGeometry geometry(double u, double v) const;

private:
    const BSplineSurface& surface;
    std::string reason_;
    double range[4] = {0.0, 0.0, 0.0, 0.0};
    double size_ = 0.0;
    // The evaluation the surface takes, set up once: the usability walk over its knots and grid
    // is not repeated for every parameter.
    std::unique_ptr<RationalEvaluator> rational;
    std::unique_ptr<SurfaceEvaluator> fast;
    bool plain = false;
};

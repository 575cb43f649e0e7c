// A usable surface's point and first and second derivatives at any (u, v), by the evaluation
// its frame uses, set up once for many calls. Internal to the surface.
#pragma once

#include "kernel/point3.h"
#include "surface/bspline_surface.h"
#include "surface/rational_evaluation.h"
#include "surface/surface_evaluator.h"

#include <optional>

// The point and its derivatives up to the second.
struct LocalDerivatives {
    Point3 point;
    Point3 su;
    Point3 sv;
    Point3 suu;
    Point3 svv;
    Point3 suv;
};

// Reads the surface in place: it must outlive the evaluator and stay unchanged.
class LocalEvaluator {
public:
    explicit LocalEvaluator(const BSplineSurface& surface);
    LocalEvaluator(const LocalEvaluator&) = delete;
    LocalEvaluator& operator=(const LocalEvaluator&) = delete;

    // False for a surface that is not usable: then at() finds nothing.
    bool usable() const { return m_usable; }
    // The values at (u, v) in the domain; false where they cannot be evaluated or are not all
    // finite.
    bool at(double u, double v, LocalDerivatives& d) const;
    // The point alone, more cheaply where the evaluation allows; the same conditions.
    bool pointAt(double u, double v, Point3& p) const;
    // The domain, and the larger of the control points' box diagonal and largest coordinate.
    double uMin = 0.0, uMax = 0.0, vMin = 0.0, vMax = 0.0;
    double size = 0.0;

private:
    const BSplineSurface& m_surface;
    bool m_usable = false;
    KnotVector m_knotsU;
    KnotVector m_knotsV;
    std::optional<SurfaceEvaluator> m_polynomial;
    std::optional<RationalEvaluator> m_rational;
};

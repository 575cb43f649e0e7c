// Only numbers in: the checks of a file's geometric numbers before and after the transfer.
#include "exchange/cad_numbers.h"

#ifndef VELORIN_STEP_ONLY
#include <IGESData_IGESModel.hxx>
#include <IGESGeom_BSplineCurve.hxx>
#include <IGESGeom_BSplineSurface.hxx>
#endif
#include <StepData_StepModel.hxx>
#include <StepGeom_BSplineSurface.hxx>
#include <StepGeom_BSplineSurfaceWithKnots.hxx>
#include <StepGeom_BSplineSurfaceWithKnotsAndRationalBSplineSurface.hxx>
#include <StepGeom_CartesianPoint.hxx>
#include <StepGeom_RationalBSplineSurface.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColStd_HArray2OfReal.hxx>
#include <TColgp_HArray2OfXYZ.hxx>
#include <gp_Pnt.hxx>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Shortest decimal text that reads back as the same double, so a refusal shows the value itself
// and not a rounded one. That form needs far fewer than 64 characters, which is why the result's
// error code isn't looked at. to_chars writes no terminating zero, so the length comes from
// result.ptr. Non-finite values come out as words such as "inf" or "nan".
std::string number(double value) {
    char buffer[64];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

const char* kCoordinates = "coordinates must be finite numbers";

// An empty string means the weight is accepted, the convention shared by the checks here. The
// index is the count shown to the user, starting at 1, and has no effect on the test.
std::string weightRefusal(double w, int index) {
    if (!std::isfinite(w)) {
        return "the surface's weight " + std::to_string(index) + " is " + number(w) +
               ": weights must be finite numbers";
    }
    // NaN and the infinities have already returned above, so this turns away just zero and
    // negative weights.
    if (!(w > 0.0)) {
        return "the surface's weight " + std::to_string(index) + " is " + number(w) +
               ": a rational surface needs weights above 0";
    }
    return {};
}

// Equal neighbours pass, since a repeated knot is legitimate; just a step down is refused. With 0,
// 0, 1, 0.5 in U the answer names U knot 4 as 0.5, below 1. An empty vector is accepted.
std::string knotsRefusal(char direction, const std::vector<double>& knots) {
    for (std::size_t k = 0; k < knots.size(); ++k) {
        const std::string which =
            std::string("the surface's ") + direction + " knot " + std::to_string(k + 1);
        if (!std::isfinite(knots[k])) {
            return which + " is " + number(knots[k]) + ": knots must be finite numbers";
        }
        // The previous knot passed the finite test in its own turn, so neither side can be NaN
        // here. A NaN would make the comparison false and slip through, hence the order of the two
        // tests.
        if (k > 0 && knots[k] < knots[k - 1]) {
            return which + " is " + number(knots[k]) + ", below the knot before it (" +
                   number(knots[k - 1]) + "): a knot vector may not decrease";
        }
    }
    return {};
}

// Stops at the first coordinate that isn't finite. An index of 0 or less leaves the number out of
// the message.
std::string pointRefusal(const char* what, int index, double x, double y, double z) {
    for (const double c : {x, y, z}) {
        if (!std::isfinite(c)) {
            // Appended piece by piece: " " + a temporary gives GCC's Release build a false
            // -Wrestrict.
            std::string refusal = std::string("the ") + what;
            if (index > 0) {
                refusal += ' ';
                refusal += std::to_string(index);
            }
            return refusal + " has the coordinate " + number(c) + ": " + kCoordinates;
        }
    }
    return {};
}

// Copies from the array's own lower bound into a vector counted from 0, so that knotsRefusal
// numbers the knots from 1 whatever bounds the array has. A null handle gives an empty vector,
// which knotsRefusal accepts.
std::vector<double> values(const Handle(TColStd_HArray1OfReal) & array) {
    std::vector<double> out;
    if (!array.IsNull()) {
        for (int k = array->Lower(); k <= array->Upper(); ++k) {
            out.push_back(array->Value(k));
        }
    }
    return out;
}

// Weights are numbered along each row in turn: in a grid of 3 rows and 4 columns, the first weight
// of the second row is number 5. A null array has nothing to refuse.
std::string stepWeights(const Handle(TColStd_HArray2OfReal) & weights) {
    if (weights.IsNull()) {
        return {};
    }
    int index = 0;
    for (int i = weights->LowerRow(); i <= weights->UpperRow(); ++i) {
        for (int j = weights->LowerCol(); j <= weights->UpperCol(); ++j) {
            if (std::string reason = weightRefusal(weights->Value(i, j), ++index);
                !reason.empty()) {
                return reason;
            }
        }
    }
    return {};
}

// Checks one entity by its own numbers alone. A surface's control points are separate point
// entities in a STEP model, so they are checked when the loop in modelNumbersRefusal reaches them,
// and the surface branches look just at knots and weights. Other entity types are accepted.
std::string stepEntity(const Handle(Standard_Transient) & entity) {
    if (const Handle(StepGeom_CartesianPoint) point =
            Handle(StepGeom_CartesianPoint)::DownCast(entity)) {
        for (int k = 1; k <= point->NbCoordinates(); ++k) {
            const double c = point->CoordinatesValue(k);
            if (!std::isfinite(c)) {
                return "the point has the coordinate " + number(c) + ": " + kCoordinates;
            }
        }
        return {};
    }
    if (const Handle(StepGeom_BSplineSurfaceWithKnotsAndRationalBSplineSurface) both =
            Handle(StepGeom_BSplineSurfaceWithKnotsAndRationalBSplineSurface)::DownCast(entity)) {
        std::string reason = knotsRefusal('U', values(both->UKnots()));
        if (reason.empty()) {
            reason = knotsRefusal('V', values(both->VKnots()));
        }
        // The weights are read just when both knot vectors have passed, so the first refusal is
        // the one reported.
        return reason.empty() ? stepWeights(both->WeightsData()) : reason;
    }
    if (const Handle(StepGeom_BSplineSurfaceWithKnots) knotted =
            Handle(StepGeom_BSplineSurfaceWithKnots)::DownCast(entity)) {
        const std::string reason = knotsRefusal('U', values(knotted->UKnots()));
        return reason.empty() ? knotsRefusal('V', values(knotted->VKnots())) : reason;
    }
    if (const Handle(StepGeom_RationalBSplineSurface) rational =
            Handle(StepGeom_RationalBSplineSurface)::DownCast(entity)) {
        return stepWeights(rational->WeightsData());
    }
    return {};
}

#ifndef VELORIN_STEP_ONLY
std::string igesSurface(const Handle(IGESGeom_BSplineSurface) & surface) {
    std::vector<double> u;
    std::vector<double> v;
    // IGES counts knots from minus the degree to the upper index plus 1, repeated knots written
    // out. Degree 3 with upper index 3 gives -3 to 4, which is 8 knots, and the message calls the
    // one at -3 knot 1.
    for (int k = -surface->DegreeU(); k <= surface->UpperIndexU() + 1; ++k) {
        u.push_back(surface->KnotU(k));
    }
    for (int k = -surface->DegreeV(); k <= surface->UpperIndexV() + 1; ++k) {
        v.push_back(surface->KnotV(k));
    }
    std::string reason = knotsRefusal('U', u);
    if (reason.empty()) {
        reason = knotsRefusal('V', v);
    }
    int index = 0;
    // U runs fastest, so with an upper U index of 3 the pole (0, 1) is control point 5. The test
    // of reason in both loop conditions ends them at the first refusal and keeps it from being
    // overwritten.
    for (int j = 0; reason.empty() && j <= surface->UpperIndexV(); ++j) {
        for (int i = 0; reason.empty() && i <= surface->UpperIndexU(); ++i) {
            ++index;
            const gp_Pnt p = surface->Pole(i, j);
            reason = pointRefusal("surface's control point", index, p.X(), p.Y(), p.Z());
            if (reason.empty()) {
                reason = weightRefusal(surface->Weight(i, j), index);
            }
        }
    }
    return reason;
}

std::string igesCurve(const Handle(IGESGeom_BSplineCurve) & curve) {
    for (int i = 0; i <= curve->UpperIndex(); ++i) {
        const gp_Pnt p = curve->Pole(i);
        // Poles count from 0 in the entity and from 1 in the message.
        if (std::string reason = pointRefusal("curve's control point", i + 1, p.X(), p.Y(), p.Z());
            !reason.empty()) {
            return reason;
        }
    }
    return {};
}

#endif

} // namespace

std::string modelNumbersRefusal(const Handle(Interface_InterfaceModel) & model) {
#ifndef VELORIN_STEP_ONLY
    // The model's class decides the format, and with it which checks run and how the entity is
    // named.
    const bool iges = !Handle(IGESData_IGESModel)::DownCast(model).IsNull();
#else
    const bool iges = false;
#endif
    for (int n = 1; n <= model->NbEntities(); ++n) {
        const Handle(Standard_Transient) entity = model->Value(n);
        std::string reason;
        if (!iges) {
            reason = stepEntity(entity);
        }
#ifndef VELORIN_STEP_ONLY
        else if (const Handle(IGESGeom_BSplineSurface) surface =
                     Handle(IGESGeom_BSplineSurface)::DownCast(entity)) {
            reason = igesSurface(surface);
        } else if (const Handle(IGESGeom_BSplineCurve) curve =
                       Handle(IGESGeom_BSplineCurve)::DownCast(entity)) {
            reason = igesCurve(curve);
        }
#endif
        if (!reason.empty()) {
            // STEP entities go by their #number, IGES ones by their directory entry.
            const std::string name =
                iges ? "entity " + std::to_string(2 * n - 1) + " (line D" +
                           std::to_string(2 * n - 1) + ")"
                     : "entity #" +
                           std::to_string(
                               Handle(StepData_StepModel)::DownCast(model)->IdentLabel(entity));
            return name + ": " + reason;
        }
    }
    return {};
}

// The same checks on the surface data itself, where no entity exists to name. Control points are
// numbered along grid[j] first, then by j, and the first refusal ends the loops.
std::string surfaceNumbersRefusal(const SurfaceFileData& data) {
    std::string reason = knotsRefusal('U', data.knotsU);
    if (reason.empty()) {
        reason = knotsRefusal('V', data.knotsV);
    }
    int index = 0;
    for (std::size_t j = 0; reason.empty() && j < data.grid.size(); ++j) {
        for (std::size_t i = 0; reason.empty() && i < data.grid[j].size(); ++i) {
            ++index;
            const Point3& p = data.grid[j][i];
            reason = pointRefusal("surface's control point", index, p.x, p.y, p.z);
            // The weight grid may be empty or smaller than the point grid; points with no matching
            // weight are checked by their coordinates alone.
            if (reason.empty() && j < data.weights.size() && i < data.weights[j].size()) {
                reason = weightRefusal(data.weights[j][i], index);
            }
        }
    }
    return reason;
}

// Changes the model's entities in place: closed flags, and for IGES the periodic ones too, are
// cleared, while poles, knots and weights keep their values.
void keepSurfacesAsWritten(const Handle(Interface_InterfaceModel) & model) {
    for (int n = 1; n <= model->NbEntities(); ++n) {
        const Handle(Standard_Transient) entity = model->Value(n);
        // The cast is to the base class, so the forms with knots, with weights or with both are
        // caught as well.
        if (const Handle(StepGeom_BSplineSurface) step =
                Handle(StepGeom_BSplineSurface)::DownCast(entity)) {
            step->SetUClosed(StepData_LFalse);
            step->SetVClosed(StepData_LFalse);
            continue;
        }
#ifndef VELORIN_STEP_ONLY
        const Handle(IGESGeom_BSplineSurface) iges =
            Handle(IGESGeom_BSplineSurface)::DownCast(entity);
        // A surface with none of the four flags set is left alone, which spares it the rebuild
        // below.
        if (iges.IsNull() || (!iges->IsClosedU() && !iges->IsClosedV() && !iges->IsPeriodicU() &&
                              !iges->IsPeriodicV())) {
            continue;
        }
        const int k1 = iges->UpperIndexU();
        const int k2 = iges->UpperIndexV();
        const int du = iges->DegreeU();
        const int dv = iges->DegreeV();
        // The flags are passed to Init together with the whole definition, so everything else is
        // copied out first. The bounds repeat the entity's own knot numbering: degree 3 with 8
        // knots gives -3 to 4.
        const Handle(TColStd_HArray1OfReal) u =
            new TColStd_HArray1OfReal(-du, -du + iges->NbKnotsU() - 1);
        const Handle(TColStd_HArray1OfReal) v =
            new TColStd_HArray1OfReal(-dv, -dv + iges->NbKnotsV() - 1);
        for (int k = u->Lower(); k <= u->Upper(); ++k) {
            u->SetValue(k, iges->KnotU(k));
        }
        for (int k = v->Lower(); k <= v->Upper(); ++k) {
            v->SetValue(k, iges->KnotV(k));
        }
        const Handle(TColStd_HArray2OfReal) weights = new TColStd_HArray2OfReal(0, k1, 0, k2);
        const Handle(TColgp_HArray2OfXYZ) poles = new TColgp_HArray2OfXYZ(0, k1, 0, k2);
        for (int i = 0; i <= k1; ++i) {
            for (int j = 0; j <= k2; ++j) {
                weights->SetValue(i, j, iges->Weight(i, j));
                poles->SetValue(i, j, iges->Pole(i, j).XYZ());
            }
        }
        // Read before Init and put back after it, so the form number from the file outlives the
        // rebuild.
        const int form = iges->FormNumber();
        // The four false values are closed U and V, then periodic U and V. IsPolynomial(true) asks
        // for the flag as recorded and not one worked out from the weights, so that it too stays
        // as it was.
        iges->Init(k1, k2, du, dv, Standard_False, Standard_False, iges->IsPolynomial(true),
                   Standard_False, Standard_False, u, v, weights, poles, iges->UMin(), iges->UMax(),
                   iges->VMin(), iges->VMax());
        iges->SetFormNumber(form);
#endif
    }
}

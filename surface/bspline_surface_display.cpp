// The display objects that show the surface: control points and isoparametric curves, and the
// update entry points.
#include "surface/bspline_surface.h"

#include "surface/arcs.h"
#include "surface/isocurve_observer.h"
#include "surface/isocurve_setup.h"
#include "surface/rational_evaluation.h"
#include "surface/surface_evaluator.h"

#include <algorithm>
#include <exception>

void BSplineSurface::releaseDisplayObjects() {
    for (DisplayId id : isocurveIds) {
        freeDisplayObject(id);
    }
    isocurveIds.clear();
    sampleParamsByCurve.clear();
    spareSampleParams.clear();
    for (DisplayId* id : {&tangentUId, &tangentVId, &circle1Id, &circle2Id, &normalId}) {
        freeDisplayObject(*id);
        *id = 0;
    }
}

std::uint64_t nextDisplayStamp() {
    static std::uint64_t stamp = 0;
    return ++stamp;
}

void BSplineSurface::rebuildDisplay() {
    const std::uint64_t previous = displayStamp;
    displayStamp = nextDisplayStamp();
    if (observer != nullptr) {
        observer->curvesStarting(true, previous, displayStamp);
    }
    DisplayObjectTable& table = displayObjectTable();
    curveBuffers.clear();
    for (auto id = isocurveIds.rbegin(); id != isocurveIds.rend(); ++id) {
        std::vector<Point3> points = table.freeTakingPoints(*id);
        if (points.capacity() != 0) {
            curveBuffers.push_back(std::move(points));
        }
    }
    isocurveIds.clear();
    // The entries go to the spares, for the curves about to be built.
    spareSampleParams.merge(sampleParamsByCurve);
    sampleParamsByCurve.clear();
    // Control-point objects that still stand for this very grid are reset where they are:
    // freeing and recreating them would give the same ids.
    const bool usable = isUsable();
    if (!usable || !table.resetPoints(controlPointIds.stretches(), grid.get(), 255, 20, 20)) {
        table.freePoints(controlPointIds.stretches());
        // Emptied when nothing is rebuilt, so that it never names freed objects; otherwise
        // buildControlPointObjects replaces it.
        controlPointIds.clear();
        if (!usable) {
            return;
        }
        buildControlPointObjects();
    }
    buildIsocurves(ParamDirection::U);
    buildIsocurves(ParamDirection::V);
    // Buffers no new curve took are released, not held until the next rebuild.
    curveBuffers.clear();
}

void BSplineSurface::buildControlPointObjects() {
    // The objects show the points from the grid itself; nothing is copied.
    const std::size_t columns = grid->empty() ? 0 : (*grid)[0].size();
    controlPointIds =
        ControlPointIds(displayObjectTable().createPoints(grid, 255, 20, 20), columns);
}

void BSplineSurface::buildIsocurves(ParamDirection direction) {
    drawIsocurves(direction, nullptr);
}

bool BSplineSurface::drawIsocurves(ParamDirection direction,
                                   const std::pair<double, double>* redraw) {
    const bool atU = direction == ParamDirection::U;
    if (!atU && direction != ParamDirection::V) {
        return true;
    }
    const KnotVector& knots = atU ? knotsU : knotsV;
    const int order = atU ? orderU : orderV;
    const KnotVector& alongKnots = atU ? knotsV : knotsU;
    const int alongOrder = atU ? orderV : orderU;
    const int count = atU ? isocurveCountU : isocurveCountV;
    const int samples = atU ? samplesPerCurveV : samplesPerCurveU;
    // A negative count or no samples per curve would divide by zero or step backwards.
    if (count < 0 || samples <= 0 || !knotsHoldRange(knots, order) ||
        !knotsHoldRange(alongKnots, alongOrder)) {
        return redraw == nullptr;
    }

    const double a = knots[order - 1];
    const double b = knots[knots.size() - order];
    const double step = (b - a) / (static_cast<double>(count) + 1.0);
    const double sampleStep = knotRangeWidth(alongKnots, alongOrder) / samples;

    BSpline inner;
    inner.setDegree(degreeForOrder(order));
    inner.setKnots(knots);
    BSpline outer;
    outer.setDegree(degreeForOrder(alongOrder));
    outer.setKnots(alongKnots);
    outer.setStep(sampleStep);
    if (!(step > 0.0) || !(sampleStep > 0.0)) {
        return redraw == nullptr;
    }
    DisplayObjectTable& table = displayObjectTable();
    // For a redraw: where each shown curve of this family stands in isocurveIds, by its
    // parameter (the one every vertex of a curve at constant u, or v, shares).
    std::map<double, std::size_t> shownAt;
    if (redraw != nullptr) {
        for (std::size_t k = 0; k < isocurveIds.size(); ++k) {
            // The place of a curve the other family's redraw found to give no polyline.
            if (isocurveIds[k] == 0) {
                continue;
            }
            const auto entry = sampleParamsByCurve.find(isocurveIds[k]);
            if (entry == sampleParamsByCurve.end() || entry->second.size() < 2) {
                return false;
            }
            const ParamPoint& first = entry->second.front();
            const ParamPoint& last = entry->second.back();
            if (atU ? first.u == last.u : first.v == last.v) {
                shownAt.emplace(atU ? first.u : first.v, k);
            }
        }
    }
    // The curve at t takes the place of the one shown there: freed first, so that the new one
    // gets its slot back and the drawing order stays that of a full build.
    bool redrawn = true;
    const auto replace = [&](double t, const auto& drawAt) {
        if (!(t >= redraw->first && t <= redraw->second) || !redrawn) {
            return;
        }
        const auto shown = shownAt.find(t);
        if (shown == shownAt.end()) {
            redrawn = false;
            return;
        }
        DisplayId& slot = isocurveIds[shown->second];
        std::vector<Point3> points = table.freeTakingPoints(slot);
        if (points.capacity() != 0) {
            curveBuffers.push_back(std::move(points));
        }
        // Its parameters' storage goes to the spares, for the new curve to take.
        auto node = sampleParamsByCurve.extract(slot);
        if (!node.empty()) {
            spareSampleParams.insert(std::move(node));
        }
        // Empty while the new curve is drawn, so that a throw leaves no freed id in the list.
        slot = 0;
        slot = drawAt(t);
    };
    const auto record = [&](double t, DisplayId id, const std::vector<double>& params) {
        // Vertex k of the polyline was sampled at params[k].
        auto entry = sampleParamsByCurve.find(id);
        // The parameters go after those an entry of this id already holds; a redrawn curve's
        // replace them.
        std::size_t start =
            entry == sampleParamsByCurve.end() || redraw != nullptr ? 0 : entry->second.size();
        if (entry == sampleParamsByCurve.end() && !spareSampleParams.empty()) {
            // An entry of the previous build, its vertex buffer kept, saves two allocations;
            // its old parameters are overwritten.
            auto node = spareSampleParams.extract(spareSampleParams.begin());
            node.key() = id;
            entry = sampleParamsByCurve.insert(sampleParamsByCurve.end(), std::move(node));
        } else if (entry == sampleParamsByCurve.end()) {
            entry = sampleParamsByCurve.try_emplace(sampleParamsByCurve.end(), id);
        }
        std::vector<ParamPoint>& vertexParams = entry->second;
        vertexParams.resize(start + params.size());
        ParamPoint* out = vertexParams.data() + start;
        const std::size_t n = params.size();
        if (atU) {
            for (std::size_t k = 0; k < n; ++k) {
                out[k] = ParamPoint{t, params[k]};
            }
        } else {
            for (std::size_t k = 0; k < n; ++k) {
                out[k] = ParamPoint{params[k], t};
            }
        }
        if (redraw == nullptr) {
            isocurveIds.push_back(id);
        }
        if (atU) {
            setDisplayObjectColor(id, 255, 255, 0);
        } else {
            setDisplayObjectColor(id, 0, 255, 255);
        }
    };
    // A curve drawn without its control points at hand, for the observer.
    const auto told = [&](DisplayId id, double t, const std::vector<double>* params) {
        if (observer != nullptr) {
            DrawnIsocurve curve;
            curve.id = id;
            curve.atU = atU;
            curve.t = t;
            curve.params = params;
            observer->curveDrawn(curve);
        }
    };
    const auto runs = [&](const auto& drawCurveAt) {
        const auto run = [&](double t0) {
            if (!(t0 <= b)) {
                return;
            }
            double t = t0;
            do {
                if (redraw == nullptr) {
                    drawCurveAt(t);
                } else {
                    replace(t, drawCurveAt);
                }
                const double next = t + step;
                // A step below the resolution of t would never reach b.
                if (!(next > t)) {
                    break;
                }
                t = next;
            } while (t < b);
        };
        run(a);
        run(b - step / 20);
    };

    if (isRational()) {
        const RationalEvaluator evaluator = rationalEvaluator();
        RationalIsocurveFamily family(evaluator, atU, sampleStep, rationalSumsBounded(),
                                      curveBuffers);
        runs([&](double t) {
            const DisplayId id = family.draw(t);
            if (id != 0) {
                record(t, id, family.params());
                told(id, t, nullptr);
            }
            return id;
        });
        return redrawn;
    }
    if (evaluatesFast()) {
        SurfaceEvaluator evaluator(orderU, orderV, knotsU, knotsV, *grid);
        evaluator.magnitude = gridMagnitude;
        // A full build makes its sampling anew; a redraw takes the last one's where it fits.
        std::shared_ptr<const IsocurveSampling>& kept = isocurveSampling[atU ? 0 : 1];
        IsocurveFamily family(evaluator, atU, sampleStep, curveBuffers,
                              redraw != nullptr ? kept : nullptr);
        kept = family.sampling();
        runs([&](double t) {
            const DisplayId id = family.draw(t);
            if (id != 0) {
                record(t, id, family.params());
                if (observer != nullptr) {
                    DrawnIsocurve curve;
                    curve.id = id;
                    curve.atU = atU;
                    curve.t = t;
                    curve.controlPoints = family.controlPoints().data();
                    curve.count = static_cast<int>(family.controlPoints().size());
                    curve.degree = family.curveDegree();
                    curve.knots = &family.curveKnots();
                    curve.params = &family.params();
                    observer->curveDrawn(curve);
                }
            }
            return id;
        });
        return redrawn;
    }
    if (redraw != nullptr) {
        return false;
    }

    const ControlGrid lines = atU ? *grid : transposeGrid(*grid);
    runs([&](double t) {
        loadIsocurvePoints(inner, outer, lines, t);
        DisplayId id = outer.makeDisplayObject();
        const std::vector<double> params = outer.getSampleParams();
        const std::vector<Point3> points = outer.samples;
        for (const Point3& p : points) {
            if (!isFinitePoint(p)) {
                freeDisplayObject(id);
                id = 0;
                break;
            }
        }
        if (id != 0) {
            record(t, id, params);
            told(id, t, &params);
        }
        return id;
    });
    return true;
}

void BSplineSurface::update() {
    selectedId = 0;
    if (!isUsable()) {
        return;
    }
    try {
        rebuildDisplay();
        updateFrame(evalPoint.u, evalPoint.v);
    } catch (const std::exception&) {
        // What was built before the failing evaluation stays shown.
    }
}

void BSplineSurface::refreshFrame() {
    updateFrame(evalPoint.u, evalPoint.v);
}

void BSplineSurface::followDrag() {
    const auto entry = controlPointIds.find(selectedId);
    if (selectedId == 0 || entry == controlPointIds.end() || !isUsable()) {
        return;
    }
    const auto [row, column] = entry->second;
    try {
        if (!redrawCurvesNear(row, row, column, column)) {
            rebuildDisplay();
        }
        updateFrame(evalPoint.u, evalPoint.v);
    } catch (const std::exception&) {
        // What was built before the failing evaluation stays shown, as in a full update.
    }
    // The rebuild keeps the objects' ids unless someone freed them; the point is found again
    // by its place either way, and shown as dragged.
    selectedId =
        controlPointIds.idAt(static_cast<std::size_t>(row), static_cast<std::size_t>(column));
    if (selectedId != 0) {
        setDisplayObjectColor(selectedId, 0, 255, 0);
    }
}

void BSplineSurface::followMove(int rowLow, int rowHigh, int columnLow, int columnHigh) {
    if (!isUsable() || rowLow > rowHigh || columnLow > columnHigh) {
        return;
    }
    selectedId = 0;
    try {
        if (!redrawCurvesNear(rowLow, rowHigh, columnLow, columnHigh)) {
            rebuildDisplay();
        }
        updateFrame(evalPoint.u, evalPoint.v);
    } catch (const std::exception&) {
        // What was built before the failing evaluation stays shown, as in a full update.
    }
}

bool BSplineSurface::redrawCurvesNear(int row, int rowHigh, int column, int columnHigh) {
    const std::size_t columns = grid->empty() ? 0 : (*grid)[0].size();
    if (row < 0 || column < 0 || rowHigh < row || columnHigh < column ||
        static_cast<std::size_t>(rowHigh) >= grid->size() ||
        static_cast<std::size_t>(columnHigh) >= columns || isocurveIds.empty() ||
        knotsU.size() < columns + static_cast<std::size_t>(orderU) ||
        knotsV.size() < grid->size() + static_cast<std::size_t>(orderV) ||
        !(isRational() || evaluatesFast())) {
        return false;
    }
    // The control points as a rebuild leaves them; false when the objects no longer show this
    // very grid.
    if (!displayObjectTable().resetPoints(controlPointIds.stretches(), grid.get(), 255, 20, 20)) {
        return false;
    }
    const std::uint64_t previous = displayStamp;
    displayStamp = nextDisplayStamp();
    if (observer != nullptr) {
        observer->curvesStarting(false, previous, displayStamp);
    }
    // Where the moved point's basis function is not zero, closed at both ends for the curves
    // on the closing edges.
    const auto reach = [](const KnotVector& knots, int low, int high, int order) {
        return std::pair<double, double>(knots[static_cast<std::size_t>(low)],
                                         knots[static_cast<std::size_t>(high + order)]);
    };
    const std::pair<double, double> inU = reach(knotsU, column, columnHigh, orderU);
    const std::pair<double, double> inV = reach(knotsV, row, rowHigh, orderV);
    // However the redraw ends (a throw included): curves that came out as no polyline, or
    // failed to draw, leave no empty place in the list, and the spare buffers go.
    struct Tidy {
        explicit Tidy(BSplineSurface& surface) : s(surface) {}
        BSplineSurface& s;
        ~Tidy() {
            s.isocurveIds.erase(
                std::remove(s.isocurveIds.begin(), s.isocurveIds.end(), DisplayId{0}),
                s.isocurveIds.end());
            s.curveBuffers.clear();
        }
        Tidy(const Tidy&) = delete;
        Tidy& operator=(const Tidy&) = delete;
    } tidy(*this);
    return drawIsocurves(ParamDirection::U, &inU) && drawIsocurves(ParamDirection::V, &inV);
}

void BSplineSurface::followPointChange(int row, int column) {
    selectedId = 0;
    if (!isUsable()) {
        return;
    }
    try {
        if (!redrawCurvesNear(row, row, column, column)) {
            rebuildDisplay();
        }
        updateFrame(evalPoint.u, evalPoint.v);
    } catch (const std::exception&) {
        // What was built before the failing evaluation stays shown, as in a full update.
    }
}

void BSplineSurface::finishDrag() {
    if (!isUsable() || selectedId == 0) {
        return;
    }
    // The moves drew the curves as a full build would; what is left is the selection's end.
    const auto entry = controlPointIds.find(selectedId);
    if (entry == controlPointIds.end()) {
        update();
        return;
    }
    const auto [row, column] = entry->second;
    followPointChange(row, column);
}

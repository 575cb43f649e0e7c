// Benchmarks of the editor's two evaluation workloads (the full update and the frame), the draw
// pass and a pick, and the ".dat" reader and writer, with the ratios to the step-by-step
// reference evaluation (and to Open CASCADE when it is installed) printed after the run.
#include "bench/bench_surfaces.h"
#include "bench/bench_units.h"
#include "bench/reference/reference_evaluation.h"
#include "bench/reference/tight_evaluation.h"
#include "io/atomic_write.h"
#include "io/surface_file_reader.h"
#include "render/draw.h"
#include "render/picking.h"
#include "surface/bspline_surface.h"
#include "surface/frame_geometry.h"
#include "surface/surface_evaluator.h"
#include "tests/support/offscreen_gl.h"

#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifdef VELORIN_BENCH_OCCT
#include <GeomLProp_SLProps.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#endif

namespace {

// Times the surface's full update and its frame beside the step-by-step and tight evaluations on
// the same grids, and also times drawing, picking and .dat input and output. A Grid entry becomes
// surface data through dataOf, and the other evaluations take their knots and points back from the
// surface built from it. The benchmark names tie the parts together: registerAll builds them,
// RatioReporter stores results under them, and printTables looks them up by the same text, so a
// name changed in one place has to change in the other. Started with the peak-memory flag, the
// program instead reads one file, prints two numbers and exits, which is how it measures itself as
// a child process.
struct Grid {
    const char* name;
    int rows;
    int columns;
    int order;
};

// The name becomes the tail of the benchmark names. printTables asks for "200x200/order4" and
// "10x10/order4" literally for its growth figure, so renaming either entry turns that figure into
// nan. Order is the degree plus one: order 4 is cubic.
const Grid kGrids[] = {
    {"4x4/order3", 4, 4, 3},         {"10x10/order4", 10, 10, 4}, {"50x50/order4", 50, 50, 4},
    {"200x200/order4", 200, 200, 4}, {"50x50/order6", 50, 50, 6},
};

// Rows run along y and columns along x, one unit apart, so grid[j][i] lies at (i, j); lookAt
// relies on this when it derives the view from the grid's size alone. The height is a product of a
// sine and a cosine, hence within -1 to 1, and is the same on every run.
ControlGrid bumpyGrid(int rows, int columns) {
    ControlGrid grid(rows, std::vector<Point3>(columns));
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < columns; ++i) {
            grid[j][i] = Point3(i, j, std::sin(0.7 * i + 0.3) * std::cos(1.3 * j - 0.2));
        }
    }
    return grid;
}

// Only the orders and points are set. Knots and weights stay as SurfaceFileData leaves them, and
// code that needs knots reads them from the surface built from this data.
SurfaceFileData dataOf(const Grid& g) {
    SurfaceFileData data;
    data.orderU = g.order;
    data.orderV = g.order;
    data.grid = bumpyGrid(g.rows, g.columns);
    return data;
}

// The knots are those the surface really uses, so both evaluations share one parametrization.
// Weights are not carried over, so this suits polynomial surfaces only. The curve and sample
// counts stay at the model's defaults of 40 and 300; BM_ReferenceUpdate divides by the vertex
// count of s, so its time per point is meaningful only while s draws with the same counts.
reference::SurfaceModel modelOf(const BSplineSurface& s) {
    reference::SurfaceModel m;
    std::tie(m.orderU, m.orderV) = s.getOrders();
    m.knotsU = s.getKnotsU();
    m.knotsV = s.getKnotsV();
    m.grid = s.getGrid();
    return m;
}

// The (u, v) of every drawn vertex of an updated surface.
std::vector<ParamPoint> drawnParams(const BSplineSurface& s) {
    std::vector<ParamPoint> params;
    for (DisplayId id : s.getIsocurveIds()) {
        const auto& vertexParams = s.getSampleParamsByCurve().at(id);
        params.insert(params.end(), vertexParams.begin(), vertexParams.end());
    }
    return params;
}

// Evaluation points along a diagonal of the parameter plane, away from the closing ends.
std::vector<ParamPoint> framePoints(const BSplineSurface& s) {
    const std::vector<double> r = s.getParamRanges();
    std::vector<ParamPoint> points;
    for (int k = 0; k < 64; ++k) {
        // f runs from 0.05 at k = 0 to about 0.936 at k = 63, while the fraction along v falls
        // from 0.905 to about 0.108. Both stay strictly inside the domain, where the evaluations
        // need no special case for an end.
        const double f = 0.05 + 0.9 * k / 64.0;
        points.push_back({r[0] + f * (r[1] - r[0]), r[2] + (0.95 - 0.9 * f) * (r[3] - r[2])});
    }
    return points;
}

// Each benchmark that shows a surface starts and ends on an empty display table, so that in any
// order of runs the draw pass and the pick see only their own surface.
void perPoint(benchmark::State& state, std::size_t points) {
    // An inverted, iteration-invariant rate is time divided by (points x iterations), so the
    // counter holds seconds per point. For example, 12,000 points updated in 1.2 ms give 1e-7,
    // which the table prints as 100 ns.
    state.counters["per_point"] = benchmark::Counter(static_cast<double>(points),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

// The same surface made rational: weights between 0.5 and 1.5, none of them 1.
SurfaceFileData rationalDataOf(const Grid& g) {
    SurfaceFileData data = dataOf(g);
    // The weights take the shape of the grid, so weights[j][i] belongs to grid[j][i]. Being
    // positive, they keep the weighted sum that a rational surface divides by above zero inside
    // the domain.
    data.weights.assign(g.rows, std::vector<double>(g.columns));
    for (int j = 0; j < g.rows; ++j) {
        for (int i = 0; i < g.columns; ++i) {
            data.weights[j][i] = 1.0 + 0.5 * std::sin(0.9 * i + 1.7 * j + 0.4);
        }
    }
    return data;
}

// The full update of the benchmark surface, polynomial or made rational.
void BM_Update(benchmark::State& state, Grid g, bool rational) {
    // Declared before the surface so that it is destroyed after it; the table is then emptied once
    // the surface is gone. The other benchmarks that show a surface keep the same order.
    const EmptyTable empty;
    BSplineSurface s(rational ? rationalDataOf(g) : dataOf(g));
    // One update before the timed loop creates the curves whose vertices are counted next, and
    // keeps the cost of the first build out of the measurement.
    s.update();
    const std::size_t points = drawnParams(s).size();
    for (auto _ : state) {
        s.update();
    }
    perPoint(state, points);
}

// The surface s only supplies the model and the number of points to divide by; the timed work is
// all in ref. Its update also computes the frame at (0.5, 0.5) after the curves, unlike the
// sampling alone that BM_TightUpdate times.
void BM_ReferenceUpdate(benchmark::State& state, Grid g) {
    const EmptyTable empty;
    BSplineSurface s(dataOf(g));
    s.update();
    const std::size_t points = drawnParams(s).size();
    reference::Surface ref(modelOf(s));
    for (auto _ : state) {
        ref.update(0.5, 0.5);
        benchmark::DoNotOptimize(ref.curves.data());
    }
    perPoint(state, points);
}

// The two families of drawn curves, as the tight evaluation takes them.
std::vector<tight::Family> familiesOf(const BSplineSurface& s) {
    std::vector<tight::Family> families;
    for (DisplayId id : s.getIsocurveIds()) {
        const std::vector<ParamPoint>& params = s.getSampleParamsByCurve().at(id);
        // Along a curve of constant u the first and last vertices share their u, while on a curve
        // of constant v u runs across the domain. Vertices from (0.25, 0) to (0.25, 1) therefore
        // mean a curve at u = 0.25 whose sample parameters are the v values.
        const bool atU = params.front().u == params.back().u;
        // A new family starts when the direction changes, and its sample parameters come from that
        // first curve alone. This relies on the curves of one direction following each other and
        // sharing their sample parameters.
        if (families.empty() || families.back().atU != atU) {
            tight::Family family;
            family.atU = atU;
            for (const ParamPoint& p : params) {
                family.sampleParams.push_back(atU ? p.v : p.u);
            }
            families.push_back(family);
        }
        families.back().curveParams.push_back(atU ? params.front().u : params.front().v);
    }
    return families;
}

void BM_TightUpdate(benchmark::State& state, Grid g) {
    const EmptyTable empty;
    BSplineSurface s(dataOf(g));
    s.update();
    const std::size_t points = drawnParams(s).size();
    const std::vector<tight::Family> families = familiesOf(s);
    // The evaluator keeps references to the two knot vectors, so they must be named locals that
    // outlive it; passing s.getKnotsU() directly could leave it with a dangling reference. The
    // grid may be a temporary, since the evaluator has a flat point vector of its own.
    const KnotVector knotsU = s.getKnotsU();
    const KnotVector knotsV = s.getKnotsV();
    tight::Evaluator evaluator(g.order, g.order, knotsU, knotsV, s.getGrid());
    std::vector<Point3> out;
    // Room for all the vertices is reserved before the loop, so that the first filling of out does
    // not add reallocations to the time.
    out.reserve(points);
    for (auto _ : state) {
        evaluator.sampleCurves(families, out);
        benchmark::DoNotOptimize(out.data());
    }
    perPoint(state, points);
}

void BM_TightFrame(benchmark::State& state, Grid g) {
    BSplineSurface s(dataOf(g));
    const std::vector<ParamPoint> points = framePoints(s);
    const KnotVector knotsU = s.getKnotsU();
    const KnotVector knotsV = s.getKnotsV();
    tight::Evaluator evaluator(g.order, g.order, knotsU, knotsV, s.getGrid());
    std::size_t k = 0;
    for (auto _ : state) {
        // Cycling through the 64 points spreads the time over different spans instead of measuring
        // one favourable place. The frame benchmarks share this list, so their times cover the
        // same points.
        const ParamPoint p = points[k++ % points.size()];
        tight::Evaluator::Frame f;
        evaluator.frame(p.u, p.v, f);
        benchmark::DoNotOptimize(f);
    }
}

void BM_FrameGeometry(benchmark::State& state, Grid g) {
    BSplineSurface s(dataOf(g));
    const std::vector<ParamPoint> points = framePoints(s);
    const KnotVector knotsU = s.getKnotsU();
    const KnotVector knotsV = s.getKnotsV();
    const ControlGrid grid = s.getGrid();
    const SurfaceEvaluator evaluator(g.order, g.order, knotsU, knotsV, grid);
    std::size_t k = 0;
    for (auto _ : state) {
        const ParamPoint p = points[k++ % points.size()];
        // The point and derivatives, then the normal, curvatures and directions, as the frame
        // update computes them before it makes its display objects.
        SurfaceEvaluator::Frame f;
        Point3 normal;
        FrameCurvature curvature;
        // The order matters: the normal needs the first derivatives that frame fills in, and
        // curvatureAt needs a normal that tangentPlane accepted. If either step refuses, the
        // curvature keeps its initial value and the iteration still counts.
        if (evaluator.frame(p.u, p.v, f) && tangentPlane(f.su, f.sv, normal)) {
            curvature = curvatureAt(f.su, f.sv, f.suu, f.svv, f.suv, normal);
        }
        benchmark::DoNotOptimize(f);
        benchmark::DoNotOptimize(normal);
        benchmark::DoNotOptimize(curvature);
    }
}

// updateFrame lets a failing evaluation reach its caller and nothing here catches it, so the
// points have to be ones the reference can evaluate; framePoints keeps them off the closing ends.
void BM_ReferenceFrame(benchmark::State& state, Grid g) {
    BSplineSurface s(dataOf(g));
    const std::vector<ParamPoint> points = framePoints(s);
    reference::Surface ref(modelOf(s));
    std::size_t k = 0;
    for (auto _ : state) {
        const ParamPoint p = points[k++ % points.size()];
        ref.updateFrame(p.u, p.v);
        benchmark::DoNotOptimize(ref.frame);
    }
}

// Takes the surface's own route to a new frame, display objects included. Set beside
// BM_FrameGeometry, which computes the same quantities without display objects, it shows what the
// rest of the frame update costs.
void BM_RefreshFrame(benchmark::State& state, Grid g) {
    const EmptyTable empty;
    BSplineSurface s(dataOf(g));
    s.update();
    const std::vector<ParamPoint> points = framePoints(s);
    std::size_t k = 0;
    for (auto _ : state) {
        s.setEvalPoint(points[k++ % points.size()]);
        s.refreshFrame();
    }
}

// The editor's view: the surface's bounding square in an orthographic projection.
void lookAt(const BSplineSurface& s, OffscreenGL& gl) {
    const ControlGrid grid = s.getGrid();
    // The drawing code and OpenGL are each told the same rectangle; the two calls must agree. A
    // context has to be current before this function is called.
    setViewportRect(0, 0, gl.width(), gl.height());
    glViewport(0, 0, gl.width(), gl.height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The control points span 0 to size - 1, so the view leaves a margin of one unit on each side:
    // 50 columns span 0 to 49 in a view from -1 to 50. Heights within -1 to 1 fit well inside the
    // depth range.
    glOrtho(-1, grid[0].size(), -1, grid.size(), -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void BM_Draw(benchmark::State& state, Grid g) {
    const EmptyTable empty;
    OffscreenGL gl(800, 600);
    if (!gl.ok()) {
        // Returning before the loop leaves the run marked as failed. RatioReporter drops failed
        // runs, so the table shows nan for this benchmark and the others still run.
        state.SkipWithError("no offscreen OpenGL context");
        return;
    }
    BSplineSurface s(dataOf(g));
    s.update();
    lookAt(s, gl);
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawDisplayObjects(GL_RENDER);
        // OpenGL may only queue the commands. Waiting for them to finish puts the drawing itself
        // into the measured time, not just the submission.
        glFinish();
    }
}

void BM_Pick(benchmark::State& state, Grid g) {
    const EmptyTable empty;
    OffscreenGL gl(800, 600);
    if (!gl.ok()) {
        state.SkipWithError("no offscreen OpenGL context");
        return;
    }
    BSplineSurface s(dataOf(g));
    s.update();
    lookAt(s, gl);
    for (auto _ : state) {
        // Picks at the centre of the 800 x 600 view, then reads ids until the 0 that ends them, so
        // an iteration covers both the pick and the collection of its result.
        pickAt(400, 300);
        DisplayId id = 0;
        while ((id = nextPickedId()) != 0) {
            benchmark::DoNotOptimize(id);
        }
    }
}

// One file for each grid size, shared by the write benchmark, the read benchmark and the memory
// measurement in printTables. The files are left in place after the run.
std::string datPath(int n) {
    return (std::filesystem::temp_directory_path() /
            ("velorin-bench-" + std::to_string(n) + ".dat"))
        .string();
}

void BM_DatWrite(benchmark::State& state, int n) {
    BSplineSurface s(dataOf({"", n, n, 4}));
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Building the text is timed together with replacing the file, so the throughput covers
        // the whole save.
        const std::string text = s.toFileText();
        std::string error;
        if (!writeFileReplacing(datPath(n), text, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        bytes = text.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_DatRead(benchmark::State& state, int n) {
    {
        // The read benchmark writes its own input, so it can run without BM_DatWrite. The inner
        // scope frees the surface and its text before the timing starts.
        BSplineSurface s(dataOf({"", n, n, 4}));
        std::string error;
        writeFileReplacing(datPath(n), s.toFileText(), error);
    }
    const auto bytes = std::filesystem::file_size(datPath(n));
    for (auto _ : state) {
        SurfaceFileReader reader;
        if (!reader.read(datPath(n))) {
            state.SkipWithError(reader.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(reader.data.grid.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// This process's peak resident memory in KiB (since its start: exec resets it).
long peakKib() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return -1;
    }
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        // The format yields 1 only on the line that begins with the label and a number; other
        // lines leave kib untouched. A line "VmHWM:  5120 kB" gives 5120, and without such a line
        // the result stays -1.
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1) {
            break;
        }
    }
    std::fclose(status);
    return kib;
}

// The growth of the peak resident memory, in KiB, of this program run again to read path and
// nothing else; -1 when it cannot be measured.
long peakGrowthKibReading(const std::string& path) {
    std::error_code error;
    // The link is resolved here because popen goes through a shell, where /proc/self would name
    // the shell and not this program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (error) {
        return -1;
    }
    // A separate process is needed because a peak only rises: after the benchmarks, this process
    // may already have used more memory than the read takes, and the growth would look like zero.
    // The quotes keep a path with spaces as one argument, which main requires.
    std::FILE* child = popen(("'" + self + "' --peak-rss-read='" + path + "'").c_str(), "r");
    if (child == nullptr) {
        return -1;
    }
    long before = -1;
    long after = -1;
    const int read = std::fscanf(child, "%ld %ld", &before, &after);
    pclose(child);
    // Both numbers must have been parsed and be non-negative, since peakKib reports failure as -1.
    // Output of "5120 81920" gives a growth of 76800 KiB, or 75 MiB.
    return read == 2 && before >= 0 && after >= 0 ? after - before : -1;
}

#ifdef VELORIN_BENCH_OCCT
// Distinct knot values and their multiplicities, 1-based as Open CASCADE takes them.
void splitKnots(const KnotVector& knots, TColStd_Array1OfReal*& values,
                TColStd_Array1OfInteger*& mults) {
    // Equal neighbours are merged by exact comparison, which relies on the knots being in order.
    // Knots 0 0 0 0 0.5 1 1 1 1 become the values 0, 0.5, 1 with multiplicities 4, 1, 4.
    std::vector<double> v;
    std::vector<int> m;
    for (double k : knots) {
        if (!v.empty() && v.back() == k) {
            ++m.back();
        } else {
            v.push_back(k);
            m.push_back(1);
        }
    }
    // The arrays are allocated here because their length is known only after the merge. The caller
    // owns them and must delete them, as occtSurface does.
    values = new TColStd_Array1OfReal(1, static_cast<int>(v.size()));
    mults = new TColStd_Array1OfInteger(1, static_cast<int>(v.size()));
    for (std::size_t i = 0; i < v.size(); ++i) {
        values->SetValue(static_cast<int>(i) + 1, v[i]);
        mults->SetValue(static_cast<int>(i) + 1, m[i]);
    }
}

Handle(Geom_BSplineSurface) occtSurface(const BSplineSurface& s) {
    const ControlGrid grid = s.getGrid();
    const int nU = static_cast<int>(grid[0].size());
    const int nV = static_cast<int>(grid.size());
    TColgp_Array2OfPnt poles(1, nU, 1, nV);
    for (int j = 0; j < nV; ++j) {
        for (int i = 0; i < nU; ++i) {
            // The indices swap places: the grid is stored by row, which is v, while the poles take
            // the u index first, and both of theirs start at 1.
            poles.SetValue(i + 1, j + 1, gp_Pnt(grid[j][i].x, grid[j][i].y, grid[j][i].z));
        }
    }
    TColStd_Array1OfReal* uKnots = nullptr;
    TColStd_Array1OfInteger* uMults = nullptr;
    TColStd_Array1OfReal* vKnots = nullptr;
    TColStd_Array1OfInteger* vMults = nullptr;
    splitKnots(s.getKnotsU(), uKnots, uMults);
    splitKnots(s.getKnotsV(), vKnots, vMults);
    const auto [orderU, orderV] = s.getOrders();
    Handle(Geom_BSplineSurface) surface =
        new Geom_BSplineSurface(poles, *uKnots, *vKnots, *uMults, *vMults, orderU - 1, orderV - 1);
    // The surface has copied the knots and multiplicities into arrays of its own, so the temporary
    // ones can go.
    delete uKnots;
    delete uMults;
    delete vKnots;
    delete vMults;
    return surface;
}

// Evaluates at exactly the (u, v) of the vertices our update draws, one call a point, so the time
// per point compares the same work on the same places.
void BM_OcctD0(benchmark::State& state, Grid g) {
    const EmptyTable empty;
    BSplineSurface s(dataOf(g));
    s.update();
    const std::vector<ParamPoint> params = drawnParams(s);
    const Handle(Geom_BSplineSurface) surface = occtSurface(s);
    for (auto _ : state) {
        for (const ParamPoint& p : params) {
            gp_Pnt point;
            surface->D0(p.u, p.v, point);
            benchmark::DoNotOptimize(point);
        }
    }
    perPoint(state, params.size());
}

void BM_OcctSLProps(benchmark::State& state, Grid g) {
    BSplineSurface s(dataOf(g));
    const std::vector<ParamPoint> points = framePoints(s);
    const Handle(Geom_BSplineSurface) surface = occtSurface(s);
    // The 2 asks for derivatives up to the second order, which the curvatures need.
    GeomLProp_SLProps props(surface, 2, 1e-9);
    std::size_t k = 0;
    for (auto _ : state) {
        const ParamPoint p = points[k++ % points.size()];
        props.SetParameters(p.u, p.v);
        benchmark::DoNotOptimize(props.Value());
        // Normal and CurvatureDirections raise an exception where they are undefined, so each is
        // asked for only after its check.
        if (props.IsNormalDefined()) {
            benchmark::DoNotOptimize(props.Normal());
        }
        if (props.IsCurvatureDefined()) {
            gp_Dir d1;
            gp_Dir d2;
            props.CurvatureDirections(d1, d2);
            benchmark::DoNotOptimize(props.MaxCurvature());
            benchmark::DoNotOptimize(props.MinCurvature());
            benchmark::DoNotOptimize(d1);
        }
    }
}
#endif

// Keeps every run's time per iteration and per point, for the tables of ratios at the end. With
// repetitions the tables take the fastest of them: on a shared machine other work only ever adds
// time, so the fastest run is the closest to the code's own cost, for ours and the references
// alike.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Only the aggregates arrive when the repetitions are reported as aggregates only.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Means, deviations and failed runs are dropped. Single repetitions and the median
            // pass, the median serving only when no single runs arrive.
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred) {
                continue;
            }
            Sample sample;
            // The library gives the time per iteration in the unit the benchmark was registered
            // with. Converting to seconds here makes results comparable: 2.5 in milliseconds is
            // stored as 0.0025.
            sample.seconds = run.GetAdjustedRealTime() * unitSeconds(run.time_unit);
            const auto perPointCounter = run.counters.find("per_point");
            if (perPointCounter != run.counters.end()) {
                sample.perPoint = perPointCounter->second.value;
            }
            // The run name carries no aggregate suffix, so the median lands in the same entry as
            // the repetitions it was taken from.
            Result& r = results[run.run_name.str()];
            if (median) {
                r.median = sample;
                r.hasMedian = true;
            } else {
                r.runs.push_back(sample);
            }
        }
    }

    void printTables() const {
        std::printf(
            "\nPer surface point of a full update: each reference's time, and in brackets ours "
            "as a ratio to it\n");
        std::printf("%-16s %10s %20s %20s %20s\n", "grid", "ours", "tight", "step-by-step",
                    "Open CASCADE D0");
        for (const Grid& g : kGrids) {
            const std::string n = g.name;
            const double ours = perPoint("Update/" + n);
            std::printf("%-16s %7.1f ns %20s %20s %20s\n", g.name, ours * 1e9,
                        against(perPoint("TightUpdate/" + n), ours, 1e9, "ns").c_str(),
                        against(perPoint("ReferenceUpdate/" + n), ours, 1e9, "ns").c_str(),
                        against(perPoint("OcctD0/" + n), ours, 1e9, "ns").c_str());
        }
        // A ratio of times per point, not of whole updates: a value near 1 means that the cost of
        // a point does not depend on the size of the grid.
        const double growth = perPoint("Update/200x200/order4") / perPoint("Update/10x10/order4");
        std::printf("growth of ours from 10x10 to 200x200: %.2fx\n", growth);
        std::printf("\nThe full update of the same surfaces made rational (weights 0.5 to 1.5), "
                    "and its time as a ratio to the polynomial update's\n");
        for (const Grid& g : kGrids) {
            const std::string n = g.name;
            const double rational = seconds("RationalUpdate/" + n);
            std::printf("%-16s %9.1f us (%.2fx)\n", g.name, rational * 1e6,
                        rational / seconds("Update/" + n));
        }
        std::printf("\nPer frame (point, five derivatives, normal, curvatures, directions): each "
                    "reference's time, and in brackets our geometry as a ratio to it;\n"
                    "refreshFrame is the whole frame update with its five display objects\n");
        std::printf("%-16s %10s %20s %20s %22s %14s\n", "grid", "ours", "tight", "step-by-step",
                    "Open CASCADE SLProps", "refreshFrame");
        for (const Grid& g : kGrids) {
            const std::string n = g.name;
            const double ours = seconds("FrameGeometry/" + n);
            std::printf("%-16s %7.2f us %20s %20s %22s %11.2f us\n", g.name, ours * 1e6,
                        against(seconds("TightFrame/" + n), ours, 1e6, "us").c_str(),
                        against(seconds("ReferenceFrame/" + n), ours, 1e6, "us").c_str(),
                        against(seconds("OcctSLProps/" + n), ours, 1e6, "us").c_str(),
                        seconds("RefreshFrame/" + n) * 1e6);
        }
        std::printf("\nDraw pass (render mode) and pick, all curves of the surface\n");
        for (const Grid& g : kGrids) {
            std::printf("%-16s draw %8.2f ms   pick %8.2f ms\n", g.name,
                        seconds("Draw/" + std::string(g.name)) * 1e3,
                        seconds("Pick/" + std::string(g.name)) * 1e3);
        }
        std::printf("\n.dat files (grid n x n)\n");
        for (int n : {50, 200, 1000}) {
            std::printf("%5d x %-5d read %8.1f ms   write %8.1f ms\n", n, n,
                        seconds("DatRead/" + std::to_string(n)) * 1e3,
                        seconds("DatWrite/" + std::to_string(n)) * 1e3);
        }
        // The file is there once a .dat benchmark of size 1000 has written it. If it is missing,
        // file_size sets the error and the memory line is left out.
        const std::string big = datPath(1000);
        std::error_code error;
        const auto bytes = std::filesystem::file_size(big, error);
        if (!error) {
            const long growth = peakGrowthKibReading(big);
            const double grid = 1000.0 * 1000.0 * sizeof(Point3) / 1048576.0;
            std::printf("reading 1000 x 1000: peak memory grows by %.1f MiB; file %.1f MiB, the "
                        "grid's points %.1f MiB\n",
                        growth / 1024.0, bytes / 1048576.0, grid);
        }
    }

private:
    struct Sample {
        double seconds = 0.0;
        // NaN stands for not measured, as only benchmarks that call perPoint have this value; a
        // zero would pass for the fastest time.
        double perPoint = NAN;
    };
    struct Result {
        std::vector<Sample> runs;
        Sample median;
        bool hasMedian = false;
    };

    // The fastest run's value; the median when only the aggregates were reported.
    static double fastestOf(const Result& r, double Sample::*field) {
        double fastest = NAN;
        for (const Sample& s : r.runs) {
            // The negated comparison lets the first value replace the initial NaN, since any
            // comparison with NaN is false. With 3, 2, 5 the result goes from NaN to 3, then 2,
            // and stays there.
            if (!(s.*field >= fastest)) {
                fastest = s.*field;
            }
        }
        if (std::isnan(fastest) && r.hasMedian) {
            return r.median.*field;
        }
        return fastest;
    }

    // A benchmark that was filtered out, failed or is not built in has no entry. NaN then passes
    // through the arithmetic, so the tables can be printed without a check at each figure.
    double seconds(const std::string& name) const {
        const auto r = results.find(name);
        return r == results.end() ? NAN : fastestOf(r->second, &Sample::seconds);
    }
    double perPoint(const std::string& name) const {
        const auto r = results.find(name);
        return r == results.end() ? NAN : fastestOf(r->second, &Sample::perPoint);
    }
    // "t (ratio x)": the reference's time and ours as a multiple of it; "-" when not measured.
    static std::string against(double theirs, double ours, double scale, const char* unit) {
        if (std::isnan(theirs)) {
            return "-";
        }
        char buffer[64];
        // With theirs 2e-7 s, ours 1e-7 s and a scale of 1e9 the text is "200.00 ns (0.50x)"; a
        // ratio below 1 means ours is faster.
        std::snprintf(buffer, sizeof buffer, "%.2f %s (%.2fx)", theirs * scale, unit,
                      ours / theirs);
        return buffer;
    }

    std::map<std::string, Result> results;
};

void registerAll() {
    for (const Grid& g : kGrids) {
        const std::string n = g.name;
        // The unit affects only the library's console output, because the reporter converts times
        // to seconds. The grid is captured by value with the benchmark.
        benchmark::RegisterBenchmark(("Update/" + n).c_str(), BM_Update, g, false)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("RationalUpdate/" + n).c_str(), BM_Update, g, true)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("ReferenceUpdate/" + n).c_str(), BM_ReferenceUpdate, g)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("TightUpdate/" + n).c_str(), BM_TightUpdate, g)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("FrameGeometry/" + n).c_str(), BM_FrameGeometry, g);
        benchmark::RegisterBenchmark(("TightFrame/" + n).c_str(), BM_TightFrame, g);
        benchmark::RegisterBenchmark(("ReferenceFrame/" + n).c_str(), BM_ReferenceFrame, g)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("RefreshFrame/" + n).c_str(), BM_RefreshFrame, g)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("Draw/" + n).c_str(), BM_Draw, g)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Pick/" + n).c_str(), BM_Pick, g)
            ->Unit(benchmark::kMillisecond);
#ifdef VELORIN_BENCH_OCCT
        benchmark::RegisterBenchmark(("OcctD0/" + n).c_str(), BM_OcctD0, g)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("OcctSLProps/" + n).c_str(), BM_OcctSLProps, g);
#endif
    }
    // These sizes are repeated in printTables, and the memory measurement there depends on 1000
    // being among them.
    for (int n : {50, 200, 1000}) {
        benchmark::RegisterBenchmark(("DatRead/" + std::to_string(n)).c_str(), BM_DatRead, n)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("DatWrite/" + std::to_string(n)).c_str(), BM_DatWrite, n)
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    const char* peakFlag = "--peak-rss-read=";
    // Checked before the library is initialized, so that the child does nothing but the read and
    // its starting peak stays low.
    if (argc == 2 && std::strncmp(argv[1], peakFlag, std::strlen(peakFlag)) == 0) {
        const long before = peakKib();
        SurfaceFileReader reader;
        const bool read = reader.read(argv[1] + std::strlen(peakFlag));
        // Prints the peak before and after in the order peakGrowthKibReading parses them; other
        // output on this stream ahead of them would break that parsing.
        std::printf("%ld %ld\n", before, peakKib());
        return read ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    registerAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The tables need the results of every selected benchmark, so they are printed only after the
    // run has returned.
    reporter.printTables();
    benchmark::Shutdown();
    return 0;
}

// Benchmarks of the surface-quality checks against a full update at 200 x 200 bicubic control
// points: curvature combs (computed with the curves, and anew), each kind of light line, the
// deviation map against a reference with other knots, and the exact principal curvatures against
// the quadratic they replace; the ratios are printed after the run.
#include "bench/bench_surfaces.h"
#include "bench/bench_units.h"
#include "surface/bspline_surface.h"
#include "surface/curvature_combs.h"
#include "surface/deviation.h"
#include "surface/frame_geometry.h"
#include "surface/light_lines.h"
#include "surface/surface_samples.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kSide = 200;

void BM_FullUpdate(benchmark::State& state) {
    benchmarkFullUpdate(state, kSide);
}

// The combs of the default 40 + 40 curves of 300 samples at the stride the editor's default
// window takes after Open (its view 900 x 628 pixels): the curves span about 600 pixels
// there, so every second sample keeps spikes 4 apart (151 spikes a curve). Computed with the
// curves, as the view has them while they are shown: a full update of an observed surface,
// whose cost beyond that of a full update is the combs'.
void BM_UpdateWithCombs(benchmark::State& state) {
    const EmptyTable empty;
    BSplineSurface s(bumpySurfaceData(kSide));
    IsocurveCombs combs;
    combs.observe(&s);
    s.update();
    combs.update(s, 2);
    for (auto _ : state) {
        s.update();
        combs.update(s, 2);
        benchmark::DoNotOptimize(combs.combs().data());
    }
    if (combs.fullComputations() != 1) {
        state.SkipWithError("the combs were not computed with the curves");
    }
}

// The same combs computed anew from the surface, as when the stride changes: each curve's
// control points reduced from the grid again.
void BM_CombsAnew(benchmark::State& state) {
    const EmptyTable empty;
    BSplineSurface s(bumpySurfaceData(kSide));
    s.update();
    // As the view keeps them: computed again into the same storage.
    std::vector<CurvatureComb> combs;
    for (auto _ : state) {
        curvatureCombsInto(s, 2, combs);
        benchmark::DoNotOptimize(combs.data());
    }
}

void lightLines(benchmark::State& state, LightLineKind kind) {
    const LatticeSamples samples = shadingSamples(BSplineSurface(bumpySurfaceData(kSide)));
    EyeFrame eye;
    eye.toward = normalized(Point3(0.3, -0.4, 1.0));
    eye.right = normalized(cross(Point3(0, 1, 0), eye.toward));
    eye.up = cross(eye.toward, eye.right);
    // As the view keeps them: contoured again into the same storage.
    std::vector<Point3> lines;
    for (auto _ : state) {
        contourSegmentsInto(samples, lightField(kind, samples, eye, 16), lines);
        benchmark::DoNotOptimize(lines.data());
    }
    const std::size_t segments = lines.size() / 2;
    state.counters["segments"] = static_cast<double>(segments);
}

void BM_Isophotes(benchmark::State& state) {
    lightLines(state, LightLineKind::Isophotes);
}
void BM_HighlightLines(benchmark::State& state) {
    lightLines(state, LightLineKind::Highlight);
}
void BM_ReflectionLines(benchmark::State& state) {
    lightLines(state, LightLineKind::Reflection);
}

// The Deviation map after a drag: each shading sample's closest point on a reference whose
// knots differ (every span refined into three).
void BM_DeviationMap(benchmark::State& state) {
    BSplineSurface s(bumpySurfaceData(kSide));
    s.setControlPoint(kSide / 2, kSide / 3, {kSide / 3.0, kSide / 2.0, 1.5});
    BSplineSurface reference(bumpySurfaceData(kSide));
    std::string reason;
    reference.refine(ParamDirection::U, 3, reason);
    const LatticeSamples samples = shadingSamples(s);
    const std::vector<double> r = s.getParamRanges();
    const std::vector<double> us = latticeParams(r[0], r[1], samples.columns);
    const std::vector<double> vs = latticeParams(r[2], r[3], samples.rows);
    std::vector<ParamPoint> params;
    for (double v : vs) {
        for (double u : us) {
            params.push_back({u, v});
        }
    }
    for (auto _ : state) {
        const SurfaceProjector projector(reference);
        const std::vector<double> d = signedDeviations(projector, samples.points, params);
        benchmark::DoNotOptimize(d.data());
    }
}

void BM_FrameUpdate(benchmark::State& state) {
    const EmptyTable empty;
    BSplineSurface s(bumpySurfaceData(kSide));
    s.update();
    double u = 0.3;
    for (auto _ : state) {
        s.setEvalPoint({u, 0.6});
        s.refreshFrame();
        u = u == 0.3 ? 0.31 : 0.3;
    }
}

// Derivatives at random points, for the two curvature formulas alike.
struct Inputs {
    std::vector<Point3> su, sv, n;
    std::vector<double> L, M, N;
    Inputs() {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> c(-1.0, 1.0);
        for (int k = 0; k < 1024; ++k) {
            const Point3 a(1 + c(random), c(random), c(random));
            const Point3 b(c(random), 1 + c(random), c(random));
            su.push_back(a);
            sv.push_back(b);
            n.push_back(normalized(cross(a, b)));
            L.push_back(c(random));
            M.push_back(c(random));
            N.push_back(c(random));
        }
    }
};

void BM_CurvaturesExact(benchmark::State& state) {
    const Inputs in;
    for (auto _ : state) {
        for (std::size_t k = 0; k < in.su.size(); ++k) {
            double k1 = 0.0, k2 = 0.0;
            principalCurvatures(in.su[k], in.sv[k], in.n[k], in.L[k], in.M[k], in.N[k], k1, k2);
            benchmark::DoNotOptimize(k1);
            benchmark::DoNotOptimize(k2);
        }
    }
}

// The roots of (EG - F^2) k^2 - (EN + GL - 2FM) k + (LN - M^2) = 0, as the frame took them
// before.
void BM_CurvaturesQuadratic(benchmark::State& state) {
    const Inputs in;
    for (auto _ : state) {
        for (std::size_t k = 0; k < in.su.size(); ++k) {
            const double E = dot(in.su[k], in.su[k]);
            const double F = dot(in.su[k], in.sv[k]);
            const double G = dot(in.sv[k], in.sv[k]);
            const double a = E * G - F * F;
            const double b = -(E * in.N[k] + G * in.L[k] - 2 * F * in.M[k]);
            const double c = in.L[k] * in.N[k] - in.M[k] * in.M[k];
            const double s = std::sqrt(std::max(b * b - 4 * a * c, 0.0));
            double k1 = (-b - s) / (2 * a);
            double k2 = (-b + s) / (2 * a);
            benchmark::DoNotOptimize(k1);
            benchmark::DoNotOptimize(k2);
        }
    }
}

void printRatios(const FastestRuns& runs) {
    const auto time = [&runs](const char* name) { return runs.seconds(name); };
    const double update = time("FullUpdate");
    std::printf("\nAt %d x %d bicubic control points, against a full update of %.1f us:\n", kSide,
                kSide, update * 1e6);
    const double combs = time("UpdateWithCombs") - update;
    std::printf("  %-28s %10.1f us  %.2fx  (an update with them %.1f us)\n", "Combs", combs * 1e6,
                combs / update, time("UpdateWithCombs") * 1e6);
    for (const char* name :
         {"CombsAnew", "Isophotes", "HighlightLines", "ReflectionLines", "DeviationMap"}) {
        std::printf("  %-28s %10.1f us  %.2fx\n", name, time(name) * 1e6, time(name) / update);
    }
    // Two curvature evaluations per frame update: the frame's own and none other.
    const double frame = time("FrameUpdate");
    const double extra = (time("CurvaturesExact") - time("CurvaturesQuadratic")) / 1024.0;
    std::printf("Frame update %.2f us; the exact curvatures add %.1f ns to it: %.3fx of the "
                "frame update with the quadratic\n",
                frame * 1e6, extra * 1e9, frame / (frame - extra));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    struct Entry {
        const char* name;
        void (*function)(benchmark::State&);
    };
    const Entry entries[] = {{"FullUpdate", BM_FullUpdate},
                             {"UpdateWithCombs", BM_UpdateWithCombs},
                             {"CombsAnew", BM_CombsAnew},
                             {"Isophotes", BM_Isophotes},
                             {"HighlightLines", BM_HighlightLines},
                             {"ReflectionLines", BM_ReflectionLines},
                             {"DeviationMap", BM_DeviationMap},
                             {"FrameUpdate", BM_FrameUpdate},
                             {"CurvaturesExact", BM_CurvaturesExact},
                             {"CurvaturesQuadratic", BM_CurvaturesQuadratic}};
    for (const Entry& e : entries) {
        benchmark::RegisterBenchmark(e.name, e.function)->Unit(benchmark::kMicrosecond);
    }
    FastestRuns reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

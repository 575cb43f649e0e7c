// Benchmarks of fitting beside Open CASCADE's GeomAPI_PointsToBSplineSurface on the same data in
// the same run: interpolation of 50 x 50 and 200 x 200 grids sampled from a known surface, least
// squares of a 200 x 200 grid at the degrees and pole counts Open CASCADE's approximation
// chooses for a tolerance (max deviation of both, by closest point), 1000 x 1000
// points into 50 x 50 beside reading their point file, and 100,000 scattered points with noise.
// The ratios and deviations are printed after the run, the interpolants' also split by where
// they leave the known surface (outer spans, beside its knots, elsewhere) and measured both ways.
#include "bench/bench_units.h"
#include "io/point_file.h"
#include "io/surface_file_reader.h"
#include "io/surface_file_writer.h"
#include "surface/bspline_surface.h"
#include "surface/point_deviation.h"
#include "surface/surface_fitting.h"

#include <benchmark/benchmark.h>

#include <GeomAPI_PointsToBSplineSurface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// The known surface: bicubic over a 10 x 10 net with relief, about 100 across.
SurfaceFileData knownSurface() {
    SurfaceFileData d;
    d.orderU = 4;
    d.orderV = 4;
    d.grid.assign(10, std::vector<Point3>(10));
    for (int j = 0; j < 10; ++j) {
        for (int i = 0; i < 10; ++i) {
            d.grid[j][i] =
                Point3(11.0 * i, 11.0 * j, 6.0 * std::sin(0.7 * i + 0.3) * std::cos(1.3 * j - 0.2));
        }
    }
    return BSplineSurface(d).toFileData();
}
constexpr double kSize = 100.0;

// s at n x n parameters over [0, 1]^2, uniformly spaced; with halfway, at the (n - 1) x (n - 1)
// parameters halfway between those.
FitGrid sample(const BSplineSurface& s, int n, bool halfway = false) {
    FitGrid g;
    const int side = halfway ? n - 1 : n;
    const double offset = halfway ? 0.5 : 0.0;
    g.rows = side;
    g.columns = side;
    for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
            g.points.push_back(s.pointAt((c + offset) / (n - 1), (r + offset) / (n - 1)));
        }
    }
    return g;
}

FitGrid sample(int n) {
    return sample(BSplineSurface(knownSurface()), n);
}

const FitGrid& grid(int n) {
    static std::map<int, FitGrid> grids;
    auto found = grids.find(n);
    if (found == grids.end()) {
        found = grids.emplace(n, sample(n)).first;
    }
    return found->second;
}

// OCC's array: Points(i, j), i along U (a row's points), j along V.
TColgp_Array2OfPnt occPoints(const FitGrid& g) {
    TColgp_Array2OfPnt points(1, g.columns, 1, g.rows);
    for (int r = 0; r < g.rows; ++r) {
        for (int c = 0; c < g.columns; ++c) {
            const Point3& p = g.at(r, c);
            points.SetValue(c + 1, r + 1, gp_Pnt(p.x, p.y, p.z));
        }
    }
    return points;
}

// Open CASCADE's surface in our record, so that both results are measured alike.
SurfaceFileData fromOcc(const Handle(Geom_BSplineSurface) & s) {
    SurfaceFileData d;
    d.orderU = s->UDegree() + 1;
    d.orderV = s->VDegree() + 1;
    const TColStd_Array1OfReal& uk = s->UKnotSequence();
    const TColStd_Array1OfReal& vk = s->VKnotSequence();
    for (int i = uk.Lower(); i <= uk.Upper(); ++i) {
        d.knotsU.push_back(uk(i));
    }
    for (int i = vk.Lower(); i <= vk.Upper(); ++i) {
        d.knotsV.push_back(vk(i));
    }
    d.grid.assign(static_cast<std::size_t>(s->NbVPoles()),
                  std::vector<Point3>(static_cast<std::size_t>(s->NbUPoles())));
    for (int j = 1; j <= s->NbVPoles(); ++j) {
        for (int i = 1; i <= s->NbUPoles(); ++i) {
            const gp_Pnt p = s->Pole(i, j);
            d.grid[j - 1][i - 1] = Point3(p.X(), p.Y(), p.Z());
        }
    }
    return d;
}

// The distance of each point from the surface by closest point, each search started from the
// nearest of a grid of the surface's samples.
std::vector<double> closestDistances(const SurfaceFileData& s, const std::vector<Point3>& points) {
    const BSplineSurface surface{SurfaceFileData(s)};
    const std::vector<double> range = surface.getParamRanges();
    constexpr int kStarts = 60;
    std::vector<Point3> samples;
    for (int j = 0; j <= kStarts; ++j) {
        for (int i = 0; i <= kStarts; ++i) {
            samples.push_back(surface.pointAt(range[0] + (range[1] - range[0]) * i / kStarts,
                                              range[2] + (range[3] - range[2]) * j / kStarts));
        }
    }
    std::vector<double> distances;
    distances.reserve(points.size());
    for (const Point3& p : points) {
        std::size_t nearest = 0;
        double best = INFINITY;
        for (std::size_t k = 0; k < samples.size(); ++k) {
            const Point3 d = samples[k] - p;
            if (dot(d, d) < best) {
                best = dot(d, d);
                nearest = k;
            }
        }
        double u = range[0] +
                   (range[1] - range[0]) * static_cast<double>(nearest % (kStarts + 1)) / kStarts;
        double v = range[2] +
                   (range[3] - range[2]) * static_cast<double>(nearest / (kStarts + 1)) / kStarts;
        distances.push_back(fittingClosestPoint(s, p, u, v));
    }
    return distances;
}

// The largest distance of the points from the surface by closest point.
double maxDeviation(const SurfaceFileData& s, const FitGrid& g) {
    double worst = 0.0;
    for (double d : closestDistances(s, g.points)) {
        worst = std::max(worst, d);
    }
    return worst;
}

constexpr double kApproxTolerance = 1e-2; // 1e-4 of the size

struct OccChoice {
    int degreeU = 0, degreeV = 0, polesU = 0, polesV = 0;
};
const OccChoice& occChoice() {
    static OccChoice choice = [] {
        GeomAPI_PointsToBSplineSurface fit;
        fit.Init(occPoints(grid(200)), 3, 8, GeomAbs_C2, kApproxTolerance);
        const Handle(Geom_BSplineSurface)& s = fit.Surface();
        return OccChoice{s->UDegree(), s->VDegree(), s->NbUPoles(), s->NbVPoles()};
    }();
    return choice;
}

FitOptions atOccChoice() {
    FitOptions o;
    o.orderU = occChoice().degreeU + 1;
    o.orderV = occChoice().degreeV + 1;
    o.countU = occChoice().polesU;
    o.countV = occChoice().polesV;
    return o;
}

void BM_InterpolateOurs(benchmark::State& state, int n) {
    const FitGrid& g = grid(n);
    for (auto _ : state) {
        FitResult r;
        std::string reason;
        benchmark::DoNotOptimize(interpolateGrid(g, FitOptions(), r, reason));
    }
}
BENCHMARK_CAPTURE(BM_InterpolateOurs, 50, 50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InterpolateOurs, 200, 200)->Unit(benchmark::kMillisecond);

void BM_InterpolateOcc(benchmark::State& state, int n) {
    const TColgp_Array2OfPnt points = occPoints(grid(n));
    for (auto _ : state) {
        GeomAPI_PointsToBSplineSurface fit;
        fit.Interpolate(points, Approx_ChordLength);
        benchmark::DoNotOptimize(fit.Surface().get());
    }
}
BENCHMARK_CAPTURE(BM_InterpolateOcc, 50, 50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_InterpolateOcc, 200, 200)->Unit(benchmark::kMillisecond);

void BM_LeastSquaresOurs(benchmark::State& state) {
    const FitOptions o = atOccChoice();
    for (auto _ : state) {
        FitResult r;
        std::string reason;
        benchmark::DoNotOptimize(approximateGrid(grid(200), o, r, reason));
    }
}
BENCHMARK(BM_LeastSquaresOurs)->Unit(benchmark::kMillisecond);

void BM_LeastSquaresOcc(benchmark::State& state) {
    const TColgp_Array2OfPnt points = occPoints(grid(200));
    for (auto _ : state) {
        GeomAPI_PointsToBSplineSurface fit;
        fit.Init(points, 3, 8, GeomAbs_C2, kApproxTolerance);
        benchmark::DoNotOptimize(fit.Surface().get());
    }
}
BENCHMARK(BM_LeastSquaresOcc)->Unit(benchmark::kMillisecond);

std::string millionPointFile() {
    const std::string path =
        (std::filesystem::temp_directory_path() / "velorin-fitting-bench-1000.xyz").string();
    if (!std::filesystem::exists(path)) {
        std::ofstream out(path);
        char line[128];
        for (const Point3& p : sample(1000).points) {
            std::snprintf(line, sizeof line, "%.17g %.17g %.17g\n", p.x, p.y, p.z);
            out << line;
        }
    }
    return path;
}

void BM_ReadMillionPoints(benchmark::State& state) {
    const std::string path = millionPointFile();
    for (auto _ : state) {
        PointFileReader reader;
        benchmark::DoNotOptimize(reader.read(path));
    }
}
BENCHMARK(BM_ReadMillionPoints)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same million points as the points block of a bicubic surface file, written alike.
std::string millionPointSurfaceFile() {
    const std::string path =
        (std::filesystem::temp_directory_path() / "velorin-fitting-bench-1000.dat").string();
    if (!std::filesystem::exists(path)) {
        SurfaceFileData d;
        d.orderU = d.orderV = 4;
        const FitGrid& g = grid(1000);
        d.grid.assign(1000, std::vector<Point3>(1000));
        for (int r = 0; r < 1000; ++r) {
            for (int c = 0; c < 1000; ++c) {
                d.grid[r][c] = g.at(r, c);
            }
        }
        std::ofstream(path) << surfaceFileText(BSplineSurface(d).toFileData());
    }
    return path;
}

void BM_ReadMillionPointSurface(benchmark::State& state) {
    const std::string path = millionPointSurfaceFile();
    for (auto _ : state) {
        SurfaceFileReader reader;
        benchmark::DoNotOptimize(reader.read(path));
    }
}
BENCHMARK(BM_ReadMillionPointSurface)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_MillionPointsInto50x50(benchmark::State& state) {
    FitOptions o;
    o.countU = 50;
    o.countV = 50;
    for (auto _ : state) {
        FitResult r;
        std::string reason;
        benchmark::DoNotOptimize(approximateGrid(grid(1000), o, r, reason));
    }
}
BENCHMARK(BM_MillionPointsInto50x50)->Unit(benchmark::kMillisecond)->Iterations(1);

// The Deviation map against imported points: a million points of the known surface's grid,
// measured from their 20 x 20 least-squares fit (each point's closest point, started from its
// neighbour's).
void BM_PointDeviationMillion(benchmark::State& state) {
    static const SurfaceFileData fitted = [] {
        FitOptions o;
        o.countU = o.countV = 20;
        FitResult r;
        std::string reason;
        approximateGrid(grid(200), o, r, reason);
        return r.surface;
    }();
    const BSplineSurface surface{SurfaceFileData(fitted)};
    for (auto _ : state) {
        benchmark::DoNotOptimize(pointDeviations(surface, grid(1000).points, 1000));
    }
}
BENCHMARK(BM_PointDeviationMillion)->Unit(benchmark::kMillisecond)->Iterations(1);

struct Scattered {
    std::vector<Point3> points;
    double noise = 1e-3 * kSize;
};
const Scattered& scattered() {
    static Scattered s = [] {
        Scattered out;
        const BSplineSurface surface(knownSurface());
        std::mt19937 random(11);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::normal_distribution<double> noise(0.0, out.noise / std::sqrt(3.0));
        for (int k = 0; k < 100000; ++k) {
            out.points.push_back(surface.pointAt(unit(random), unit(random)) +
                                 Point3(noise(random), noise(random), noise(random)));
        }
        return out;
    }();
    return s;
}

void BM_Scattered100k(benchmark::State& state) {
    FitOptions o;
    o.countU = 12;
    o.countV = 12;
    for (auto _ : state) {
        FitResult r;
        std::string reason;
        benchmark::DoNotOptimize(fitScattered(scattered().points, o, nullptr, r, reason));
    }
}
BENCHMARK(BM_Scattered100k)->Unit(benchmark::kMillisecond)->Iterations(1);

// Where the interpolants leave the known surface, both ways by closest point: the known
// surface's points halfway between the data from the interpolant, split into the outer spans of
// the data (the end conditions), the spans beside the known surface's own interior knots (where
// its third derivatives jump) and the rest; and the interpolant's points, on a lattice four times
// finer than the data, from the known surface.
void printInterpolationBreakdown() {
    const SurfaceFileData known = knownSurface();
    const BSplineSurface knownModel{SurfaceFileData(known)};
    const std::vector<double>& knots = known.knotsU;
    for (int n : {50, 200}) {
        const double h = 1.0 / (n - 1);
        std::vector<Point3> between;
        std::vector<int> region;
        for (int r = 0; r + 1 < n; ++r) {
            for (int c = 0; c + 1 < n; ++c) {
                const double u = (c + 0.5) * h, v = (r + 0.5) * h;
                between.push_back(knownModel.pointAt(u, v));
                const auto nearKnot = [&](double t) {
                    for (std::size_t k = 4; k + 4 < knots.size(); ++k) {
                        if (std::fabs(t - knots[k]) < 1.5 * h) {
                            return true;
                        }
                    }
                    return false;
                };
                region.push_back(c == 0 || r == 0 || c == n - 2 || r == n - 2 ? 0
                                 : nearKnot(u) || nearKnot(v)                 ? 1
                                                                              : 2);
            }
        }
        for (const auto kind : {FitParameterization::ChordLength, FitParameterization::Centripetal,
                                FitParameterization::Uniform}) {
            FitOptions o;
            o.parameterization = kind;
            FitResult fit;
            std::string reason;
            interpolateGrid(grid(n), o, fit, reason);
            const std::vector<double> d = closestDistances(fit.surface, between);
            double worst[3] = {0, 0, 0};
            for (std::size_t k = 0; k < d.size(); ++k) {
                worst[region[k]] = std::max(worst[region[k]], d[k]);
            }
            const BSplineSurface fitted{SurfaceFileData(fit.surface)};
            std::vector<Point3> samples;
            const int lines = 4 * (n - 1) + 1;
            for (int j = 0; j < lines; ++j) {
                for (int i = 0; i < lines; ++i) {
                    samples.push_back(fitted.pointAt(static_cast<double>(i) / (lines - 1),
                                                     static_cast<double>(j) / (lines - 1)));
                }
            }
            double back = 0.0;
            for (double e : closestDistances(known, samples)) {
                back = std::max(back, e);
            }
            const char* names[] = {"chord length", "centripetal", "uniform"};
            std::printf("interpolation %dx%d, %s parameters, by closest point, of the size: known "
                        "surface from ours %.2e in the outer spans, %.2e beside its knots, %.2e "
                        "elsewhere; ours from the known surface %.2e\n",
                        n, n, names[static_cast<int>(kind)], worst[0] / kSize, worst[1] / kSize,
                        worst[2] / kSize, back / kSize);
        }
    }
}

// The same recovery from a known surface of one bicubic patch (no interior knots), which every
// cubic interpolant's spline space holds: what the parameters alone cost, without the third
// derivatives' jumps at the known knots that no R x C interpolant's averaged knots can follow.
void printPatchRecovery() {
    SurfaceFileData net;
    net.orderU = 4;
    net.orderV = 4;
    net.grid.assign(4, std::vector<Point3>(4));
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            net.grid[j][i] = Point3(33.0 * i + 2.0 * j, 33.0 * j,
                                    12.0 * std::sin(1.1 * i + 0.3) * std::cos(0.9 * j - 0.2));
        }
    }
    const BSplineSurface patch(net);
    for (int n : {50, 200}) {
        const FitGrid data = sample(patch, n);
        const FitGrid between = sample(patch, n, true);
        double figures[3] = {0, 0, 0};
        for (const auto kind : {FitParameterization::ChordLength, FitParameterization::Centripetal,
                                FitParameterization::Uniform}) {
            FitOptions o;
            o.parameterization = kind;
            FitResult fit;
            std::string reason;
            interpolateGrid(data, o, fit, reason);
            figures[static_cast<int>(kind)] = maxDeviation(fit.surface, between) / kSize;
        }
        GeomAPI_PointsToBSplineSurface occ;
        occ.Interpolate(occPoints(data), Approx_ChordLength);
        std::printf(
            "interpolation %dx%d of a known surface of one bicubic patch, by closest point, "
            "of the size: the patch between the data within %.2e (chord length), %.2e "
            "(centripetal), %.2e (uniform parameters, those it was sampled at), %.2e (Open "
            "CASCADE)\n",
            n, n, figures[0], figures[1], figures[2],
            maxDeviation(fromOcc(occ.Surface()), between) / kSize);
    }
}

// Quality, measured once: the interpolants against the known surface between the data, the
// least squares of both at Open CASCADE's choice, and the scattered RMS against the noise.
void printQuality() {
    const BSplineSurface known(knownSurface());
    for (int n : {50, 200}) {
        FitResult ours, uniform;
        std::string reason;
        interpolateGrid(grid(n), FitOptions(), ours, reason);
        FitOptions u;
        u.parameterization = FitParameterization::Uniform;
        interpolateGrid(grid(n), u, uniform, reason);
        GeomAPI_PointsToBSplineSurface occ;
        occ.Interpolate(occPoints(grid(n)), Approx_ChordLength);
        // The known surface's points between the data, against each interpolant.
        const FitGrid between = sample(known, n, true);
        std::printf(
            "interpolation %dx%d: through the data %.2e of the size; known surface "
            "between the data within %.2e (ours), %.2e (ours, uniform parameters) and %.2e (Open "
            "CASCADE) of the size\n",
            n, n, ours.maxDeviation / kSize, maxDeviation(ours.surface, between) / kSize,
            maxDeviation(uniform.surface, between) / kSize,
            maxDeviation(fromOcc(occ.Surface()), between) / kSize);
    }
    printInterpolationBreakdown();
    printPatchRecovery();
    const OccChoice& c = occChoice();
    GeomAPI_PointsToBSplineSurface occ;
    occ.Init(occPoints(grid(200)), 3, 8, GeomAbs_C2, kApproxTolerance);
    const double occMax = maxDeviation(fromOcc(occ.Surface()), grid(200));

    for (const auto& [rounds, minimax] : {std::pair{0, 0}, std::pair{4, 0}, std::pair{4, 6}}) {
        FitOptions o = atOccChoice();
        o.correctionRounds = rounds;
        o.minimaxRounds = minimax;
        FitResult ours;
        std::string reason;
        approximateGrid(grid(200), o, ours, reason);
        std::printf("least squares 200x200 at Open CASCADE's degrees %d %d and poles %d x %d "
                    "(tolerance %g), %d correction and %d minimax rounds (%d fits more): max "
                    "deviation %.3e (ours), "
                    "%.3e (Open CASCADE), ratio %.2f\n",
                    c.degreeU, c.degreeV, c.polesU, c.polesV, kApproxTolerance, rounds, minimax,
                    ours.rounds, maxDeviation(ours.surface, grid(200)), occMax,
                    maxDeviation(ours.surface, grid(200)) / occMax);
    }
    FitOptions o;
    o.countU = 12;
    o.countV = 12;
    FitResult s;
    std::string reason;
    fitScattered(scattered().points, o, nullptr, s, reason);
    std::printf("scattered 100000 points, noise %.3g: RMS %.3g (%.2fx the noise), max %.3g, "
                "%d rounds\n",
                scattered().noise, s.rmsDeviation, s.rmsDeviation / scattered().noise,
                s.maxDeviation, s.rounds);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    FastestRuns reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ratio = [&](const char* ours, const char* theirs) {
        return reporter.seconds(ours) / reporter.seconds(theirs);
    };
    std::printf("\ninterpolation 50x50: %.2fx Open CASCADE's time; 200x200: %.2fx\n",
                ratio("BM_InterpolateOurs/50", "BM_InterpolateOcc/50"),
                ratio("BM_InterpolateOurs/200", "BM_InterpolateOcc/200"));
    std::printf("least squares 200x200: %.2fx Open CASCADE's time\n",
                ratio("BM_LeastSquaresOurs", "BM_LeastSquaresOcc"));
    std::printf("reading a million points: the point file %.2fx the time of the surface file "
                "with them as its points block\n",
                ratio("BM_ReadMillionPoints", "BM_ReadMillionPointSurface"));
    std::printf("a million points' deviation from a surface: %.2fx the time of reading them\n",
                ratio("BM_PointDeviationMillion", "BM_ReadMillionPoints"));
    std::printf("1000x1000 into 50x50: %.2fx the time of reading the point file\n",
                ratio("BM_MillionPointsInto50x50", "BM_ReadMillionPoints"));
    printQuality();
    return 0;
}

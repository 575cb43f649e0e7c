// Benchmarks of real CAD files: the faces listing and the import of the default face beside
// Open CASCADE's own read and transfer of the same file, on the largest sample (a part of 160
// faces) and a part of 22. The ratios are printed after the run. The samples are those of the
// shared folder beside the repository (../shared/real-cad-samples), or of VELORIN_CAD_SAMPLES.
#include "exchange/exchange.h"
#include "exchange/occt_support.h"

#include <benchmark/benchmark.h>

#include <STEPControl_Reader.hxx>
#include <TopoDS_Shape.hxx>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

const char* const kSamples[] = {"as1-tu-203.stp", "MAINBODY_FRONT.stp"};

std::string samplePath(const std::string& name) {
    const char* other = std::getenv("VELORIN_CAD_SAMPLES");
    const std::string folder =
        other != nullptr && *other != '\0'
            ? std::string(other)
            : std::string(VELORIN_SOURCE_DIR) + "/../shared/real-cad-samples";
    return folder + "/" + name;
}

void BM_Faces(benchmark::State& state, std::string path) {
    for (auto _ : state) {
        const FaceList list = listFaces(path);
        if (!list.ok) {
            state.SkipWithError(list.error.c_str());
        }
        benchmark::DoNotOptimize(list.faces.data());
    }
}

void BM_Import(benchmark::State& state, std::string path) {
    // Once untimed: a listing run before keeps its read for the next import, which this one
    // takes, so the timed imports read the file themselves.
    importSurface(path);
    for (auto _ : state) {
        const ImportResult result = importSurface(path);
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
        }
        benchmark::DoNotOptimize(result.data.grid.data());
    }
}

// The editor's Import: the listing for the face dialog, then the face chosen.
void BM_FacesThenImport(benchmark::State& state, std::string path) {
    for (auto _ : state) {
        const FaceList list = listFaces(path);
        ImportOptions options;
        options.face = list.defaultFace;
        const ImportResult result = importSurface(path, options);
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
        }
        benchmark::DoNotOptimize(result.data.grid.data());
    }
}

void BM_OcctRead(benchmark::State& state, std::string path) {
    occt::prepare();
    for (auto _ : state) {
        STEPControl_Reader reader;
        reader.ReadFile(path.c_str());
        reader.TransferRoots();
        const TopoDS_Shape shape = reader.OneShape();
        benchmark::DoNotOptimize(&shape);
    }
}

// Keeps each benchmark's fastest run: on a shared machine other work only ever adds time.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const double seconds = run.real_accumulated_time / run.iterations;
            double& fastest = this->fastest[run.run_name.function_name];
            if (fastest == 0.0 || seconds < fastest) {
                fastest = seconds;
            }
        }
    }

    void printTable() const {
        std::printf("\nReal CAD files: ours beside Open CASCADE's read and transfer\n");
        for (const char* sample : kSamples) {
            const std::string s = sample;
            const double occt = time("OcctRead/" + s);
            std::printf("  %-20s Open CASCADE %7.1f ms; faces %7.1f ms (%.2fx); import %7.1f ms "
                        "(%.2fx); faces then import %7.1f ms (%.2fx)\n",
                        sample, occt * 1e3, time("Faces/" + s) * 1e3, time("Faces/" + s) / occt,
                        time("Import/" + s) * 1e3, time("Import/" + s) / occt,
                        time("FacesThenImport/" + s) * 1e3, time("FacesThenImport/" + s) / occt);
        }
    }

private:
    double time(const std::string& name) const {
        const auto found = fastest.find(name);
        return found == fastest.end() ? NAN : found->second;
    }

    std::map<std::string, double> fastest;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    for (const char* sample : kSamples) {
        const std::string path = samplePath(sample);
        if (!std::filesystem::exists(path)) {
            std::printf("skipped: no real CAD sample %s\n", path.c_str());
            return 0;
        }
        const std::string s = sample;
        using Benchmark = void (*)(benchmark::State&, std::string);
        const std::pair<const char*, Benchmark> benchmarks[] = {
            {"Faces/", BM_Faces},
            {"Import/", BM_Import},
            {"FacesThenImport/", BM_FacesThenImport},
            {"OcctRead/", BM_OcctRead}};
        for (const auto& [name, function] : benchmarks) {
            benchmark::RegisterBenchmark((name + s).c_str(), function, path)
                ->Unit(benchmark::kMillisecond)
                ->Repetitions(5);
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTable();
    benchmark::Shutdown();
    return 0;
}

// Benchmarks of real CAD files: the faces listing and the import of the default face beside
// Open CASCADE's own read and transfer of the same file, on the largest sample (a part of 160
// faces) and a part of 22. The ratios are printed after the run. Each runs through a new
// translator (what a one-off command pays: about 35 ms of loading Open CASCADE's libraries),
// through a translator prepared ahead as the editor does while the user chooses the file, and
// (to show the work itself) in this process. The samples are those of the
// shared folder beside the repository (../shared/real-cad-samples), or of VELORIN_CAD_SAMPLES.
#include "exchange/cad_files.h"
#include "exchange/exchange.h"
#include "exchange/occt_support.h"

#include <benchmark/benchmark.h>

#include <STEPControl_Reader.hxx>
#include <TopoDS_Shape.hxx>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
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

// The editor's Import: the listing for the face dialog, then the face chosen, from the one
// translator that read the file.
void BM_FacesThenImport(benchmark::State& state, std::string path) {
    for (auto _ : state) {
        FaceSession session;
        const FaceList list = session.list(path);
        ImportOptions options;
        options.face = list.defaultFace;
        const ImportResult result = session.import(options);
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
        }
        benchmark::DoNotOptimize(result.data.grid.data());
    }
}

void BM_FacesHere(benchmark::State& state, std::string path) {
    for (auto _ : state) {
        const FaceList list = listCadFaces(path, ExchangeFormat::Step, {});
        benchmark::DoNotOptimize(list.faces.data());
    }
}

void BM_ImportHere(benchmark::State& state, std::string path) {
    for (auto _ : state) {
        const ImportResult result = importCadFile(path, ExchangeFormat::Step, {});
        benchmark::DoNotOptimize(result.data.grid.data());
    }
}

// As the editor runs them: a translator started while the user chooses the file (a fraction
// of a second, untimed here), then the listing and the face chosen from it.
void chooseFile() {
    prepareTranslator();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

void BM_FacesPrepared(benchmark::State& state, std::string path) {
    for (auto _ : state) {
        state.PauseTiming();
        chooseFile();
        state.ResumeTiming();
        FaceSession session;
        const FaceList list = session.list(path);
        if (!list.ok) {
            state.SkipWithError(list.error.c_str());
        }
        benchmark::DoNotOptimize(list.faces.data());
    }
}

void BM_FacesThenImportPrepared(benchmark::State& state, std::string path) {
    for (auto _ : state) {
        state.PauseTiming();
        chooseFile();
        state.ResumeTiming();
        FaceSession session;
        const FaceList list = session.list(path);
        ImportOptions options;
        options.face = list.defaultFace;
        const ImportResult result = session.import(options);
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
            const auto column = [&](const char* label, const std::string& name) {
                std::printf("    %-44s %7.1f ms (%.2fx)\n", label, time(name + s) * 1e3,
                            time(name + s) / occt);
            };
            std::printf("  %s: Open CASCADE %.1f ms\n", sample, occt * 1e3);
            column("faces, a new translator", "Faces/");
            column("import, a new translator", "Import/");
            column("faces then import, a new translator", "FacesThenImport/");
            column("faces, the translator prepared", "FacesPrepared/");
            column("faces then import, the translator prepared", "FacesThenImportPrepared/");
            column("faces in this process", "FacesHere/");
            column("import in this process", "ImportHere/");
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
            {"FacesHere/", BM_FacesHere},
            {"ImportHere/", BM_ImportHere},
            {"FacesPrepared/", BM_FacesPrepared},
            {"FacesThenImportPrepared/", BM_FacesThenImportPrepared},
            {"OcctRead/", BM_OcctRead}};
        for (const auto& [name, function] : benchmarks) {
            benchmark::internal::Benchmark* b =
                benchmark::RegisterBenchmark((name + s).c_str(), function, path)
                    ->Unit(benchmark::kMillisecond)
                    ->Repetitions(5);
            // Each prepared run waits for the translator untimed.
            if (std::string(name).find("Prepared") != std::string::npos) {
                b->Iterations(8);
            }
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTable();
    benchmark::Shutdown();
    return 0;
}

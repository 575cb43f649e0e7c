// Benchmarks of exchange/: the OBJ export of a 1000 x 1000 sample grid beside writing the same
// numbers with std::to_chars into one buffer and one write, and STEP and IGES out and in of a
// 200 x 200 surface beside Open CASCADE's own transfer of the same face and file. The ratios are
// printed after the run.
#include "exchange/cad_surface.h"
#include "exchange/exchange.h"
#include "exchange/mesh_files.h"
#include "exchange/occt_support.h"
#include "surface/bspline_surface.h"

#include <benchmark/benchmark.h>

#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <IGESData_IGESWriter.hxx>
#include <IGESSelect_WorkLibrary.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <TopoDS_Shape.hxx>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Cells in each direction. The samples are one more each way, 1001 x 1001 = 1,002,001, and the
// cells make 2,000,000 triangles.
constexpr int kMeshCells = 1000;
// Control points in each direction, 40,000 in all.
constexpr int kCadGrid = 200;

// A bicubic surface over an n x n grid of control points with a gentle relief, with its
// default clamped uniform knots.
SurfaceFileData bumpySurface(int n) {
    SurfaceFileData data;
    // Order 4 is degree 3, a cubic.
    data.orderU = 4;
    data.orderV = 4;
    data.grid.assign(n, std::vector<Point3>(n));
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            data.grid[j][i] = Point3(i, j, std::sin(0.7 * i + 0.3) * std::cos(1.3 * j - 0.2));
        }
    }
    // No knots were set above; the trip through BSplineSurface returns data that has them.
    return BSplineSurface(data).toFileData();
}

// The names are fixed, so benchmarks that ask for the same name share one file, and main can find
// the files again to remove them.
std::string scratchPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("velorin-exchange-bench-" + name)).string();
}

// The floor: the numbers of the same OBJ, formatted into one buffer, then one write.
void BM_ObjFloor(benchmark::State& state) {
    const BSplineSurface surface(bumpySurface(50));
    SurfaceSamples samples;
    std::string error;
    // Sampled before the loop, so the floor's time holds only formatting and writing.
    sampleSurface(surface.toFileData(), kMeshCells, kMeshCells, {{}, 0.0, 1.0}, samples, error);
    const std::size_t width = kMeshCells + 1;
    // 400 bytes for each sample is more than its lines can need. A double takes at most 24
    // characters and an index here at most 7, so "v" needs 77, "vn" 78, "vt" 53 and the two faces
    // 74 each, 356 together. The separators below are stored without a check against the end, so a
    // longer line format needs a new count.
    const std::size_t size = samples.points.size() * 400;
    const std::string path = scratchPath("floor.obj");
    for (auto _ : state) {
        // A fresh buffer, as for any file written once: its pages are touched for the first time.
        const std::unique_ptr<char[]> buffer(new char[size]);
        char* p = buffer.get();
        char* const end = buffer.get() + size;
        // Writes one line: a tag of n characters, then three numbers parted by spaces. It moves p,
        // which it shares with the code around it.
        const auto triple = [&](const char* tag, std::size_t n, const Point3& v) {
            std::copy(tag, tag + n, p);
            p += n;
            p = std::to_chars(p, end, v.x).ptr;
            *p++ = ' ';
            p = std::to_chars(p, end, v.y).ptr;
            *p++ = ' ';
            p = std::to_chars(p, end, v.z).ptr;
            *p++ = '\n';
        };
        for (const Point3& v : samples.points) {
            triple("v ", 2, v);
        }
        // i runs fastest, the same numbering the faces use below.
        for (std::size_t j = 0; j < width; ++j) {
            for (std::size_t i = 0; i < width; ++i) {
                *p++ = 'v';
                *p++ = 't';
                *p++ = ' ';
                p = std::to_chars(p, end, static_cast<double>(i) / kMeshCells).ptr;
                *p++ = ' ';
                p = std::to_chars(p, end, static_cast<double>(j) / kMeshCells).ptr;
                *p++ = '\n';
            }
        }
        for (const Point3& n : samples.normals) {
            triple("vn ", 3, n);
        }
        // Writes " k/k/k". One index serves position, texture coordinate and normal because the
        // three lists have the same order.
        const auto corner = [&](std::size_t k) {
            *p++ = ' ';
            p = std::to_chars(p, end, k).ptr;
            *p++ = '/';
            p = std::to_chars(p, end, k).ptr;
            *p++ = '/';
            p = std::to_chars(p, end, k).ptr;
        };
        for (std::size_t j = 0; j < kMeshCells; ++j) {
            for (std::size_t i = 0; i < kMeshCells; ++i) {
                // OBJ counts from 1, hence the + 1. The first cell has a = 1 and gives the
                // triangles 1, 2, 1003 and 1, 1003, 1002, which share the diagonal from 1 to 1003.
                const std::size_t a = j * width + i + 1;
                *p++ = 'f';
                corner(a);
                corner(a + 1);
                corner(a + 1 + width);
                *p++ = '\n';
                *p++ = 'f';
                corner(a);
                corner(a + 1 + width);
                corner(a + width);
                *p++ = '\n';
            }
        }
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const char* out = buffer.get();
        // write may take fewer bytes than it was offered, so the loop goes on from where it
        // stopped. A result of zero or less marks the run as failed, which keeps it out of the
        // reporter's times.
        while (out < p) {
            const ssize_t written = ::write(fd, out, static_cast<std::size_t>(p - out));
            if (written <= 0) {
                state.SkipWithError("write failed");
                break;
            }
            out += written;
        }
        ::close(fd);
    }
    std::filesystem::remove(path);
}

// The whole export: sampling, the text and the safe save.
void BM_ObjExport(benchmark::State& state) {
    const BSplineSurface surface(bumpySurface(50));
    ExportOptions options;
    options.cellsU = options.cellsV = kMeshCells;
    const std::string path = scratchPath("ours.obj");
    for (auto _ : state) {
        std::string error;
        // A failed export marks the run with its error, and the reporter then leaves it out of the
        // ratios.
        if (!exportSurface(surface, path, ExchangeFormat::Obj, options, error)) {
            state.SkipWithError(error.c_str());
        }
    }
    std::filesystem::remove(path);
}

// Its parts: the samples alone, and the text of given samples.
void BM_ObjSampling(benchmark::State& state) {
    const SurfaceFileData data = bumpySurface(50);
    for (auto _ : state) {
        // Made anew in each iteration, so the allocation of the samples is part of the time.
        SurfaceSamples samples;
        std::string error;
        sampleSurface(data, kMeshCells, kMeshCells, {{}, 0.0, 1.0}, samples, error);
        // Keeps the compiler from dropping work whose result nobody reads.
        benchmark::DoNotOptimize(samples.points.data());
    }
}

void BM_ObjText(benchmark::State& state) {
    SurfaceSamples samples;
    std::string error;
    // Sampled once outside the loop, which leaves only the making of the text to be timed.
    sampleSurface(bumpySurface(50), kMeshCells, kMeshCells, {{}, 0.0, 1.0}, samples, error);
    for (auto _ : state) {
        std::string text;
        objText(samples, "bench", "bench", {{}, 0.0, 1.0}, text);
        benchmark::DoNotOptimize(text.data());
    }
}

// Every format other than STEP gets "igs". The clean-up list in main spells out the names that
// result, so the two have to agree.
const char* extensionOf(ExchangeFormat format) {
    return format == ExchangeFormat::Step ? "step" : "igs";
}

// Leaves its file behind for main to remove, as the import benchmarks write to the same path.
void BM_CadExport(benchmark::State& state, ExchangeFormat format) {
    const BSplineSurface surface(bumpySurface(kCadGrid));
    const std::string path = scratchPath(std::string("ours.") + extensionOf(format));
    for (auto _ : state) {
        std::string error;
        if (!exportSurface(surface, path, format, {}, error)) {
            state.SkipWithError(error.c_str());
        }
    }
}

// Open CASCADE's own transfer and file writing of the same face, made beforehand: with its own
// digits (12 for STEP, 9 for IGES), or with all seventeen as ours, printed the way ours is.
void BM_OcctWrite(benchmark::State& state, ExchangeFormat format, bool allDigits) {
    std::string error;
    // The face is built once before the loop, so turning our data into Open CASCADE's geometry is
    // not charged to its writer.
    const TopoDS_Face face = wholeFace(toGeomSurface(bumpySurface(kCadGrid), error), error);
    const std::string path = scratchPath(std::string("occt.") + extensionOf(format));
    occt::prepare();
    for (auto _ : state) {
        if (format == ExchangeFormat::Step) {
            STEPControl_Writer writer;
            writer.Transfer(face, STEPControl_AsIs);
            // Without allDigits the library's own Write does the whole job, and continue skips the
            // printing below.
            if (!allDigits) {
                writer.Write(path.c_str());
                continue;
            }
            StepData_StepWriter printer(writer.Model());
            // One digit before the point and sixteen after it make seventeen, enough to read back
            // the same double: 0.1 is printed as 1.0000000000000001E-01. The format has to be set
            // before SendModel, which turns the numbers into text.
            printer.FloatWriter().SetFormat("%.16E");
            printer.SendModel(Handle(StepData_Protocol)::DownCast(writer.Model()->Protocol()));
            // The stream closes at the end of this block, so flushing the file falls within the
            // timed iteration.
            std::ofstream out(path);
            printer.Print(out);
        } else {
            IGESControl_Controller::Init();
            IGESControl_Writer writer("MM", 0);
            writer.AddShape(face);
            // Completes the model, so it has to come after AddShape and before either way of
            // writing.
            writer.ComputeModel();
            if (!allDigits) {
                writer.Write(path.c_str());
                continue;
            }
            IGESData_IGESWriter printer(writer.Model());
            printer.FloatWriter().SetFormat("%.16E");
            printer.SendModel(IGESSelect_WorkLibrary::DefineProtocol());
            std::ofstream out(path);
            printer.Print(out);
        }
    }
}

// Both read the file our export wrote.
void BM_CadImport(benchmark::State& state, ExchangeFormat format) {
    const std::string path = scratchPath(std::string("ours.") + extensionOf(format));
    std::string error;
    // Writes its own input before the timing starts, so the benchmark also works when a filter
    // leaves the export benchmarks out.
    exportSurface(BSplineSurface(bumpySurface(kCadGrid)), path, format, {}, error);
    for (auto _ : state) {
        const ImportResult result = importSurface(path);
        if (!result.ok) {
            state.SkipWithError(result.error.c_str());
        }
        benchmark::DoNotOptimize(result.data.grid.data());
    }
}

void BM_OcctRead(benchmark::State& state, ExchangeFormat format) {
    const std::string path = scratchPath(std::string("ours.") + extensionOf(format));
    std::string error;
    // The same surface, path and options as in BM_CadImport, so both readers are timed on equal
    // input.
    exportSurface(BSplineSurface(bumpySurface(kCadGrid)), path, format, {}, error);
    occt::prepare();
    for (auto _ : state) {
        // New readers in each iteration, so nothing loaded earlier is carried over. Both are built
        // whatever the format, and the reference picks the one that is used.
        STEPControl_Reader step;
        IGESControl_Reader iges;
        XSControl_Reader& reader = format == ExchangeFormat::Step
                                       ? static_cast<XSControl_Reader&>(step)
                                       : static_cast<XSControl_Reader&>(iges);
        // The order matters: ReadFile loads the file, TransferRoots turns its entities into
        // shapes, and OneShape gathers those into one.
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
            // With repetitions the library also reports aggregates such as the mean and the
            // standard deviation. These are no measured runs, and a small deviation would pass for
            // the fastest time.
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            // The accumulated time is in seconds whatever unit the benchmark displays, so no
            // conversion is needed.
            const double seconds = run.real_accumulated_time / run.iterations;
            // Indexing adds a missing name with 0.0, which the test below reads as not measured
            // yet. Runs of 0.9, 0.7 and 0.8 s leave 0.7. The function name comes without the
            // suffixes for iterations and repetitions, so it equals the name given at
            // registration.
            double& fastest = this->fastest[run.run_name.function_name];
            if (fastest == 0.0 || seconds < fastest) {
                fastest = seconds;
            }
        }
    }

    // Prints the comparison from the fastest times, so it has to be called after the benchmarks
    // have run. Each ratio is our time over the other's: 300 ms against a floor of 200 ms prints
    // 1.50x.
    void printTables() const {
        std::printf("\nOBJ of %d x %d cells (%d x %d samples)\n", kMeshCells, kMeshCells,
                    kMeshCells + 1, kMeshCells + 1);
        const double floor = time("ObjFloor");
        std::printf("  std::to_chars into one buffer, one write  %8.1f ms\n", floor * 1e3);
        std::printf("  ours: sampling, text, safe save           %8.1f ms  (%.2fx the floor)\n",
                    time("ObjExport") * 1e3, time("ObjExport") / floor);
        std::printf("    of which the sampling                   %8.1f ms\n",
                    time("ObjSampling") * 1e3);
        std::printf("    of which the text                       %8.1f ms\n",
                    time("ObjText") * 1e3);
        std::printf("\n%d x %d bicubic surface, one face\n", kCadGrid, kCadGrid);
        // These names are joined into the keys looked up below, so they must match what formatName
        // gives in registerAll.
        for (const char* format : {"STEP", "IGES"}) {
            const std::string f = format;
            std::printf("  %s out: ours %8.1f ms, Open CASCADE's own %8.1f ms (%.2fx), its own "
                        "with all digits %8.1f ms (%.2fx)\n",
                        format, time("Export/" + f) * 1e3, time("OcctWrite/" + f) * 1e3,
                        time("Export/" + f) / time("OcctWrite/" + f),
                        time("OcctWriteAllDigits/" + f) * 1e3,
                        time("Export/" + f) / time("OcctWriteAllDigits/" + f));
            std::printf("  %s in:  ours %8.1f ms, Open CASCADE's own %8.1f ms (%.2fx)\n", format,
                        time("Import/" + f) * 1e3, time("OcctRead/" + f) * 1e3,
                        time("Import/" + f) / time("OcctRead/" + f));
        }
    }

private:
    // A benchmark that was filtered out or failed gives NaN, which carries through the ratios and
    // shows up as such in the table instead of as a time of zero.
    double time(const std::string& name) const {
        const auto found = fastest.find(name);
        return found == fastest.end() ? NAN : found->second;
    }

    std::map<std::string, double> fastest;
};

void registerAll() {
    // Each benchmark runs three times with a single iteration, and the reporter keeps the best of
    // the three. Arguments after the function are passed on to it behind the state.
    const auto add = [](const std::string& name, auto function, auto... args) {
        benchmark::RegisterBenchmark(name.c_str(), function, args...)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(3);
    };
    // printTables looks the times up by these names, so a name changed here has to be changed
    // there as well.
    add("ObjFloor", BM_ObjFloor);
    add("ObjExport", BM_ObjExport);
    add("ObjSampling", BM_ObjSampling);
    add("ObjText", BM_ObjText);
    for (ExchangeFormat format : {ExchangeFormat::Step, ExchangeFormat::Iges}) {
        const std::string f = formatName(format);
        add("Export/" + f, BM_CadExport, format);
        add("OcctWrite/" + f, BM_OcctWrite, format, false);
        add("OcctWriteAllDigits/" + f, BM_OcctWrite, format, true);
        add("Import/" + f, BM_CadImport, format);
        add("OcctRead/" + f, BM_OcctRead, format);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Registration has to come before the run, which only knows the benchmarks registered by then.
    registerAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printTables();
    benchmark::Shutdown();
    // The STEP and IGES files are removed only here, after every benchmark that shares them.
    // Removing a file that was never written is no error, so a filtered run ends normally too.
    for (const char* name : {"ours.step", "ours.igs", "occt.step", "occt.igs"}) {
        std::filesystem::remove(scratchPath(name));
    }
    return 0;
}

// The reader and the first update after Open on a 1000 x 1000 grid: in-process benchmarks of
// the parse and the updates, then whole processes of velorin-tool check and curves against a
// plain whole-buffer reader, with their peak memory, and the ratios the reader is held to.
#include "bench/bench_units.h"
#include "bench/floor_reader.h"
#include "io/atomic_write.h"
#include "io/surface_file_reader.h"
#include "render/display_table.h"
#include "surface/bspline_surface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Points along each side, so a million in all: kGridBytes comes to 24 x 1000 x 1000 = 24,000,000
// bytes, the unit in which check's memory growth is counted at the end.
constexpr int kSide = 1000;
// The grid as the issue counts it: three doubles per point.
constexpr double kGridBytes = 24.0 * kSide * kSide;

// Coordinates with all their digits, as a grid computed elsewhere has them.
SurfaceFileData bigData() {
    SurfaceFileData data;
    data.orderU = 4;
    data.orderV = 4;
    data.grid.assign(kSide, std::vector<Point3>(kSide));
    for (int j = 0; j < kSide; ++j) {
        for (int i = 0; i < kSide; ++i) {
            // Row j, column i. Thirds and sevenths rarely end in binary or decimal, so i = 1 gives
            // 0.333... and the written file makes the parsers work through long numbers rather
            // than short ones.
            data.grid[j][i] = Point3(i / 3.0, j / 7.0, std::sin(0.7 * i + 0.3) * std::cos(1.3 * j));
        }
    }
    return data;
}

struct Files {
    std::filesystem::path folder;
    std::string big;
    std::string tiny;
};

// Google Benchmark passes a benchmark nothing but its State, so the paths are shared through this
// one instance. writeFiles must fill it before a parse benchmark or printWholeProcesses reads it.
Files& files() {
    static Files f;
    return f;
}

// mkdtemp overwrites the six X's inside templ, so templ names the new folder only after the call.
// Failure ends the program, since each later step needs both files.
void writeFiles() {
    std::string templ = (std::filesystem::temp_directory_path() / "velorin-reader-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    Files& f = files();
    f.folder = templ;
    f.big = (f.folder / "big.dat").string();
    f.tiny = (f.folder / "tiny.dat").string();
    std::string error;
    SurfaceFileData tiny;
    // Order 2 on 2 x 2 points, a single bilinear patch: reading it costs next to nothing beyond
    // the program itself, which makes its peak memory the baseline for the big file's.
    tiny.orderU = tiny.orderV = 2;
    tiny.grid = {{{0, 0, 0}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 1}}};
    if (!writeFileReplacing(f.big, BSplineSurface(bigData()).toFileText(), error) ||
        !writeFileReplacing(f.tiny, BSplineSurface(tiny).toFileText(), error)) {
        std::fprintf(stderr, "cannot write the test files: %s\n", error.c_str());
        std::exit(1);
    }
}

// The grid is built and destroyed inside the loop, so its allocation and release count as part of
// each parse, as they do in BM_ParseReader.
void BM_ParseFloor(benchmark::State& state) {
    for (auto _ : state) {
        SurfaceFileData data;
        if (!bench::readFloor(files().big, data)) {
            state.SkipWithError("the floor reader failed");
            return;
        }
        benchmark::DoNotOptimize(data.grid.data());
    }
}

void BM_ParseReader(benchmark::State& state) {
    for (auto _ : state) {
        SurfaceFileReader reader;
        if (!reader.read(files().big)) {
            state.SkipWithError(reader.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(reader.data.grid.data());
    }
}

// The update right after Open: the surface built from the file's data and assigned, as the
// editor does, then updated; only the update is timed.
void BM_FirstUpdate(benchmark::State& state) {
    // Made once, outside the loop. Each round hands the surface a copy, so the source is still
    // whole for the next one.
    const SurfaceFileData data = bigData();
    BSplineSurface surface;
    for (auto _ : state) {
        // The previous round's surface and display objects go before the new surface is made.
        // Otherwise the timed update could meet display objects left from the round before.
        surface.reset();
        freeAllDisplayObjects();
        surface = BSplineSurface(SurfaceFileData(data));
        const auto start = std::chrono::steady_clock::now();
        surface.update();
        const auto stop = std::chrono::steady_clock::now();
        // Reports only the span around update(). It takes effect because main registers this
        // benchmark with UseManualTime; the copying and clearing above stay out of the figure.
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    }
    freeAllDisplayObjects();
}

void BM_SteadyUpdate(benchmark::State& state) {
    freeAllDisplayObjects();
    BSplineSurface surface(bigData());
    // One update before the loop takes the first-time costs, so the timed ones repeat on a surface
    // already updated.
    surface.update();
    for (auto _ : state) {
        surface.update();
    }
    freeAllDisplayObjects();
}

// NaN marks a run that failed. The struct crosses the spawner's pipe as raw bytes, so it must stay
// trivially copyable: no strings, no pointers.
struct ProcessRun {
    double seconds = NAN;
    double peakBytes = NAN;
};

// Runs argv with standard output discarded; wall time and peak resident memory of the child. A
// child counts the memory of the process it was forked from until it runs its program, so the
// runs are forked from a small process started before this one holds any data.
ProcessRun runProcess(std::vector<std::string> argv) {
    // execv wants writable, null-terminated pointers. They point into argv's own strings, which is
    // why argv is taken by value and must not change before the fork.
    std::vector<char*> cargv;
    for (std::string& a : argv) {
        cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        // Only descriptor 1 is redirected, so the program's error messages still show. A failure
        // here or in execv leaves with 127, which the parent sees as a failed run; _exit skips
        // flushing stdio buffers copied from the parent.
        const int null = ::open("/dev/null", O_WRONLY);
        if (null < 0 || ::dup2(null, 1) < 0) {
            ::_exit(127);
        }
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 returns the usage of this one child, whereas getrusage for all children would keep the
    // largest peak of earlier runs. A signal or a nonzero exit code gives the NaN result.
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0].c_str());
        return {};
    }
    const auto stop = std::chrono::steady_clock::now();
    // Linux gives ru_maxrss in units of 1024 bytes: 24,000 becomes 24,576,000 bytes. The time runs
    // from before the fork until the child has been waited for, so process start and teardown are
    // included.
    return {std::chrono::duration<double>(stop - start).count(),
            static_cast<double>(usage.ru_maxrss) * 1024.0};
}

// The small process that runs the measured programs: it reads one command at a time (its
// arguments, each ended by a NUL, then an empty one) and answers with the run's figures.
class Spawner {
public:
    // Each side closes the pipe ends it does not use. Were the child to keep its copy of the
    // commands' write end, it would never see end of input, and stop() would wait forever.
    void start() {
        int commands[2];
        int answers[2];
        if (::pipe(commands) != 0 || ::pipe(answers) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(commands[1]);
            ::close(answers[0]);
            serve(commands[0], answers[1]);
            ::_exit(0);
        }
        ::close(commands[0]);
        ::close(answers[1]);
        to_ = commands[1];
        from_ = answers[0];
        pid_ = child;
    }
    // Blocks until the program has finished, so runs never overlap. {"tool", "check"} is sent as
    // tool NUL check NUL NUL; an empty argument would be taken for the end of the command, so none
    // may be passed.
    ProcessRun run(const std::vector<std::string>& argv) {
        std::string message;
        for (const std::string& a : argv) {
            message += a;
            message += '\0';
        }
        message += '\0';
        ProcessRun result;
        if (::write(to_, message.data(), message.size()) != static_cast<ssize_t>(message.size()) ||
            ::read(from_, &result, sizeof result) != static_cast<ssize_t>(sizeof result)) {
            std::perror("spawner");
        }
        return result;
    }
    // The pipe is closed before the wait: end of input is what makes serve() return and the child
    // exit.
    void stop() {
        ::close(to_);
        ::close(from_);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    static void serve(int in, int out) {
        std::vector<std::string> argv;
        std::string current;
        char c = 0;
        // Read byte by byte until end of input. A NUL after some characters ends an argument; a
        // NUL with nothing collected ends the command and starts the run.
        while (::read(in, &c, 1) == 1) {
            if (c != '\0') {
                current += c;
            } else if (!current.empty()) {
                argv.push_back(current);
                current.clear();
            } else {
                const ProcessRun result = runProcess(argv);
                if (::write(out, &result, sizeof result) != static_cast<ssize_t>(sizeof result)) {
                    return;
                }
                argv.clear();
            }
        }
    }
    int to_ = -1;
    int from_ = -1;
    pid_t pid_ = -1;
};

Spawner& spawner() {
    static Spawner instance;
    return instance;
}

// Time and peak are minimised separately and may come from different runs. std::min(best, NaN)
// keeps its first argument, so a failed run changes nothing; if all runs fail, infinity remains.
struct Best {
    double seconds = INFINITY;
    double peakBytes = INFINITY;
    void add(const ProcessRun& run) {
        seconds = std::min(seconds, run.seconds);
        peakBytes = std::min(peakBytes, run.peakBytes);
    }
};

double mib(double bytes) {
    return bytes / 1048576.0;
}

void printWholeProcesses() {
    // The spawner's own program is this one.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string tool = VELORIN_TOOL_PATH;
    const Files& f = files();
    constexpr int kRounds = 7;
    Best floorBig;
    Best mappedBig;
    Best floorTiny;
    Best check;
    Best curves;
    Best tiny;
    // Interleaved, so that whatever else the machine does falls on all of them alike.
    for (int round = 0; round < kRounds; ++round) {
        // This program started again with --floor returns early from main, so it neither runs
        // benchmarks nor starts a spawner of its own.
        floorBig.add(spawner().run({self, "--floor", f.big}));
        mappedBig.add(spawner().run({self, "--floor-mapped", f.big}));
        check.add(spawner().run({tool, "check", f.big}));
        curves.add(spawner().run({tool, "curves", f.big}));
        tiny.add(spawner().run({tool, "check", f.tiny}));
        floorTiny.add(spawner().run({self, "--floor", f.tiny}));
    }
    std::error_code error;
    const double fileBytes = static_cast<double>(std::filesystem::file_size(f.big, error));
    std::printf("\nReading a %d x %d grid (a %.1f MB file) in whole processes, best of %d runs\n",
                kSide, kSide, fileBytes / 1e6, kRounds);
    std::printf("  %-34s %8.1f ms   peak %6.1f MB\n", "plain whole-buffer from_chars reader",
                floorBig.seconds * 1e3, mib(floorBig.peakBytes));
    std::printf("  %-34s %8.1f ms   peak %6.1f MB\n", "mapped file, from_chars reader",
                mappedBig.seconds * 1e3, mib(mappedBig.peakBytes));
    // The quicker of the two plain readers is the yardstick, the stricter choice: with 50 ms and
    // 40 ms, a check of 44 ms is 1.10 x.
    const double fastest = std::min(floorBig.seconds, mappedBig.seconds);
    std::printf("  %-34s %8.1f ms   peak %6.1f MB   %.2f x the faster plain reader's time "
                "(1.2 wanted)\n",
                "velorin-tool check", check.seconds * 1e3, mib(check.peakBytes),
                check.seconds / fastest);
    std::printf("  %-34s %8.1f ms   peak %6.1f MB   %.2f x check's time, %.2f x its memory (2 "
                "allowed)\n",
                "velorin-tool curves", curves.seconds * 1e3, mib(curves.peakBytes),
                curves.seconds / check.seconds, curves.peakBytes / check.peakBytes);
    // Subtracting the tiny file's peak leaves what the grid itself costs, without program and
    // libraries. A growth of 36,000,000 bytes would be 1.5 x the grid.
    const double growth = check.peakBytes - tiny.peakBytes;
    std::printf("  check's peak above a tiny file's (%.1f MB): %.1f MB, %.2f x the grid's %.0f MB "
                "of coordinates (2 allowed)\n",
                mib(tiny.peakBytes), mib(growth), growth / kGridBytes, kGridBytes / 1e6);
    std::printf("  the plain reader's peak above a tiny file's: %.1f MB\n",
                mib(floorBig.peakBytes - floorTiny.peakBytes));
}

} // namespace

int main(int argc, char** argv) {
    // The child modes come first and do nothing but read, so the parent measures the reader alone.
    // The exit code tells runProcess whether the read succeeded.
    if (argc == 3 && std::strcmp(argv[1], "--floor") == 0) {
        SurfaceFileData data;
        return bench::readFloor(argv[2], data) ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--floor-mapped") == 0) {
        SurfaceFileData data;
        return bench::readFloorMapped(argv[2], data) ? 0 : 1;
    }
    // Must precede writeFiles, which builds the million-point grid: a spawner forked later would
    // carry that memory into the peaks it measures.
    spawner().start();
    writeFiles();
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("ParseFloor", BM_ParseFloor)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("ParseReader", BM_ParseReader)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5);
    // The count is fixed at 10 iterations, 5 times over, which bounds the untimed rebuilding of
    // the surface: 50 rounds in the measured runs.
    benchmark::RegisterBenchmark("FirstUpdate", BM_FirstUpdate)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(10)
        ->Repetitions(5);
    benchmark::RegisterBenchmark("SteadyUpdate", BM_SteadyUpdate)
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(5);
    FastestRuns reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    printWholeProcesses();
    spawner().stop();
    // The names must match those registered above, as the results are looked up by them.
    const double floor = reporter.seconds("ParseFloor");
    const double ours = reporter.seconds("ParseReader");
    const double first = reporter.seconds("FirstUpdate");
    const double steady = reporter.seconds("SteadyUpdate");
    std::printf("\nIn process, fastest of 5 runs\n");
    std::printf("  parse: plain reader %.1f ms, ours %.1f ms: %.2f x\n", floor * 1e3, ours * 1e3,
                ours / floor);
    std::printf("  first update after Open %.2f ms, steady update %.2f ms: %.2f x (3 allowed)\n",
                first * 1e3, steady * 1e3, first / steady);
    // Last, because the parse benchmarks and the child processes all read from this folder.
    std::filesystem::remove_all(files().folder);
    return 0;
}

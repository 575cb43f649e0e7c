// Hostile ".dat" files: the reader and velorin-tool must refuse them with a line and a reason,
// or accept them and then never crash, hang or produce a point that is not a number.
#include "io/surface_file_reader.h"
#include "tests/hostile/hostile_cases.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;
using nlohmann::json;

namespace {

using namespace hostile;

// Filtered on the first call and then shared. A function-local static is built on first use, so
// the suite registration further down can call this without depending on the order in which
// globals are initialised.
const std::vector<HostileCase>& acceptedCases() {
    static const std::vector<HostileCase> accepted = [] {
        std::vector<HostileCase> out;
        for (const HostileCase& c : hostileCases()) {
            if (c.verdict == Verdict::Accepted) {
                out.push_back(c);
            }
        }
        return out;
    }();
    return accepted;
}

// Gives a test its own new directory holding one case's file as surface.dat, so tests run in
// parallel do not meet.
class HostileFile : public testing::TestWithParam<HostileCase> {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's in place, so it needs this writable string;
        // dir is set from it only after success.
        std::string templ = (fs::temp_directory_path() / "velorin-hostile-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
        path = (dir / "surface.dat").string();
        const HostileCase& c = GetParam();
        if (!c.contents) {
            fs::create_directory(path);
        } else {
            // Binary mode and an explicit length keep NUL, CR and bytes above 0x7f exactly as the
            // case gives them.
            std::ofstream out(path, std::ios::binary);
            const std::string text = c.contents();
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            ASSERT_TRUE(out.good());
        }
    }
    void TearDown() override {
        // With an error_code remove_all reports a failed removal instead of throwing it out of
        // TearDown.
        std::error_code ignored;
        fs::remove_all(dir, ignored);
    }

    fs::path dir;
    std::string path;
};

// GoogleTest takes this as the test's suffix, so a case name must be unique and made of letters
// and digits.
std::string caseName(const testing::TestParamInfo<HostileCase>& info) {
    return info.param.name;
}

TEST_P(HostileFile, ReaderRefusesWithALineOrAccepts) {
    const HostileCase& c = GetParam();
    SurfaceFileReader reader;
    const bool ok = reader.read(path);
    if (c.verdict == Verdict::Accepted) {
        EXPECT_TRUE(ok) << reader.error();
        return;
    }
    ASSERT_FALSE(ok);
    EXPECT_EQ(reader.errorLine(), c.line) << reader.error();
    EXPECT_FALSE(reader.error().empty());
    // A refused count allocates nothing for it.
    for (const auto& row : reader.data.grid) {
        EXPECT_LE(row.size(), 1u);
    }
    // The limit of 1 fits the table: a refused case that gets as far as a point announces a 1 x 1
    // grid, and the others fail at or before the points header. A new case failing inside a larger
    // grid may need another limit.
    EXPECT_LE(reader.data.grid.size(), 1u);
}

#ifdef VELORIN_TOOL

// The defaults describe a run that could not be started or waited for. Check exited before code:
// -1 is no real exit status, and a run ended by a signal has it too.
struct ToolRun {
    bool exited = false;
    int code = -1;
    int signal = 0;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, just like an empty file.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sanitizers let a later option win, so ours go after those already set: "detect_leaks=0"
// becomes "detect_leaks=0:exitcode=86".
std::string appendOption(const char* variable, const std::string& options) {
    const char* current = std::getenv(variable);
    return current != nullptr && *current != '\0' ? std::string(current) + ":" + options : options;
}

// Runs velorin-tool with args. A sanitizer report exits 86 so that it is not taken for a
// refusal; 2 GB of memory and 20 s of processor time stand for "huge allocation" and "hang".
ToolRun runTool(const std::vector<std::string>& args, const fs::path& dir) {
    // Files rather than pipes: the child cannot block on a full pipe while the parent sits in
    // waitpid. The next run in the same dir overwrites them, which is why ToolRun keeps copies.
    const fs::path outFile = dir / "stdout";
    const fs::path errFile = dir / "stderr";
    const std::string asan =
        appendOption("ASAN_OPTIONS", "exitcode=86:hard_rss_limit_mb=2048:"
                                     "max_allocation_size_mb=2048:allocator_may_return_null=0");
    const std::string ubsan = appendOption("UBSAN_OPTIONS", "exitcode=86");
    std::vector<std::string> argv = {VELORIN_TOOL};
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers lead into the strings of argv, so argv must not change from here until execv;
    // the list ends with the null that execv requires.
    std::vector<char*> cargv;
    for (std::string& a : argv) {
        cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit leaves the exit handlers and buffered output copied from the test process alone.
        // No test expects 127, so a failed setup cannot pass for a tool result.
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
            _exit(127);
        }
        // Both this limit and the alarm below stay in force across execv. A tool ended by either
        // one has exited false and the signal's number in signal.
        const rlimit cpu{20, 20};
        setrlimit(RLIMIT_CPU, &cpu);
        // A run that waits (on a FIFO, a terminal) rather than computes ends here.
        alarm(30);
        // Set in the child, so the test process keeps its own environment.
        setenv("ASAN_OPTIONS", asan.c_str(), 1);
        setenv("UBSAN_OPTIONS", ubsan.c_str(), 1);
        execv(cargv[0], cargv.data());
        _exit(127);
    }
    ToolRun run;
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return run;
    }
    run.exited = WIFEXITED(status);
    run.code = run.exited ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.out = slurp(outFile);
    run.err = slurp(errFile);
    return run;
}

std::string describe(const ToolRun& run) {
    return "exit " + std::to_string(run.code) + ", signal " + std::to_string(run.signal) +
           "\nstdout: " + run.out.substr(0, 2000) + "\nstderr: " + run.err.substr(0, 4000);
}

// Every number of the output is finite, and "nan" is nowhere in its text.
void expectNoNan(const ToolRun& run) {
    // A plain text search, so "-nan" is caught as well. A coordinate written as JSON null passes
    // here and is left to isPoint.
    EXPECT_EQ(run.out.find("nan"), std::string::npos) << run.out.substr(0, 2000);
    EXPECT_EQ(run.out.find("NaN"), std::string::npos) << run.out.substr(0, 2000);
}

json parseObject(const ToolRun& run) {
    // With exceptions off, bad JSON gives a discarded value, which is not an object. The failure
    // is recorded and an empty object returned, so callers can go on using value() and contains(),
    // as value() throws on other types.
    json parsed = json::parse(run.out, nullptr, false);
    EXPECT_TRUE(parsed.is_object()) << describe(run);
    return parsed.is_object() ? parsed : json::object();
}

// [x, y, z] with three numbers; a null there would be a coordinate that is not a number.
bool isPoint(const json& p) {
    // The size is tested before the elements, since indexing a const array past its end is
    // undefined.
    return p.is_array() && p.size() == 3 && p[0].is_number() && p[1].is_number() &&
           p[2].is_number();
}

TEST_P(HostileFile, ToolChecksWithALineAndAReasonOrOk) {
    const HostileCase& c = GetParam();
    const ToolRun run = runTool({"check", path}, dir);
    ASSERT_TRUE(run.exited) << describe(run);
    if (c.verdict == Verdict::Accepted) {
        // "ok" exactly when info calls the surface usable; otherwise exit 3 with its reason.
        const json facts = parseObject(runTool({"info", path}, dir));
        // The verdict of info is the reference for check. Even for an Either case the two commands
        // must agree.
        const bool usable = facts.value("usable", false);
        if (c.usable != Usable::Either) {
            EXPECT_EQ(usable, c.usable == Usable::Yes);
        }
        if (usable) {
            EXPECT_EQ(run.code, 0) << describe(run);
            EXPECT_EQ(run.out, "ok\n");
            return;
        }
        EXPECT_EQ(run.code, 3) << describe(run);
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_EQ(run.err, path + ": reads, but cannot be drawn: " +
                               facts.value("reason", std::string("?")) + "\n");
        return;
    }
    ASSERT_EQ(run.code, 1) << describe(run);
    EXPECT_TRUE(run.out.empty()) << run.out;
    // One line: FILE:LINE: reason, or FILE: reason when no line is at fault.
    const std::string prefix = path + (c.line > 0 ? ":" + std::to_string(c.line) : "") + ": ";
    // For NulInsideAPoint the prefix is the path and ":3: "; for EmptyFile, whose line is 0, it is
    // the path and ": ".
    ASSERT_EQ(run.err.compare(0, prefix.size(), prefix), 0) << run.err;
    const std::string reason = run.err.substr(prefix.size());
    ASSERT_FALSE(reason.empty());
    // The first line break must be the last character. Text without one fails too, because npos is
    // not size - 1.
    EXPECT_EQ(reason.find('\n'), reason.size() - 1) << run.err;
    EXPECT_GT(reason.size(), 1u);
    EXPECT_FALSE(std::isdigit(static_cast<unsigned char>(reason[0]))) << run.err;
}

// The files the reader accepts, run through what opening them in the editor does.
class AcceptedFile : public HostileFile {};

// The info run decides what the other two must do: eval gives a point or exits 1 with an error
// object, while curves exits 0 either way but must draw nothing for an unusable surface.
TEST_P(AcceptedFile, ToolInspectsEvaluatesAndDrawsWithoutNan) {
    const HostileCase& c = GetParam();
    const ToolRun info = runTool({"info", path}, dir);
    ASSERT_TRUE(info.exited && info.code == 0) << describe(info);
    expectNoNan(info);
    const json facts = parseObject(info);
    ASSERT_TRUE(facts.contains("usable") && facts["usable"].is_boolean()) << info.out;
    const bool usable = facts["usable"].get<bool>();
    if (c.usable != Usable::Either) {
        EXPECT_EQ(usable, c.usable == Usable::Yes) << info.out.substr(0, 2000);
    }

    // 0.5 past the start of the domain, or its middle when it is shorter: a point outside the
    // domain is refused, as a file that cannot be drawn is.
    const auto middle = [&facts, usable](const char* range) {
        if (!usable || !facts.contains(range)) {
            return std::string("0.5");
        }
        const double low = facts[range][0].get<double>();
        const double high = facts[range][1].get<double>();
        // A range of 2 to 5 gives 2 + min(0.5, 1.5) = 2.5, and 0 to 0.2 gives 0.1. std::to_string
        // writes six decimals.
        return std::to_string(low + std::min(0.5, (high - low) / 2));
    };
    const ToolRun eval = runTool({"eval", path, middle("uRange"), middle("vRange")}, dir);
    ASSERT_TRUE(eval.exited) << describe(eval);
    expectNoNan(eval);
    const json at = parseObject(eval);
    if (usable) {
        ASSERT_EQ(eval.code, 0) << describe(eval);
        // A missing point becomes null here, which isPoint turns down.
        EXPECT_TRUE(isPoint(at.value("point", json()))) << eval.out;
    } else {
        EXPECT_EQ(eval.code, 1) << describe(eval);
        EXPECT_TRUE(at.contains("error")) << eval.out;
    }

    const ToolRun curves = runTool({"curves", path}, dir);
    ASSERT_TRUE(curves.exited && curves.code == 0) << describe(curves);
    expectNoNan(curves);
    const json picture = parseObject(curves);
    for (const char* family : {"constantU", "constantV"}) {
        ASSERT_TRUE(picture.contains(family) && picture[family].is_array()) << curves.out;
        if (!usable) {
            EXPECT_TRUE(picture[family].empty()) << family;
        }
        for (const json& curve : picture[family]) {
            ASSERT_TRUE(curve.contains("points"));
            for (const json& p : curve["points"]) {
                // The assertion ends the test at the first bad vertex, so a broken curve does not
                // flood the log.
                ASSERT_TRUE(isPoint(p)) << family << " vertex " << p.dump();
            }
        }
    }
}

// Tests belong to the suite named in their TEST_P, so those of HostileFile are not repeated for
// AcceptedFile.
INSTANTIATE_TEST_SUITE_P(Files, AcceptedFile, testing::ValuesIn(acceptedCases()), caseName);

#endif

class SpecialFile : public testing::TestWithParam<SpecialPath> {
protected:
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "velorin-special-XXXXXX").string();
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        dir = templ;
        // The directory must exist by now, as most makers create their path inside it; the device
        // and terminal ones return a path elsewhere.
        path = GetParam().make(dir.string());
        if (path.empty()) {
            // Skipping in SetUp leaves out the test body, but TearDown still runs and removes the
            // directory.
            GTEST_SKIP() << "this system cannot make the path";
        }
    }
    void TearDown() override {
        std::error_code ignored;
        // remove_all does not follow symbolic links, so the link to /dev/zero goes and the device
        // stays.
        fs::remove_all(dir, ignored);
    }

    fs::path dir;
    std::string path;
};

TEST_P(SpecialFile, IsRefusedByTheReaderWithItsReason) {
    const SpecialPath& p = GetParam();
    SurfaceFileReader reader;
    EXPECT_FALSE(reader.read(path));
    EXPECT_EQ(reader.errorLine(), p.line);
    const std::string expected =
        (p.line > 0 ? "line " + std::to_string(p.line) + ": " : "") + p.reason;
    EXPECT_EQ(reader.error().compare(0, expected.size(), expected), 0) << reader.error();
    EXPECT_TRUE(reader.data.grid.empty());
}

#ifdef VELORIN_TOOL
// Time is not measured here: a tool that waits on the path is ended by the alarm in runTool, and
// then exited is false.
TEST_P(SpecialFile, IsRefusedByTheToolAtOnce) {
    const SpecialPath& p = GetParam();
    const ToolRun run = runTool({"check", path}, dir);
    ASSERT_TRUE(run.exited) << describe(run);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.empty());
    const std::string expected =
        path + (p.line > 0 ? ":" + std::to_string(p.line) : "") + ": " + p.reason;
    EXPECT_EQ(run.err.compare(0, expected.size(), expected), 0) << run.err;
}
#endif

INSTANTIATE_TEST_SUITE_P(Paths, SpecialFile, testing::ValuesIn(specialPaths()),
                         [](const testing::TestParamInfo<SpecialPath>& info) {
                             return std::string(info.param.name);
                         });

// Covers the reader test and, when VELORIN_TOOL is defined, the check test too.
INSTANTIATE_TEST_SUITE_P(Files, HostileFile, testing::ValuesIn(hostileCases()), caseName);

} // namespace

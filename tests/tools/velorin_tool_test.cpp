// Runs velorin-tool on the bundled examples and checks what it prints and how it exits.
#include "tests/tools/run_tool.h"

#include "kernel/point3.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using nlohmann::json;

// The order matters: ConvertCarriesASurfaceThroughEveryFormat pairs entry k with its extension k,
// so a new example here needs a further extension there.
const char* const kExamples[] = {"saddle.dat", "wave.dat", "bent_sheet.dat", "shifted_domain.dat"};

TEST(VelorinTool, EveryExampleChecksAndEvaluates) {
    for (const char* name : kExamples) {
        const Result check = runTool("check " + example(name));
        EXPECT_EQ(check.status, 0) << name;
        EXPECT_EQ(check.out, "ok\n") << name;

        const Result info = runTool("info " + example(name));
        ASSERT_EQ(info.status, 0) << name;
        const json i = json::parse(info.out);
        EXPECT_TRUE(i["usable"].get<bool>()) << name;
        EXPECT_EQ(i["knotsU"].size(), i["columns"].get<std::size_t>() + i["orderU"].get<int>());

        // The same pair serves all the examples. In shifted_domain.dat, whose U runs from 2 to 5,
        // 0.4 lies outside and is clamped to 2.
        const Result eval = runTool("eval " + example(name) + " 0.4 0.45");
        ASSERT_EQ(eval.status, 0) << name;
        const json e = json::parse(eval.out);
        for (const char* key : {"point", "Su", "Sv", "Suu", "Svv", "Suv", "normal"}) {
            EXPECT_EQ(e[key].size(), 3u) << name << " " << key;
        }

        const Result curves = runTool("curves " + example(name));
        ASSERT_EQ(curves.status, 0) << name;
        const json c = json::parse(curves.out);
        EXPECT_EQ(c["constantU"].size(), 42u) << name;
        EXPECT_EQ(c["constantV"].size(), 42u) << name;
        EXPECT_EQ(c["controlPoints"].get<std::size_t>(),
                  i["rows"].get<std::size_t>() * i["columns"].get<std::size_t>());
    }
}

TEST(VelorinTool, InfoOfAShiftedDomain) {
    const json i = json::parse(runTool("info " + example("shifted_domain.dat")).out);
    EXPECT_EQ(i["uRange"], json::parse("[2, 5]"));
    EXPECT_EQ(i["vRange"], json::parse("[0, 3]"));
    EXPECT_EQ(i["rows"], 4);
    // The evaluation point is clamped into the range.
    const json e = json::parse(runTool("eval " + example("shifted_domain.dat") + " 0.5 -1").out);
    EXPECT_EQ(e["u"], 2.0);
    EXPECT_EQ(e["v"], 0.0);
}

TEST(VelorinTool, EvalOfTheBentSheet) {
    // z = 6 v (1 - v), y = 10 v - 5: at v = 0.5 the curvature along v is -12 / 100.
    const json e = json::parse(runTool("eval " + example("bent_sheet.dat") + " 0.5 0.5").out);
    EXPECT_NEAR(e["point"][2].get<double>(), 1.5, 1e-12);
    EXPECT_NEAR(e["Svv"][2].get<double>(), -12, 1e-12);
    // At v = 0.5 the height is at its peak, so Sv is (0, 10, 0) and the curvature is the height of
    // Svv over the square of that length: -12 / 100. The sheet is straight along u, which gives k2
    // = 0.
    EXPECT_NEAR(e["k1"].get<double>(), -0.12, 1e-12);
    EXPECT_NEAR(e["k2"].get<double>(), 0, 1e-12);
    EXPECT_EQ(e["circles"], 1);

    // The closing edge u = 1 is evaluated from the last span.
    const Result end = runTool("eval " + example("bent_sheet.dat") + " 1 0.5");
    ASSERT_EQ(end.status, 0);
    const json edge = json::parse(end.out);
    EXPECT_NEAR(edge["point"][0].get<double>(), 5, 1e-12);
    EXPECT_NEAR(edge["k1"].get<double>(), -0.12, 1e-12);
}

TEST(VelorinTool, EvalGivesRadiiAndUnitDirections) {
    struct Case {
        const char* file;
        const char* at;
        // K is k1 times k2, H their mean and r1 is 1 / k1. For the saddle that is -0.2 x 0.2 =
        // -0.04, 0 and -5; for the sheet, with k1 = -0.12 and k2 = 0, it is 0, -0.06 and about
        // -8.33.
        double K, H, r1;
        bool r2;
    };
    // The saddle z = x y / 5 at its centre: k = -1/5 and 1/5 along the diagonals; the bent sheet
    // bent along v alone, on its closing edge u = 1 too.
    const Case cases[] = {
        {"saddle.dat", "0.5 0.5", -0.04, 0, -5, true},
        {"bent_sheet.dat", "0.5 0.5", 0, -0.06, -1 / 0.12, false},
        {"bent_sheet.dat", "1 0.5", 0, -0.06, -1 / 0.12, false},
    };
    for (const Case& c : cases) {
        const std::string what = std::string(c.file) + " at " + c.at;
        const Result r = runTool("eval " + example(c.file) + " " + c.at);
        ASSERT_EQ(r.status, 0) << what;
        const json e = json::parse(r.out);
        EXPECT_NEAR(e["K"].get<double>(), c.K, 1e-12) << what;
        EXPECT_NEAR(e["H"].get<double>(), c.H, 1e-12) << what;
        // The reciprocal magnifies an error in k1 by 1 / k1^2, about 69 for -0.12, so this
        // tolerance is wider than the ones for K and H.
        EXPECT_NEAR(e["r1"].get<double>(), c.r1, 1e-9) << what;
        EXPECT_EQ(e["r2"].is_null(), !c.r2) << what << ": null where k = 0";
        // Unit, perpendicular, in the tangent plane, d2 = n x d1.
        Point3 d[2];
        for (int k = 0; k < 2; ++k) {
            const json& v = e[k == 0 ? "d1" : "d2"];
            ASSERT_EQ(v.size(), 3u) << what;
            d[k] = Point3(v[0].get<double>(), v[1].get<double>(), v[2].get<double>());
            EXPECT_NEAR(length(d[k]), 1, 1e-12) << what;
        }
        const json& nj = e["normal"];
        const Point3 n(nj[0].get<double>(), nj[1].get<double>(), nj[2].get<double>());
        // One comparison covers three claims. A cross product is perpendicular to both factors, so
        // d2 is perpendicular to n and to d1, and since its length is 1, d1 must be perpendicular
        // to a unit n as well.
        EXPECT_NEAR(length(cross(n, d[0]) - d[1]), 0, 1e-12) << what;
    }
}

TEST(VelorinTool, AnalyzeSumsUpTheCurvaturesOfTheWholeDomain) {
    // The saddle z = x y / 5 over [-5, 5]^2: K = -(1/25) / (1 + (x^2 + y^2) / 25)^2, -0.04 at
    // the centre and -0.04 / 9 at the corners; the principal curvatures reach -1/5 and 1/5.
    const Result r = runTool("analyze " + example("saddle.dat"));
    ASSERT_EQ(r.status, 0);
    const json a = json::parse(r.out);
    EXPECT_EQ(a["grid"], 101);
    EXPECT_EQ(a["points"], 101 * 101);
    EXPECT_EQ(a["singular"], 0);
    // An odd grid puts a sample on the exact centre, index 50 of 0 to 100, where K is lowest; the
    // corners, sampled too, give the highest.
    EXPECT_NEAR(a["K"]["min"].get<double>(), -0.04, 1e-12);
    EXPECT_NEAR(a["K"]["max"].get<double>(), -0.04 / 9, 1e-12);
    const double p98 = a["K"]["p98"].get<double>();
    // p98 measures the size of K without its sign: K is negative over the whole saddle, yet p98 is
    // positive, also for the four corners below.
    EXPECT_GT(p98, 0.03);
    EXPECT_LT(p98, 0.04);
    EXPECT_NEAR(a["k1"]["min"].get<double>(), -0.2, 1e-12);
    EXPECT_NEAR(a["k2"]["max"].get<double>(), 0.2, 1e-12);
    // Mirroring the saddle in x turns z into -z, which swaps the sign of H, so the extremes are
    // equal and opposite.
    EXPECT_NEAR(a["H"]["max"].get<double>(), -a["H"]["min"].get<double>(), 1e-12);
    // A grid of 2 takes the four corners alone.
    const json corners = json::parse(runTool("analyze " + example("saddle.dat") + " --grid 2").out);
    EXPECT_EQ(corners["points"], 4);
    EXPECT_NEAR(corners["K"]["p98"].get<double>(), 0.04 / 9, 1e-12);

    // One edge collapsed to a point: its samples have no normal, are counted and left out.
    const std::filesystem::path collapsed =
        std::filesystem::temp_directory_path() / "velorin_tool_test_collapsed.dat";
    // Orders 2 and 2 over two by two points make one bilinear patch; its first row is the same
    // point twice, so Su is zero along v = 0. The temporary stream closes at the end of the
    // statement, so the file is complete before the tool opens it.
    std::ofstream(collapsed) << "2 2\npoints[2][2] =\n0 0 0\n0 0 0\n\n-1 1 0\n1 1 0\n";
    const json c = json::parse(runTool("analyze '" + collapsed.string() + "' --grid 5").out);
    std::filesystem::remove(collapsed);
    // Of the 5 x 5 samples, the five along v = 0 are singular, which leaves 20.
    EXPECT_EQ(c["singular"], 5);
    EXPECT_EQ(c["points"], 20);
    EXPECT_EQ(c["K"]["max"], 0.0);

    for (const char* grid : {"1", "10001", "x", "2.5", ""}) {
        EXPECT_EQ(runTool("analyze " + example("saddle.dat") + " --grid '" + grid + "' 2>/dev/null")
                      .status,
                  2)
            << grid;
    }
    // The shell reads 2> as a redirection and not as the value 2, so --grid is the last argument
    // and has no value.
    EXPECT_EQ(runTool("analyze " + example("saddle.dat") + " --grid 2>/dev/null").status, 2);
}

TEST(VelorinTool, DeviationOfRefinedAndMovedCopies) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("velorin_tool_deviation_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string refined = "'" + (folder / "refined.dat").string() + "'";
    const std::string moved = "'" + (folder / "moved.dat").string() + "'";
    const std::string broken = "'" + (folder / "broken.dat").string() + "'";
    ASSERT_EQ(runTool("refine " + example("wave.dat") + " U 3 -o " + refined).status, 0);
    ASSERT_EQ(runTool("set-point " + example("wave.dat") + " 3 4 3 4 9 -o " + moved).status, 0);
    // Order 5 in U with only two points along U: the file reads but cannot be drawn, which is what
    // status 3 stands for below.
    std::ofstream(folder / "broken.dat") << "5 2\npoints[2][2] =\n0 0 0\n1 0 0\n\n0 1 0\n1 1 0\n";

    // The same surface on other knots: no deviation, every sample matched.
    for (const std::string& args : {example("wave.dat") + " " + refined,
                                    refined + " " + example("wave.dat") + " --grid 31"}) {
        const Result r = runTool("deviation " + args);
        ASSERT_EQ(r.status, 0) << args;
        const json d = json::parse(r.out);
        EXPECT_LE(d["max"].get<double>(), 1e-12) << args;
        EXPECT_EQ(d["unmatched"], 0) << args;
        // "--grid 31", not "31": the scratch folder's name holds the process id.
        EXPECT_EQ(d["samples"], args.find("--grid 31") == std::string::npos ? 101 * 101 : 31 * 31);
    }
    // One control point moved: the largest deviation where it pulls.
    const json m = json::parse(runTool("deviation " + moved + " " + example("wave.dat")).out);
    EXPECT_GT(m["max"].get<double>(), 0.1);
    EXPECT_GT(m["rms"].get<double>(), 0.0);
    // The rms equals the maximum only when the deviation is the same at every sample, and moving
    // one point changes only part of the surface.
    EXPECT_LT(m["rms"].get<double>(), m["max"].get<double>());
    EXPECT_TRUE(m["at"].contains("u") && m["at"].contains("v"));

    // The status tells the causes apart: 3 for a surface that cannot be drawn, 2 for wrong
    // arguments, 1 for a file that cannot be opened.
    EXPECT_EQ(runTool("deviation " + example("wave.dat") + " " + broken + " >/dev/null").status, 3);
    EXPECT_EQ(runTool("deviation " + example("wave.dat") + " 2>/dev/null").status, 2);
    EXPECT_EQ(runTool("deviation " + example("wave.dat") + " " + refined + " --grid 1 2>/dev/null")
                  .status,
              2);
    EXPECT_EQ(runTool("deviation " + example("wave.dat") + " '" + (folder / "none.dat").string() +
                      "' 2>/dev/null")
                  .status,
              1);
    std::filesystem::remove_all(folder);
}

TEST(VelorinTool, CurvesCarryTheirParameters) {
    const json c = json::parse(runTool("curves " + example("bent_sheet.dat")).out);
    const json& first = c["constantU"][0];
    EXPECT_EQ(first["t"], 0.0);
    EXPECT_EQ(first["points"].size(), 301u);
    EXPECT_EQ(first["points"][0], json::parse("[-5, -5, 0]"));
    EXPECT_LT(c["constantV"][41]["t"].get<double>(), 1.0);
}

TEST(VelorinTool, InsertKnotWritesASurfaceThatReadsBack) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / "velorin_tool_test_insert.dat";
    const Result r =
        runTool("insert-knot " + example("saddle.dat") + " V 0.25 -o '" + out.string() + "'");
    ASSERT_EQ(r.status, 0);
    const json i = json::parse(runTool("info '" + out.string() + "'").out);
    EXPECT_EQ(i["rows"], 6);
    // With order 3 the first three knots are 0, so the new one comes right after them, at index 3.
    EXPECT_EQ(i["knotsV"][3], 0.25);
    std::filesystem::remove(out);

    const Result toStdout = runTool("insert-knot " + example("saddle.dat") + " U 0.5");
    EXPECT_EQ(toStdout.status, 0);
    EXPECT_EQ(toStdout.out.rfind("3 3\n", 0), 0u);

    const Result refused = runTool("insert-knot " + example("saddle.dat") + " U 1 2>&1");
    EXPECT_EQ(refused.status, 1);
    // The range is open at its upper end, so a U of exactly 1 is refused, with status 1: the
    // argument is well formed but does not suit this surface.
    EXPECT_EQ(refused.out, "Could not insert knot. The value must lie in [0, 1).\n");
}

TEST(VelorinTool, ErrorsAndUsage) {
    const std::filesystem::path bad =
        std::filesystem::temp_directory_path() / "velorin_tool_test_bad.dat";
    std::ofstream(bad) << "# orders\n3 3\nu_knots[3] 0 0.5 1\npoints[1][1] =\n0 0 0\n";
    const Result check = runTool("check '" + bad.string() + "' 2>&1");
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out.rfind(bad.string() + ":3: ", 0), 0u) << check.out;
    std::filesystem::remove(bad);

    for (const char* arguments : {"", "frobnicate x", "check", "eval a.dat 0.5", "eval a.dat x 1",
                                  "insert-knot a.dat W 0.5", "insert-knot a.dat U 0.5 -x b"}) {
        EXPECT_EQ(runTool(std::string(arguments) + " 2>/dev/null").status, 2) << arguments;
    }
    const Result help = runTool("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("insert-knot"), std::string::npos);
}

// Where a run's standard output goes.
enum class Output { Captured, FullDevice, ClosedPipe, Closed };

struct ToolRun {
    // The exit status, or minus the signal number when a signal ended the tool; it stays -1 when
    // no pipe could be made and nothing ran.
    int status = -1;
    std::string out;
    std::string err;
};

// A file that does not exist reads as an empty string. runDirect relies on it: the file for
// standard output is created only for Output::Captured, so out is empty for the others.
std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the tool with args (no shell), standard error captured, standard output as asked.
ToolRun runDirect(const std::vector<std::string>& args, Output output) {
    // One folder for the whole process, so runs must follow one another. Each removes it at the
    // end, and no output of an earlier run is left to be read.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("velorin_tool_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto outFile = folder / "out";
    const auto errFile = folder / "err";
    int pipeEnds[2] = {-1, -1};
    if (output == Output::ClosedPipe && ::pipe(pipeEnds) != 0) {
        return {};
    }
    // argv owns the strings and cargv holds pointers into them, so argv must not change once cargv
    // is built. Both are ready before fork, which leaves the child little more than system calls
    // before execv.
    std::vector<std::string> argv = {VELORIN_TOOL_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (std::string& a : argv) {
        cargv.push_back(a.data());
    }
    cargv.push_back(nullptr);
    const pid_t child = ::fork();
    // The child must never return into the test program, or the remaining tests would run twice.
    // It ends in execv or in _exit, which skips the exit handlers and the buffered output copied
    // from the parent.
    if (child == 0) {
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Stays -1 for Output::Closed, and descriptor 1 is then closed instead of replaced.
        int out = -1;
        switch (output) {
        case Output::Captured:
            out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            break;
        case Output::FullDevice:
            // On Linux each write to this device fails with ENOSPC, as on a full disk.
            out = ::open("/dev/full", O_WRONLY);
            break;
        case Output::ClosedPipe:
            // Nobody reads: the first write fails with EPIPE, or kills a process that does not
            // ignore SIGPIPE.
            ::close(pipeEnds[0]);
            out = pipeEnds[1];
            break;
        case Output::Closed:
            break;
        }
        // Without standard error the test could not see the tool's message, so the child gives up
        // with 127, the status it also uses when execv fails.
        if (err < 0 || ::dup2(err, 2) < 0) {
            ::_exit(127);
        }
        if (out >= 0) {
            ::dup2(out, 1);
        } else {
            ::close(1);
        }
        ::alarm(60);
        ::execv(cargv[0], cargv.data());
        ::_exit(127);
    }
    // A pipe has a reader for as long as any process holds its read end. The parent's copies must
    // go too, or a write in the child would succeed or wait instead of failing with EPIPE.
    if (output == Output::ClosedPipe) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
    }
    // Waiting comes before the files are read, so they are complete. The alarm set in the child
    // survives execv, so a tool that hangs is ended by SIGALRM after 60 seconds and the wait
    // returns.
    int status = 0;
    ::waitpid(child, &status, 0);
    ToolRun run;
    // An exit with 1 gives 1, and death by SIGPIPE, signal 13, gives -13, so a killed tool cannot
    // be mistaken for one that reported an error.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    run.out = slurp(outFile);
    run.err = slurp(errFile);
    std::filesystem::remove_all(folder);
    return run;
}

// Without the quotes that example() adds: runDirect uses no shell, and they would become part of
// the file name.
std::string examplePath(const std::string& name) {
    return std::string(VELORIN_SOURCE_DIR) + "/examples/" + name;
}

// Every command's output goes through the same checked writes and final flush.
struct OutputFailure {
    // Becomes the end of the test's name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::vector<std::string> args;
    Output output;
    std::string reason;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the short name in place
// of the value's bytes.
void PrintTo(const OutputFailure& f, std::ostream* os) {
    *os << f.name;
}

class OutputFailures : public testing::TestWithParam<OutputFailure> {};

TEST_P(OutputFailures, ExitOneWithTheSystemsReason) {
    const OutputFailure& f = GetParam();
    const ToolRun run = runDirect(f.args, f.output);
    // Status 1 also shows that the tool outlived the closed pipe: SIGPIPE would have given -13.
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "velorin-tool: cannot write standard output: " + f.reason + "\n");
}

const std::string kSaddle = examplePath("saddle.dat");
// Asked from strerror and not spelled out, so the expected message follows the platform's own
// wording.
const std::string kFull = std::strerror(ENOSPC);
const std::string kBroken = std::strerror(EPIPE);

// check prints three bytes and curves a long list, so both a short and a long output meet the full
// device and the closed pipe.
INSTANTIATE_TEST_SUITE_P(
    Commands, OutputFailures,
    testing::Values(
        OutputFailure{"CheckToAFullDevice", {"check", kSaddle}, Output::FullDevice, kFull},
        OutputFailure{"InfoToAFullDevice", {"info", kSaddle}, Output::FullDevice, kFull},
        OutputFailure{
            "EvalToAFullDevice", {"eval", kSaddle, "0.5", "0.5"}, Output::FullDevice, kFull},
        OutputFailure{"CurvesToAFullDevice", {"curves", kSaddle}, Output::FullDevice, kFull},
        OutputFailure{"InsertKnotToAFullDevice",
                      {"insert-knot", kSaddle, "U", "0.5"},
                      Output::FullDevice,
                      kFull},
        OutputFailure{"HelpToAFullDevice", {"--help"}, Output::FullDevice, kFull},
        OutputFailure{"CheckToAClosedPipe", {"check", kSaddle}, Output::ClosedPipe, kBroken},
        OutputFailure{"CurvesToAClosedPipe", {"curves", kSaddle}, Output::ClosedPipe, kBroken},
        OutputFailure{
            "InfoWithoutStandardOutput", {"info", kSaddle}, Output::Closed, std::strerror(EBADF)}),
    [](const testing::TestParamInfo<OutputFailure>& info) { return std::string(info.param.name); });

// Every number the tool reads is a whole finite decimal number, or a usage error naming the
// argument.
struct NumberArgument {
    const char* name;
    std::vector<std::string> args;
    std::string complaint;
};

void PrintTo(const NumberArgument& n, std::ostream* os) {
    *os << n.name;
}

class NumberArguments : public testing::TestWithParam<NumberArgument> {};

TEST_P(NumberArguments, AreUsageErrorsNamingTheArgument) {
    const NumberArgument& n = GetParam();
    // Without a shell in between, arguments such as the empty one or the one with a leading blank
    // arrive exactly as written in the table.
    const ToolRun run = runDirect(n.args, Output::Captured);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("velorin-tool: " + n.complaint + "\n", 0), 0u) << run.err;
}

// The first wrong argument is the one named: with nan for both, the complaint is about U. 1e400
// exceeds the largest double, about 1.8e308, and 0x1p-1 is 0.5 in hexadecimal, a value in range
// but not decimal. KnotDirection is no number but is refused in the same way.
INSTANTIATE_TEST_SUITE_P(
    Refused, NumberArguments,
    testing::Values(NumberArgument{"NanU",
                                   {"eval", kSaddle, "nan", "0.5"},
                                   "U must be a finite decimal number, not \"nan\""},
                    NumberArgument{"NanBoth",
                                   {"eval", kSaddle, "nan", "nan"},
                                   "U must be a finite decimal number, not \"nan\""},
                    NumberArgument{"InfV",
                                   {"eval", kSaddle, "0.5", "inf"},
                                   "V must be a finite decimal number, not \"inf\""},
                    NumberArgument{"NegativeInfinity",
                                   {"eval", kSaddle, "-infinity", "0.5"},
                                   "U must be a finite decimal number, not \"-infinity\""},
                    NumberArgument{"Overflow",
                                   {"eval", kSaddle, "0.5", "1e400"},
                                   "V must be a finite decimal number, not \"1e400\""},
                    NumberArgument{"Hexadecimal",
                                   {"eval", kSaddle, "0x1p-1", "0.5"},
                                   "U must be a finite decimal number, not \"0x1p-1\""},
                    NumberArgument{"Word",
                                   {"eval", kSaddle, "half", "0.5"},
                                   "U must be a finite decimal number, not \"half\""},
                    NumberArgument{"LeadingBlank",
                                   {"eval", kSaddle, " 0.5", "0.5"},
                                   "U must be a finite decimal number, not \" 0.5\""},
                    NumberArgument{"TrailingText",
                                   {"eval", kSaddle, "0.5", "0.5x"},
                                   "V must be a finite decimal number, not \"0.5x\""},
                    NumberArgument{"Empty",
                                   {"eval", kSaddle, "", "0.5"},
                                   "U must be a finite decimal number, not \"\""},
                    NumberArgument{"KnotValueNan",
                                   {"insert-knot", kSaddle, "U", "nan"},
                                   "VALUE must be a finite decimal number, not \"nan\""},
                    NumberArgument{"KnotDirection",
                                   {"insert-knot", kSaddle, "W", "0.5"},
                                   "the direction must be U or V, not \"W\""}),
    [](const testing::TestParamInfo<NumberArgument>& info) {
        return std::string(info.param.name);
    });

TEST(VelorinTool, CheckExitsThreeForAFileThatReadsButCannotBeDrawn) {
    const auto file = std::filesystem::temp_directory_path() / "velorin_tool_test_order27.dat";
    // 27 points along U are enough for order 27, and the two rows suffice for order 2, so the
    // limit of 26 is the only obstacle.
    std::string text = "27 2\npoints[2][27] =\n";
    for (int i = 0; i < 54; ++i) {
        text += std::to_string(i) + " 0 0\n";
    }
    std::ofstream(file) << text;
    const ToolRun check = runDirect({"check", file.string()}, Output::Captured);
    EXPECT_EQ(check.status, 3);
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(check.err, file.string() +
                             ": reads, but cannot be drawn: the order in U is 27, above the "
                             "largest order 26\n");
    const ToolRun info = runDirect({"info", file.string()}, Output::Captured);
    // info still succeeds for such a surface: it describes the file and gives the reason as a
    // field, which is absent when the surface is usable.
    ASSERT_EQ(info.status, 0) << info.err;
    const json facts = json::parse(info.out);
    EXPECT_FALSE(facts["usable"].get<bool>());
    EXPECT_EQ(facts["reason"], "the order in U is 27, above the largest order 26");
    EXPECT_FALSE(
        json::parse(runDirect({"info", kSaddle}, Output::Captured).out).contains("reason"));
    const ToolRun eval = runDirect({"eval", file.string(), "0.5", "0.5"}, Output::Captured);
    // eval ends with 1 where check ends with 3, and it puts the reason in JSON on standard output,
    // so its caller parses one format either way.
    EXPECT_EQ(eval.status, 1);
    EXPECT_EQ(json::parse(eval.out)["error"],
              "the surface cannot be drawn: the order in U is 27, above the largest order 26");
    std::filesystem::remove(file);
}

// A fresh folder for one test's files, removed afterwards.
struct Scratch {
    Scratch() {
        // mkdtemp overwrites the six X with characters that make a new name and creates the
        // folder. It needs writable memory, and afterwards pattern holds the final path.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "velorin-tool-XXXXXX").string();
        folder = mkdtemp(pattern.data()) != nullptr ? pattern : "";
    }
    ~Scratch() { std::filesystem::remove_all(folder); }
    // The plain path, for the test's own streams and file calls; quoted() gives the form for
    // runTool.
    std::string operator()(const std::string& name) const { return folder + "/" + name; }
    std::string quoted(const std::string& name) const {
        // Appended, not added: GCC 12 at -O2 warns falsely about "'" + string.
        std::string text(1, '\'');
        text += (*this)(name);
        text += '\'';
        return text;
    }
    std::string folder;
};

// Counts the lines that begin with start. A blank at the end of start matters: with "v " the lines
// v 1, vn 2 and v 3 count as 2, because the blank keeps the normals out.
std::size_t countLines(const std::string& text, const std::string& start) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
        count += text.compare(at, start.size(), start) == 0 ? 1 : 0;
        // Ends the loop at a last line without a newline. Without this, find would return npos,
        // adding 1 would wrap to 0 and the count would start again from the top, for ever.
        if (text.find('\n', at) == std::string::npos) {
            break;
        }
    }
    return count;
}

TEST(VelorinTool, ConvertCarriesASurfaceThroughEveryFormat) {
    const Scratch files;
    ASSERT_FALSE(files.folder.empty());
    // Each example through one spelling of the two CAD formats and back.
    const char* const extensions[] = {".step", ".STP", ".igs", ".Iges"};
    for (std::size_t k = 0; k < std::size(kExamples); ++k) {
        const std::string name = kExamples[k];
        const std::string cad = files.quoted("surface" + std::string(extensions[k]));
        // The example as the tool itself writes it. The bundled file may be laid out differently,
        // so it is no reference for the text that comes back.
        const Result text = runTool("convert " + example(name) + " -");
        ASSERT_EQ(text.status, 0) << name;
        const Result out = runTool("convert " + example(name) + " " + cad);
        EXPECT_EQ(out.status, 0) << cad;
        // The translators' progress lines stay off standard output.
        EXPECT_EQ(out.out, "") << cad;
        const Result back = runTool("convert " + cad + " " + files.quoted("back.dat"));
        EXPECT_EQ(back.status, 0) << cad;
        EXPECT_EQ(back.out, "");
        std::ifstream in(files("back.dat"));
        const std::string backText((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        EXPECT_EQ(backText, text.out) << cad;
    }
    const Result obj =
        runTool("convert " + example("wave.dat") + " " + files.quoted("w.OBJ") + " --grid 4 3");
    ASSERT_EQ(obj.status, 0);
    std::ifstream in(files("w.OBJ"));
    const std::string objText((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    // A grid of 4 by 3 cells has 5 x 4 = 20 corners, each with a normal, and 4 x 3 = 12 cells cut
    // into two triangles each, 24 faces.
    EXPECT_EQ(countLines(objText, "v "), 20u);
    EXPECT_EQ(countLines(objText, "vn "), 20u);
    EXPECT_EQ(countLines(objText, "f "), 24u);
    // The same mesh on standard output; its object takes the source's name there.
    const std::string piped =
        runTool("convert " + example("wave.dat") + " - --to obj --grid 4 3").out;
    EXPECT_NE(piped.find("\no wave\n"), std::string::npos);
    // Compared from the first vertex on, because the lines before it carry the object's name,
    // which can differ between the two.
    EXPECT_EQ(piped.substr(piped.find("\nv ")), objText.substr(objText.find("\nv ")));
    ASSERT_EQ(
        runTool("convert " + example("wave.dat") + " " + files.quoted("w.stl") + " --grid 4 3")
            .status,
        0);
    // Binary STL is an 80-byte header and a 4-byte count, then 50 bytes for each triangle: 84 + 50
    // x 24 = 1284.
    EXPECT_EQ(std::filesystem::file_size(files("w.stl")), 84u + 50u * 24u);
}

TEST(VelorinTool, ConvertRefusesWithAReasonAndWritesNothing) {
    const Scratch files;
    std::ofstream(files("words.step")) << "hello world\n";
    std::ofstream(files("empty.igs"));
    // Order 5 with three points along U reads but cannot be drawn, which gives status 3.
    std::ofstream(files("tall.dat")) << "5 2\npoints[2][3] = \n0 0 0\n1 0 0\n2 0 0\n\n"
                                        "0 1 0\n1 1 0\n2 1 0\n\n";
    std::ofstream(files("step.dat")) << "1 2\npoints[2][3] = \n0 0 0\n1 0 0\n2 0 0\n\n"
                                        "0 1 0\n1 1 0\n2 1 0\n\n";
    ASSERT_EQ(mkfifo(files("pipe.step").c_str(), 0600), 0);
    std::filesystem::create_directory(files("folder.igs"));
    const std::string wave = example("wave.dat");
    // Quoted without an extension: the cases append one after the closing quote, and the shell
    // joins both into a single word.
    const std::string out = files.quoted("out");
    const std::string step = files.quoted("wave.step");
    // A real STEP file, so the cases on --face and --tolerance fail because of those options and
    // not because of their input.
    ASSERT_EQ(runTool("convert " + wave + " " + step).status, 0);
    const struct {
        std::string arguments;
        int status;
        const char* says;
    } cases[] = {
        {files.quoted("words.step") + " " + out + ".dat", 1, "not a readable STEP file"},
        {files.quoted("empty.igs") + " " + out + ".dat", 1, "the file is empty"},
        {files.quoted("tall.dat") + " " + out + ".obj", 3, "cannot be drawn"},
        {files.quoted("step.dat") + " " + out + ".step", 1, "the order in U is 1"},
        {files.quoted("none.step") + " " + out + ".dat", 1, "No such file"},
        // Refused before anything opens them, so a pipe without a writer never blocks.
        {files.quoted("pipe.step") + " " + out + ".dat", 1, "not a regular file"},
        {files.quoted("folder.igs") + " " + out + ".dat", 1, "not a regular file"},
        {wave + " - --to stl", 2, "binary"},
        {wave + " " + out + ".txt", 2, "the output must be"},
        {files.quoted("w.obj") + " " + out + ".dat", 2, "the input must be"},
        {wave + " " + out + ".obj --grid 0 3", 2, "--grid"},
        {wave + " " + out + ".obj --grid 3", 2, "--grid"},
        {wave + " " + out + ".obj --grid 2000 2001", 2, "--grid"},
        {wave + " " + out + ".step --grid 3 3", 2, "OBJ and STL"},
        {wave + " " + out + ".step --face 1", 2, "STEP and IGES input"},
        {wave + " " + out + ".dat --to obj", 2, "--to"},
        {step + " " + out + ".dat --face 2", 2, "there is no face 2"},
        {step + " " + out + ".dat --tolerance 0", 2, "--tolerance takes a finite number above 0"},
        {step + " " + out + ".dat --tolerance -1e-6", 2, "--tolerance"},
        {step + " " + out + ".dat --tolerance nan", 2, "--tolerance"},
        {wave + " " + out + ".dat --exact", 2, "STEP and IGES input"},
        {wave, 2, "usage"},
    };
    for (const auto& c : cases) {
        const Result r = runTool("convert " + c.arguments + " 2>&1");
        EXPECT_EQ(r.status, c.status) << c.arguments;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.arguments << ": " << r.out;
        for (const char* extension : {".dat", ".obj", ".step", ".txt", ".stl"}) {
            EXPECT_FALSE(std::filesystem::exists(files(std::string("out") + extension)))
                << c.arguments;
        }
    }
}

TEST(VelorinTool, FacesListsTheFacesOfACadFileAsJson) {
    const Scratch files;
    const std::string step = files.quoted("wave.step");
    ASSERT_EQ(runTool("convert " + example("wave.dat") + " " + step).status, 0);
    const Result r = runTool("faces " + step);
    ASSERT_EQ(r.status, 0) << r.out;
    const nlohmann::json faces = nlohmann::json::parse(r.out);
    // wave.dat holds one surface, so the STEP file written from it has one face, numbered from 1.
    ASSERT_EQ(faces.size(), 1u);
    const nlohmann::json& face = faces[0];
    EXPECT_EQ(face["index"], 1);
    EXPECT_EQ(face["surface"], "bspline");
    EXPECT_EQ(face["exact"], true);
    EXPECT_EQ(face["rational"], false);
    EXPECT_EQ(face["trimmed"], false);
    EXPECT_EQ(face["orders"], nlohmann::json({4, 4}));
    EXPECT_EQ(face["points"], nlohmann::json({8, 8}));
    EXPECT_GT(face["size"].get<double>(), 0.0);
    EXPECT_GT(face["area"].get<double>(), 0.0);
    EXPECT_EQ(face["kept"], 1.0);
    EXPECT_EQ(face["default"], true);

    // --boundary: the face taken and its (absent) trim, for a caller that draws it.
    const std::string json = files("boundary.json");
    ASSERT_EQ(runTool("convert " + step + " - --boundary '" + json + "'").status, 0);
    std::ifstream in(json);
    const nlohmann::json boundary = nlohmann::json::parse(in);
    EXPECT_EQ(boundary["face"], 1);
    EXPECT_EQ(boundary["kept"], 1.0);
    EXPECT_EQ(boundary["deviation"], 0.0);
    EXPECT_TRUE(boundary["loops"].empty());

    // A .dat file holds a surface but is not a CAD file, so it is refused with status 1; the
    // missing argument below is a usage error.
    const Result dat = runTool("faces " + example("wave.dat") + " 2>&1");
    EXPECT_EQ(dat.status, 1);
    EXPECT_NE(dat.out.find("no CAD format"), std::string::npos) << dat.out;
    EXPECT_EQ(runTool("faces 2>&1").status, 2);
}

} // namespace

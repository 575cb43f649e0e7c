// The translator child as its callers see it: the reply comes back byte for byte, and whatever
// ends the child early (a fault, an abort, the CPU limit, the memory limit, a Cancel) is a
// sentence saying so. Stand-in children, small shell scripts, play each part.
#include "exchange/translator_process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The tests' shared state is process-wide: the VELORIN_TRANSLATOR variable names the program to
// start, and the time limit holds for later children too. TearDown therefore undoes both, whatever
// a test has set. A test writes its script with child() before it starts anything.
class TranslatorProcess : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side from overwriting each other's
        // child.sh.
        folder = fs::temp_directory_path() / ("velorin-translator-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override {
        ::unsetenv("VELORIN_TRANSLATOR");
        setTranslatorTimeLimit(60);
        fs::remove_all(folder);
    }
    // A stand-in child running this shell script.
    void child(const std::string& script) {
        const fs::path path = folder / "child.sh";
        // The temporary stream closes at the end of this statement, so the script is complete and
        // no longer open for writing when it is started.
        std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
        fs::permissions(path, fs::perms::owner_all);
        ::setenv("VELORIN_TRANSLATOR", path.c_str(), 1);
    }
    translator::Run run(const ExchangeProgress& progress = {}) {
        return translator::run({"import", "step", "x.step"}, "", progress, "nothing was imported");
    }

    fs::path folder;
};

} // namespace

TEST(TranslatorReply, FieldsOfAnyBytesComeBackAndACutReplyIsRefused) {
    translator::Reply reply;
    // The explicit length is needed because a plain literal would stop at the null after 4 bytes.
    // The 17 bytes are the 16 written plus the literal's own terminating null, and the lines "end"
    // and "reply" inside the value must not be taken for framing.
    reply.add("dat", std::string("3 3\n\0 end\nreply\n", 17));
    reply.add("warning", "one");
    reply.add("warning", "");
    // The progress line is 13 bytes long, newline included, hence substr(13) below to reach the
    // reply itself.
    const std::string text = "progress 0.5\n" + translator::encodeReply(reply);
    translator::Reply back;
    ASSERT_TRUE(translator::decodeReply(text.substr(13), back));
    EXPECT_EQ(back.fields, reply.fields);
    // A repeated name keeps all its values in order, the empty one included.
    EXPECT_EQ(back.all("warning"), (std::vector<std::string>{"one", ""}));
    // The cuts drop the last byte, drop the last five, and leave just the first 20 - 13 = 7 bytes
    // of the reply.
    for (std::size_t cut : {text.size() - 1, text.size() - 5, std::size_t{20}}) {
        EXPECT_FALSE(translator::decodeReply(text.substr(13, cut - 13), back)) << cut;
    }
}

TEST(TranslatorReply, ImportOptionsAndResultsPassThrough) {
    ImportOptions options;
    options.face = 3;
    std::string path;
    // Starts as a different format from the one expected, so the check below shows that parsing
    // set it.
    ExchangeFormat format = ExchangeFormat::Dat;
    ImportOptions parsed;
    std::string error;
    ASSERT_TRUE(translator::parseImportArguments(
        translator::importArguments("/a b.igs", ExchangeFormat::Iges, options), path, format,
        parsed, error))
        << error;
    EXPECT_EQ(path, "/a b.igs");
    EXPECT_EQ(format, ExchangeFormat::Iges);
    EXPECT_EQ(parsed.face, 3);

    ImportResult result;
    result.ok = true;
    // Order 2 with 4 knots gives 4 - 2 = 2 control points each way, matching the 2 x 2 grid and
    // weights.
    result.data.orderU = result.data.orderV = 2;
    result.data.knotsU = result.data.knotsV = {0, 0, 1, 1};
    // 1e-300 would turn into 0 if numbers passed through float or a fixed count of decimals.
    result.data.grid = {{{0, 0, 0}, {1, 0, 0.1}}, {{0, 1, 0}, {1, 1, 1e-300}}};
    result.data.weights = {{1, 0.5}, {1e-300, 2}};
    result.warnings = {"face 1 is trimmed"};
    result.faceCount = 4;
    result.face = 2;
    const ImportResult back = translator::importResultOf(translator::importReply(result));
    ASSERT_TRUE(back.ok) << back.error;
    EXPECT_EQ(back.data.grid[1][1].z, 1e-300);
    EXPECT_EQ(back.data.weights, result.data.weights);
    EXPECT_EQ(back.warnings, result.warnings);
    EXPECT_EQ(back.faceCount, 4);
    EXPECT_EQ(back.face, 2);
}

TEST_F(TranslatorProcess, TheReplyComesBackAndProgressIsPassedOn) {
    // The reply travels on descriptor 3, so the "noise" on standard output must not disturb it.
    // With empty input, read returns once standard input is closed.
    child("read input; echo progress 0.25 >&3; printf 'reply\\nok 1\\n1\\nend\\n' >&3; echo noise");
    std::vector<double> seen;
    const translator::Run result = run([&](double done) {
        seen.push_back(done);
        return true;
    });
    ASSERT_TRUE(result.replied) << result.failure;
    EXPECT_EQ(result.reply.get("ok"), "1");
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 0.25);
}

TEST_F(TranslatorProcess, EachEarlyEndIsSaidAsWhatHappened) {
    setTranslatorTimeLimit(1);
    // In these scripts $$ is the shell's own process id, so the signal strikes the child itself.
    // The last script exits with status 0 after half a reply, which still counts as no answer.
    const struct {
        const char* script;
        const char* failure;
    } cases[] = {
        {"kill -SEGV $$",
         "the translator crashed on this file (segmentation fault); nothing was imported"},
        {"kill -ABRT $$", "the translator crashed on this file (abort); nothing was imported"},
        {"while :; do :; done", "the translator took more than 1 s; it was stopped"},
        {"exit 86", "the translator needed more than"},
        {"printf 'reply\\nok 1\\n' >&3; exit 0", "the translator ended without an answer (exit "
                                                 "status 0); nothing was imported"},
    };
    for (const auto& c : cases) {
        child(c.script);
        const translator::Run result = run();
        EXPECT_FALSE(result.replied) << c.script;
        // rfind from position 0 is a prefix test, which lets the memory message go on after "more
        // than".
        EXPECT_EQ(result.failure.rfind(c.failure, 0), 0u) << c.script << ": " << result.failure;
    }
}

// A child that ends before it has read its input (a surface of many megabytes) leaves its caller
// standing: no SIGPIPE.
TEST_F(TranslatorProcess, AChildThatEndsWithoutReadingItsInputIsSaid) {
    child("exit 3");
    // 20 << 20 is 20,971,520 bytes, far more than a pipe normally buffers, so the write cannot
    // finish before the child has gone.
    const translator::Run result =
        translator::run({"export", "step"}, std::string(20 << 20, 'x'), {}, "nothing was written");
    EXPECT_FALSE(result.replied);
    EXPECT_EQ(result.failure,
              "the translator ended without an answer (exit status 3); nothing was written");
}

TEST_F(TranslatorProcess, CancelEndsTheChildAtOnce) {
    // The background sleep inherits the shell's descriptors, so a caller that ended just the shell
    // and then waited for the pipe to close could wait the full 30 s.
    child("sleep 30 & wait");
    const auto started = std::chrono::steady_clock::now();
    int asked = 0;
    // Returns true for calls 1 and 2 and false at the third, which cancels. The script reports no
    // progress, so these calls come from the caller's own waiting.
    const translator::Run result = run([&](double) { return ++asked < 3; });
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.replied);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST_F(TranslatorProcess, AChildThatCannotStartIsSaid) {
    ::setenv("VELORIN_TRANSLATOR", (folder / "missing").c_str(), 1);
    const translator::Run result = run();
    EXPECT_FALSE(result.replied);
    EXPECT_NE(result.failure.find("cannot be started"), std::string::npos) << result.failure;
}

// A child kept after its reply takes a further request on its standard input; the time the
// caller takes in between is not the child's, and a child that did not wait is said to be gone.
TEST_F(TranslatorProcess, AChildKeptAfterItsReplyAnswersAFurtherRequest) {
    // The pause below is 1.5 s against this limit of 1 s, so a clock left running between the
    // requests would make the second one fail.
    setTranslatorTimeLimit(1);
    // The second reply comes after two lines of input, or its end, and carries 2 instead of 1, so
    // the two answers cannot be confused.
    child("printf 'reply\\nok 1\\n1\\nend\\n' >&3; read request; read request; "
          "printf 'reply\\nok 1\\n2\\nend\\n' >&3");
    translator::Child kept({"faces", "step", "x.step"});
    const translator::Run listed = kept.answer({}, true, {}, "no face was listed");
    ASSERT_TRUE(listed.replied) << listed.failure;
    EXPECT_EQ(listed.reply.get("ok"), "1");
    EXPECT_TRUE(kept.waiting());
    ::usleep(1500000);
    const translator::Run imported =
        kept.ask({"import", "step", "x.step"}, {}, "nothing was imported");
    ASSERT_TRUE(imported.replied) << imported.failure;
    EXPECT_EQ(imported.reply.get("ok"), "2");
    EXPECT_FALSE(kept.waiting());

    // This script exits right after its reply. The first answer still succeeds, and the loss shows
    // when ask() sends the next request.
    child("printf 'reply\\nok 1\\n1\\nend\\n' >&3");
    translator::Child gone({"faces", "step", "x.step"});
    ASSERT_TRUE(gone.answer({}, true, {}, "no face was listed").replied);
    const translator::Run after =
        gone.ask({"import", "step", "x.step"}, {}, "nothing was imported");
    EXPECT_FALSE(after.replied);
    EXPECT_NE(after.failure.find("nothing was imported"), std::string::npos) << after.failure;
}

// The recovery copy's own thread: a copy is the surface as it was when handed over, whatever
// edits follow; one copy at a time, the newest following; failures heard on the editor's side;
// and a kill during a copy leaves a whole copy on disk.
#include "app/recovery_writer.h"

#include "editor_fixture.h"
#include "io/surface_file_reader.h"
#include "surface/bspline_surface.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

BSplineSurface gridSurface(int n) {
    return BSplineSurface(
        makeData(3, 3, {}, {}, makeGrid(n, n, [](int i, int j) { return 0.25 * i - j; })));
}

// A sink that holds each copy at a gate until the test opens it, and records what it wrote.
struct GatedSink {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
    int inside = 0;
    bool overlapped = false;
    std::vector<std::string> written;

    RecoveryWriter::Sink sink() {
        return [this](SurfaceSnapshot&& snapshot, const std::string& path, std::string&) {
            std::unique_lock<std::mutex> lock(mutex);
            overlapped = overlapped || inside > 0;
            ++inside;
            entered = true;
            changed.notify_all();
            changed.wait(lock, [this] { return open; });
            lock.unlock();
            // Read with the gate open, while the test may be editing the surface.
            std::string text = snapshot.text() + path;
            lock.lock();
            written.push_back(std::move(text));
            --inside;
            return true;
        };
    }
    void waitEntered() {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [this] { return entered; }));
    }
    void openGate() {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
        changed.notify_all();
    }
};

std::vector<std::string> filesEnding(const std::string& folder, const std::string& extension) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().extension() == extension) {
            found.push_back(entry.path().string());
        }
    }
    return found;
}

} // namespace

TEST(RecoveryWriter, ACopyIsItsMomentsTextWhileEditsGoOnAndOnlyTheNewestQueuedFollows) {
    BSplineSurface s = gridSurface(40);
    GatedSink gate;
    RecoveryWriter writer(gate.sink(), [] {});

    const std::string first = s.toFileText();
    writer.submit(s.snapshot(), "first");
    gate.waitEntered();
    // The first copy waits at the gate: edits go on, and two more copies are handed over.
    s.setControlPoint(0, 0, {9, 9, 9});
    writer.submit(s.snapshot(), "second");
    s.setControlPoint(1, 1, {8, 8, 8});
    const std::string third = s.toFileText();
    writer.submit(s.snapshot(), "third");
    EXPECT_TRUE(writer.busy());
    EXPECT_FALSE(writer.takeOutcome().has_value());
    // Edits while the copies are read.
    std::thread opener([&gate] { gate.openGate(); });
    for (int k = 0; k < 200; ++k) {
        s.setControlPoint(k % 40, (7 * k) % 40, {double(k), 0, 1});
    }
    opener.join();
    ASSERT_TRUE(writer.waitIdle(10s));
    EXPECT_FALSE(writer.busy());
    std::lock_guard<std::mutex> lock(gate.mutex);
    EXPECT_EQ(gate.written, (std::vector<std::string>{first + "first", third + "third"}));
    EXPECT_FALSE(gate.overlapped);
    EXPECT_EQ(writer.takeOutcome(), std::optional<std::string>(""));
}

TEST(RecoveryWriter, FailuresAreHeardAndARemovalComesAfterTheCopyInFlight) {
    BSplineSurface s = gridSurface(4);
    std::mutex mutex;
    std::vector<std::string> log;
    bool fail = true;
    RecoveryWriter writer(
        [&](SurfaceSnapshot&&, const std::string& path, std::string& error) {
            std::this_thread::sleep_for(50ms);
            std::lock_guard<std::mutex> lock(mutex);
            log.push_back("write " + path);
            if (fail) {
                error = "No space left on device";
            }
            return !fail;
        },
        [&] {
            std::lock_guard<std::mutex> lock(mutex);
            log.push_back("remove");
        });
    writer.submit(s.snapshot(), "a");
    ASSERT_TRUE(writer.waitIdle(10s));
    EXPECT_EQ(writer.takeOutcome(), std::optional<std::string>("No space left on device"));
    // Heard once.
    EXPECT_FALSE(writer.takeOutcome().has_value());

    std::string error;
    EXPECT_FALSE(writer.writeNow(s.snapshot(), "b", 10s, error));
    EXPECT_EQ(error, "No space left on device");
    {
        std::lock_guard<std::mutex> lock(mutex);
        fail = false;
    }
    EXPECT_TRUE(writer.writeNow(s.snapshot(), "c", 10s, error)) << error;

    writer.submit(s.snapshot(), "d");
    EXPECT_TRUE(writer.remove(10s));
    std::lock_guard<std::mutex> lock(mutex);
    // "d" is either written before the removal or dropped for it, never after it.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log.back(), "remove");
    EXPECT_EQ((std::vector<std::string>(log.begin(), log.begin() + 3)),
              (std::vector<std::string>{"write a", "write b", "write c"}));
}

// A process killed at any moment of its copies leaves a whole copy under the copy's name (the
// earlier or the later one), never a part of one.
TEST(RecoveryWriter, AKillDuringACopyLeavesAWholeCopy) {
    const std::string folder = scratchFolder() + "/recovery";
    constexpr int kSize = 250;
    for (const int delayMs : {5, 23, 61}) {
        SCOPED_TRACE(delayMs);
        std::filesystem::remove_all(folder);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto store = std::make_shared<RecoveryStore>(folder);
            RecoveryWriter writer(store);
            BSplineSurface s = gridSurface(kSize);
            for (int k = 0;; ++k) {
                s.setControlPoint(0, 0, {double(k), 0, 0});
                writer.submit(s.snapshot(), "/somewhere/k.dat");
                writer.waitIdle(10s);
            }
        }
        // Once a first copy is there, the kill lands in the middle of later ones.
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (filesEnding(folder, ".dat").empty() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(1ms);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::vector<std::string> copies = filesEnding(folder, ".dat");
        ASSERT_EQ(copies.size(), 1u);
        SurfaceFileReader reader;
        ASSERT_TRUE(reader.read(copies[0])) << reader.error();
        ASSERT_EQ(reader.data.grid.size(), std::size_t{kSize});
        EXPECT_EQ(reader.data.grid.back().size(), std::size_t{kSize});
    }
}

// The editor driven in-process on a large surface, as a user drives it: the memory that Open,
// drags, undos and clicks hold (peaks against the grid's own size), and the frame of a turn.
// Run under an X server (scripts/bench.sh starts Xvfb); prints one table at the end. With
// VELORIN_BENCH_OPEN_ONLY set it ends right after Open, for a heap profile of Open alone.
#include "app/resource_ids.h"
#include "app/velorin_app.h"
#include "bench/bench_surfaces.h"
#include "io/atomic_write.h"
#include "io/surface_file_writer.h"
#include "platform/application.h"
#include "platform/keys.h"
#include "platform/message_box.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A figure of /proc/self/status in bytes ("VmHWM", "VmRSS").
double statusBytes(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(in, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::atof(line.c_str() + prefix.size()) * 1024.0;
        }
    }
    return 0.0;
}

// Starts a new peak from the memory in use now.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The bytes the allocator hands out now (the main arena and large blocks).
double heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

double mib(double bytes) {
    return bytes / (1024.0 * 1024.0);
}

class Editor {
public:
    explicit Editor(platform::Application& application) {
        m_app = std::make_unique<CVelorinApp>();
        if (!m_app->InitInstance(application, {"velorin"})) {
            std::fprintf(stderr, "the editor did not start\n");
            std::exit(1);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(view().window() && window().isReady()) &&
               std::chrono::steady_clock::now() < deadline) {
            platform::processEvents(10);
        }
        platform::processEvents(50);
    }

    CVelorinView& view() { return *m_app->view(); }
    platform::GLWindow& window() { return *m_app->view()->window(); }
    CVelorinApp& app() { return *m_app; }

    // Where a control point shows, in GL pixels with y downward.
    void positionOf(int row, int column, int& x, int& y) {
        const Point3 p = view().surface().controlGrid()[row][column];
        GLdouble modelview[16];
        GLdouble projection[16];
        GLint viewport[4];
        window().makeCurrent();
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        GLdouble wx = 0, wy = 0, wz = 0;
        gluProject(p.x, p.y, p.z, modelview, projection, viewport, &wx, &wy, &wz);
        x = static_cast<int>(std::lround(wx));
        y = viewport[3] - static_cast<int>(std::lround(wy));
    }

    // One paint as the window system asks for it, finished by the driver.
    double frameSeconds() {
        const auto start = std::chrono::steady_clock::now();
        view().drawScene();
        window().swapBuffers();
        glFinish();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // A drag of control point (row, column) by a few pixels in `moves` moves, each painted.
    void drag(int row, int column, int moves) {
        int x = 0, y = 0;
        positionOf(row, column, x, y);
        window().sendButtonDown(platform::MouseButton::Left, x, y);
        for (int k = 1; k <= moves; ++k) {
            window().sendMouseMove(x + 2 * k, y - k);
            frameSeconds();
        }
        window().sendButtonUp(platform::MouseButton::Left, x + 2 * moves, y - moves);
        frameSeconds();
    }

    // A turn (Control and a left drag) of `moves` moves; the seconds of each move's frame.
    std::vector<double> turn(int moves) {
        held.insert(platform::Key::Control);
        const int x = window().width() / 2, y = window().height() / 2;
        window().sendButtonDown(platform::MouseButton::Left, x, y);
        std::vector<double> frames;
        for (int k = 1; k <= moves; ++k) {
            window().sendMouseMove(x + 3 * k, y + k);
            frames.push_back(frameSeconds());
        }
        window().sendButtonUp(platform::MouseButton::Left, x + 3 * moves, y + moves);
        held.erase(platform::Key::Control);
        return frames;
    }

    std::set<platform::Key> held;

private:
    std::unique_ptr<CVelorinApp> m_app;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int side = argc > 1 ? std::atoi(argv[1]) : 1000;
    const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                       ("velorin-editor-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home / "config");
    std::filesystem::create_directories(home / "state");
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    const std::string path = (home / "big.dat").string();
    {
        std::string error;
        if (!writeFileReplacing(path, surfaceFileText(bumpySurfaceData(side)) + "\n", error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
    }
    const double gridBytes = static_cast<double>(side) * side * sizeof(Point3);

    platform::Application application(argc, argv);
    platform::setMessageResponder(
        [](const std::string& text) { std::fprintf(stderr, "message: %s\n", text.c_str()); });
    platform::setQuestionResponder([](const platform::Question& q) { return q.escapeButton; });
    {
        Editor editor(application);
        platform::setKeyStateSource(
            [&editor](platform::Key key) { return editor.held.count(key) != 0; });
        editor.frameSeconds();
        platform::processEvents(50);
        const double empty = statusBytes("VmRSS");
        resetPeak();
        editor.view().openSurfaceFile(path);
        editor.frameSeconds();
        platform::processEvents(50);
        const double afterOpen = statusBytes("VmHWM");
        if (std::getenv("VELORIN_BENCH_OPEN_ONLY")) {
            std::printf("Open: peak above the empty editor %.1f MiB\n", mib(afterOpen - empty));
            std::exit(0);
        }

        // A turn's frames right after Open.
        editor.turn(3);
        const double turnFrame = median(editor.turn(15));

        // A drag, then three seconds of turning with the events handled between frames, so
        // that the recovery copy of the drag is written while the turn goes on: the longest
        // interval between frames against the median one.
        editor.drag(side / 3, side / 3, 5);
        std::vector<double> intervals;
        {
            editor.held.insert(platform::Key::Control);
            const int x = editor.window().width() / 2, y = editor.window().height() / 2;
            editor.window().sendButtonDown(platform::MouseButton::Left, x, y);
            const auto start = std::chrono::steady_clock::now();
            auto last = start;
            for (int k = 1; std::chrono::steady_clock::now() - start < std::chrono::seconds(3);
                 ++k) {
                editor.window().sendMouseMove(x + (k % 200), y + (k % 50));
                editor.frameSeconds();
                platform::processEvents();
                const auto now = std::chrono::steady_clock::now();
                intervals.push_back(std::chrono::duration<double>(now - last).count());
                last = now;
            }
            editor.window().sendButtonUp(platform::MouseButton::Left, x, y);
            editor.held.erase(platform::Key::Control);
        }
        const double longest = *std::max_element(intervals.begin(), intervals.end());
        const double typical = median(intervals);

        // Drags and undos, in rounds of 100 each, the recovery copy written between them.
        std::vector<double> peaks;
        resetPeak();
        for (int round = 0; round < 2; ++round) {
            for (int k = 0; k < 100; ++k) {
                editor.drag(side / 2 + (k % 7), side / 2 + (k % 5), 3);
                if (k % 20 == 0) {
                    platform::processEvents(CVelorinApp::kRecoveryDelay + 50);
                }
            }
            for (int k = 0; k < 100; ++k) {
                editor.app().mainFrame()->frame().runCommand(ids::kEditUndo);
                editor.frameSeconds();
            }
            platform::processEvents(CVelorinApp::kRecoveryDelay + 100);
            peaks.push_back(statusBytes("VmHWM"));
        }

        // Clicks on the empty background (outside the surface): the heap before and after.
        for (int k = 0; k < 20; ++k) {
            editor.window().sendButtonDown(platform::MouseButton::Left, 3, 3);
            editor.window().sendButtonUp(platform::MouseButton::Left, 3, 3);
            editor.frameSeconds();
        }
        // The driver's memory for frames comes and goes with the frames in flight (tens of
        // megabytes at 1000 x 1000), so the heap is the least over a few finished frames.
        const auto settledHeap = [&editor] {
            double least = INFINITY;
            for (int k = 0; k < 5; ++k) {
                editor.frameSeconds();
                platform::processEvents(20);
                least = std::min(least, heapInUse());
            }
            return least;
        };
        // Two rounds of 1000: a one-time rise of about 26 MiB at 1000 x 1000 shows in the drags'
        // peak in some runs and in the first round in others; a leak would show in both rounds.
        std::vector<double> heaps{settledHeap()};
        for (int round = 0; round < 2; ++round) {
            for (int k = 0; k < 1000; ++k) {
                editor.window().sendButtonDown(platform::MouseButton::Left, 3, 3);
                editor.window().sendButtonUp(platform::MouseButton::Left, 3, 3);
                if (k % 50 == 0) {
                    editor.frameSeconds();
                }
            }
            heaps.push_back(settledHeap());
        }

        std::printf("\nEditor on %d x %d (grid %.1f MiB)\n", side, side, mib(gridBytes));
        std::printf("  Open: peak above the empty editor  %8.1f MiB  %5.2f x grid\n",
                    mib(afterOpen - empty), (afterOpen - empty) / gridBytes);
        for (std::size_t r = 0; r < peaks.size(); ++r) {
            std::printf("  after %3zu drags and undos: peak   %8.1f MiB  %5.2f x the peak after "
                        "Open\n",
                        100 * (r + 1), mib(peaks[r]), peaks[r] / afterOpen);
        }
        std::printf("  1000 clicks on the background: heap %+8.3f MiB, 1000 more %+8.3f MiB\n",
                    mib(heaps[1] - heaps[0]), mib(heaps[2] - heaps[1]));
        std::printf("  a turn's frame (median)             %8.2f ms\n", 1000.0 * turnFrame);
        std::printf("  a drag, then 3 s of turning while its recovery copy is written: longest "
                    "frame interval %.1f ms against the median %.1f ms: %.2fx (2 wanted)\n",
                    1000.0 * longest, 1000.0 * typical, longest / typical);
        std::fflush(stdout);
        platform::setKeyStateSource({});
    }
    platform::setMessageResponder({});
    platform::setQuestionResponder({});
    std::filesystem::remove_all(home);
    return 0;
}

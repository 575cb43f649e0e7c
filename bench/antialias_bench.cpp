// What antialiasing costs a frame: the bumpy surface's display objects drawn into a buffer of the
// editor's window size with 4 samples a pixel, and the resolve a swap makes, against the same
// drawing without samples. On a software rasteriser (Mesa's llvmpipe) this decides that the
// view starts without antialiasing there. Needs an X server (bench.sh starts Xvfb).
#include "bench/bench_surfaces.h"
#include "render/draw.h"
#include "render/picking.h"
#include "surface/bspline_surface.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kSide = 200;
constexpr int kWidth = 900;
constexpr int kHeight = 628;

void BM_Frame(benchmark::State& state) {
    const int samples = static_cast<int>(state.range(0));
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::Depth);
    format.setSamples(samples);
    QOpenGLFramebufferObject target(kWidth, kHeight, format);
    QOpenGLFramebufferObject shown(kWidth, kHeight);
    if (!target.isValid() || target.format().samples() != samples) {
        state.SkipWithError("no multisampled buffer");
        return;
    }
    freeAllDisplayObjects();
    BSplineSurface drawn(bumpySurfaceData(kSide));
    target.bind();
    setViewportRect(0, 0, kWidth, kHeight);
    glViewport(0, 0, kWidth, kHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, kSide, -1, kSide, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    if (samples > 0) {
        glEnable(GL_MULTISAMPLE);
    }
    drawn.update();
    for (auto _ : state) {
        target.bind();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        drawDisplayObjects(GL_RENDER);
        // The swap of a multisampled window resolves its samples into the pixels shown.
        QOpenGLFramebufferObject::blitFramebuffer(&shown, &target);
        glFinish();
    }
    drawn.releaseDisplayObjects();
    freeAllDisplayObjects();
    state.counters["samples"] = samples;
}
BENCHMARK(BM_Frame)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps the fastest repetition of each run, for the ratio printed at the end.
class FastestReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) {
                continue;
            }
            const int samples = static_cast<int>(run.counters.at("samples"));
            const double t = run.GetAdjustedRealTime();
            auto it = fastest.find(samples);
            if (it == fastest.end() || t < it->second) {
                fastest[samples] = t;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<int, double> fastest;
};

} // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto plain = reporter.fastest.find(0);
    const auto smooth = reporter.fastest.find(4);
    if (plain != reporter.fastest.end() && smooth != reporter.fastest.end()) {
        std::printf("\nA frame of %d x %d pixels: %.2f ms plain, %.2f ms with 4 samples (%.2fx)\n",
                    kWidth, kHeight, plain->second, smooth->second, smooth->second / plain->second);
    }
    benchmark::Shutdown();
    return 0;
}

#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks in Release and runs them; the tables of ratios
# to the step-by-step reference and to Open CASCADE are printed at the end, then the undo
# history's figures, the shape operations' table against one knot insertion, and those of
# exchange/ (OBJ against a to_chars floor, STEP and IGES against Open CASCADE's own transfers).
# Last come the reader's figures against a plain whole-buffer reader.
# Each benchmark runs five times, the repetitions of all benchmarks interleaved in random order,
# and the tables take the fastest run of each: on a shared machine other work only adds time,
# and interleaving spreads it over ours and the references alike. Arguments are passed to the
# benchmark program after those defaults, so they can override them (for instance
# --benchmark_filter=Update or --benchmark_repetitions=3).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELORIN_BENCH=ON -DVELORIN_TESTS=OFF \
    -DVELORIN_GUI=OFF >/dev/null
cmake --build "$build" --target velorin-bench velorin-bench-undo velorin-bench-shape \
    velorin-exchange-bench velorin-bench-view velorin-bench-quality velorin-bench-cad \
    velorin-bench-frame \
    velorin-bench-navigation \
    -j "$(nproc)"
"$build/bench/velorin-bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true "$@"
"$build/bench/velorin-bench-undo" --benchmark_repetitions=5 "$@"
"$build/bench/velorin-bench-shape" --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true "$@"
# Exchange: each benchmark runs once per repetition (an OBJ of a million samples, a STEP file
# of 40000 control points), three repetitions, the fastest taken.
"$build/bench/velorin-exchange-bench" --benchmark_enable_random_interleaving=true
# Real CAD files (skipped without the samples beside the repository): faces and import against
# Open CASCADE's own read and transfer.
"$build/bench/velorin-bench-cad" --benchmark_enable_random_interleaving=true

# The reader and the first update after Open on a 1000 x 1000 grid, with their ratios.
cmake --build "$build" --target velorin-reader-bench -j "$(nproc)"
"$build/bench/velorin-reader-bench"

"$build/bench/velorin-bench-view" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true "$@"

"$build/bench/velorin-bench-quality" --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true "$@"

# The Python module against the C++ evaluations it calls and SciPy's FITPACK, in one run.
if cmake --build "$build" --target velorin_python velorin-python-floor -j "$(nproc)" 2>/dev/null; then
    python=$(sed -n 's/^Python_EXECUTABLE:FILEPATH=//p' "$build/CMakeCache.txt")
    "${python:-python3}" bench/python_bench.py "$build"
fi

# Antialiasing: a frame with 4 samples a pixel against one without, on this machine's OpenGL,
# under a private X server.
cmake --build "$build" --target velorin-bench-antialias -j "$(nproc)"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$build/bench/velorin-bench-antialias" \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true "$@"
# A turn's frame: the kept paint pass against the pass before it and against a minimal program
# drawing the same primitives the same way, at 200 x 200 and 1000 x 1000; and a turn's frame at
# 1000 x 1000 as the editor draws it after Open against today's (the pass before the kept
# buffers and the 1-pixel points of dense grids).
"$build/bench/velorin-bench-frame" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true "$@"

# The editor itself on 1000 x 1000 under a private X server: the memory of Open, of rounds of 100
# drags and 100 undos (peaks against the grid and the peak after Open), of 1000 clicks, and a
# turn's frame. It needs the Qt editor, so it has a build of its own.
editor_build=build/bench-editor
cmake -S . -B "$editor_build" -DCMAKE_BUILD_TYPE=Release -DVELORIN_BENCH=ON -DVELORIN_TESTS=OFF \
    >/dev/null
cmake --build "$editor_build" --target velorin-bench-editor -j "$(nproc)"
runtime=$(mktemp -d)
chmod 700 "$runtime"
XDG_RUNTIME_DIR="$runtime" xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    "$editor_build/bench/velorin-bench-editor" 1000
rm -rf "$runtime"
# Moves of many points, the rubber band and their undo step.
cmake --build "$build" --target velorin-bench-selection -j "$(nproc)"
"$build/bench/velorin-bench-selection" --benchmark_repetitions=3 "$@"

# Fitting beside Open CASCADE's GeomAPI_PointsToBSplineSurface: times, deviations and ratios.
cmake --build "$build" --target velorin-bench-fitting -j "$(nproc)"
"$build/bench/velorin-bench-fitting"

# Navigation: a wheel notch at the cursor and the pivot of a turn against a paint, picking in
# perspective against the orthographic pick.
"$build/bench/velorin-bench-navigation" --benchmark_repetitions=5 \
    --benchmark_enable_random_interleaving=true "$@"

#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks in Release and runs them; the table of ratios
# to the step-by-step reference (and to Open CASCADE, when installed) is printed at the end,
# then the reader's figures against a plain whole-buffer reader.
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
cmake --build "$build" --target velorin-bench -j "$(nproc)"
"$build/bench/velorin-bench" --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true "$@"

# The reader and the first update after Open on a 1000 x 1000 grid, with their ratios.
cmake --build "$build" --target velorin-reader-bench -j "$(nproc)"
"$build/bench/velorin-reader-bench"

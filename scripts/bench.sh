#!/usr/bin/env bash
# Installs what is missing, builds the benchmarks in Release and runs them; the table of ratios
# to the step-by-step reference (and to Open CASCADE, when installed) is printed at the end.
# Arguments are passed to the benchmark program (for instance --benchmark_filter=Update).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELORIN_BENCH=ON -DVELORIN_TESTS=OFF \
    -DVELORIN_GUI=OFF >/dev/null
cmake --build "$build" --target velorin-bench -j "$(nproc)"
"$build/bench/velorin-bench" "$@"

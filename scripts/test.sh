#!/usr/bin/env bash
# Installs what is missing, builds the programs in Release with warnings as errors, builds
# everything with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test through
# ctest under a private Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# The Release build as CI makes it, warnings as errors: the optimiser finds warnings of its own
# that the Debug build below never shows. The programs only, without the tests.
release=build/werror
cmake -S . -B "$release" -DCMAKE_BUILD_TYPE=Release -DVELORIN_WERROR=ON -DVELORIN_TESTS=OFF \
    >/dev/null
cmake --build "$release" -j "$(nproc)"

build=build/test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVELORIN_SANITIZE=ON >/dev/null
cmake --build "$build" -j "$(nproc)"

runtime=$(mktemp -d)
chmod 700 "$runtime"
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime"
export ASAN_OPTIONS="detect_leaks=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Mesa's software rasteriser without worker threads: the tests run many GL contexts side by
# side, and the leak checker's thread suspension at exit has crashed on those threads.
export LP_NUM_THREADS=0

# A failing test runs once more and fails the run only if it fails again: under full load the
# leak checker's own thread suspension at process exit has crashed after every test passed.
# -noreset: the server would otherwise reset whenever its last client leaves, and a test
# connecting during the reset is refused ("could not connect to display") or cut off (SIGPIPE).
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600 \
    --repeat until-pass:2

#!/usr/bin/env bash
# Builds one libFuzzer target with clang and runs it on a copy of its seed corpus for a
# bounded time. Fails on a crash, a hang (one input over 1 s), a leak or a sanitizer report.
#
#   scripts/fuzz.sh TARGET SECONDS     TARGET: reader, knot_text, number_scan or exchange
#
# exchange runs the STEP and IGES import in the translator child, velorin-translator of the test
# build (VELORIN_TRANSLATOR names it), so each input costs a process start.
#
# The binary goes to build/fuzz/ (VELORIN_FUZZ_BUILD overrides); a failing input is kept
# there as TARGET-crash-..., TARGET-timeout-... or TARGET-leak-... and its path printed.
set -euo pipefail
cd "$(dirname "$0")/.."

target=${1:?usage: scripts/fuzz.sh TARGET SECONDS}
seconds=${2:?usage: scripts/fuzz.sh TARGET SECONDS}

case "$target" in
reader) sources=(io/surface_file_reader.cpp io/line_source.cpp io/number_scan.cpp kernel/trace.cpp) ;;
knot_text) sources=(dialogs/knot_text.cpp io/number_scan.cpp) ;;
number_scan) sources=(io/number_scan.cpp) ;;
exchange)
    sources=(exchange/translator_process.cpp exchange/translator_protocol.cpp
        io/surface_file_reader.cpp io/surface_file_writer.cpp io/line_source.cpp
        io/number_scan.cpp kernel/trace.cpp)
    ;;
*)
    echo "fuzz.sh: unknown target '$target'" >&2
    exit 2
    ;;
esac
main=tests/fuzz/fuzz_$target.cpp
corpus=tests/fuzz/corpus/$target
dict=tests/fuzz/$target.dict

cxx=${VELORIN_FUZZ_CXX:-}
if [ -z "$cxx" ]; then
    for candidate in clang++ clang++-14; do
        if command -v "$candidate" >/dev/null; then
            cxx=$candidate
            break
        fi
    done
fi
if [ -z "$cxx" ]; then
    echo "fuzz.sh: clang++ not found (scripts/install-deps.sh installs it)" >&2
    exit 2
fi

build=${VELORIN_FUZZ_BUILD:-build/fuzz}
mkdir -p "$build"
binary=$build/fuzz_$target

# Rebuild when the binary is missing or older than a source or a header of the repository.
stale=false
if [ ! -x "$binary" ]; then
    stale=true
else
    for f in "$main" "${sources[@]}" io/*.h kernel/*.h dialogs/knot_text.h exchange/*.h "$0"; do
        if [ "$f" -nt "$binary" ]; then
            stale=true
            break
        fi
    done
fi
if $stale; then
    echo "fuzz.sh: building $binary with $cxx"
    # Built beside the final name and moved, so parallel runs never see half a binary.
    partial=$(mktemp "$binary.XXXXXX")
    "$cxx" -std=c++20 -g -O1 -I. -Wall -Wextra -Wpedantic -Werror \
        -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
        -fno-omit-frame-pointer "$main" "${sources[@]}" -o "$partial"
    mv -f "$partial" "$binary"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp "$corpus"/* "$work/corpus/"

# A translator child may take its whole time limit (2 s of CPU) on one input.
timeout=1
[ "$target" = exchange ] && timeout=30
options=(-max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -detect_leaks=1
    -max_len=16384 -print_final_stats=1 -artifact_prefix="$build/$target-")
[ -f "$dict" ] && options+=(-dict="$dict")

# The fuzzer's own sanitizer settings, whatever the calling test run exported for its build.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
unset LSAN_OPTIONS

status=0
"$binary" "${options[@]}" "$work/corpus" || status=$?
if [ "$status" -ne 0 ]; then
    echo "fuzz.sh: $target failed (exit $status); the failing input is under $build/$target-*" >&2
fi
exit "$status"

#!/usr/bin/env bash
# Installs what is missing, builds the editor and velorin-tool (Release) and starts the editor
# on a bundled example surface sized to fill the view; any arguments replace the example
# (velorin FILE).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=build/release
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELORIN_TESTS=OFF >/dev/null
# The command-line companion (and its converter) is built beside the editor.
cmake --build "$build" --target velorin velorin-tool velorin-tool-convert -j "$(nproc)"

if [ $# -eq 0 ]; then
    example=examples/welcome.dat
    if [ ! -f "$example" ]; then
        example=$(ls examples/*.dat 2>/dev/null | head -n 1 || true)
    fi
    set -- ${example:+"$example"}
fi
exec "$build/app/velorin" "$@"

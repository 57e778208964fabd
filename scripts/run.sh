#!/usr/bin/env bash
# Sets up what is missing, builds the programs and starts the main program: in an SDL2 window when a display can be
# opened; without one the program says so, runs headless, writes its first screen to a PNG, prints its path and ends.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEL_TESTS=OFF >/dev/null
ninja -C build
exec build/bin/Tarvel "$@"

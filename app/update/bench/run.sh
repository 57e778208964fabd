#!/usr/bin/env bash
# Builds the update benchmark and the program with optimisation and runs it: Tarvel "/update" against newsboat.
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=${TARVEL_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVEL_SANITIZE=OFF -DTARVEL_TESTS=OFF >/dev/null
ninja -C "$build" UpdateBenchmark Tarvel
exec "$build/bench/UpdateBenchmark" "$@"

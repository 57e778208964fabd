#!/usr/bin/env bash
# Builds the full-text benchmark with optimisation and runs it: fetcher jobs against curl processes.
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=${TARVEL_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVEL_SANITIZE=OFF -DTARVEL_TESTS=OFF >/dev/null
ninja -C "$build" FullTextBenchmark Ombrin
exec "$build/bench/FullTextBenchmark" "$@"

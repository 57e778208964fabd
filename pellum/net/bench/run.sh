#!/usr/bin/env bash
# Builds the download benchmark with optimisation and runs it: CHttpConnection against curl, HTTP and HTTPS.
# Usage: pellum/net/bench/run.sh [megabytes, default 200] [rounds, default 3]
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=${TARVEL_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVEL_SANITIZE=OFF -DTARVEL_TESTS=OFF >/dev/null
ninja -C "$build" NetBenchmark
exec "$build/bench/NetBenchmark" "$@"

#!/usr/bin/env bash
# Builds the download benchmark with optimisation and runs it: HttpDownload against curl.
# Usage: app/net/bench/run.sh [megabytes, default 200] [rounds, default 3] [small files, default 500]
set -euo pipefail
cd "$(dirname "$0")/../../.."
build=${TARVEL_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVEL_SANITIZE=OFF -DTARVEL_TESTS=OFF >/dev/null
ninja -C "$build" HttpDownloadBenchmark
exec "$build/bench/HttpDownloadBenchmark" "$@"

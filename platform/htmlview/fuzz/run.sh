#!/usr/bin/env bash
# Builds the HTML viewer's fuzzer with clang under AddressSanitizer and runs it for a bounded time (seconds,
# default 60) from the seed pages. Exits non-zero when it finds a crash.
set -euo pipefail
cd "$(dirname "$0")/../../.."
seconds=${1:-60}
build=${TARVEL_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEL_SANITIZE=ON \
  -DTARVEL_FUZZ=ON -DTARVEL_TESTS=OFF >/dev/null
ninja -C "$build" HtmlViewFuzzer
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
cp platform/htmlview/fuzz/seeds/* "$work/"
"$build/fuzz/HtmlViewFuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -timeout=20 \
  -artifact_prefix="$build/fuzz/" "$work"

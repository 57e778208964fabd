#!/usr/bin/env bash
# Builds the OPML reader's fuzz target with clang (AddressSanitizer, UndefinedBehaviorSanitizer, libFuzzer) and
# runs it for a bounded time, seeded with the test fixtures. Usage: run-opml-fuzzer.sh [seconds] (default 60).
set -euo pipefail
cd "$(dirname "$0")/../../.."
seconds=${1:-60}
build=${TARVEL_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEL_SANITIZE=ON \
  -DTARVEL_TESTS=OFF -DTARVEL_FUZZ=ON >/dev/null
ninja -C "$build" opml_fuzzer
corpus="$build/fuzz/opml-corpus"
mkdir -p "$corpus"
cp store/services/tests/fixtures/xml/* store/services/tests/fixtures/golden/* "$corpus/"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build/fuzz/opml_fuzzer" -artifact_prefix="$build/fuzz/" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 "$corpus"

#!/usr/bin/env bash
# Builds the picture fuzzers (SHLoadImageFile's decoder, the TARGA reader, the DIB section's file loader) with
# clang under AddressSanitizer and runs each for a bounded time (seconds, default 60) from the seed pictures.
# Exits non-zero when a fuzzer finds a crash.
set -euo pipefail
cd "$(dirname "$0")/../../.."
seconds=${1:-60}
build=${TARVEL_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEL_SANITIZE=ON \
  -DTARVEL_FUZZ=ON -DTARVEL_TESTS=OFF >/dev/null
ninja -C "$build" ImageFileFuzzer TargaFuzzer DibSectionFuzzer
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
run() {
  local fuzzer=$1
  shift
  mkdir -p "$work/$fuzzer"
  cp "$@" "$work/$fuzzer/"
  "$build/fuzz/$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$build/fuzz/" "$work/$fuzzer"
}
run ImageFileFuzzer platform/imaging/fuzz/corpus/*
run TargaFuzzer store/graphics/fuzz/corpus/*.tga
run DibSectionFuzzer store/graphics/fuzz/corpus/*.bmp

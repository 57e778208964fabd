#!/usr/bin/env bash
# Builds every libFuzzer target with clang once and runs each for a bounded time from its seeds:
# scripts/fuzz.sh [seconds per target, default 60]. Exits non-zero when a fuzzer finds a crash.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
seconds=${1:-60}
build=${TARVEL_FUZZ_BUILD:-build-fuzz}

# target | seed files (globs, from the source folder)
table='
opml_fuzzer            | store/services/tests/fixtures/xml/* store/services/tests/fixtures/golden/*
FeedParserFuzzer       | store/feeds/tests/fixtures/*.xml
SubscriptionListFuzzer | store/feeds/tests/fixtures/subscriptions*.xml
SiteTemplateFuzzer     | store/feeds/tests/fixtures/template*.xml
HttpResponseFuzzer     | pellum/net/fuzz/seeds/http/*
SocksReplyFuzzer       | pellum/net/fuzz/seeds/socks/*
ImageFileFuzzer        | platform/imaging/fuzz/corpus/*
TargaFuzzer            | store/graphics/fuzz/corpus/*.tga
DibSectionFuzzer       | store/graphics/fuzz/corpus/*.bmp
BuildNodeTreeFuzzer    | ombrin/script/fuzz/seeds/*
IconFileFuzzer         | touch/fuzz/corpus/*.ico
HtmlViewFuzzer         | platform/htmlview/fuzz/seeds/*
'
targets=$(echo "$table" | sed -n 's/^\([A-Za-z_]*\) *|.*/\1/p')

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVEL_SANITIZE=ON -DTARVEL_TESTS=OFF -DTARVEL_FUZZ=ON >/dev/null
# shellcheck disable=SC2086
ninja -C "$build" $targets

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$build/logs"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
while IFS='|' read -r target seeds; do
  target=$(echo "$target" | xargs)
  [ -n "$target" ] || continue
  mkdir -p "$work/$target"
  # shellcheck disable=SC2086
  cp $seeds "$work/$target/"
  log="$build/logs/$target.log"
  if "$build/fuzz/$target" -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 -timeout=20 \
      -artifact_prefix="$build/fuzz/$target-" "$work/$target" >"$log" 2>&1; then
    echo "fuzz: $target ran ${seconds}s without a finding"
  else
    echo "fuzz: $target FAILED; the end of its log ($log):"
    tail -n 60 "$log"
    status=1
  fi
done <<<"$table"
rm -f /tmp/tarvel-fuzz-*.out
exit $status

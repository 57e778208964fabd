#!/usr/bin/env bash
# Builds every libFuzzer target with clang and runs each for a bounded time: scripts/fuzz.sh [seconds per target].
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
seconds=${1:-60}
export TARVEL_FUZZ_BUILD=${TARVEL_FUZZ_BUILD:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$TARVEL_FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTARVEL_SANITIZE=ON -DTARVEL_TESTS=OFF -DTARVEL_FUZZ=ON >/dev/null
mkdir -p "$TARVEL_FUZZ_BUILD/logs"
status=0
for script in store/services/fuzz/run-opml-fuzzer.sh store/feeds/fuzz/run.sh pellum/net/fuzz/run.sh \
    store/graphics/fuzz/run.sh ombrin/script/fuzz/run.sh touch/fuzz/run.sh platform/htmlview/fuzz/run.sh; do
  log="$TARVEL_FUZZ_BUILD/logs/$(echo "$script" | tr / -).log"
  if bash "$script" "$seconds" >"$log" 2>&1; then
    echo "fuzz: $script: $(grep -c '^Done ' "$log") targets ran ${seconds}s each without a finding"
  else
    echo "fuzz: $script FAILED; the end of its log ($log):"
    tail -n 60 "$log"
    status=1
  fi
done
exit $status

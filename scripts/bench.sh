#!/usr/bin/env bash
# Builds the benchmark programs with optimisation and runs each; they measure and print, they are not tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
export TARVEL_BENCH_BUILD=${TARVEL_BENCH_BUILD:-build-bench}
cmake -S . -B "$TARVEL_BENCH_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVEL_SANITIZE=OFF -DTARVEL_TESTS=OFF >/dev/null
ninja -C "$TARVEL_BENCH_BUILD" ArticleFileBenchmark store_feeds_bench NetBenchmark WindowBenchmark GdiBenchmark \
  ProgramLinkBenchmark ScriptBenchmark TouchListBenchmark HtmlViewBenchmark ReaderBenchmark ReaderDragBenchmark \
  AddEntireBenchmark
echo "== article file"
"$TARVEL_BENCH_BUILD/bench/ArticleFileBenchmark"
echo "== feed update"
"$TARVEL_BENCH_BUILD/bench/store_feeds_bench"
echo "== downloads"
bash pellum/net/bench/run.sh
echo "== WinInet downloads"
bash app/net/bench/run.sh
echo "== full-text jobs"
bash app/download/bench/run.sh
echo "== window messages and screen"
"$TARVEL_BENCH_BUILD/bench/WindowBenchmark"
echo "== drawing"
"$TARVEL_BENCH_BUILD/bench/GdiBenchmark"
echo "== programs together"
"$TARVEL_BENCH_BUILD/bench/ProgramLinkBenchmark"
echo "== page scripts"
"$TARVEL_BENCH_BUILD/bench/ScriptBenchmark"
echo "== touch list scrolling"
"$TARVEL_BENCH_BUILD/bench/TouchListBenchmark"
echo "== HTML viewer drag"
"$TARVEL_BENCH_BUILD/bench/HtmlViewBenchmark"
echo "== reading screens"
"$TARVEL_BENCH_BUILD/bench/ReaderBenchmark"
echo "== reader gesture drag"
"$TARVEL_BENCH_BUILD/bench/ReaderDragBenchmark"
echo "== add entire of an OPML file"
"$TARVEL_BENCH_BUILD/bench/AddEntireBenchmark"
echo "== feed update of the program against newsboat"
bash app/update/bench/run.sh

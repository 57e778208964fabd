#!/usr/bin/env bash
# Sets up what is missing, builds everything with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
build=${TARVEL_TEST_BUILD:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTARVEL_SANITIZE=ON >/dev/null
ninja -C "$build"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
set +e
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" 2>&1 | tee "$build/ctest.log"
status=${PIPESTATUS[0]}
set -e

# The touch controls once more under ThreadSanitizer, in a build of their own (it cannot share one with ASan):
# the update thread's redraws against the finger. Screen scaling is fixed per process: one run per screen.
tsan=${TARVEL_TSAN_BUILD:-build-tsan}
cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS="-fsanitize=thread -O1" \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -O1" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
ninja -C "$tsan" touch_tests
for filter in '*OnScreen.*' \
    '-*OnScreen.*'; do
  if ! (cd "$tsan/tests" && TSAN_OPTIONS=halt_on_error=1 TARVEL_RUNTIME_DIR="$PWD/../runtime/touch_tsan" \
      ./touch_tests --gtest_filter="$filter" --gtest_brief=1); then
    echo "touch controls under ThreadSanitizer FAILED ($filter)"
    status=1
  fi
done
# The HTML viewer's picture loader thread against the viewers it fetches for.
ninja -C "$tsan" platform_htmlview_tests
if ! (cd "$tsan/tests" && TSAN_OPTIONS=halt_on_error=1 TARVEL_RUNTIME_DIR="$PWD/../runtime/htmlview_tsan" \
    ./platform_htmlview_tests --gtest_filter='RemoteTest.*' --gtest_brief=1); then
  echo "HTML viewer remote pictures under ThreadSanitizer FAILED"
  status=1
fi
# The connection manager client: a probe on the calling thread while the connection thread establishes.
ninja -C "$tsan" app_net_tests
if ! (cd "$tsan/tests" && TSAN_OPTIONS=halt_on_error=1 TARVEL_RUNTIME_DIR="$PWD/../runtime/net_tsan" \
    ./app_net_tests --gtest_filter='ConnectionTest.*' --gtest_brief=1); then
  echo "connection manager client under ThreadSanitizer FAILED"
  status=1
fi
# The platform's waits and message queues: every wait, signal and send across threads. The crashed-child test
# is left out (ThreadSanitizer takes the child's crash itself); the program-link tests run on their own (another
# suite replaces the link for the rest of its process).
ninja -C "$tsan" platform_kernel_tests platform_user_tests
for run in 'platform_kernel_tests -Processes.CrashedChildEndsWithTheSignal' 'platform_user_tests -ProgramLinkTest.*' \
    'platform_user_tests ProgramLinkTest.*'; do
  read -r binary filter <<< "$run"
  if ! (cd "$tsan/tests" && TSAN_OPTIONS=halt_on_error=1 TARVEL_RUNTIME_DIR="$PWD/../runtime/${binary}_tsan" \
      "./$binary" --gtest_filter="$filter" --gtest_brief=1); then
    echo "$binary under ThreadSanitizer FAILED ($filter)"
    status=1
  fi
done
exit "$status"

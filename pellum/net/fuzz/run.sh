#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer) and runs each for a bounded
# time. Usage: pellum/net/fuzz/run.sh [seconds per target, default 60]
set -euo pipefail
cd "$(dirname "$0")/../../.."
seconds=${1:-60}
build=${TARVEL_FUZZ_BUILD:-build-fuzz}
clangxx=$(command -v clang++ || command -v clang++-14 || true)
clangc=$(command -v clang || command -v clang-14 || true)
if [ -z "$clangxx" ] || [ -z "$clangc" ]; then
  echo "clang is not installed (packages clang, libclang-rt-14-dev)" >&2
  exit 1
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$clangxx" \
  -DCMAKE_C_COMPILER="$clangc" -DTARVEL_SANITIZE=ON -DTARVEL_TESTS=OFF >/dev/null
ninja -C "$build" HttpResponseFuzzer SocksReplyFuzzer

seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
mkdir -p "$seeds/http" "$seeds/socks"
printf 'HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello' >"$seeds/http/plain"
printf 'HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;ext=1\r\nhello\r\n0\r\nTrailer: x\r\n\r\n' >"$seeds/http/chunked"
printf 'HTTP/1.1 206 Partial\r\nContent-Range: bytes 0-4/10\r\nContent-Length: 5\r\n\r\nhello' >"$seeds/http/partial"
printf 'hello' | gzip -c >"$seeds/gz"
{ printf 'HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n'; cat "$seeds/gz"; } >"$seeds/http/gzip"
rm "$seeds/gz"
printf '\x00\x00\x5a\x00\x00\x00\x00\x00\x00' >"$seeds/socks/socks4"
printf '\x01\x05\x00\x05\x00\x00\x01\x7f\x00\x00\x01\x1f\x90' >"$seeds/socks/socks5"
printf '\x02\x05\x02\x01\x00\x05\x00\x00\x03\x04host\x00\x50' >"$seeds/socks/socks5auth"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
status=0
for target in HttpResponseFuzzer SocksReplyFuzzer; do
  corpus="$build/fuzz/corpus-$target"
  mkdir -p "$corpus"
  case $target in
    HttpResponseFuzzer) cp -n "$seeds"/http/* "$corpus"/ ;;
    SocksReplyFuzzer) cp -n "$seeds"/socks/* "$corpus"/ ;;
  esac
  echo "== $target for ${seconds}s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
      -artifact_prefix="$build/fuzz/$target-" "$corpus"; then
    status=1
  fi
done
rm -f /tmp/tarvel-fuzz-*.out
exit $status

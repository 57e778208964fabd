#!/usr/bin/env bash
# Sets up what is missing, builds the programs and starts the main program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARVEL_TESTS=OFF >/dev/null
ninja -C build
if [ ! -x build/bin/Tarvel ]; then
  echo "The main program is not built yet: the libraries and their tests are (see README.md)."
  exit 1
fi
exec build/bin/Tarvel "$@"

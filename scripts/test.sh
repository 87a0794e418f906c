#!/usr/bin/env bash
# Builds and runs every test: set-up, the unit tests under CTest, then every
# fuzz target for a fixed time budget (a finding fails the run).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

scripts/setup.sh

jobs=$(nproc)
build="${LM_BUILD_DIR:-$root/build}"
# Line tables only: the tests need no more, and CI builds on two cores.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLM_FULL_DEBUG_INFO=OFF >/dev/null
cmake --build "$build" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
runtime=$(mktemp -d /tmp/lm-runtime-XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
trap 'rm -rf "$runtime"' EXIT

ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300

if [ "${LM_SKIP_FUZZ:-0}" != "1" ]; then
  scripts/fuzz.sh
fi

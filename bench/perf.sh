#!/usr/bin/env bash
# The performance figures beside their floors, in one run (see bench/floors for the floor programs):
#   bench/perf.sh [CALLS] [ROUNDS]
# Builds a release build (BUILD_DIR, default build-bench/) of the program, the floor programs and
# the native benchmarks, then runs, each several times with its floor in the same run:
#   page calls     bridge_roundtrip: window vs a bare window echo, loopback vs a bare HTTP echo
#   start, memory  startup_memory: start to sign-in painted, first start, PSS after sign-in,
#                  against a bare window showing a small right-to-left page
#   the sale       bench/page.sh sales: a 5-line sale through the bridge vs one committing call
#   sale screen    sale_window: confirm to the toast in the window vs one committing call there
# Each benchmark ends every process it starts however it ends; a signal here is passed on to the
# one running, which cleans up before it goes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
calls=${1:-2000}
rounds=${2:-3}

current=
finish() {
  if [ -n "$current" ]; then
    kill -TERM "$current" 2>/dev/null || true
    wait "$current" 2>/dev/null || true
  fi
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

step() {
  "$@" &
  current=$!
  wait "$current"
  current=
}

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZELVORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target zelvora-pos bridge_roundtrip startup_memory sale_window >/dev/null

echo "== page calls"
step "$build/bench/bridge/bridge_roundtrip" "$calls" "$rounds"
echo "== start-up and memory"
step "$build/bench/startup/startup_memory" "$((rounds + 2))"
echo "== the sale"
export ZELVORA_BIN=$build/zelvora-pos
step "$root/bench/page.sh" sales
echo "== the sale screen"
step "$build/bench/pos/sale_window"

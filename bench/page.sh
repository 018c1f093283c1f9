#!/usr/bin/env bash
# Runs one page-side benchmark (bench/NAME/*.run.ts) against a built zelvora-pos:
#   bench/page.sh sales|data|frame|printing      (ZELVORA_BIN, default build/zelvora-pos)
# Without a binary the benchmarks that can fall back to the in-process test shell do so.
# However the run ends (done, failed, Ctrl-C, SIGTERM, SIGHUP), it leaves nothing behind: the
# benchmark runs in a process group of its own (vitest, the program, the browsers it starts),
# which is ended whole, and the temporary node_modules link is removed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:?usage: bench/page.sh NAME}
bin=${ZELVORA_BIN:-$root/build/zelvora-pos}
if [ -x "$bin" ]; then
  export ZELVORA_BIN=$bin ZELVORA_BINARY=$bin
else
  echo "no zelvora-pos at $bin" >&2
  unset ZELVORA_BIN
fi

link=$root/bench/node_modules
made_link=
run=
finish() {
  if [ -n "$run" ]; then
    kill -TERM -- "-$run" 2>/dev/null || true
    # Give the group a moment to stop on its own, then make sure of it.
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      kill -0 -- "-$run" 2>/dev/null || break
      sleep 0.5
    done
    kill -KILL -- "-$run" 2>/dev/null || true
  fi
  if [ -n "$made_link" ]; then rm -f "$link"; fi
}
trap finish EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The benchmarks' imports resolve through the page's packages, for the length of the run.
if [ ! -e "$link" ]; then
  ln -s ../ui/node_modules "$link"
  made_link=1
fi
cd "$root/ui"
# setsid: its own process group (its pid is the group's id); wait returns at once on a signal.
BENCH=$name setsid npx vitest run --config ../bench/vitest.config.mts &
run=$!
wait "$run"

#!/usr/bin/env bash
# Runs one page-side benchmark (bench/NAME/*.run.ts) against a built zelvora-pos:
#   bench/page.sh sales|data|frame|printing      (ZELVORA_BIN, default build/zelvora-pos)
# Without a binary the benchmarks that can fall back to the in-process test shell do so.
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
# The benchmarks' imports resolve through the page's packages, for the length of the run.
link=$root/bench/node_modules
if [ ! -e "$link" ]; then
  ln -s ../ui/node_modules "$link"
  trap 'rm -f "$link"' EXIT
fi
cd "$root/ui"
BENCH=$name npx vitest run --config ../bench/vitest.config.mts

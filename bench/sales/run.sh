#!/usr/bin/env bash
# Runs the sale-storing benchmark against a built zelvora-pos (ZELVORA_BIN, default build/).
# Without a binary it measures the page side alone over the in-process test shell.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
bin=${ZELVORA_BIN:-$root/build/zelvora-pos}
if [ -x "$bin" ]; then
  export ZELVORA_BIN=$bin
else
  echo "no zelvora-pos at $bin: measuring over the in-process test shell" >&2
  unset ZELVORA_BIN
fi
# The benchmark's imports resolve through the page's packages, for the length of the run.
link=$root/bench/node_modules
if [ ! -e "$link" ]; then
  ln -s ../ui/node_modules "$link"
  trap 'rm -f "$link"' EXIT
fi
cd "$root/ui"
npx vitest run --config ../bench/sales/vitest.config.mts

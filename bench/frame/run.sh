#!/usr/bin/env bash
# Times a PIN sign-in (one salted PIN check and the session write) in the real page against a
# built zelvora-pos (ZELVORA_BINARY, default build/zelvora-pos). Chromium stands in for the
# window's web view here; both run PBKDF2 natively.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
link=$root/bench/node_modules
if [ ! -e "$link" ]; then
  ln -s ../ui/node_modules "$link"
  trap 'rm -f "$link"' EXIT
fi
cd "$root/ui"
npx vitest run --config ../bench/frame/vitest.config.mts

#!/usr/bin/env bash
# Installs what is missing, builds (sanitizer build for the native tests), and runs every test:
# GoogleTest through ctest (with the fuzz seeds replayed), a short run of each fuzz target (clang),
# Vitest, and the end-to-end tests against the real binary.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

BUILD_TYPE=Sanitize BUILD_DIR="$root/build" "$root/scripts/build.sh"

status=0
echo "== native tests (ctest)"
(cd "$root/build" && ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure -j"$(nproc)" --timeout 300) || status=1

echo "== fuzz targets (a short run each; ctest has replayed their seeds)"
"$root/scripts/fuzz.sh" "${FUZZ_SECONDS:-15}" || status=1

echo "== page tests (vitest)"
(cd "$root/ui" && npx vitest run) || status=1

echo "== type check"
(cd "$root/ui" && npx vue-tsc --noEmit -p tsconfig.json) || status=1

if compgen -G "$root/tests/e2e/*.test.ts" >/dev/null; then
  echo "== end-to-end tests"
  (cd "$root/ui" && ZELVORA_BINARY="$root/build/zelvora-pos" npx vitest run --config vitest.e2e.config.ts) || status=1
fi
exit $status

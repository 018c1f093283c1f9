#!/usr/bin/env bash
# Installs what is missing, builds, and starts ZELVORA POS: the window when a display is there,
# otherwise says how to use the loopback mode.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec "$root/build/zelvora-pos" "$@"
fi
cat <<MSG
No display found. Start the program in its loopback mode and open the printed address in a browser:
  $root/build/zelvora-pos --serve [--port N]
or run the window under a virtual display:
  xvfb-run -a $root/build/zelvora-pos
MSG

#!/usr/bin/env bash
# Installs what the build and the tests need: Debian packages (once) and the page's npm packages
# (npm ci from the committed lock file, only when the lock file changed).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libsqlite3-dev libcurl4-openssl-dev libbrotli-dev
  libarchive-dev nlohmann-json3-dev libcups2-dev cups cups-client cups-bsd libudev-dev
  libsofia-sip-ua-dev libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  xvfb xauth xdotool imagemagick chromium sip-tester socat zbar-tools sqlite3 curl
  dpkg-dev lintian desktop-file-utils appstream
  nodejs npm
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node and npm may come from elsewhere than Debian; only ask apt for them when absent.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  # Several checkouts may set up at once: wait for the package lock instead of failing.
  apt_lock=(-o DPkg::Lock::Timeout=900)
  "${sudo_cmd[@]}" apt-get "${apt_lock[@]}" update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get "${apt_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

stamp="$root/ui/node_modules/.zelvora-lock"
if [[ ! -f "$stamp" ]] || ! cmp -s "$root/ui/package-lock.json" "$stamp"; then
  echo "setup: npm ci"
  (cd "$root/ui" && npm ci --no-audit --no-fund)
  cp "$root/ui/package-lock.json" "$stamp"
fi

# The end-to-end tests live beside the native ones and use the page's packages.
ln -sfn ../ui/node_modules "$root/tests/node_modules"

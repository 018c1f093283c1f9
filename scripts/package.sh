#!/usr/bin/env bash
# Makes the Debian package: builds the Release program in build-release/ (incrementally) with
# Debian's hardening flags, packs it with CPack and puts build/zelvora-pos_<version>_<arch>.deb
# beside the other build output, printing its path last. Install it with
#   sudo apt install ./build/zelvora-pos_*.deb
# RELEASE_DIR and PACKAGE_DIR choose other folders.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
release_dir="${RELEASE_DIR:-$root/build-release}"
package_dir="${PACKAGE_DIR:-$root/build}"

# The flags a Debian build uses, less the debug information that the package strips anyway.
# dpkg-buildflags maps the current folder's paths out of the binary: run it from the root.
cd "$root"
cflags="" cxxflags="" ldflags=""
if command -v dpkg-buildflags >/dev/null; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP=-g DEB_CXXFLAGS_MAINT_STRIP=-g
  cppflags="$(dpkg-buildflags --get CPPFLAGS)"
  cflags="$(dpkg-buildflags --get CFLAGS) $cppflags"
  cxxflags="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
  ldflags="$(dpkg-buildflags --get LDFLAGS)"
fi

cmake -S "$root" -B "$release_dir" -DCMAKE_BUILD_TYPE=Release -DZELVORA_BUILD_TESTS=OFF \
  -DZELVORA_BUILD_BENCH=OFF -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$release_dir" -j"$(nproc)"

rm -f "$release_dir"/*.deb
(cd "$release_dir" && cpack -G DEB >/dev/null)
debs=("$release_dir"/*.deb)
mkdir -p "$package_dir"
cp "${debs[0]}" "$package_dir/"
echo "$package_dir/$(basename "${debs[0]}")"

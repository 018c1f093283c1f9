#!/usr/bin/env bash
# Configures and builds into build/ (the executable is build/zelvora-pos).
# BUILD_TYPE=Sanitize gives the address/undefined-behaviour build the tests use;
# CMAKE_BUILD_PARALLEL_LEVEL caps the compile jobs (default: one per core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build_dir="${BUILD_DIR:-$root/build}"
build_type="${BUILD_TYPE:-RelWithDebInfo}"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build_dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"

#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (address and undefined-behaviour sanitizers)
# into build-fuzz/ and fuzzes each for SECONDS, all at once, starting from its seeds in
# tests/fuzz/corpus/NAME. New inputs go to build-fuzz/corpus/NAME (kept between runs), a crash
# to build-fuzz/artifacts/; copy a crash input into the seeds once mended, so every build replays it.
#   scripts/fuzz.sh [SECONDS] [TARGET...]      (default 20 s, every target)
#   scripts/fuzz.sh 600                         the long run: ten minutes a target
# Prints, per target, the executions, the speed and the coverage (edges and features) reached.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds=${1:-20}
shift || true
build_dir="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(http_request page_call http_scope hex_data backup_manifest restore_archive asset_path)
fi

flags="-O1 -g -fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer -fno-sanitize-recover=undefined"
cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DZELVORA_FUZZ=ON -DZELVORA_BUILD_UI=OFF -DZELVORA_BUILD_TESTS=OFF -DZELVORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

mkdir -p "$build_dir/artifacts" "$build_dir/logs"
pids=()
for name in "${targets[@]}"; do
  mkdir -p "$build_dir/corpus/$name"
  ASAN_OPTIONS=detect_leaks=1 "$build_dir/tests/fuzz/fuzz_$name" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build_dir/artifacts/$name-" \
    "$build_dir/corpus/$name" "$root/tests/fuzz/corpus/$name" >"$build_dir/logs/$name.log" 2>&1 &
  pids+=($!)
done

status=0
printf '%-16s %-6s %14s %10s %8s %8s\n' target result executions 'exec/s' edges features
for i in "${!targets[@]}"; do
  name=${targets[$i]}
  log="$build_dir/logs/$name.log"
  result=ok
  wait "${pids[$i]}" || { result=FAILED; status=1; }
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1 || true)
  read -r _ edges _ features <<<"${cov:-- - - -}"
  printf '%-16s %-6s %14s %10s %8s %8s\n' "$name" "$result" "${runs:--}" "${speed:--}" "$edges" "$features"
  if [[ $result == FAILED ]]; then
    echo "--- $name (log: $log)"
    grep -E 'ERROR|SUMMARY|Test unit written|^#0|^    #[0-9]' "$log" | head -40 || tail -40 "$log"
  fi
done
exit $status

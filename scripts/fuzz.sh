#!/usr/bin/env bash
# Builds the libFuzzer targets (BMP reader, SVG load-and-draw) with clang into
# build-fuzz/ and runs each for FUZZ_SECONDS seconds (default 60) on a scratch
# copy of its corpus. Any crash, leak, timeout or memory blow-up fails the run;
# the input that caused it is kept in build-fuzz/findings/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
bash "$root/scripts/setup.sh"

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" "${generator[@]}" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF
fi
cmake --build "$build_dir" --parallel "$(nproc)" --target bmp_fuzzer svg_fuzzer

findings="$build_dir/findings"
mkdir -p "$findings"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in bmp svg; do
  mkdir -p "$scratch/$target"
  cp "$root/fuzz/$target/corpus/"* "$scratch/$target/"
  echo "== ${target}_fuzzer for ${seconds} s"
  log="$scratch/$target.log"
  options=()
  case "$target" in
    svg) options=(-dict="$root/fuzz/svg/svg.dict") ;;
  esac
  if ! "$build_dir/bin/${target}_fuzzer" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2560 \
      "${options[@]}" -print_final_stats=1 -artifact_prefix="$findings/$target-" "$scratch/$target" >"$log" 2>&1; then
    tail -n 80 "$log" >&2
    echo "${target}_fuzzer found a problem; the input is in $findings" >&2
    exit 1
  fi
  grep -E '^#[0-9]+.*DONE|^stat::(number_of_executed_units|peak_rss_mb)' "$log" || true
done

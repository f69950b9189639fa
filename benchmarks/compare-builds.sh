#!/usr/bin/env bash
# Whole-process timing of two tarvex-cli builds (for example the current one
# and one built from an earlier commit) against each other and rsvg-convert,
# on the same folder of real-world icons, runs alternating between the tools so
# that a change in machine load touches all of them alike.
#
# Each round runs, for each build in turn: one tarvex-cli process for the
# whole folder at 100 %, one process per file at 100 %, and one process for
# the folder at 400 % (64 x 64); then rsvg-convert once per file at 100 %.
# The median of the rounds is reported, with the ratio of the two builds. With --exclude NAME the file
# whose flattened name (category-name.svg) is NAME is left out of the folder.
#
# Usage: benchmarks/compare-builds.sh --base PATH [--cli PATH] [--count N]
#          [--rounds R] [--exclude NAME] [--work DIR]
#   --base     the tarvex-cli to compare with (required)
#   --cli      the tarvex-cli measured (default build/bin/tarvex-cli, Release)
#   --count    number of icons (default 400; the first N of the sorted list)
#   --rounds   measured rounds (default 5), after one warm-up round
#   --cli-args extra options for the measured tarvex-cli only (for example
#              "-j 1" against a build that converts one file at a time)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli="$root/build/bin/tarvex-cli"
base=""
count=400
rounds=5
exclude=""
work=""
cli_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) cli=$2; shift 2 ;;
    --base) base=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --exclude) exclude=$2; shift 2 ;;
    --cli-args) read -r -a cli_args <<< "$2"; shift 2 ;;
    --work) work=$2; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$cli" ] || { echo "no tarvex-cli at $cli" >&2; exit 2; }
[ -n "$base" ] && [ -x "$base" ] || { echo "--base needs a tarvex-cli" >&2; exit 2; }
command -v rsvg-convert >/dev/null 2>&1 || { echo "rsvg-convert is needed (librsvg2-bin)" >&2; exit 2; }

icons=/usr/share/icons/Adwaita/scalable
[ -d "$icons" ] || { echo "no icons at $icons (adwaita-icon-theme)" >&2; exit 2; }
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
src="$work/icons"
rm -rf "$src"
mkdir -p "$src"
(cd "$icons" && find . -name '*.svg' -type f | LC_ALL=C sort | sed -n "1,${count}p") |
  while IFS= read -r rel; do
    rel=${rel#./}
    flat=${rel//\//-}
    [ "$flat" = "$exclude" ] && continue
    cp "$icons/$rel" "$src/$flat"
  done
(cd "$src" && ls | LC_ALL=C sort) > "$work/names.txt"
n=$(wc -l < "$work/names.txt")

# seconds <command...>: wall time of one run, output folder emptied first.
seconds() {
  rm -rf "$work/out"; mkdir -p "$work/out"
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || true
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.4f\n", b - a }'
}
each=(xargs -d '\n' -I{} -a "$work/names.txt")
# The measured runs: label and command, with BUILD standing for the tarvex-cli.
modes=("one-process/100%" "per-file/100%" "one-process/400%")
run_mode() {  # run_mode <mode> <tarvex-cli> [extra options]
  local mode=$1 exe=$2
  shift 2
  case "$mode" in
    one-process/100%) seconds "$exe" "$@" --scale 100 --dest "$work/out" "$src" ;;
    per-file/100%) seconds "${each[@]}" "$exe" "$@" --scale 100 --dest "$work/out" "$src" {} ;;
    one-process/400%) seconds "$exe" "$@" --size 64x64 --dest "$work/out" "$src" ;;
  esac
}
rm -f "$work"/times-*.txt
for round in $(seq 0 "$rounds"); do
  for mode in "${modes[@]}"; do
    key=${mode//[\/%]/_}
    c=$(run_mode "$mode" "$cli" "${cli_args[@]}")
    b=$(run_mode "$mode" "$base")
    [ "$round" = 0 ] && continue  # warm-up
    echo "$c" >> "$work/times-cli-$key.txt"; echo "$b" >> "$work/times-base-$key.txt"
  done
  r=$(seconds "${each[@]}" rsvg-convert -o "$work/out/{}.png" "$src/{}")
  [ "$round" = 0 ] || echo "$r" >> "$work/times-rsvg.txt"
done
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
mr=$(median "$work/times-rsvg.txt")
echo "Icons: $n SVG files, the first $count of $icons by sorted path${exclude:+, without $exclude}"
echo "tarvex-cli: $cli ${cli_args[*]}"
echo "base:       $base"
echo "median wall seconds of $rounds rounds (rsvg-convert: one process per file at 100 %: $mr s)"
printf '%-20s %10s %10s %16s %14s\n' "run" "tarvex-cli" "base" "tarvex-cli/base" "rsvg/tarvex"
for mode in "${modes[@]}"; do
  key=${mode//[\/%]/_}
  mc=$(median "$work/times-cli-$key.txt"); mb=$(median "$work/times-base-$key.txt")
  awk -v m="$mode" -v c="$mc" -v b="$mb" -v r="$mr" 'BEGIN {
    rs = (m ~ /100%/) ? sprintf("%.2fx", r / c) : "-"
    printf "%-20s %10.4f %10.4f %9.3f (%+.1f %%) %10s\n", m, c, b, c / b, (c / b - 1) * 100, rs }'
done

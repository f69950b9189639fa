#!/usr/bin/env bash
# Whole-process comparison of tarvex-cli with rsvg-convert on real-world icons.
#
# Converts the same folder of SVG icons at 100 % and at 400 % with both tools and
# reports wall times (one run each, after a warm-up) and peak memory:
#   - one process per file for both tools;
#   - one tarvex-cli for the whole folder (rsvg-convert has no such mode).
# 400 % is --size 64x64 for tarvex-cli and -w 64 -h 64 -a for rsvg-convert (the
# icons are 16 x 16). Peak memory is the largest resident set of any one process
# of a run (GNU time over xargs, which itself stays below 2 MB).
#
# Usage: benchmarks/compare-tarvex.sh [--cli PATH] [--count N] [--work DIR]
#   --cli    the tarvex-cli to measure (default build/bin/tarvex-cli; build it
#            in Release for meaningful figures: bash scripts/build.sh)
#   --count  number of icons (default 400; the first N of the sorted list)
#   --work   scratch folder (default: a new temporary one, removed afterwards)
# Installs librsvg2-bin, time and adwaita-icon-theme with apt-get when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/benchmarks/common.sh"
cli="$root/build/bin/tarvex-cli"
count=400
work=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) cli=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$cli" ] || { echo "no tarvex-cli at $cli (build first: bash scripts/build.sh)" >&2; exit 2; }

icons=/usr/share/icons/Adwaita/scalable
missing=()
command -v rsvg-convert >/dev/null 2>&1 || missing+=(librsvg2-bin)
[ -x /usr/bin/time ] || missing+=(time)
[ -d "$icons" ] || missing+=(adwaita-icon-theme)
install_packages "${missing[@]}"

if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
src="$work/icons"
rm -rf "$src" "$work/out"
mkdir -p "$src"
# The first N icons in byte order of their paths, flattened to category-name.svg
# (two categories hold the same name).
(cd "$icons" && find . -name '*.svg' -type f | LC_ALL=C sort | sed -n "1,${count}p") |
  while IFS= read -r rel; do
    rel=${rel#./}
    cp "$icons/$rel" "$src/${rel//\//-}"
  done
(cd "$src" && ls | LC_ALL=C sort) > "$work/names.txt"
n=$(wc -l < "$work/names.txt")
[ "$n" -ge 1 ] || { echo "no icons found in $icons" >&2; exit 1; }

# run <label> <command...>: runs once to warm up, then once measured under GNU
# time; records "label seconds peak-kB pngs".
results=()
run() {
  local label=$1; shift
  rm -rf "$work/out"; mkdir -p "$work/out"
  "$@" >/dev/null 2>&1 || true
  rm -rf "$work/out"; mkdir -p "$work/out"
  /usr/bin/time -o "$work/stats.txt" -f '%e %M' "$@" >/dev/null 2>&1 || true
  local pngs
  pngs=$(find "$work/out" -name '*.png' | wc -l)
  results+=("$label $(tail -n 1 "$work/stats.txt") $pngs")
}

each=(xargs -d '\n' -I{} -a "$work/names.txt")
for scale in 100 400; do
  if [ "$scale" = 400 ]; then
    rsvg_size=(-w 64 -h 64 -a); tarvex_size=(--size 64x64)
  else
    rsvg_size=(); tarvex_size=(--scale 100)
  fi
  run "rsvg-convert/per-file/$scale%" "${each[@]}" \
    rsvg-convert "${rsvg_size[@]}" -o "$work/out/{}.png" "$src/{}"
  run "tarvex-cli/per-file/$scale%" "${each[@]}" \
    "$cli" "${tarvex_size[@]}" --dest "$work/out" "$src" {}
  run "tarvex-cli/one-process/$scale%" "$cli" "${tarvex_size[@]}" --dest "$work/out" "$src"
done

# Files tarvex-cli could not convert (from the log of one whole-folder run).
rm -rf "$work/out"; mkdir -p "$work/out"
"$cli" --dest "$work/out" "$src" > "$work/log.txt" 2>&1 || true
failed=$(grep -c -- '-> \*\*\* Error \*\*\*' "$work/log.txt" || true)

echo "Icons: $n SVG files from adwaita-icon-theme ($icons), first $count by sorted path"
echo "tarvex-cli: $cli"
echo "rsvg-convert: $(rsvg-convert --version 2>/dev/null | head -n 1)"
echo
printf '%-34s %10s %12s %8s\n' "run" "wall s" "peak RSS kB" "PNGs"
for line in "${results[@]}"; do
  read -r label secs peak pngs <<< "$line"
  printf '%-34s %10s %12s %8s\n' "$label" "$secs" "$peak" "$pngs"
done
echo
ratio() {  # ratio <rsvg label> <tarvex label>
  local a b
  a=$(printf '%s\n' "${results[@]}" | awk -v l="$1" '$1 == l {print $2}')
  b=$(printf '%s\n' "${results[@]}" | awk -v l="$2" '$1 == l {print $2}')
  awk -v a="$a" -v b="$b" 'BEGIN { if (b > 0) printf "%.2fx", a / b; else print "n/a" }'
}
for scale in 100 400; do
  echo "speed-up at $scale%: per file $(ratio "rsvg-convert/per-file/$scale%" "tarvex-cli/per-file/$scale%")," \
       "one tarvex-cli for the folder $(ratio "rsvg-convert/per-file/$scale%" "tarvex-cli/one-process/$scale%")" \
       "(rsvg-convert time / tarvex-cli time)"
done
echo "tarvex-cli conversion errors: $failed of $n"
if [ "$failed" -gt 0 ]; then grep -A1 -- '-> \*\*\* Error \*\*\*' "$work/log.txt" | head -n 20; fi

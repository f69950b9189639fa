#!/usr/bin/env bash
# Filters and embedded pictures against rsvg-convert.
#
# 1. Pixels: renders each document of the given folders (default: the filter
#    documents of the golden tests and the picture documents beside this
#    script) with tarvex-cli at 100 % and with rsvg-convert at the same pixel
#    size, and reports per file the share of pixels whose channels differ by
#    more than 10 % (ImageMagick compare -fuzz 10% -metric AE). The renders stay
#    in the work folder for viewing.
# 2. Blur timing: a 2048 x 2048 document whose whole area is one filter region,
#    blurred with stdDeviation 2 and 40 and not at all; wall time of both tools
#    (hyperfine, 5 runs), and the blur's time per pixel of the region (the run
#    without the filter subtracted).
#
# Usage: benchmarks/filters/compare-rsvg.sh [--cli PATH] [--work DIR] [FOLDER...]
# Installs librsvg2-bin, imagemagick and hyperfine with apt-get when missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
. "$root/benchmarks/common.sh"
cli="$root/build/bin/tarvex-cli"
work=""
folders=()
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) cli=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) folders+=("$1"); shift ;;
  esac
done
[ -x "$cli" ] || { echo "no tarvex-cli at $cli (build first: bash scripts/build.sh)" >&2; exit 2; }
missing=()
command -v rsvg-convert >/dev/null 2>&1 || missing+=(librsvg2-bin)
command -v compare >/dev/null 2>&1 || missing+=(imagemagick)
command -v hyperfine >/dev/null 2>&1 || missing+=(hyperfine)
install_packages "${missing[@]}"
if [ -z "$work" ]; then work=$(mktemp -d); fi
mkdir -p "$work/docs" "$work/ours" "$work/rsvg"

# ---- 1. Pixels ----------------------------------------------------------------------
if [ ${#folders[@]} -eq 0 ]; then
  cp "$root"/tests/data/golden/svg/filter_*.svg "$work/docs/"
  cp "$here"/docs/*.svg "$work/docs/" 2>/dev/null || true
else
  for f in "${folders[@]}"; do cp "$f"/*.svg "$work/docs/"; done
fi
"$cli" --dest "$work/ours" "$work/docs" >/dev/null || true
printf '%-36s %10s %10s\n' file pixels differing
for svg in "$work"/docs/*.svg; do
  name=$(basename "$svg" .svg)
  ours="$work/ours/$name.png"
  [ -f "$ours" ] || { printf '%-36s %10s\n' "$name" "not drawn"; continue; }
  size=$(identify -format '%w %h' "$ours")
  w=${size% *}; h=${size#* }
  rsvg-convert -w "$w" -h "$h" "$svg" -o "$work/rsvg/$name.png" 2>/dev/null || { printf '%-36s %10s\n' "$name" "rsvg failed"; continue; }
  diff=$(compare -fuzz 10% -metric AE "$ours" "$work/rsvg/$name.png" null: 2>&1 || true)
  printf '%-36s %10d %9.2f%%\n' "$name" $((w * h)) "$(echo "100 * ${diff%% *} / ($w * $h)" | bc -l)"
done

# ---- 2. Blur timing -------------------------------------------------------------------
blurdoc() {  # blurdoc <file> <filter attribute or empty>
  {
    echo "<svg xmlns='http://www.w3.org/2000/svg' width='2048' height='2048' viewBox='0 0 2048 2048'>"
    echo "<filter id='b' x='0' y='0' width='1' height='1' filterUnits='objectBoundingBox'><feGaussianBlur stdDeviation='${3:-0}'/></filter>"
    echo "<g $2>"
    echo "<rect width='2048' height='2048' fill='#204080'/>"
    for i in $(seq 0 63); do
      echo "<circle cx='$(( (i % 8) * 256 + 128 ))' cy='$(( (i / 8) * 256 + 128 ))' r='$(( 40 + i ))' fill='#e0$(printf %02x $((i * 4)))30'/>"
    done
    echo "</g></svg>"
  } > "$1"
}
mkdir -p "$work/blur/none" "$work/blur/s2" "$work/blur/s40" "$work/blur/out"
blurdoc "$work/blur/none/doc.svg" ""
blurdoc "$work/blur/s2/doc.svg" "filter='url(#b)'" 2
blurdoc "$work/blur/s40/doc.svg" "filter='url(#b)'" 40
hyperfine --runs 5 --warmup 1 --export-csv "$work/blur/times.csv" \
  -n "tarvex none" "$cli --dest $work/blur/out $work/blur/none" \
  -n "tarvex s2" "$cli --dest $work/blur/out $work/blur/s2" \
  -n "tarvex s40" "$cli --dest $work/blur/out $work/blur/s40" \
  -n "rsvg none" "rsvg-convert $work/blur/none/doc.svg -o $work/blur/out/r.png" \
  -n "rsvg s2" "rsvg-convert $work/blur/s2/doc.svg -o $work/blur/out/r.png" \
  -n "rsvg s40" "rsvg-convert $work/blur/s40/doc.svg -o $work/blur/out/r.png" >/dev/null
echo
echo "blur of 2048 x 2048 (mean of 5 runs; per pixel = (run - run without filter) / pixels)"
awk -F, 'NR > 1 { gsub(/"/, "", $1); t[$1] = $2 }
  END {
    px = 2048 * 2048
    for (tool in a) {}
    split("tarvex rsvg", tools, " ")
    for (k = 1; k <= 2; k++) {
      n = tools[k]
      printf "%-7s none %.3f s   s2 %.3f s (%.1f ns/px)   s40 %.3f s (%.1f ns/px)\n", n, t[n " none"],
        t[n " s2"], (t[n " s2"] - t[n " none"]) * 1e9 / px, t[n " s40"], (t[n " s40"] - t[n " none"]) * 1e9 / px
    }
  }' "$work/blur/times.csv"
echo "renders: $work"

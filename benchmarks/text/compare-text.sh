#!/usr/bin/env bash
# Text documents drawn by tarvex-cli and by rsvg-convert, pixel by pixel, and
# the time both take for 10000 glyphs.
#
# Documents: the project's text golden documents (tests/data/golden/text) and
# the SVG files of installed Debian packages that contain a text element
# (under /usr/share, at most --count of them). Both tools run under the tests'
# fontconfig configuration, so they find the same fonts (Liberation, DejaVu).
# For each document the share of pixels whose channels differ by more than 10 %
# (ImageMagick compare -fuzz 10%) is listed, worst first.
#
# Usage: benchmarks/text/compare-text.sh [--cli PATH] [--count N] [--work DIR]
# Installs librsvg2-bin, imagemagick and hyperfine with apt-get when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/benchmarks/common.sh"
cli="$root/build/bin/tarvex-cli"
count=60
work=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) cli=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    -h|--help) sed -n '2,13p' "$0"; exit 0 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$cli" ] || { echo "no tarvex-cli at $cli (build first: bash scripts/build.sh)" >&2; exit 2; }
conf="$root/build/tests/fonts/fonts.conf"
[ -f "$conf" ] || { echo "no $conf (configure the build first)" >&2; exit 2; }

missing=()
command -v rsvg-convert >/dev/null 2>&1 || missing+=(librsvg2-bin)
command -v compare >/dev/null 2>&1 || missing+=(imagemagick)
command -v hyperfine >/dev/null 2>&1 || missing+=(hyperfine)
install_packages "${missing[@]}"
export FONTCONFIG_FILE="$conf"

if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
src="$work/svg"
rm -rf "$src" "$work/tarvex" "$work/rsvg"
mkdir -p "$src" "$work/tarvex" "$work/rsvg"
cp "$root"/tests/data/golden/text/*.svg "$src/"
# Package documents with text, small ones, in path order; flattened names.
# (head ends the pipeline early: its SIGPIPE is not a failure.)
{ find /usr/share -name '*.svg' -type f -size -300k 2>/dev/null | LC_ALL=C sort |
    xargs -r grep -l '<text' 2>/dev/null | head -n "$count" || true; } > "$work/packages.txt"
while IFS= read -r f; do
  n=${f#/usr/share/}
  cp "$f" "$src/pkg-${n//\//-}"
done < "$work/packages.txt"

"$cli" --dest "$work/tarvex" "$src" > "$work/tarvex.log" 2>&1 || true
total=0
: > "$work/report.txt"
for f in "$src"/*.svg; do
  n=$(basename "$f" .svg)
  t="$work/tarvex/$n.png"
  r="$work/rsvg/$n.png"
  [ -f "$t" ] || { echo "-  $n (tarvex-cli drew nothing)" >> "$work/report.txt"; continue; }
  size=$(identify -format '%wx%h' "$t")
  rsvg-convert -w "${size%x*}" -h "${size#*x}" -o "$r" "$f" 2>/dev/null || { echo "-  $n (rsvg-convert failed)" >> "$work/report.txt"; continue; }
  diff=$(compare -metric AE -fuzz 10% "$t" "$r" null: 2>&1 || true)
  pixels=$(( ${size%x*} * ${size#*x} ))
  share=$(awk -v d="${diff%% *}" -v p="$pixels" 'BEGIN { printf "%.2f", 100 * d / p }')
  echo "$share $n $size" >> "$work/report.txt"
  total=$((total + 1))
done
echo "documents compared: $total (differing pixels in per cent, worst first)"
sort -rn "$work/report.txt"

# 10000 glyphs: 100 lines of 100 characters (the document of text-bench).
line="The quick brown fox jumps over the lazy dog, AVATAR WAVE 0123456789; pack my box with five dozen"
mkdir -p "$work/bench" "$work/bench-out"
{
  echo '<svg xmlns="http://www.w3.org/2000/svg" width="1000" height="1200" font-family="Arial" font-size="11">'
  for i in $(seq 0 99); do echo "<text x=\"4\" y=\"$((12 + i * 12))\">${line:0:100}</text>"; done
  echo '</svg>'
} > "$work/bench/glyphs.svg"
hyperfine -N -w 2 -r 10 \
  "$cli --dest $work/bench-out $work/bench glyphs.svg" \
  "rsvg-convert -o $work/bench-out/rsvg.png $work/bench/glyphs.svg"

#!/usr/bin/env bash
# Pixel comparison of tarvex-cli with rsvg-convert (and, with --base, with
# another tarvex-cli) on real icon themes: renders the same icons at 100 %,
# counts per file the pixels that differ by more than 10 % in some channel
# (ImageMagick compare -fuzz), and reports the share of differing pixels over
# all files and the files that differ most.
#
# Usage: benchmarks/compare-pixels.sh [--cli PATH] [--base PATH] [--count N] [--keep DIR] [THEME...]
#   --cli    the tarvex-cli to compare (default build/bin/tarvex-cli)
#   --base   a second tarvex-cli (an earlier build) to compare with the first
#   --count  icons per theme (default 300: the first N of the sorted list)
#   --keep   keep the renderings in DIR (to look at the worst files)
#   THEME    icon folders (default the scalable or 48 px folders of Adwaita,
#            breeze, Papirus and hicolor under /usr/share/icons)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli="$root/build/bin/tarvex-cli"
base=""
count=300
keep=""
themes=()
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) cli=$2; shift 2 ;;
    --base) base=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --keep) keep=$2; shift 2 ;;
    -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
    *) themes+=("$1"); shift ;;
  esac
done
[ -x "$cli" ] || { echo "no tarvex-cli at $cli" >&2; exit 2; }
command -v rsvg-convert >/dev/null || { echo "needs rsvg-convert (librsvg2-bin)" >&2; exit 2; }
command -v compare >/dev/null || { echo "needs ImageMagick compare" >&2; exit 2; }
if [ ${#themes[@]} -eq 0 ]; then
  for t in /usr/share/icons/Adwaita/scalable /usr/share/icons/breeze /usr/share/icons/Papirus/48x48 \
           /usr/share/icons/hicolor/scalable; do
    [ -d "$t" ] && themes+=("$t")
  done
fi

if [ -n "$keep" ]; then work=$keep; mkdir -p "$work"; else work=$(mktemp -d); trap 'rm -rf "$work"' EXIT; fi

# Differing pixels between two PNGs of the same size ("size" when they differ in size).
diff_pixels() {
  compare -metric AE -fuzz 10% "$1" "$2" null: 2>&1 >/dev/null | awk '{ print int($1) }' || true
}

report() {  # name list-file
  awk -v name="$1" '{ d += $2; t += $3; if ($2 > 0) n++ }
    END { printf "%-28s %5d files, %5d differ, %.3f %% of pixels differ\n", name, NR, n, (t ? 100 * d / t : 0) }' "$2"
  { sort -k4 -g -r "$2" | head -5 | awk '{ printf "    worst: %s (%.1f %%)\n", $1, $4 }'; } || true
}

for theme in "${themes[@]}"; do
  tag=$(echo "$theme" | sed 's|/usr/share/icons/||; s|/|-|g')
  src="$work/$tag/src"
  rm -rf "$work/$tag"
  mkdir -p "$src" "$work/$tag/tarvex" "$work/$tag/rsvg" "$work/$tag/base"
  (cd "$theme" && find -L . -name '*.svg' -type f | LC_ALL=C sort | sed -n "1,${count}p") |
    while IFS= read -r rel; do rel=${rel#./}; cp "$theme/$rel" "$src/${rel//\//-}"; done
  "$cli" --dest "$work/$tag/tarvex" "$src" > /dev/null 2>&1 || true
  [ -n "$base" ] && { "$base" --dest "$work/$tag/base" "$src" > /dev/null 2>&1 || true; }
  : > "$work/$tag/rsvg.txt"
  : > "$work/$tag/base.txt"
  for f in "$src"/*.svg; do
    n=$(basename "$f" .svg)
    ours="$work/$tag/tarvex/$n.png"
    [ -f "$ours" ] || continue
    rsvg-convert -o "$work/$tag/rsvg/$n.png" "$f" 2>/dev/null || continue
    size=$(identify -format '%w %h' "$ours")
    total=$(( ${size% *} * ${size#* } ))
    [ "$(identify -format '%w %h' "$work/$tag/rsvg/$n.png")" = "$size" ] || continue
    d=$(diff_pixels "$ours" "$work/$tag/rsvg/$n.png")
    echo "$n $d $total $(awk -v d="$d" -v t="$total" 'BEGIN { print (t ? 100 * d / t : 0) }')" >> "$work/$tag/rsvg.txt"
    if [ -n "$base" ] && [ -f "$work/$tag/base/$n.png" ]; then
      d=$(diff_pixels "$ours" "$work/$tag/base/$n.png")
      echo "$n $d $total $(awk -v d="$d" -v t="$total" 'BEGIN { print (t ? 100 * d / t : 0) }')" >> "$work/$tag/base.txt"
    fi
  done
  report "$tag vs rsvg-convert" "$work/$tag/rsvg.txt"
  [ -n "$base" ] && report "$tag vs base" "$work/$tag/base.txt"
done

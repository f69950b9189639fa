#!/usr/bin/env bash
# Compares tarvex-cli with rsvg-convert, pixel by pixel, on the icons of the
# installed icon themes that use gradients, patterns, clip paths, masks or
# use elements, at 100 % and at 400 %.
#
# For each scale it reports the share of pixels whose largest channel
# (premultiplied) differs by more than 48, over all pixels of all files, and
# the files that differ most. With --before it measures a second tarvex-cli
# (an older build) the same way, for a before/after figure.
#
# Usage: benchmarks/paint/compare-paint.sh [--cli PATH] [--before PATH]
#          [--count N] [--work DIR] [--themes "Adwaita breeze Papirus"]
#   --cli     tarvex-cli to measure (default build/bin/tarvex-cli)
#   --before  another tarvex-cli to measure beside it
#   --count   icons per theme, spread evenly over its sorted list (default 150)
#   --work    scratch folder, kept (default: a temporary one, removed)
# Needs rsvg-convert (librsvg2-bin), identify (imagemagick) and the png-diff
# tool built beside tarvex-cli.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cli="$root/build/bin/tarvex-cli"
before=""
count=150
work=""
themes="Adwaita breeze Papirus"
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) cli=$2; shift 2 ;;
    --before) before=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --themes) themes=$2; shift 2 ;;
    -h|--help) sed -n '2,20p' "$0"; exit 0 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
diff_tool="$(dirname "$cli")/png-diff"
[ -x "$cli" ] || { echo "no tarvex-cli at $cli" >&2; exit 2; }
[ -x "$diff_tool" ] || { echo "no png-diff at $diff_tool (build the benchmarks)" >&2; exit 2; }
command -v rsvg-convert >/dev/null || { echo "rsvg-convert missing (librsvg2-bin)" >&2; exit 2; }
command -v identify >/dev/null || { echo "identify missing (imagemagick)" >&2; exit 2; }

if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
src="$work/src"
rm -rf "$src" && mkdir -p "$src"
for theme in $themes; do
  dir=/usr/share/icons/$theme
  [ -d "$dir" ] || continue
  find "$dir" -name '*.svg' -type f | LC_ALL=C sort |
    xargs -d '\n' grep -l -E 'linearGradient|radialGradient|<pattern|clipPath|<mask|<use' 2>/dev/null \
    > "$work/$theme.list" || true
  total=$(wc -l < "$work/$theme.list")
  [ "$total" -gt 0 ] || continue
  awk -v n="$count" -v t="$total" 'BEGIN { step = t / n; if (step < 1) step = 1; next_pick = 0 }
    { if (NR - 1 >= next_pick) { print; next_pick += step } }' "$work/$theme.list" |
    while IFS= read -r f; do
      rel=${f#"$dir"/}
      cp "$f" "$src/$theme-${rel//\//-}"
    done
done
(cd "$src" && ls | LC_ALL=C sort) > "$work/names.txt"
echo "icons: $(wc -l < "$work/names.txt")"

# Reference images and their sizes.
for scale in 100 400; do
  mkdir -p "$work/ref$scale"
  zoom=$((scale / 100))
  while IFS= read -r n; do
    rsvg-convert -z "$zoom" "$src/$n" -o "$work/ref$scale/${n%.svg}.png" 2>/dev/null || true
  done < "$work/names.txt"
done

# render <cli> <label>: PNGs of every icon at both scales.
render() {
  local tool=$1 label=$2
  rm -rf "$work/$label"
  mkdir -p "$work/$label/100" "$work/$label/400"
  "$tool" --scale 100 --dest "$work/$label/100" "$src" >/dev/null 2>&1 || true
  while IFS= read -r n; do
    local ref="$work/ref100/${n%.svg}.png"
    [ -f "$ref" ] || continue
    local size
    size=$(identify -format '%wx%h' "$ref")
    local w=${size%x*} h=${size#*x}
    "$tool" --size "$((w * 4))x$((h * 4))" --dest "$work/$label/tmp" "$src" "$n" >/dev/null 2>&1 || true
    [ -f "$work/$label/tmp/${n%.svg}.png" ] && mv "$work/$label/tmp/${n%.svg}.png" "$work/$label/400/"
  done < "$work/names.txt"
}

# measure <label>: the summary line per scale and the worst files.
measure() {
  local label=$1
  for scale in 100 400; do
    : > "$work/$label-$scale.txt"
    while IFS= read -r n; do
      local base=${n%.svg}
      local ref="$work/ref$scale/$base.png" got="$work/$label/$scale/$base.png"
      [ -f "$ref" ] || continue
      if [ -f "$got" ]; then
        echo "$("$diff_tool" "$ref" "$got") $base" >> "$work/$label-$scale.txt"
      else
        local px
        px=$(identify -format '%[fx:w*h]' "$ref")
        echo "$px $px 100.0000 $base" >> "$work/$label-$scale.txt"
      fi
    done < "$work/names.txt"
    awk -v label="$label" -v scale="$scale" '{ t += $1; d += $2; n++ }
      END { printf "%s %s%%: %d files, %.3f %% of pixels differ by more than 48\n", label, scale, n, t ? 100 * d / t : 0 }' \
      "$work/$label-$scale.txt"
    sort -k3 -g -r "$work/$label-$scale.txt" | head -n 8 | awk '{ printf "    %7.2f %%  %s\n", $3, $4 }'
  done
}

render "$cli" after
if [ -n "$before" ]; then
  render "$before" before
  measure before
fi
measure after
echo "images in $work (kept with --work)"

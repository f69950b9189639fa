#!/usr/bin/env bash
# Cost of a translucent shape in a huge picture: draws a 20000 x 20000
# document holding one small rectangle, once opaque and once translucent
# (opacity 0.5), each in a process of its own (layer-cost-tool), and reports
# the median drawing time and peak resident memory. A translucent shape is
# drawn through a layer of its own size, so the two should cost the same.
# With --cli, the same two documents also go through tarvex-cli whole (load,
# draw, PNG writing) under GNU time, and so do documents of many translucent
# full-canvas shapes at 4000 x 4000: N rects with opacity 0.5 (their opacity
# goes into their colour, no layer), and N groups with opacity 0.5 around a
# rect (a layer each, until the drawing's layer-pixel budget is spent; the
# warnings tarvex-cli prints are counted).
#
# Usage: benchmarks/layer-cost.sh [--tool PATH] [--cli PATH] [--runs N]
#   --tool  the layer-cost-tool to run (default build/bin/layer-cost-tool)
#   --cli   also time this tarvex-cli
#   --runs  runs of each document (default 5)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tool="$root/build/bin/layer-cost-tool"
cli=""
runs=5
while [ $# -gt 0 ]; do
  case "$1" in
    --tool) tool=$2; shift 2 ;;
    --cli) cli=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$tool" ] || { echo "no layer-cost-tool at $tool (build first: bash scripts/build.sh)" >&2; exit 2; }

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for kind in opaque translucent; do
  : > "$work/t"
  : > "$work/m"
  for _ in $(seq "$runs"); do
    read -r secs kib < <("$tool" "$kind")
    echo "$secs" >> "$work/t"
    echo "$kib" >> "$work/m"
  done
  printf 'drawing      %-12s median %7.3f s  peak %8d KiB  (%d runs)\n' "$kind" \
    "$(median < "$work/t")" "$(median < "$work/m")" "$runs"
done

[ -n "$cli" ] || exit 0
[ -x /usr/bin/time ] || { echo "needs GNU time (/usr/bin/time)" >&2; exit 2; }
mkdir -p "$work/opaque" "$work/translucent" "$work/out"
printf '<svg xmlns="http://www.w3.org/2000/svg" width="20000" height="20000"><rect width="10" height="10"/></svg>\n' \
  > "$work/opaque/doc.svg"
printf '<svg xmlns="http://www.w3.org/2000/svg" width="20000" height="20000"><rect width="10" height="10" opacity="0.5"/></svg>\n' \
  > "$work/translucent/doc.svg"
for kind in opaque translucent; do
  : > "$work/t"
  : > "$work/m"
  for _ in $(seq "$runs"); do
    rm -f "$work/out/"*
    /usr/bin/time -f '%e %M' -o "$work/one" "$cli" --dest "$work/out" "$work/$kind" > /dev/null
    read -r secs kib < "$work/one"
    echo "$secs" >> "$work/t"
    echo "$kib" >> "$work/m"
  done
  printf 'tarvex-cli   %-12s median %7.2f s  peak %8d KiB  (%d runs)\n' "$kind" \
    "$(median < "$work/t")" "$(median < "$work/m")" "$runs"
done

# Many translucent full-canvas shapes: one run each (the slow ones are slow).
many() {  # kind count
  local shape='<rect width="4000" height="4000" fill="#3070b0" opacity="0.5"/>'
  [ "$1" = groups ] && shape='<g opacity="0.5"><rect width="4000" height="4000" fill="#3070b0"/></g>'
  mkdir -p "$work/$1-$2"
  {
    printf '<svg xmlns="http://www.w3.org/2000/svg" width="4000" height="4000">'
    for _ in $(seq "$2"); do printf '%s' "$shape"; done
    printf '</svg>\n'
  } > "$work/$1-$2/doc.svg"
  rm -f "$work/out/"*
  /usr/bin/time -f '%e %M' -o "$work/one" "$cli" --dest "$work/out" "$work/$1-$2" > "$work/log" 2> "$work/err" || true
  read -r secs kib < "$work/one"
  printf 'tarvex-cli   %4d %-7s 4000 x 4000 %7.2f s  peak %8d KiB  warnings %d  %s\n' "$2" "$1" "$secs" "$kib" \
    "$(grep -c 'warning' "$work/err" || true)" "$(grep -o 'Done$' "$work/log" | head -1)"
}
for n in 100 1000; do many rects "$n"; done
for n in 10 100; do many groups "$n"; done

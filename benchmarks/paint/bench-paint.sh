#!/usr/bin/env bash
# Whole-process timing of tarvex-cli beside rsvg-convert on two generated
# documents of 1000 x 1000 pixels: 1000 shapes filled with gradients (linear
# and radial, in both units, some transformed) and 1000 shapes each clipped
# by a clip path (rectangles, circles and rotated rectangles).
#
# Usage: benchmarks/paint/bench-paint.sh [--cli PATH] [--runs N] [--work DIR]
#   --cli   tarvex-cli to measure (default build/bin/tarvex-cli, a Release build)
#   --runs  measured runs per command (default 10, after one warm-up)
#   --work  folder for the documents and images (default: temporary, removed)
# Needs hyperfine and rsvg-convert (librsvg2-bin).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cli="$root/build/bin/tarvex-cli"
runs=10
work=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) cli=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$cli" ] || { echo "no tarvex-cli at $cli" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine missing" >&2; exit 2; }
command -v rsvg-convert >/dev/null || { echo "rsvg-convert missing (librsvg2-bin)" >&2; exit 2; }
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work/docs"

# 40 x 25 cells of 25 x 40 pixels.
awk 'BEGIN {
  print "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"1000\" viewBox=\"0 0 1000 1000\"><defs>"
  for (i = 0; i < 20; i++) {
    c1 = sprintf("#%02x%02x%02x", (i * 53) % 256, (i * 97) % 256, (i * 151) % 256)
    c2 = sprintf("#%02x%02x%02x", 255 - (i * 31) % 256, (i * 71) % 256, 128)
    if (i % 2 == 0)
      printf "<linearGradient id=\"g%d\" x2=\"%s\" y2=\"1\" gradientTransform=\"rotate(%d .5 .5)\"><stop stop-color=\"%s\"/><stop offset=\".5\" stop-color=\"#fff\" stop-opacity=\".5\"/><stop offset=\"1\" stop-color=\"%s\"/></linearGradient>\n", i, (i % 4 == 0 ? "1" : "0"), i * 9, c1, c2
    else
      printf "<radialGradient id=\"g%d\" fx=\"0.3\" fy=\"0.3\"%s><stop stop-color=\"%s\"/><stop offset=\"1\" stop-color=\"%s\"/></radialGradient>\n", i, (i % 3 == 0 ? " spreadMethod=\"reflect\" r=\"0.3\"" : ""), c1, c2
  }
  print "</defs>"
  for (n = 0; n < 1000; n++) {
    x = (n % 40) * 25; y = int(n / 40) * 40
    if (n % 3 == 0)
      printf "<circle cx=\"%d\" cy=\"%d\" r=\"18\" fill=\"url(#g%d)\"/>\n", x + 12, y + 20, n % 20
    else
      printf "<rect x=\"%d\" y=\"%d\" width=\"30\" height=\"44\" rx=\"4\" fill=\"url(#g%d)\" stroke=\"url(#g%d)\" stroke-width=\"2\"/>\n", x - 2, y - 2, n % 20, (n + 7) % 20
  }
  print "</svg>"
}' > "$work/docs/gradients.svg"

awk 'BEGIN {
  print "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"1000\" viewBox=\"0 0 1000 1000\"><defs>"
  for (n = 0; n < 1000; n++) {
    x = (n % 40) * 25; y = int(n / 40) * 40
    if (n % 3 == 0)
      printf "<clipPath id=\"c%d\"><rect x=\"%d\" y=\"%d\" width=\"20\" height=\"30\"/></clipPath>\n", n, x + 2, y + 5
    else if (n % 3 == 1)
      printf "<clipPath id=\"c%d\"><circle cx=\"%d\" cy=\"%d\" r=\"14\"/></clipPath>\n", n, x + 12, y + 20
    else
      printf "<clipPath id=\"c%d\"><rect x=\"%d\" y=\"%d\" width=\"18\" height=\"18\" transform=\"rotate(30 %d %d)\"/></clipPath>\n", n, x + 3, y + 11, x + 12, y + 20
  }
  print "</defs>"
  for (n = 0; n < 1000; n++) {
    x = (n % 40) * 25; y = int(n / 40) * 40
    printf "<path d=\"M%d %dh40v50h-40z\" fill=\"#%02x%02x%02x\" stroke=\"black\" clip-path=\"url(#c%d)\"/>\n", x - 5, y - 5, (n * 7) % 256, (n * 13) % 256, (n * 29) % 256, n
  }
  print "</svg>"
}' > "$work/docs/clips.svg"

for doc in gradients clips; do
  echo "== $doc.svg (1000 shapes, 1000 x 1000 pixels)"
  hyperfine --style basic --warmup 1 --runs "$runs" \
    -n tarvex-cli "$cli --dest $work/out $work/docs $doc.svg" \
    -n rsvg-convert "rsvg-convert $work/docs/$doc.svg -o $work/$doc-rsvg.png" 2>&1 |
    grep -E 'Time|±|faster|tarvex|rsvg' || true
done

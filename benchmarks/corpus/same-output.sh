#!/usr/bin/env bash
# Whether two tarvex-cli builds write the same files: converts a folder with
# both at the given scales and compares every PNG byte for byte; files that
# differ are decoded (ImageMagick) and their differing pixels counted, so that
# a change of compression alone (same pixels) tells from a change of drawing.
#
# Usage: benchmarks/corpus/same-output.sh BASE_CLI [CLI] FOLDER [SCALE...]
#   BASE_CLI  the tarvex-cli to compare with (an earlier build)
#   CLI       default build/bin/tarvex-cli
#   SCALE     per cent (default 100 400)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
base=${1:?usage: same-output.sh BASE_CLI [CLI] FOLDER [SCALE...]}
shift
cli=$root/build/bin/tarvex-cli
if [ -x "${1:-}" ] && [ ! -d "$1" ]; then cli=$1; shift; fi
folder=${1:?usage: same-output.sh BASE_CLI [CLI] FOLDER [SCALE...]}
shift
scales=("$@")
[ ${#scales[@]} -gt 0 ] || scales=(100 400)
command -v compare >/dev/null || { echo "needs ImageMagick's compare" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for scale in "${scales[@]}"; do
  "$base" --scale "$scale" --dest "$work/base-$scale" "$folder" > /dev/null 2>&1 || true
  "$cli" --scale "$scale" --dest "$work/cli-$scale" "$folder" > /dev/null 2>&1 || true
  same=0 packed=0 drawn=0 missing=0
  for png in "$work/base-$scale"/*.png; do
    name=$(basename "$png")
    other="$work/cli-$scale/$name"
    if [ ! -f "$other" ]; then
      missing=$((missing + 1)); echo "  $scale %: $name: not written"; continue
    fi
    if cmp -s "$png" "$other"; then same=$((same + 1)); continue; fi
    pixels=$(compare -metric AE "$png" "$other" null: 2>&1 || true)
    if [ "$pixels" = 0 ]; then
      packed=$((packed + 1))
    else
      drawn=$((drawn + 1)); echo "  $scale %: $name: $pixels pixels differ"
    fi
  done
  echo "$scale %: $same files identical, $packed with the same pixels in other bytes," \
       "$drawn with other pixels, $missing not written"
  [ $((drawn + missing)) -eq 0 ] || status=1
done
exit $status

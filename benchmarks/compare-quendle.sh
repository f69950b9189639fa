#!/usr/bin/env bash
# Whole-process comparison of quendle-cli with two other ways of making icon
# files from SVG icons, at the default sizes 32, 48, 64 and 128:
#   - ImageMagick: convert -background none in.svg -define icon:auto-resize=... out.ico
#   - rsvg-convert renders one PNG per size, icotool -c packs them;
#   - quendle-cli, one process for the whole folder and one process per file.
# Reports wall times (one run each, after a warm-up), the peak memory of the
# largest single process of a run (GNU time) and the number of icon files made.
#
# Usage: benchmarks/compare-quendle.sh [--cli PATH] [--count N] [--work DIR]
#   --cli    the quendle-cli to measure (default build/bin/quendle-cli; build it
#            in Release for meaningful figures: bash scripts/build.sh)
#   --count  number of icons (default 300; the first N of the sorted list)
#   --work   scratch folder (default: a new temporary one, removed afterwards)
# Installs librsvg2-bin, icoutils, imagemagick, time and adwaita-icon-theme
# with apt-get when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/benchmarks/common.sh"
cli="$root/build/bin/quendle-cli"
count=300
work=""
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) cli=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    -h|--help) sed -n '2,17p' "$0"; exit 0 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$cli" ] || { echo "no quendle-cli at $cli (build first: bash scripts/build.sh)" >&2; exit 2; }

icons=/usr/share/icons/Adwaita/scalable
missing=()
command -v rsvg-convert >/dev/null 2>&1 || missing+=(librsvg2-bin)
command -v icotool >/dev/null 2>&1 || missing+=(icoutils)
command -v convert >/dev/null 2>&1 || missing+=(imagemagick)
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
# The first N icons in byte order of their paths, flattened to category-name.svg.
(cd "$icons" && find . -name '*.svg' -type f | LC_ALL=C sort | sed -n "1,${count}p") |
  while IFS= read -r rel; do
    rel=${rel#./}
    cp "$icons/$rel" "$src/${rel//\//-}"
  done
(cd "$src" && ls | LC_ALL=C sort) > "$work/names.txt"
n=$(wc -l < "$work/names.txt")
[ "$n" -ge 1 ] || { echo "no icons found in $icons" >&2; exit 1; }

# One file through rsvg-convert and icotool: a PNG per size, then the icon.
cat > "$work/rsvg-icotool.sh" <<'SCRIPT'
#!/usr/bin/env bash
set -e
src=$1 out=$2 name=$3
base=${name%.svg}
tmp=$out/$base.parts
mkdir -p "$tmp"
for s in 32 48 64 128; do rsvg-convert -w $s -h $s -a -o "$tmp/$s.png" "$src/$name"; done
icotool -c -o "$out/$base.ico" "$tmp/32.png" "$tmp/48.png" "$tmp/64.png" "$tmp/128.png"
rm -rf "$tmp"
SCRIPT
chmod +x "$work/rsvg-icotool.sh"

results=()
run() {
  local label=$1; shift
  rm -rf "$work/out"; mkdir -p "$work/out"
  "$@" >/dev/null 2>&1 || true
  rm -rf "$work/out"; mkdir -p "$work/out"
  /usr/bin/time -o "$work/stats.txt" -f '%e %M' "$@" >/dev/null 2>&1 || true
  local icos
  icos=$(find "$work/out" -name '*.ico' | wc -l)
  results+=("$label $(tail -n 1 "$work/stats.txt") $icos")
}

each=(xargs -d '\n' -I{} -a "$work/names.txt")
run "quendle-cli/one-process" "$cli" --dest "$work/out" "$src"
run "quendle-cli/per-file" "${each[@]}" "$cli" --dest "$work/out" "$src" {}
run "imagemagick/per-file" "${each[@]}" sh -c \
  'convert -background none "$1/$2" -define icon:auto-resize=32,48,64,128 "$3/${2%.svg}.ico"' _ "$src" {} "$work/out"
run "rsvg-convert+icotool/per-file" "${each[@]}" "$work/rsvg-icotool.sh" "$src" "$work/out" {}

# Files quendle-cli could not convert.
rm -rf "$work/out"; mkdir -p "$work/out"
"$cli" --dest "$work/out" "$src" > "$work/log.txt" 2>&1 || true
failed=$(grep -vc -- '=> Done$' "$work/log.txt" || true)

echo "Icons: $n SVG files from adwaita-icon-theme ($icons), first $count by sorted path; sizes 32,48,64,128"
echo "quendle-cli: $cli"
echo "ImageMagick: $(convert -version | head -n 1)"
echo "rsvg-convert: $(rsvg-convert --version 2>/dev/null | head -n 1); icotool: $(icotool --version | head -n 1)"
echo
printf '%-32s %10s %12s %8s\n' "run" "wall s" "peak RSS kB" "icons"
for line in "${results[@]}"; do
  read -r label secs peak icos <<< "$line"
  printf '%-32s %10s %12s %8s\n' "$label" "$secs" "$peak" "$icos"
done
echo
echo "quendle-cli log lines other than Done: $failed of $n"
if [ "$failed" -gt 0 ]; then grep -v -- '=> Done$' "$work/log.txt" | head -n 20; fi

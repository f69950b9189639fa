#!/usr/bin/env bash
# Compares the output sizes of tarvex-cli at 100 % with rsvg-convert's on real documents.
#
# Every SVG file under the given folders (default: the scalable icons of the installed
# Debian icon themes) is converted by both tools at its own size; the script prints how
# many files agree, and every file whose sizes differ with both sizes and its root
# element's size attributes.
#
# Usage: benchmarks/compare-sizes.sh [--cli PATH] [--count N] [DIR...]
#   --cli    the tarvex-cli to measure (default build/bin/tarvex-cli)
#   --count  at most N files per folder (default 400; the first N by sorted path)
# Installs librsvg2-bin and the icon themes with apt-get when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/benchmarks/common.sh"
cli="$root/build/bin/tarvex-cli"
count=400
dirs=()
while [ $# -gt 0 ]; do
  case "$1" in
    --cli) cli=$2; shift 2 ;;
    --count) count=$2; shift 2 ;;
    -h|--help) sed -n '2,12p' "$0"; exit 0 ;;
    *) dirs+=("$1"); shift ;;
  esac
done
[ -x "$cli" ] || { echo "no tarvex-cli at $cli (build first: bash scripts/build.sh)" >&2; exit 2; }

missing=()
command -v rsvg-convert >/dev/null 2>&1 || missing+=(librsvg2-bin)
command -v identify >/dev/null 2>&1 || missing+=(imagemagick)
if [ ${#dirs[@]} -eq 0 ]; then
  for theme in Adwaita breeze Papirus hicolor; do
    [ -d "/usr/share/icons/$theme" ] || missing+=("$(echo "$theme" | tr 'A-Z' 'a-z')-icon-theme")
    dirs+=("/usr/share/icons/$theme")
  done
fi
install_packages "${missing[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/tarvex" "$work/rsvg"
d=0
for dir in "${dirs[@]}"; do
  [ -d "$dir" ] || continue
  d=$((d + 1))
  find -L "$dir" -name '*.svg' -type f 2>/dev/null | LC_ALL=C sort | sed -n "1,${count}p" |
    awk -v d="$d" '{ printf "%s\t%d-%05d\n", $0, d, NR }' |
    while IFS=$'\t' read -r f tag; do
      cp "$f" "$work/src/$tag-$(basename "$f")"
    done
done
n=$(find "$work/src" -name '*.svg' | wc -l)
[ "$n" -ge 1 ] || { echo "no SVG files found" >&2; exit 1; }

"$cli" --dest "$work/tarvex" "$work/src" > "$work/log.txt" 2>&1 || true
agree=0
differ=0
failed=0
: > "$work/differences.txt"
for svg in "$work/src"/*.svg; do
  name=$(basename "$svg" .svg)
  if ! rsvg-convert -o "$work/rsvg/$name.png" "$svg" 2>/dev/null; then
    failed=$((failed + 1))
    continue
  fi
  [ -f "$work/tarvex/$name.png" ] || { failed=$((failed + 1)); continue; }
  a=$(identify -format '%wx%h' "$work/tarvex/$name.png")
  b=$(identify -format '%wx%h' "$work/rsvg/$name.png")
  if [ "$a" = "$b" ]; then
    agree=$((agree + 1))
  else
    differ=$((differ + 1))
    head -c 4000 "$svg" | tr '\n' ' ' | grep -o '<svg[^>]*>' | head -n 1 |
      grep -oE '(width|height|viewBox)="[^"]*"' | tr '\n' ' ' > "$work/attrs.txt" || true
    printf '%s tarvex %s rsvg %s  %s\n' "$name" "$a" "$b" "$(cat "$work/attrs.txt")" >> "$work/differences.txt"
  fi
done

echo "Files: $n from ${dirs[*]} (at most $count per folder)"
echo "same size: $agree, different size: $differ, not converted by one of the tools: $failed"
if [ "$differ" -gt 0 ]; then
  echo
  echo "Differences (first 40):"
  head -n 40 "$work/differences.txt"
fi

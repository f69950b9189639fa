#!/usr/bin/env bash
# Builds the suite, then shows every window on a virtual X display in English and
# German and saves screen pictures of them into build/screenshots/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
out="$build_dir/screenshots"
rm -rf "$out"
mkdir -p "$out"
source_dir="$out/samples"
cp -r "$root/samples" "$source_dir"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home/Documents" "$scratch/home/Desktop" "$scratch/runtime"
chmod 700 "$scratch/runtime"
# A German user has German locale settings too (dates, separators, file types).
for lang in en de; do
  locale=C.UTF-8
  if [ "$lang" = de ]; then locale=de_DE.UTF-8; fi
  HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime" LANG=$locale LANGUAGE=$lang \
    xvfb-run -a -s "-screen 0 1280x1024x24" \
    "$build_dir/bin/window-screenshots" "$out" "$lang" "$source_dir" "$source_dir/png"
done
ls "$out"/*.png

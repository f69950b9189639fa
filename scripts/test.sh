#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest.
# Works without a terminal, a display or a real home folder (CI runs it as root).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build_dir=${BUILD_DIR:-$root/build}

# Tests get a private home and XDG folders so they never touch the user's own.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export XDG_RUNTIME_DIR="$scratch/runtime" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen

ctest --test-dir "$build_dir" --no-tests=error --output-on-failure -j "$(nproc)"

#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the main job.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
build_dir=${BUILD_DIR:-$root/build}
if [ -x "$build_dir/bin/tarvex-cli" ] && [ -d "$root/samples" ]; then
  "$build_dir/bin/tarvex-cli" --dest "$build_dir/samples-png" "$root/samples"
else
  echo "Build finished; the converters are not part of this build yet."
fi

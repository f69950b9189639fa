#!/usr/bin/env bash
# Configures and builds the whole suite into build/ (executables in build/bin/).
# BUILD_DIR, BUILD_TYPE and SANITIZE=1 (AddressSanitizer + UndefinedBehaviorSanitizer) adjust it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build}
build_type=${BUILD_TYPE:-Release}
sanitize=OFF
if [ "${SANITIZE:-0}" = 1 ]; then sanitize=ON; fi

generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" "${generator[@]}" \
    -DCMAKE_BUILD_TYPE="$build_type" -DENABLE_SANITIZERS="$sanitize"
else
  cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE="$build_type" -DENABLE_SANITIZERS="$sanitize"
fi
cmake --build "$build_dir" --parallel "$(nproc)"

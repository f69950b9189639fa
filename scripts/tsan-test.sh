#!/usr/bin/env bash
# Builds the tests that draw one document from several threads at once, and
# those that convert a folder on several threads, under ThreadSanitizer and
# runs them (only those test programs are built).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${BUILD_DIR:-$root/build-tsan}
generator=()
if command -v ninja >/dev/null 2>&1; then generator=(-G Ninja); fi
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS=-fsanitize=thread \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
fi
cmake --build "$build_dir" --target raster_tests svg_drawing_tests svg_text_tests apps_tests apps_svg_tests \
  tarvex_tests quendle_tests --parallel "$(nproc)"
# The shared helper pool, and the PNG bands of images encoded at once on it.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$build_dir/bin/raster_tests" --gtest_filter='RunInParallelTest.*'
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$build_dir/bin/apps_tests" --gtest_filter='EncodePngTest.*'
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$build_dir/bin/svg_drawing_tests" --gtest_filter='*Threads*'
# Text: the font manager and the readers it shares between drawings, with
# the tests' own fonts.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" FONTCONFIG_FILE="$build_dir/tests/fonts/fonts.conf" \
  "$build_dir/bin/svg_text_tests" --gtest_filter='*Threads*'
# The ordered batch runner and its pixel budget.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$build_dir/bin/apps_tests" --gtest_filter='PixelBudgetTest.*:RunInOrderTest.*'
# One document painted into several targets at once through the adapter.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  "$build_dir/bin/apps_svg_tests" --gtest_filter='*SeveralTargetsAtOnce*'
# Whole folders converted on eight threads by both converters (text
# included, so the font manager too), and icons whose sizes are drawn at once.
for program in tarvex quendle; do
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" FONTCONFIG_FILE="$build_dir/tests/fonts/fonts.conf" \
    TEST_DATA_DIR="$root/tests/data" LANG=C.UTF-8 "$build_dir/bin/${program}_tests" --gtest_filter='*Threads*'
done

#pragma once

// Counts the bytes a test binary holds through operator new, and the most it
// held at once since the last ResetPeak. Linking test_heap_counter replaces
// the global operator new and delete of the whole binary; use it only in
// binaries whose tests measure memory.

#include <cstddef>

namespace test_heap {

std::size_t LiveBytes() noexcept;
std::size_t PeakBytes() noexcept;
// The peak starts again from what is held now.
void ResetPeak() noexcept;

// The most held at once while `f` ran, above what was held when it started.
template <typename F>
std::size_t PeakGrowth(F&& f) {
  const std::size_t before = LiveBytes();
  ResetPeak();
  f();
  return PeakBytes() - before;
}

}  // namespace test_heap

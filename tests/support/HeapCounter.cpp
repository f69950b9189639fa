/*
 * Replaces the global operator new and delete so that blocks pass through Allocate and Free, which
 * keep two atomic counters: the bytes live now and their peak. Allocate stores the requested size
 * in front of the block and Free reads it back, so the sized delete forms can ignore their size
 * argument. The header itself is not counted.
 */
#include "HeapCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace test_heap {
namespace {

// Each block carries its size in front, at the alignment operator new promises.
constexpr std::size_t kHeader = alignof(std::max_align_t);

std::atomic<std::size_t> gLive{0};
std::atomic<std::size_t> gPeak{0};

void* Allocate(std::size_t size) {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (!block) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  // fetch_add returns the old total, so size is added again to get the total after this block.
  const std::size_t live = gLive.fetch_add(size) + size;
  std::size_t peak = gPeak.load();
  // A failed exchange reloads peak, so the loop ends once another thread has stored a peak at
  // least as high.
  while (live > peak && !gPeak.compare_exchange_weak(peak, live)) {
  }
  return block + kHeader;
}

void Free(void* p) noexcept {
  if (!p) return;
  unsigned char* block = static_cast<unsigned char*>(p) - kHeader;
  // The size has to be read before std::free releases the header.
  gLive.fetch_sub(*reinterpret_cast<std::size_t*>(block));
  std::free(block);
}

}  // namespace

std::size_t LiveBytes() noexcept { return gLive.load(); }
std::size_t PeakBytes() noexcept { return gPeak.load(); }
void ResetPeak() noexcept { gPeak.store(gLive.load()); }

}  // namespace test_heap

void* operator new(std::size_t size) { return test_heap::Allocate(size); }
void* operator new[](std::size_t size) { return test_heap::Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return test_heap::Allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { test_heap::Free(p); }
void operator delete[](void* p) noexcept { test_heap::Free(p); }
void operator delete(void* p, std::size_t) noexcept { test_heap::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { test_heap::Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { test_heap::Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { test_heap::Free(p); }

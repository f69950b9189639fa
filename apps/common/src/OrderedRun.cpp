#include "apps/OrderedRun.h"

#include <algorithm>
#include <malloc.h>

#include <filesystem>
#include <new>
#include <stdexcept>
#include <set>
#include <system_error>
#include <utility>

#include "apps/Translate.h"

namespace apps {

bool TPixelBudget::CanAdmit(std::size_t index, std::uint64_t pixels) const noexcept {
  return fOpen || (fNext == index && (fHeld == 0 || pixels <= fBudget - std::min(fHeld, fBudget)));
}

void TPixelBudget::Acquire(std::size_t index, std::uint64_t pixels) {
  std::unique_lock lock(fMutex);
  if (!CanAdmit(index, pixels)) {
    TWaiter waiter{index, {}};
    fWaiting.push_back(&waiter);
    waiter.woken.wait(lock, [&] { return CanAdmit(index, pixels); });
    std::erase(fWaiting, &waiter);
  }
  fHeld += pixels;
  if (fNext == index) {
    ++fNext;
    Advance();
  }
  WakeNext();
}

void TPixelBudget::Pass(std::size_t index) {
  std::lock_guard lock(fMutex);
  if (index >= fPassed.size()) fPassed.resize(index + 1, false);
  fPassed[index] = true;
  Advance();
  WakeNext();
}

void TPixelBudget::Advance() {
  while (fNext < fPassed.size() && fPassed[fNext]) ++fNext;
}

void TPixelBudget::WakeNext() {
  for (TWaiter* waiter : fWaiting) {
    if (fOpen || waiter->index == fNext) waiter->woken.notify_one();
  }
}

void TPixelBudget::Release(std::uint64_t pixels) noexcept {
  std::lock_guard lock(fMutex);
  fHeld -= std::min(pixels, fHeld);
  WakeNext();
}

void TPixelBudget::Open() noexcept {
  std::lock_guard lock(fMutex);
  fOpen = true;
  WakeNext();
}

std::uint64_t TPixelBudget::Held() const {
  std::lock_guard lock(fMutex);
  return fHeld;
}

TPixelLease::TPixelLease(TPixelBudget* budget, std::size_t index, std::uint64_t pixels)
    : fBudget(budget), fPixels(budget ? pixels : 0) {
  if (fBudget) fBudget->Acquire(index, pixels);
}

TPixelLease::TPixelLease(TPixelLease&& other) noexcept
    : fBudget(std::exchange(other.fBudget, nullptr)), fPixels(std::exchange(other.fPixels, 0)) {}

TPixelLease& TPixelLease::operator=(TPixelLease&& other) noexcept {
  if (this != &other) {
    Reset();
    fBudget = std::exchange(other.fBudget, nullptr);
    fPixels = std::exchange(other.fPixels, 0);
  }
  return *this;
}

void TPixelLease::ShrinkTo(std::uint64_t pixels) noexcept {
  if (!fBudget || pixels >= fPixels) return;
  fBudget->Release(fPixels - pixels);
  fPixels = pixels;
}

void TPixelLease::Reset() noexcept {
  if (fBudget) fBudget->Release(fPixels);
  fBudget = nullptr;
  fPixels = 0;
}

namespace {

// Memory the allocator keeps for reuse instead of returning it at once, while
// files are converted on several threads: each file frees its buffers and
// the compressor's state, and handing those pages back to the system on
// every free interrupts every core the process runs on (measured: a third
// of a folder run's system time). Blocks above the second size still come
// from the system and go back to it, so large outputs are not kept.
constexpr int kKeptFreeBytes = 16 << 20;
constexpr int kLargeBlockBytes = 4 << 20;

}  // namespace

TRunWorkers::TRunWorkers(ISVGFactory& factory, std::size_t count, unsigned jobs) {
  const unsigned workers = OrderedWorkers(count, jobs);
  for (unsigned w = 0; w < workers; ++w) Adapters.push_back(factory.NewSvg());
  if (workers > 1) {
    fBudget.emplace(kPixelBudget);
    ::mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
    ::mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
  }
}

std::string CaughtErrorText() {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return Translate("units", "Out of memory.");
  } catch (const std::exception& error) {
    // The engine's fixed messages are English; the program's own arrive translated.
    return Translate(error.what());
  } catch (...) {
  }
  return {};
}

std::vector<bool> SourcesWrittenEarlier(const std::vector<std::string>& sources,
                                        const std::vector<std::string>& outputs) {
  namespace fs = std::filesystem;
  auto normal = [](const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(path), ec);
    return (ec ? fs::path(path) : absolute).lexically_normal().string();
  };
  std::vector<bool> waits(sources.size(), false);
  std::set<std::string> written;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    waits[i] = written.count(normal(sources[i])) != 0;
    if (i < outputs.size()) written.insert(normal(outputs[i]));
  }
  return waits;
}

}  // namespace apps

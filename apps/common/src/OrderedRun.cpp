/*
 * Supports converting a numbered list of files on several threads while bounding the pixels held
 * in memory. TPixelBudget admits files by index: the lowest unsettled one, fNext, has priority,
 * and later ones may run early within a smaller allowance; TPixelLease ties a share to an object's
 * lifetime. The budget's state is guarded by fMutex, which its public methods take and its helpers
 * expect to be held. The remaining functions estimate output sizes from the start of each SVG and
 * choose which files are worth starting ahead.
 */
#include "apps/OrderedRun.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <malloc.h>

#include <filesystem>
#include <string_view>
#include <new>
#include <stdexcept>
#include <set>
#include <system_error>
#include <utility>

#include "apps/FileIO.h"
#include "apps/Translate.h"

namespace apps {

bool TPixelBudget::FitsEarly(std::uint64_t pixels) const noexcept {
  // Room is needed in both the whole budget and the early share. fHeld can exceed fBudget, so each
  // comparison precedes its subtraction, which would otherwise wrap.
  const std::uint64_t early = HeldEarly();
  return fHeld <= fBudget && pixels <= fBudget - fHeld && early <= fEarlyBudget &&
         pixels <= fEarlyBudget - early;
}

std::uint64_t TPixelBudget::HeldEarly(bool finishedOnly) const noexcept {
  std::uint64_t early = 0;
  // fHeldBy is ordered by index, so this covers just the files after fNext.
  for (auto it = fHeldBy.upper_bound(fNext); it != fHeldBy.end(); ++it) {
    if (!finishedOnly || it->second.finished) early += it->second.pixels;
  }
  return early;
}

bool TPixelBudget::CanAdmit(std::size_t index, std::uint64_t pixels) const noexcept {
  if (fOpen) return true;
  if (index == fNext) {
    // The second test keeps an oversized file from waiting forever: it enters once the only pixels
    // held belong to finished later files. With a budget of 100 and a need of 150, it is admitted
    // when nothing is held (0 == 0) or when one finished later file holds 40 (40 == 40), but waits
    // while an unfinished file holds some.
    return (fHeld <= fBudget && pixels <= fBudget - fHeld) || HeldEarly(true) == fHeld;
  }
  // An index below fNext is not admitted until Open is called.
  return index > fNext && FitsEarly(pixels);
}

// Blocks until the file may hold its pixels, then records them and settles the index. Taking a
// place can advance fNext and so make another waiter the next in order, hence the wake at the end.
void TPixelBudget::Acquire(std::size_t index, std::uint64_t pixels) {
  std::unique_lock lock(fMutex);
  if (!CanAdmit(index, pixels)) {
    TWaiter waiter{index, pixels, {}};
    fWaiting.push_back(&waiter);
    waiter.woken.wait(lock, [&] { return CanAdmit(index, pixels); });
    // The waiter lives on this stack frame, so its pointer must leave the list before the block
    // ends; the lock is held again here.
    std::erase(fWaiting, &waiter);
  }
  fHeld += pixels;
  if (pixels > 0) fHeldBy[index].pixels += pixels;
  Settle(index);
  WakeAdmissible();
}

// For an index that takes no pixels. Without it fNext would stop there and later files would stay
// limited to the early share.
void TPixelBudget::Pass(std::size_t index) {
  std::lock_guard lock(fMutex);
  Settle(index);
  WakeAdmissible();
}

// Indices settle in arbitrary order, and fNext moves over the whole settled run. With 1 and 2
// settled and fNext at 0, settling 0 moves it to 3.
void TPixelBudget::Settle(std::size_t index) {
  if (index >= fSettled.size()) fSettled.resize(index + 1, false);
  fSettled[index] = true;
  while (fNext < fSettled.size() && fSettled[fNext]) ++fNext;
}

// Nothing is reserved here, so several waiters can be woken for the same room. Each repeats
// CanAdmit under the lock, and those that no longer fit go back to sleep.
void TPixelBudget::WakeAdmissible() {
  for (TWaiter* waiter : fWaiting) {
    if (CanAdmit(waiter->index, waiter->pixels)) waiter->woken.notify_one();
  }
}

void TPixelBudget::Release(std::size_t index, std::uint64_t pixels) noexcept {
  std::lock_guard lock(fMutex);
  const auto it = fHeldBy.find(index);
  if (it == fHeldBy.end()) return;
  // Clamped to what the index still holds, so fHeld cannot drop below zero. An unknown index is
  // ignored.
  const std::uint64_t given = std::min(pixels, it->second.pixels);
  it->second.pixels -= given;
  if (it->second.pixels == 0) fHeldBy.erase(it);
  fHeld -= given;
  WakeAdmissible();
}

// The pixels stay held; only the mark changes. That can be enough to admit the file at fNext, as
// CanAdmit discounts finished later files.
void TPixelBudget::Finish(std::size_t index) noexcept {
  std::lock_guard lock(fMutex);
  const auto it = fHeldBy.find(index);
  if (it == fHeldBy.end()) return;
  it->second.finished = true;
  WakeAdmissible();
}

// Lifts the limits for good: each present waiter is woken, and later calls to Acquire return
// without waiting.
void TPixelBudget::Open() noexcept {
  std::lock_guard lock(fMutex);
  fOpen = true;
  WakeAdmissible();
}

bool TPixelBudget::HasEarlyRoom(std::uint64_t pixels) const {
  std::lock_guard lock(fMutex);
  return fOpen || FitsEarly(pixels);
}

std::uint64_t TPixelBudget::Held() const {
  std::lock_guard lock(fMutex);
  return fHeld;
}

// May block in Acquire. With no budget the lease holds 0 pixels and its other methods do nothing.
TPixelLease::TPixelLease(TPixelBudget* budget, std::size_t index, std::uint64_t pixels)
    : fBudget(budget), fIndex(index), fPixels(budget ? pixels : 0) {
  if (fBudget) fBudget->Acquire(index, pixels);
}

TPixelLease::TPixelLease(TPixelLease&& other) noexcept
    : fBudget(std::exchange(other.fBudget, nullptr)),
      fIndex(other.fIndex),
      fPixels(std::exchange(other.fPixels, 0)) {}

TPixelLease& TPixelLease::operator=(TPixelLease&& other) noexcept {
  if (this != &other) {
    // The share already held is returned before the other one is taken over.
    Reset();
    fBudget = std::exchange(other.fBudget, nullptr);
    fIndex = other.fIndex;
    fPixels = std::exchange(other.fPixels, 0);
  }
  return *this;
}

void TPixelLease::ShrinkTo(std::uint64_t pixels) noexcept {
  if (!fBudget || pixels >= fPixels) return;
  // Shrinking from 100 to 30 gives back 70 and may wake a waiting file. A larger value is ignored,
  // since growing would need a new Acquire.
  fBudget->Release(fIndex, fPixels - pixels);
  fPixels = pixels;
}

void TPixelLease::Reset() noexcept {
  if (fBudget) fBudget->Release(fIndex, fPixels);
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
  // A single worker runs without a pixel budget. The allocator settings apply to the whole process
  // and are not undone here.
  if (workers > 1) {
    fBudget.emplace(kPixelBudget);
    ::mallopt(M_TRIM_THRESHOLD, kKeptFreeBytes);
    ::mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
  }
}

// Call only from inside a catch handler: `throw;` with no current exception ends the program. An
// exception not derived from std::exception gives an empty string.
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

namespace {

// Bytes of a file searched for its root start tag.
constexpr std::size_t kRootProbeBytes = 16 * 1024;

// The value of attribute `name` in the start tag `tag` (empty when absent).
std::string_view AttributeValue(std::string_view tag, std::string_view name) {
  for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
    // The name must follow white space and lead to '=', so a search for `width` passes over
    // `stroke-width`.
    const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(tag[at - 1]));
    std::size_t c = at + name.size();
    while (c < tag.size() && std::isspace(static_cast<unsigned char>(tag[c]))) ++c;
    if (!starts || c >= tag.size() || tag[c] != '=') continue;
    ++c;
    while (c < tag.size() && std::isspace(static_cast<unsigned char>(tag[c]))) ++c;
    if (c >= tag.size() || (tag[c] != '"' && tag[c] != '\'')) return {};
    const std::size_t end = tag.find(tag[c], c + 1);
    if (end == std::string_view::npos) return {};
    return tag.substr(c + 1, end - c - 1);
  }
  return {};
}

// A length in pixels, roughly (absolute units converted, no percentages); 0 when unreadable.
double LengthPixels(std::string_view text) {
  const std::string value(text);
  char* end = nullptr;
  const double number = std::strtod(value.c_str(), &end);
  // Written as !(number > 0) so that NaN is refused along with zero and negatives.
  if (end == value.c_str() || !(number > 0) || !std::isfinite(number)) return 0;
  const std::string_view unit = std::string_view(end);
  if (unit.empty() || unit == "px") return number;
  if (unit == "pt") return number * 4 / 3;
  if (unit == "pc") return number * 16;
  if (unit == "mm") return number * 96 / 25.4;
  if (unit == "cm") return number * 96 / 2.54;
  // 72pt and 1in both give 96. Units not listed, such as % and em, give 0 and send EstimateOutput
  // to the viewBox.
  if (unit == "in") return number * 96;
  return 0;
}

// The root start tag of the document text, without its brackets (empty when
// the first element cannot be found in `text`).
std::string_view RootStartTag(std::string_view text) {
  std::size_t at = 0;
  for (;;) {
    at = text.find('<', at);
    if (at == std::string_view::npos) return {};
    const std::string_view rest = text.substr(at);
    std::size_t skipTo = std::string_view::npos;
    if (rest.starts_with("<!--")) {
      skipTo = text.find("-->", at + 4);
    } else if (rest.starts_with("<?")) {
      skipTo = text.find("?>", at + 2);
    } else if (rest.starts_with("<!")) {
      const std::size_t subset = text.find('[', at);
      const std::size_t close = text.find('>', at);
      // An internal subset can contain '>' itself, so when '[' comes first the skip goes to ']'. A
      // missing '[' is npos, which is never below `close`.
      skipTo = subset < close ? text.find("]", subset) : close;
    } else {
      const std::size_t end = text.find('>', at);
      if (end == std::string_view::npos) return {};
      return text.substr(at + 1, end - at - 1);
    }
    if (skipTo == std::string_view::npos) return {};
    at = skipTo + 1;
  }
}

}  // namespace

// Only the start of the file is read, so a filter or root tag further on goes unnoticed. The
// result is an estimate for scheduling, not the rendered size.
TOutputEstimate EstimateOutput(const std::string& path, int scalePercent) {
  TOutputEstimate estimate;
  const std::string text = ReadFileStart(path, kRootProbeBytes);
  estimate.filtered = text.find("<filter") != std::string::npos;
  const std::string_view tag = RootStartTag(text);
  double width = LengthPixels(AttributeValue(tag, "width"));
  double height = LengthPixels(AttributeValue(tag, "height"));
  if (width <= 0 || height <= 0) {
    const std::string box(AttributeValue(tag, "viewBox"));
    double numbers[4] = {};
    const char* at = box.c_str();
    bool read = true;
    for (double& number : numbers) {
      while (*at == ',' || std::isspace(static_cast<unsigned char>(*at))) ++at;
      char* end = nullptr;
      number = std::strtod(at, &end);
      // strtod leaves `end` at `at` when there is no number, so a viewBox with fewer than four is
      // rejected.
      read = read && end != at;
      at = end;
    }
    if (read && numbers[2] > 0 && numbers[3] > 0) {
      if (width > 0) {
        // One known side fixes the other by the box's proportions: width 50 with viewBox `0 0 200
        // 100` gives height 25.
        height = width * numbers[3] / numbers[2];
      } else if (height > 0) {
        width = height * numbers[2] / numbers[3];
      } else {
        width = numbers[2];
        height = numbers[3];
      }
    }
  }
  // The scale applies to both sides: 100 by 50 at 200 percent is 20000 pixels. The cap below keeps
  // the conversion to an integer in range.
  const double pixels = width * height * scalePercent / 100.0 * scalePercent / 100.0;
  if (pixels >= 1) estimate.pixels = pixels > 1e15 ? std::uint64_t{1000000000000000} : static_cast<std::uint64_t>(pixels);
  return estimate;
}

// Returns the indices whose cost reaches kAheadCostFactor times the average, dearest first. Files
// of unknown size cost 0: they lower the average but are not chosen themselves. The stable sort
// keeps list order among equal costs.
std::vector<std::size_t> FilesAhead(const std::vector<TOutputEstimate>& estimates,
                                    const std::vector<bool>& waitsForEarlier) {
  std::vector<long double> costs;
  long double total = 0;
  for (const TOutputEstimate& estimate : estimates) {
    costs.push_back(static_cast<long double>(estimate.pixels) * (estimate.filtered ? kFilterCostFactor : 1));
    total += costs.back();
  }
  std::vector<std::size_t> ahead;
  if (costs.empty()) return ahead;
  const long double least = total / static_cast<long double>(costs.size()) * kAheadCostFactor;
  for (std::size_t i = 0; i < costs.size(); ++i) {
    const bool waits = i < waitsForEarlier.size() && waitsForEarlier[i];
    if (!waits && costs[i] > 0 && costs[i] >= least) ahead.push_back(i);
  }
  std::stable_sort(ahead.begin(), ahead.end(), [&](std::size_t a, std::size_t b) { return costs[a] > costs[b]; });
  return ahead;
}

std::vector<bool> SourcesWrittenEarlier(const std::vector<std::string>& sources,
                                        const std::vector<std::string>& outputs) {
  namespace fs = std::filesystem;
  // Makes `a/./b.svg` and `a/b.svg` compare equal. The work is on the text alone, so symbolic
  // links are not resolved.
  auto normal = [](const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(path), ec);
    return (ec ? fs::path(path) : absolute).lexically_normal().string();
  };
  std::vector<bool> waits(sources.size(), false);
  std::set<std::string> written;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    // Tested before the file's own output is added, so a file that overwrites its own source does
    // not wait for itself.
    waits[i] = written.count(normal(sources[i])) != 0;
    if (i < outputs.size()) written.insert(normal(outputs[i]));
  }
  return waits;
}

}  // namespace apps

#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/Svg.h"

// Converting the files of one run on several threads while everything the run
// shows and writes happens in file order: workers prepare files into memory,
// one committer takes the results in order.
namespace apps {

// Output pixels that the files being converted at once may hold, counted from
// when a file's size is known until its result is committed (about 256 MiB for
// each full-size buffer of them). A file larger than this still runs, alone.
inline constexpr std::uint64_t kPixelBudget = 64ull << 20;

// Admits files to hold pixels. The file whose turn it is (every earlier file
// was admitted or passed) is admitted once its pixels fit within the budget,
// or once the pixels held all belong to finished results of later files (a
// file larger than the budget then runs beside those only). A later file is
// admitted ahead of its turn when its pixels fit both within the budget and
// within the early share (half the budget unless given), so that a
// file still loading does not hold back the files after it. The committer
// never waits on a file that waits for pixels held by later files: those are
// drawings that finish, or finished results, at most the early share.
class TPixelBudget {
public:
  explicit TPixelBudget(std::uint64_t budget) noexcept : TPixelBudget(budget, budget / 2) {}
  TPixelBudget(std::uint64_t budget, std::uint64_t earlyBudget) noexcept
      : fBudget(budget), fEarlyBudget(earlyBudget) {}

  // Blocks until file `index` may hold `pixels`, then counts them.
  void Acquire(std::size_t index, std::uint64_t pixels);
  // File `index` takes no pixels (it failed before its size was known).
  void Pass(std::size_t index);
  // Gives back `pixels` of those file `index` holds.
  void Release(std::size_t index, std::uint64_t pixels) noexcept;
  // File `index` was prepared: what it still holds is its result's.
  void Finish(std::size_t index) noexcept;
  // Lets every waiting and later Acquire through at once (a run that stops early).
  void Open() noexcept;
  // Whether a file ahead of its turn holding `pixels` would be admitted now.
  bool HasEarlyRoom(std::uint64_t pixels) const;

  std::uint64_t Held() const;

private:
  // With fMutex held.
  bool CanAdmit(std::size_t index, std::uint64_t pixels) const noexcept;
  bool FitsEarly(std::uint64_t pixels) const noexcept;
  // Pixels held by files after the one whose turn it is (only those of
  // finished results with `finishedOnly`).
  std::uint64_t HeldEarly(bool finishedOnly = false) const noexcept;
  void Settle(std::size_t index);
  // Wakes the waiters that may be admitted now, so that many waiting workers
  // are not all woken for each file.
  void WakeAdmissible();

  struct TWaiter {
    std::size_t index;
    std::uint64_t pixels;
    std::condition_variable woken;
  };

  const std::uint64_t fBudget;
  const std::uint64_t fEarlyBudget;
  mutable std::mutex fMutex;
  std::vector<TWaiter*> fWaiting;
  std::size_t fNext = 0;          // the file whose turn it is
  std::vector<bool> fSettled;     // admitted or passed
  struct THolding {
    std::uint64_t pixels = 0;
    bool finished = false;
  };
  std::map<std::size_t, THolding> fHeldBy;  // by file
  std::uint64_t fHeld = 0;
  bool fOpen = false;
};

// Pixels of one file held in a TPixelBudget, given back when the lease goes.
// A lease without a budget (sequential runs) holds nothing.
class TPixelLease {
public:
  TPixelLease() = default;
  TPixelLease(TPixelBudget* budget, std::size_t index, std::uint64_t pixels);
  ~TPixelLease() { Reset(); }
  TPixelLease(TPixelLease&& other) noexcept;
  TPixelLease& operator=(TPixelLease&& other) noexcept;
  TPixelLease(const TPixelLease&) = delete;
  TPixelLease& operator=(const TPixelLease&) = delete;

  // Keeps only `pixels` of those held (a result smaller than its drawing).
  void ShrinkTo(std::uint64_t pixels) noexcept;
  void Reset() noexcept;

private:
  TPixelBudget* fBudget = nullptr;
  std::size_t fIndex = 0;
  std::uint64_t fPixels = 0;
};

// What a file's output will roughly take, read from the first bytes of the
// file: the pixels from the width, height and viewBox of its root start tag
// (0 when they cannot be read), and whether it uses filters, which cost far
// more per pixel than shapes. It only orders the work of a run.
struct TOutputEstimate {
  std::uint64_t pixels = 0;
  bool filtered = false;
};
TOutputEstimate EstimateOutput(const std::string& path, int scalePercent);

// A filtered file counts its pixels this many times as cost.
inline constexpr std::uint64_t kFilterCostFactor = 4;
// Files that RunInOrder starts ahead of their turn, costliest first: those
// whose cost is at least this many times the mean cost of the run, so that a
// costly file late in the list does not keep the run going alone at its end.
inline constexpr std::uint64_t kAheadCostFactor = 8;

// The files of `estimates` to start ahead of their turn (see kAheadCostFactor),
// costliest first, leaving out files that wait for earlier commits.
std::vector<std::size_t> FilesAhead(const std::vector<TOutputEstimate>& estimates,
                                    const std::vector<bool>& waitsForEarlier);

// For each file i, whether sources[i] is the output of an earlier file of the
// run (paths compared after making them absolute and normal), so that it is
// read only after that output was written.
std::vector<bool> SourcesWrittenEarlier(const std::vector<std::string>& sources,
                                        const std::vector<std::string>& outputs);

// How many workers RunInOrder uses for `count` files and `jobs` allowed: one
// (the caller's thread, no pool) for a single job or a single file.
inline unsigned OrderedWorkers(std::size_t count, unsigned jobs) noexcept {
  if (jobs <= 1 || count <= 1) return 1;
  return static_cast<unsigned>(count < jobs ? count : jobs);
}

// What the workers of a conversion run over `count` files share: a document
// adapter for each, and a pixel budget (kPixelBudget) when there are several.
struct TRunWorkers {
  TRunWorkers(ISVGFactory& factory, std::size_t count, unsigned jobs);
  unsigned Count() const noexcept { return static_cast<unsigned>(Adapters.size()); }
  TPixelBudget* Budget() noexcept { return fBudget ? &*fBudget : nullptr; }

  std::vector<std::shared_ptr<ISVG>> Adapters;

private:
  std::optional<TPixelBudget> fBudget;
};

// The message of the exception being handled, as a conversion log shows it:
// "Out of memory." for an allocation failure, the error's own text
// translated, nothing for an exception without one.
std::string CaughtErrorText();

// Calls prepare(i, worker) for every i in 0..count-1 and commit(i, result) in
// order of i on the calling thread. With one worker each file is prepared and
// committed before the next. Otherwise OrderedWorkers() threads prepare files
// in increasing order while the caller commits; a file whose `waitsForEarlier`
// entry is set is prepared only once every earlier file was committed (its
// input may be an earlier file's output). An exception from prepare is raised
// again by commit's turn for that file. `budget`, when given, is opened if the
// run ends early, so that no worker stays waiting in it. The files of
// FilesAhead(estimates) are started before their turn, costliest first, by all
// workers but one (which keeps the files in order going) and only while the
// budget has early room for their pixels.
template <class TResult>
void RunInOrder(std::size_t count, unsigned jobs, const std::vector<bool>& waitsForEarlier,
                TPixelBudget* budget,
                const std::function<TResult(std::size_t index, unsigned worker)>& prepare,
                const std::function<void(std::size_t index, TResult&& result)>& commit,
                const std::vector<TOutputEstimate>& estimates = {}) {
  const unsigned workers = OrderedWorkers(count, jobs);
  if (workers == 1) {
    for (std::size_t i = 0; i < count; ++i) commit(i, prepare(i, 0));
    return;
  }
  struct TSlot {
    std::optional<TResult> result;
    std::exception_ptr error;
    bool ready = false;
  };
  std::vector<TSlot> slots(count);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t nextToPrepare = 0;
  std::size_t committed = 0;
  bool stopping = false;
  const std::vector<std::size_t> ahead = FilesAhead(estimates, waitsForEarlier);
  std::size_t nextAhead = 0;
  std::vector<bool> started(ahead.empty() ? 0 : count, false);
  unsigned workingAhead = 0;

  // With the runner's mutex held: the next file for a worker, and whether it
  // is one started ahead of its turn; false when none is left.
  auto pick = [&](std::size_t& index, bool& isAhead) {
    if (!ahead.empty()) {
      while (nextToPrepare < count && started[nextToPrepare]) ++nextToPrepare;
      while (nextAhead < ahead.size() && started[ahead[nextAhead]]) ++nextAhead;
      if (nextAhead < ahead.size() && ahead[nextAhead] > nextToPrepare && workingAhead + 1 < workers &&
          (!budget || budget->HasEarlyRoom(estimates[ahead[nextAhead]].pixels))) {
        index = ahead[nextAhead++];
        isAhead = true;
        ++workingAhead;
        started[index] = true;
        return true;
      }
    }
    if (nextToPrepare >= count) return false;
    index = nextToPrepare++;
    isAhead = false;
    if (!started.empty()) started[index] = true;
    return true;
  };

  auto work = [&](unsigned worker) {
    for (;;) {
      std::size_t index = 0;
      bool isAhead = false;
      {
        std::unique_lock lock(mutex);
        if (stopping || !pick(index, isAhead)) return;
        if (index < waitsForEarlier.size() && waitsForEarlier[index]) {
          changed.wait(lock, [&] { return stopping || committed == index; });
          if (stopping) return;
        }
      }
      TSlot done;
      try {
        done.result.emplace(prepare(index, worker));
      } catch (...) {
        done.error = std::current_exception();
      }
      done.ready = true;
      if (budget) budget->Finish(index);
      std::lock_guard lock(mutex);
      if (isAhead) --workingAhead;
      slots[index] = std::move(done);
      // Only the committer waits for results, and only for the next one.
      if (index == committed) changed.notify_all();
    }
  };

  std::vector<std::thread> threads;
  threads.reserve(workers);
  auto stop = [&] {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    if (budget) budget->Open();
    for (std::thread& thread : threads) thread.join();
  };
  try {
    for (unsigned w = 0; w < workers; ++w) threads.emplace_back(work, w);
    for (std::size_t i = 0; i < count; ++i) {
      TSlot slot;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return slots[i].ready; });
        slot = std::move(slots[i]);
      }
      if (slot.error) std::rethrow_exception(slot.error);
      commit(i, std::move(*slot.result));
      std::lock_guard lock(mutex);
      committed = i + 1;
      changed.notify_all();
    }
  } catch (...) {
    stop();
    throw;
  }
  stop();
}

}  // namespace apps

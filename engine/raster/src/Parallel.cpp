#include <engine/raster/Parallel.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace engine::raster {
namespace {

constexpr int kMaxParallelThreads = 8;

std::atomic<int> gThreadLimit{kMaxParallelThreads};

// One RunInParallel call: its items and the helpers that work on them.
struct TJob {
  explicit TJob(std::size_t count, const std::function<void(std::size_t)>& task) : count(count), task(task) {}

  // Takes items until none is left (or one failed).
  void Work() {
    for (std::size_t i = next++; i < count; i = next++) {
      try {
        task(i);
      } catch (...) {
        std::lock_guard lock(errorMutex);
        if (!error) error = std::current_exception();
        next = count;  // skip what has not started
      }
    }
  }

  const std::size_t count;
  const std::function<void(std::size_t)>& task;
  std::atomic<std::size_t> next{0};
  std::mutex errorMutex;
  std::exception_ptr error;
  int running = 0;  // helpers at work, guarded by the pool's mutex
};

class TPool {
public:
  TPool() { fThreads.reserve(std::size_t(fMaxHelpers)); }
  ~TPool() {
    {
      std::lock_guard lock(fMutex);
      fStop = true;
    }
    fWake.notify_all();
    fThreads.clear();  // joins
  }
  TPool(const TPool&) = delete;
  TPool& operator=(const TPool&) = delete;

  void Run(TJob& job, int maxHelpers) {
    const int wanted = std::min({maxHelpers, fMaxHelpers, ParallelThreads() - 1,
                                 static_cast<int>(std::min<std::size_t>(job.count, 1 << 20)) - 1});
    int offered = 0;
    if (wanted > 0) {
      {
        std::lock_guard lock(fMutex);
        Grow(wanted);
        offered = std::min(wanted, static_cast<int>(fThreads.size()));
        for (int i = 0; i < offered; ++i) fQueue.push_back(&job);
      }
      offered == 1 ? fWake.notify_one() : fWake.notify_all();
    }
    job.Work();
    if (offered <= 0) return;
    // Offers no helper has taken up yet are withdrawn; then wait for those at work.
    std::unique_lock lock(fMutex);
    fQueue.erase(std::remove(fQueue.begin(), fQueue.end(), &job), fQueue.end());
    fDone.wait(lock, [&job] { return job.running == 0; });
  }

private:
  // Starts helpers until there are `wanted` (fMutex held): a process whose
  // work splits in two never starts the other threads.
  void Grow(int wanted) {
    while (static_cast<int>(fThreads.size()) < wanted && !fGrowFailed) {
      try {
        fThreads.emplace_back([this] { Serve(); });
      } catch (const std::system_error&) {
        fGrowFailed = true;  // fewer helpers: the callers do more themselves
      }
    }
  }

  void Serve() {
    std::unique_lock lock(fMutex);
    for (;;) {
      fWake.wait(lock, [this] { return fStop || !fQueue.empty(); });
      if (fStop) return;
      TJob* job = fQueue.front();
      fQueue.pop_front();
      ++job->running;
      lock.unlock();
      job->Work();
      lock.lock();
      if (--job->running == 0) fDone.notify_all();
    }
  }

  std::mutex fMutex;
  std::condition_variable fWake;
  std::condition_variable fDone;
  std::deque<TJob*> fQueue;
  bool fStop = false;
  bool fGrowFailed = false;
  const int fMaxHelpers = HardwareParallelThreads() - 1;
  std::vector<std::jthread> fThreads;  // last: joined before the rest goes
};

}  // namespace

int HardwareParallelThreads() {
  static const int count =
      std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, kMaxParallelThreads);
  return count;
}

int ParallelThreads() { return std::min(HardwareParallelThreads(), gThreadLimit.load(std::memory_order_relaxed)); }

void LimitParallelThreads(int threads) noexcept {
  gThreadLimit.store(std::clamp(threads, 1, kMaxParallelThreads), std::memory_order_relaxed);
}

void RunInParallel(std::size_t count, int maxHelpers, const std::function<void(std::size_t)>& task) {
  if (count == 0) return;
  TJob job(count, task);
  if (count == 1 || maxHelpers <= 0 || ParallelThreads() == 1) {
    job.Work();
  } else {
    static TPool pool;
    pool.Run(job, maxHelpers);
  }
  if (job.error) std::rethrow_exception(job.error);
}

}  // namespace engine::raster

#include <engine/raster/Parallel.h>
#include <engine/raster/RoundEven.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace engine::raster {
namespace {

TEST(RoundEvenTest, MatchesNearbyint) {
  // Halves go to the even neighbour; just below a half, and far from zero too.
  const double values[] = {0.0,  0.5,    1.5,     2.5,       -0.5,          -2.5,
                           254.5, 255.49999, 1e-9, 4095.5, -7.4999, 1234567.5,
                           2.0e15 + 0.5, 0.49999999999999994};
  for (const double v : values) EXPECT_EQ(RoundEven(v), std::nearbyint(v)) << v;
}

TEST(RunInParallelTest, EveryItemRunsOnceOnSeveralThreads) {
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{500}}) {
    SCOPED_TRACE(count);
    std::vector<std::atomic<int>> runs(count);
    std::mutex idsMutex;
    std::set<std::thread::id> ids;
    RunInParallel(count, 7, [&](std::size_t i) {
      ++runs[i];
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::lock_guard lock(idsMutex);
      ids.insert(std::this_thread::get_id());
    });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
    if (count == 500 && ParallelThreads() > 1) {
      EXPECT_GT(ids.size(), 1u);
    }
    if (count == 1) {
      EXPECT_EQ(ids.count(std::this_thread::get_id()), 1u);  // no helper for one item
    }
  }
}

TEST(RunInParallelTest, AFailingItemIsPassedOnAndNestedCallsFinish) {
  std::atomic<int> done{0};
  EXPECT_THROW(RunInParallel(100, 7, [&](std::size_t i) {
                 if (i == 3) throw std::runtime_error("item 3");
                 ++done;
               }),
               std::runtime_error);
  EXPECT_LT(done.load(), 100);
  // Items that split their own work again, while the pool is busy with them.
  std::atomic<int> inner{0};
  RunInParallel(16, 7, [&](std::size_t) { RunInParallel(16, 7, [&](std::size_t) { ++inner; }); });
  EXPECT_EQ(inner.load(), 256);
}

// A limit of one thread runs every item on its caller; the limit is
// raised again up to what the hardware gives.
TEST(RunInParallelTest, LimitOfOneRunsEverythingOnTheCaller) {
  LimitParallelThreads(1);
  EXPECT_EQ(ParallelThreads(), 1);
  std::mutex idsMutex;
  std::set<std::thread::id> ids;
  RunInParallel(200, 7, [&](std::size_t) {
    std::lock_guard lock(idsMutex);
    ids.insert(std::this_thread::get_id());
  });
  EXPECT_EQ(ids, std::set<std::thread::id>{std::this_thread::get_id()});
  LimitParallelThreads(2);
  EXPECT_EQ(ParallelThreads(), std::min(2, HardwareParallelThreads()));
  LimitParallelThreads(1000);
  EXPECT_EQ(ParallelThreads(), HardwareParallelThreads());
}

// Helpers start as work asks for them: in a fresh process, work of two items
// starts one thread beside the caller, and larger work the rest.
TEST(RunInParallelDeathTest, HelpersStartAsFirstNeeded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const auto threads = [] {
          const std::filesystem::directory_iterator tasks("/proc/self/task");
          return int(std::distance(begin(tasks), end(tasks)));
        };
        const int before = threads();
        RunInParallel(2, 7, [](std::size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
        const int afterTwo = threads();
        RunInParallel(100, 7, [](std::size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        const bool ok = ParallelThreads() == 1 ? afterTwo == before
                                               : afterTwo == before + 1 && threads() == before + ParallelThreads() - 1;
        std::exit(ok ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace engine::raster

#include <engine/raster/Parallel.h>
#include <engine/raster/RoundEven.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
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

}  // namespace
}  // namespace engine::raster

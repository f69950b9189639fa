#include "apps/OrderedRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace apps {
namespace {

using namespace std::chrono_literals;

// A thread that takes pixels from the budget; Done() once they were granted.
class TTaker {
public:
  TTaker(TPixelBudget& budget, std::size_t index, std::uint64_t pixels)
      : fThread([&budget, index, pixels, this] {
          budget.Acquire(index, pixels);
          fDone = true;
        }) {}
  ~TTaker() { fThread.join(); }
  // Still waiting after a while (a wrong answer here can only be a late "no").
  bool Waiting() const {
    std::this_thread::sleep_for(50ms);
    return !fDone;
  }
  bool Done() {
    fThread.join();
    fThread = std::thread([] {});
    return fDone;
  }

private:
  std::atomic<bool> fDone{false};
  std::thread fThread;
};

TEST(PixelBudgetTest, AdmitsInFileOrderWithinTheBudget) {
  TPixelBudget budget(100);
  {
    TTaker second(budget, 1, 10);
    EXPECT_TRUE(second.Waiting());  // file 0 comes first
    budget.Acquire(0, 95);
    EXPECT_TRUE(second.Waiting());  // 95 + 10 is over the budget
    budget.Release(95);
    EXPECT_TRUE(second.Done());
  }
  EXPECT_EQ(budget.Held(), 10u);
  // A file larger than the whole budget runs alone.
  {
    TTaker large(budget, 2, 500);
    EXPECT_TRUE(large.Waiting());
    budget.Release(10);
    EXPECT_TRUE(large.Done());
  }
  EXPECT_EQ(budget.Held(), 500u);
  // A file that takes no pixels lets the next one on; the rest waits for the large one.
  budget.Pass(3);
  {
    TTaker after(budget, 4, 1);
    EXPECT_TRUE(after.Waiting());
    budget.Release(500);
    EXPECT_TRUE(after.Done());
  }
  // Opened, nobody waits any more (a run that ends early).
  TTaker late(budget, 9, 1000);
  budget.Open();
  EXPECT_TRUE(late.Done());
}

TEST(PixelBudgetTest, LeasesGiveBackWhatTheyHold) {
  TPixelBudget budget(100);
  {
    TPixelLease lease(&budget, 0, 60);
    EXPECT_EQ(budget.Held(), 60u);
    lease.ShrinkTo(5);
    EXPECT_EQ(budget.Held(), 5u);
    TPixelLease moved = std::move(lease);
    lease.Reset();
    EXPECT_EQ(budget.Held(), 5u);
  }
  EXPECT_EQ(budget.Held(), 0u);
  TPixelLease none(nullptr, 0, 60);  // a sequential run counts nothing
}

// Files of mixed sizes prepared on eight workers under a small budget: the
// pixels held at once stay within it except for a larger file held alone,
// and the commits come in order.
TEST(RunInOrderTest, CommitsInOrderAndHoldsTheBudget) {
  const std::vector<std::uint64_t> sizes = {30, 30, 0, 30, 30, 150, 30, 0, 30, 30, 70, 70, 30};
  TPixelBudget budget(100);
  std::atomic<std::uint64_t> peak{0};
  std::atomic<bool> largeShared{false};
  std::vector<std::size_t> committed;
  RunInOrder<TPixelLease>(
      sizes.size(), 8, {}, &budget,
      [&](std::size_t i, unsigned) {
        std::this_thread::sleep_for(std::chrono::milliseconds((i * 7) % 5));
        if (sizes[i] == 0) {
          budget.Pass(i);
          return TPixelLease();
        }
        TPixelLease lease(&budget, i, sizes[i]);
        const std::uint64_t held = budget.Held();
        if (sizes[i] > 100 && held != sizes[i]) largeShared = true;
        std::uint64_t seen = peak.load();
        while (held > seen && !peak.compare_exchange_weak(seen, held)) {
        }
        return lease;
      },
      [&](std::size_t i, TPixelLease&&) { committed.push_back(i); });
  EXPECT_LE(peak.load(), 150u);
  EXPECT_FALSE(largeShared.load());
  EXPECT_EQ(budget.Held(), 0u);
  std::vector<std::size_t> expected(sizes.size());
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
  EXPECT_EQ(committed, expected);
}

TEST(RunInOrderTest, WaitsForEarlierCommitsAndRaisesInTurn) {
  // File 3 is prepared only after 0..2 were committed.
  std::atomic<int> commits{0};
  int seenByThird = -1;
  RunInOrder<int>(
      5, 4, {false, false, false, true, false}, nullptr,
      [&](std::size_t i, unsigned) {
        if (i == 3) seenByThird = commits.load();
        return static_cast<int>(i);
      },
      [&](std::size_t i, int&& value) {
        EXPECT_EQ(value, static_cast<int>(i));
        ++commits;
      });
  EXPECT_EQ(seenByThird, 3);

  // An exception of file 2 comes out after files 0 and 1 were committed.
  std::vector<std::size_t> committed;
  EXPECT_THROW(RunInOrder<int>(
                   6, 3, {}, nullptr,
                   [&](std::size_t i, unsigned) -> int {
                     if (i == 2) throw std::runtime_error("broken");
                     return 0;
                   },
                   [&](std::size_t i, int&&) { committed.push_back(i); }),
               std::runtime_error);
  EXPECT_EQ(committed, (std::vector<std::size_t>{0, 1}));
}

TEST(RunInOrderTest, SourcesWrittenEarlierAreFound) {
  EXPECT_EQ(SourcesWrittenEarlier({"a.svg", "out/../a.png", "out/c.png", "b.png"}, {"a.png", "b.png", "c.png", "d.png"}),
            (std::vector<bool>{false, true, false, true}));
  EXPECT_EQ(OrderedWorkers(1, 8), 1u);
  EXPECT_EQ(OrderedWorkers(5, 1), 1u);
  EXPECT_EQ(OrderedWorkers(3, 8), 3u);
  EXPECT_EQ(OrderedWorkers(30, 8), 8u);
}

}  // namespace
}  // namespace apps

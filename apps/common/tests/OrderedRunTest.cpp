#include "apps/OrderedRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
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

TEST(PixelBudgetTest, AdmitsInTurnOrAheadWithinTheBudget) {
  TPixelBudget budget(100, 25);
  // File 1 fits the early share: it need not wait for file 0 to load.
  budget.Acquire(1, 10);
  {
    TTaker third(budget, 2, 20);
    EXPECT_TRUE(third.Waiting());  // 10 + 20 is over the early share
    budget.Acquire(0, 80);         // in turn: 90 fits
    EXPECT_TRUE(third.Waiting());  // in turn now, but 110 is over the budget
    budget.Release(0, 80);
    EXPECT_TRUE(third.Done());
  }
  EXPECT_EQ(budget.Held(), 30u);
  // A file larger than the whole budget waits for the drawings before it.
  {
    TTaker large(budget, 3, 500);
    EXPECT_TRUE(large.Waiting());
    budget.Release(1, 10);
    budget.Release(2, 20);
    EXPECT_TRUE(large.Done());
  }
  // Nothing runs ahead beside it; a file that takes no pixels lets the next one on.
  {
    TTaker after(budget, 5, 1);
    EXPECT_TRUE(after.Waiting());
    budget.Pass(4);
    EXPECT_TRUE(after.Waiting());
    budget.Release(3, 500);
    EXPECT_TRUE(after.Done());
  }
  // Opened, nobody waits any more (a run that ends early).
  TTaker late(budget, 9, 1000);
  budget.Open();
  EXPECT_TRUE(late.Done());
}

TEST(PixelBudgetTest, LargeFileInTurnRunsBesideFinishedLaterResultsOnly) {
  TPixelBudget budget(100, 25);
  budget.Acquire(1, 20);  // ahead of its turn
  TTaker large(budget, 0, 500);
  EXPECT_TRUE(large.Waiting());  // file 1 is still drawing
  budget.Finish(1);              // its result waits for file 0 to be committed
  EXPECT_TRUE(large.Done());
  EXPECT_EQ(budget.Held(), 520u);
  EXPECT_FALSE(budget.HasEarlyRoom(1));
  budget.Release(0, 500);
  budget.Acquire(3, 5);  // ahead of file 2
  EXPECT_TRUE(budget.HasEarlyRoom(20));
  EXPECT_FALSE(budget.HasEarlyRoom(21));  // 5 + 21 is over the early share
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
// pixels held at once stay within it except for a larger file, held beside
// finished results of later files only (at most the early share, 50), and the
// commits come in order.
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
        if (sizes[i] > 100 && held > sizes[i] + 50) largeShared = true;
        std::uint64_t seen = peak.load();
        while (held > seen && !peak.compare_exchange_weak(seen, held)) {
        }
        return lease;
      },
      [&](std::size_t i, TPixelLease&&) { committed.push_back(i); });
  EXPECT_LE(peak.load(), 200u);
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

// A costly file late in the list is started first, by one worker while the
// others go on in order; the commits stay in order. Files that wait for
// earlier commits and files of ordinary weight keep their turn.
TEST(RunInOrderTest, StartsCostlyFilesAheadOfTheirTurn) {
  std::vector<TOutputEstimate> estimates(40, {10, false});
  estimates[20] = {4000, false};
  estimates[30] = {1500, true};  // costs 6000
  estimates[35] = {9000, false};
  estimates[36] = {600, false};
  std::vector<bool> waits(40, false);
  waits[35] = true;
  EXPECT_EQ(FilesAhead(estimates, waits), (std::vector<std::size_t>{30, 20}));
  EXPECT_TRUE(FilesAhead(std::vector<TOutputEstimate>(40, {10, true}), {}).empty());
  EXPECT_TRUE(FilesAhead({}, {}).empty());
  std::vector<std::uint64_t> weights;
  for (const TOutputEstimate& estimate : estimates) weights.push_back(estimate.pixels);

  std::mutex mutex;
  std::vector<std::size_t> started, committed;
  TPixelBudget budget(1u << 20);
  RunInOrder<int>(
      weights.size(), 3, waits, &budget,
      [&](std::size_t i, unsigned) {
        {
          std::lock_guard lock(mutex);
          started.push_back(i);
        }
        TPixelLease lease(&budget, i, weights[i]);
        std::this_thread::sleep_for(std::chrono::microseconds(weights[i] > 1000 ? 20000 : 200));
        return static_cast<int>(i);
      },
      [&](std::size_t i, int&& value) {
        EXPECT_EQ(value, static_cast<int>(i));
        committed.push_back(i);
      },
      estimates);
  ASSERT_EQ(started.size(), weights.size());
  EXPECT_LT(std::find(started.begin(), started.end(), 30u) - started.begin(), 10);
  EXPECT_LT(std::find(started.begin(), started.end(), 20u) - started.begin(), 10);
  EXPECT_GT(std::find(started.begin(), started.end(), 35u) - started.begin(), 30);
  std::vector<std::size_t> expected(weights.size());
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
  EXPECT_EQ(committed, expected);
  EXPECT_EQ(budget.Held(), 0u);
}

// Sizes read from the root start tag; only the order of work depends on them.
TEST(RunInOrderTest, EstimatesOutputSizeFromTheRootTag) {
  const struct {
    const char* text;
    int scale;
    std::uint64_t pixels;
    bool filtered = false;
  } cases[] = {
      {"<svg width='48' height=\"24px\"/>", 100, 48 * 24},
      {"<svg width='48' height='24'/>", 400, 48 * 24 * 16},
      {"<?xml version='1.0'?>\n<!-- <svg width='1' height='1'> -->\n"
       "<!DOCTYPE svg [ <!ENTITY a '<svg>'> ]>\n<svg:svg xmlns:svg='x' viewBox='0,0 300 200'>",
       100, 300 * 200},
      {"<svg stroke-width='5' width='100%' height='100%' viewBox='0 0 16 16'>", 100, 16 * 16},
      {"<svg width='32' viewBox='0 0 16 8'>", 100, 32 * 16},
      {"<svg width='1in' height='72pt'><defs><filter id='f'/></defs>", 100, 96 * 96, true},
      {"<svg width='10em' height='10em'>", 100, 0},
      {"no markup", 100, 0},
  };
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("estimate-" + std::to_string(::getpid()) + ".svg");
  for (const auto& c : cases) {
    std::ofstream(path, std::ios::binary) << c.text;
    const TOutputEstimate estimate = EstimateOutput(path.string(), c.scale);
    EXPECT_EQ(estimate.pixels, c.pixels) << c.text;
    EXPECT_EQ(estimate.filtered, c.filtered) << c.text;
  }
  std::filesystem::remove(path);
  EXPECT_EQ(EstimateOutput(path.string(), 100).pixels, 0u);  // missing
  // A FIFO without a writer is not opened for reading, which would block.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  EXPECT_EQ(EstimateOutput(path.string(), 100).pixels, 0u);
  std::filesystem::remove(path);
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

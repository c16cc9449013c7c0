/*
 * Hands numbered frames from drawing threads to one taker: put may arrive out of order, take gives
 * the values out by rising index. The number given to the constructor bounds how far put may run
 * ahead of the awaited frame; a put beyond it blocks until take moves on. Closing or aborting ends
 * the waits with none or false.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "export/ExportFrameReorder.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;

TEST(ExportFrameReorder, FramesFromSeveralDrawersComeOutInOrder) {
  constexpr int kFrames = 400;
  constexpr int kDrawers = 3;
  ExportFrameReorder<int> reorder(kDrawers + 1);
  // Each drawer takes every third frame, as drawers taking turns would, at uneven speeds.
  std::vector<std::thread> drawers;
  for (int d = 0; d < kDrawers; ++d)
    drawers.emplace_back([&reorder, d] {
      for (int i = d; i < kFrames; i += kDrawers) {
        // Each drawer pauses at every fifth of its own frames, at shifted points: drawer 0 first
        // at frame 0, drawer 1 at frame 7, drawer 2 at frame 14.
        if ((i * 7 + d) % 5 == 0) std::this_thread::sleep_for(100us);
        ASSERT_TRUE(reorder.put(i, i * 10));
      }
    });
  for (int i = 0; i < kFrames; ++i) {
    const std::optional<int> frame = reorder.take();
    ASSERT_TRUE(frame.has_value()) << i;
    EXPECT_EQ(*frame, i * 10);
  }
  for (std::thread& t : drawers) t.join();
  reorder.close();
  EXPECT_FALSE(reorder.take().has_value());
}

TEST(ExportFrameReorder, ADrawerTooFarAheadWaitsUntilTheFramesBeforeAreTaken) {
  ExportFrameReorder<int> reorder(2);
  ASSERT_TRUE(reorder.put(1, 1));
  std::atomic<bool> put{false};
  std::thread ahead([&] {
    put = reorder.put(2, 2);  // two beyond the awaited frame 0: waits
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(put);
  ASSERT_TRUE(reorder.put(0, 0));
  EXPECT_EQ(reorder.take(), 0);  // frame 2 now lies within the window
  ahead.join();
  EXPECT_TRUE(put);
  EXPECT_EQ(reorder.take(), 1);
  EXPECT_EQ(reorder.take(), 2);
}

TEST(ExportFrameReorder, CloseAndAbortEndTheWaits) {
  {
    SCOPED_TRACE("closed with a gap: the frames before it, then none");
    ExportFrameReorder<int> reorder(4);
    ASSERT_TRUE(reorder.put(0, 0));
    ASSERT_TRUE(reorder.put(2, 2));
    // Frame 1 can no longer come, so take must neither wait for it nor hand out frame 2 in its
    // place.
    reorder.close();
    EXPECT_EQ(reorder.take(), 0);
    EXPECT_FALSE(reorder.take().has_value());
  }
  {
    SCOPED_TRACE("aborted: a waiting taker and a waiting drawer both return");
    ExportFrameReorder<int> reorder(1);
    // Both results start as the opposite of what is expected, so the checks fail if a thread
    // leaves them unset.
    std::optional<int> taken = 5;
    std::thread taker([&] { taken = reorder.take(); });
    std::atomic<bool> put{true};
    std::thread drawer([&] { put = reorder.put(3, 3); });
    std::this_thread::sleep_for(20ms);
    reorder.abort();
    taker.join();
    drawer.join();
    EXPECT_FALSE(taken.has_value());
    EXPECT_FALSE(put);
    EXPECT_FALSE(reorder.put(0, 0));
  }
}

}  // namespace
}  // namespace vorna

// The drawn frames' buffers: no more than the pool's limit are ever out; a taker waits for
// one to come back and gets that very buffer; a buffer something else still holds is let
// go and replaced; aborting wakes a waiting taker with none.

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>

#include "export/ExportFramePipeline.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;

TEST(ExportFramePool, ATakerWaitsForTheBufferOutToComeBack) {
  ExportFramePool pool(PixelFormat::yuv420p, 64, 32, 1);
  std::optional<VideoFrame> first = pool.take();
  ASSERT_TRUE(first);
  const std::uint8_t* pixels = first->plane(0);

  auto second = std::async(std::launch::async, [&pool] { return pool.take(); });
  EXPECT_EQ(second.wait_for(100ms), std::future_status::timeout);  // none made beside the one out
  pool.give(std::move(*first));
  ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
  const std::optional<VideoFrame> reused = second.get();
  ASSERT_TRUE(reused);
  EXPECT_EQ(reused->plane(0), pixels);
  EXPECT_EQ(reused->width(), 64);
  EXPECT_EQ(reused->height(), 32);
}

TEST(ExportFramePool, ABufferStillHeldElsewhereIsReplaced) {
  ExportFramePool pool(PixelFormat::yuv420p, 64, 32, 1);
  std::optional<VideoFrame> first = pool.take();
  ASSERT_TRUE(first);
  const VideoFrame holder = *first;  // the encoder kept its pixels
  pool.give(std::move(*first));
  auto next = std::async(std::launch::async, [&pool] { return pool.take(); });
  ASSERT_EQ(next.wait_for(5s), std::future_status::ready);
  const std::optional<VideoFrame> made = next.get();
  ASSERT_TRUE(made);
  EXPECT_NE(made->plane(0), holder.plane(0));
}

TEST(ExportFramePool, AbortWakesAWaitingTakerWithNone) {
  ExportFramePool pool(PixelFormat::yuv420p, 64, 32, 1);
  const std::optional<VideoFrame> out = pool.take();
  ASSERT_TRUE(out);
  auto waiting = std::async(std::launch::async, [&pool] { return pool.take(); });
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
  pool.abort();
  ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(waiting.get());
  EXPECT_FALSE(pool.take());
}

}  // namespace
}  // namespace vorna

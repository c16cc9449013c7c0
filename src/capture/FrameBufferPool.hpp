#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "media/VideoFrame.hpp"

namespace vorna {

// A fixed number of reusable BGRA frame buffers. A buffer is free again once every copy of the
// frame handed out from it has been released (on whatever thread); a request that finds all
// buffers held is refused and counted as a drop, never waited for.
//
// One thread (the producer) calls `acquire`; consumers only release their copies.
class FrameBufferPool {
 public:
  explicit FrameBufferPool(std::size_t depth);

  // A free buffer of exactly this size, for the producer to fill before handing it on, or
  // nothing when every buffer is held (one more drop counted).
  std::optional<VideoFrame> acquire(int width, int height);

  std::size_t depth() const { return buffers_.size(); }
  std::int64_t droppedCount() const { return dropped_; }

 private:
  std::vector<VideoFrame> buffers_;  // an empty frame: not allocated yet
  std::int64_t dropped_ = 0;
};

}  // namespace vorna

#include "capture/FrameBufferPool.hpp"

#include <atomic>

#include "capture/PrefaultedMemory.hpp"

namespace vorna {

FrameBufferPool::FrameBufferPool(std::size_t depth) : buffers_(depth > 0 ? depth : 1) {}

std::optional<VideoFrame> FrameBufferPool::acquire(int width, int height) {
  VideoFrame* reusable = nullptr;
  for (VideoFrame& buffer : buffers_) {
    if (buffer.isShared()) continue;
    // The last consumer released its copy with a release decrement; this fence orders our
    // writes into the buffer after its last reads.
    std::atomic_thread_fence(std::memory_order_acquire);
    if (!buffer.empty() && buffer.width() == width && buffer.height() == height) {
      reusable = &buffer;
      break;
    }
    if (reusable == nullptr) reusable = &buffer;
  }
  if (reusable == nullptr) {
    ++dropped_;
    return std::nullopt;
  }
  if (reusable->empty() || reusable->width() != width || reusable->height() != height) {
    *reusable = VideoFrame(PixelFormat::bgra, width, height);
    prefaultForWriting(reusable->plane(0), static_cast<std::size_t>(reusable->stride(0)) * height);
  }
  return *reusable;
}

}  // namespace vorna

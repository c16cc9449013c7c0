#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "EventLoopWait.hpp"
#include "capture/ScreenCaptureStream.hpp"

namespace vorna::test {

// Collects what a screen stream reports, from the stream's thread.
struct ScreenStreamLog {
  std::mutex lock;
  std::optional<ScreenFrame> latest;
  std::vector<VideoFrame> kept;  // frames held on purpose, to fill the pool
  bool keepFrames = false;
  int frameCount = 0;
  bool timestampsRise = true;  // every frame stamped later than the one before
  std::vector<std::int64_t> timestamps;
  std::optional<std::string> stopMessage;

  ScreenStreamHandlers handlers() {
    ScreenStreamHandlers h;
    h.onFrame = [this](ScreenFrame frame) {
      std::lock_guard guard(lock);
      ++frameCount;
      if (latest && frame.image.timestamp() <= latest->image.timestamp()) timestampsRise = false;
      timestamps.push_back(frame.image.timestamp());
      if (keepFrames) kept.push_back(frame.image);
      latest = std::move(frame);
    };
    h.onStopped = [this](const std::string& message) {
      std::lock_guard guard(lock);
      stopMessage = message;
    };
    return h;
  }

  // Waits for a frame that satisfies `accept` and returns it.
  std::optional<ScreenFrame> waitForFrame(const std::function<bool(const ScreenFrame&)>& accept) {
    std::optional<ScreenFrame> found;
    runEventsUntil([&] {
      std::lock_guard guard(lock);
      if (latest && accept(*latest)) found = latest;
      return found.has_value();
    });
    return found;
  }

  std::optional<std::string> waitForStop() {
    std::optional<std::string> message;
    runEventsUntil([&] {
      std::lock_guard guard(lock);
      message = stopMessage;
      return message.has_value();
    });
    return message;
  }
};

}  // namespace vorna::test

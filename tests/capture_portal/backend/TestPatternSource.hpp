#pragma once

#include <pipewire/pipewire.h>
#include <spa/param/video/raw.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace vorna::test {

// A PipeWire video source that paints four vertical bars (red, green, blue, white, left to
// right) in one of the 32-bit RGB layouts, in shared-memory buffers, driven at 30 frames a
// second by its own timer: what a compositor's screen cast stream looks like to its reader.
// Lives on a PipeWire thread loop of its own; every method is called from one other thread.
class TestPatternSource {
 public:
  // Connects to the PipeWire daemon of the environment and publishes the node, named
  // `description` (node.description) where given; without one the node has only the internal
  // name that PipeWire gives every stream. Throws std::runtime_error when PipeWire cannot be
  // reached or the node is not published.
  TestPatternSource(const std::optional<std::string>& description, int width, int height, spa_video_format format);
  ~TestPatternSource();
  TestPatternSource(const TestPatternSource&) = delete;
  TestPatternSource& operator=(const TestPatternSource&) = delete;

  std::uint32_t nodeId() const { return nodeId_; }
  // Offers the new size only, as a resized window does; the reader follows.
  void resize(int width, int height);

 private:
  static void onStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char* error);
  static void onParamChanged(void* data, std::uint32_t id, const spa_pod* param);
  static void onProcess(void* data);
  static void onTimer(void* data, std::uint64_t expirations);
  void connectFormat();
  void paint(std::uint8_t* pixels, int stride) const;

  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  pw_stream* stream_ = nullptr;
  spa_hook listener_{};
  spa_source* timer_ = nullptr;
  spa_video_format format_;
  // Guarded by the thread loop's lock.
  int width_;
  int height_;
  int negotiatedWidth_ = 0;
  int negotiatedHeight_ = 0;
  bool streaming_ = false;
  std::uint32_t nodeId_ = SPA_ID_INVALID;
};

}  // namespace vorna::test

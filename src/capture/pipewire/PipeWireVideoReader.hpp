#pragma once

#include <pipewire/pipewire.h>
#include <spa/param/video/raw.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "capture/FrameBufferPool.hpp"
#include "capture/ScreenCaptureStream.hpp"

namespace vorna::pipewire {

// The PipeWire side of one screen stream: its loop, its connection through the portal's file
// descriptor, and the stream reading one video node. Built on the owner's thread, then run by
// one loop thread (`run`); `wake`, `setConfiguration` and `droppedCount` may be called from
// any thread.
class PipeWireVideoReader {
 public:
  // Takes `fd` (closed on every path). Throws `ScreenCaptureStreamError` when the connection
  // or the stream cannot be made.
  PipeWireVideoReader(int fd, std::uint32_t nodeId, ScreenContentFilter::Kind kind,
                      const ScreenStreamConfiguration& configuration, ScreenStreamHandlers handlers);
  ~PipeWireVideoReader();
  PipeWireVideoReader(const PipeWireVideoReader&) = delete;
  PipeWireVideoReader& operator=(const PipeWireVideoReader&) = delete;

  // Runs the loop until `stopToken` is requested (and `wake` called) or the stream stopped
  // by itself (after `onStopped`).
  void run(const std::stop_token& stopToken);
  void wake();
  void setConfiguration(const ScreenStreamConfiguration& configuration);
  std::int64_t droppedCount() const { return dropped_.load(); }

 private:
  static void onStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char* error);
  static void onParamChanged(void* data, std::uint32_t id, const spa_pod* param);
  static void onProcess(void* data);
  static void onGlobalRemoved(void* data, std::uint32_t id);
  static void onCoreError(void* data, std::uint32_t id, int seq, int res, const char* message);
  void deliver(const spa_buffer& buffer);
  // Destroys what was made, in reverse order; safe on a half-made reader.
  void release();
  void stopWith(const std::string& message);

  const std::uint32_t nodeId_;
  const ScreenContentFilter::Kind kind_;
  const ScreenStreamHandlers handlers_;
  std::atomic<std::int64_t> dropped_{0};

  std::mutex lock_;
  std::optional<ScreenStreamConfiguration> pending_;  // guarded by lock_

  // The loop thread's alone.
  ScreenStreamConfiguration configuration_;
  std::unique_ptr<FrameBufferPool> pool_;
  spa_video_info_raw format_{};
  std::int64_t nextDue_ = 0;
  bool finished_ = false;

  pw_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  pw_registry* registry_ = nullptr;
  pw_stream* stream_ = nullptr;
  spa_source* wakeEvent_ = nullptr;
  spa_hook coreListener_{};
  spa_hook registryListener_{};
  spa_hook streamListener_{};
};

}  // namespace vorna::pipewire

#pragma once

#include <pipewire/pipewire.h>
#include <spa/param/video/raw.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

#include "capture/FrameBufferPool.hpp"
#include "capture/ScreenCaptureStream.hpp"
#include "capture/ScreenFramePacer.hpp"
#include "capture/pipewire/PipeWireStreamOptions.hpp"

namespace vorna::pipewire {

// The PipeWire side of one screen stream: its loop, its connection through the portal's file
// descriptor, and the stream reading one video node. Built on the owner's thread, then run by
// one loop thread (`run`); `wake`, `setConfiguration` and `droppedCount` may be called from
// any thread.
//
// Buffers: shared memory only, with header and video crop metadata (`readPipeWirePicture`).
// Of the buffers waiting at a process call only the newest readable one is kept, held until
// its slot closes (`ScreenFramePacer`; one PipeWire buffer, given back when a newer one
// replaces it or when it is delivered). A loop timer fills each slot as it closes, stamped with
// the slot's time: with the held picture, else with the last picture delivered again, so that
// a still screen goes on at the configured rate and the frames' times are whole intervals apart.
// A loop held up past more than `kCatchUpSlots` closes fills only the last that many with the
// last picture (a writer given the interval shows it at the others).
//
// A stream whose format and buffers are not agreed within `agreementBound` of connecting (or
// of a new format) stops with a text saying the picture cannot be read: PipeWire itself says
// nothing to a reader whose link failed for want of a common format or memory type. A reader of
// a display whose buffers are agreed but that brings no readable picture within `pictureBound`
// of that stops with a text saying the desktop sent no picture: PipeWire has nothing to say of
// it either. A reader of a window goes on waiting instead, and tells `onWaiting` what brings
// the picture (a desktop paints, and sends, no window that other windows cover).
// With a node share (`PipeWireStreamOptions::share`), a reader whose own first picture has not
// come takes the node's last picture from the other readers (at its start, or when the node's
// first picture comes to another): it fills the reader's next slot, from the frame time origin
// on where there is one (the picture stood before the reader came), and the picture bound
// then no longer applies. Giving up on the node (a bound passed where the reader stops) is told
// to the share.
// A reader that stopped, by itself or at its owner's request, disconnects from PipeWire at
// once: the desktop sees its stream unlinked without waiting for the owner to destroy the
// reader (a recorder's or a live picture's, kept a while after its stop), and feeds no reader
// that reads no more.
class PipeWireVideoReader {
 public:
  // The most slots filled with the last picture at once after the loop was held up.
  static constexpr std::size_t kCatchUpSlots = 8;

  // Takes `fd` (closed on every path). Throws `ScreenCaptureStreamError` when the connection
  // or the stream cannot be made.
  PipeWireVideoReader(int fd, std::uint32_t nodeId, ScreenContentFilter::Kind kind,
                      const ScreenStreamConfiguration& configuration, ScreenStreamHandlers handlers,
                      PipeWireStreamOptions options);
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
  static void onAddBuffer(void* data, pw_buffer* buffer);
  static void onRemoveBuffer(void* data, pw_buffer* buffer);
  static void onProcess(void* data);
  static void onPaceTimer(void* data, std::uint64_t expirations);
  static void onAgreementTimeout(void* data, std::uint64_t expirations);
  static void onPictureTimeout(void* data, std::uint64_t expirations);
  static void onGlobalRemoved(void* data, std::uint32_t id);
  static void onWake(void* data, std::uint64_t count);
  // Takes the node's last picture from the share as this reader's first, where it has none.
  void adoptNodePicture();
  // Destroys the stream and the connection; safe when they are gone or were never made.
  void disconnect();
  static void onCoreError(void* data, std::uint32_t id, int seq, int res, const char* message);
  // Takes a configuration set from another thread.
  void takePendingConfiguration();
  // Places `buffer`'s picture into a pooled frame and hands it on; false when it shows nothing.
  bool deliver(const spa_buffer& buffer, std::int64_t timestamp);
  void deliverLastPictureAgain(std::int64_t timestamp);
  // Fills the slots closed by `now`, oldest first.
  void deliverDue(std::int64_t now);
  // Gives the held buffer back to the stream unread.
  void releaseHeld();
  // Sets the pacing timer for the next slot's close.
  void armPaceTimer();
  void armAgreementTimer();
  // Tells the source's size when it differs from the one told last.
  void tellSourceSize(const PipeWireSourceSize& size);
  // Destroys what was made, in reverse order; safe on a half-made reader.
  void release();
  void stopWith(const std::string& message);
  // What the stream says when its node went.
  std::string lostNodeText() const;

  const std::uint32_t nodeId_;
  const ScreenContentFilter::Kind kind_;
  const ScreenStreamHandlers handlers_;
  const PipeWireStreamOptions options_;
  std::atomic<std::int64_t> dropped_{0};

  std::mutex lock_;
  std::optional<ScreenStreamConfiguration> pending_;  // guarded by lock_

  // The loop thread's alone.
  ScreenStreamConfiguration configuration_;
  std::unique_ptr<FrameBufferPool> pool_;
  ScreenFramePacer pacer_;
  spa_video_info_raw format_{};
  bool buffersAgreed_ = false;
  bool pictureSeen_ = false;  // a readable picture came since the start
  PipeWireSourceSize sizeTold_;
  pw_buffer* held_ = nullptr;  // a readable buffer waiting for its slot
  std::optional<ScreenFrame> last_;
  std::optional<ScreenFrame> adopted_;  // the node's picture taken from the share, waiting for its slot
  bool finished_ = false;
  std::optional<std::uint64_t> waitTicket_;  // while registered with the share for its first picture

  pw_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  pw_registry* registry_ = nullptr;
  pw_stream* stream_ = nullptr;
  spa_source* wakeEvent_ = nullptr;
  spa_source* paceTimer_ = nullptr;
  spa_source* agreementTimer_ = nullptr;
  spa_source* pictureTimer_ = nullptr;
  spa_hook coreListener_{};
  spa_hook registryListener_{};
  spa_hook streamListener_{};
};

}  // namespace vorna::pipewire

#pragma once

#include <memory>

#include "media/PixelFormat.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {

// One picture as the decoder delivered it, in the file's own pixel layout and size, with its
// presentation time. Copies share the decoded picture; nothing is converted until a
// `DecodedFrameScaler` is asked for a size, so a picture is scaled once, straight to the size
// it is drawn at.
class DecodedVideoFrame {
 public:
  struct Native;  // the FFmpeg frame inside; reachable only from within the media library

  explicit DecodedVideoFrame(std::shared_ptr<const Native> native, double presentationSecond);

  // Presentation time in seconds of the file's timeline.
  double presentationSecond() const { return presentationSecond_; }
  int width() const;
  int height() const;
  const Native& native() const { return *native_; }

 private:
  std::shared_ptr<const Native> native_;
  double presentationSecond_ = 0;
};

// Converts decoded pictures to frames of one of our layouts at any size (libswscale), keeping
// the conversion set up while layout and sizes stay the same. YUV pictures are read with the
// matrix and range they are tagged with (BT.601 and limited range when untagged, as FFmpeg
// assumes). Not thread-safe: one thread uses a scaler.
class DecodedFrameScaler {
 public:
  DecodedFrameScaler();
  ~DecodedFrameScaler();
  DecodedFrameScaler(const DecodedFrameScaler&) = delete;
  DecodedFrameScaler& operator=(const DecodedFrameScaler&) = delete;
  // A scaler moved from is only destroyed or assigned to.
  DecodedFrameScaler(DecodedFrameScaler&&) noexcept;
  DecodedFrameScaler& operator=(DecodedFrameScaler&&) noexcept;

  // The whole picture stretched to `width` x `height` (callers keep the aspect ratio), with
  // the presentation time in microseconds as timestamp. Packed RGB output is opaque. Throws
  // MediaError when the size is not positive or the conversion cannot be set up.
  VideoFrame scale(const DecodedVideoFrame& picture, PixelFormat format, int width, int height);
  // The same into `output`, a frame of the wanted layout and size that nobody else holds (a
  // reused one). Throws MediaError as above.
  void scale(const DecodedVideoFrame& picture, VideoFrame& output);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vorna

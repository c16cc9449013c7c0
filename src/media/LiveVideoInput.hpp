#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "media/VideoFrame.hpp"

namespace vorna {

// Which live source to open through libavdevice: an input format ("video4linux2" for a
// camera node, "lavfi" for a filter graph that stands in for one) and its URL, with the
// format's own options ("input_format", "video_size", "framerate", ...).
struct LiveVideoInputSettings {
  std::string format;
  std::string url;
  std::vector<std::pair<std::string, std::string>> options;
};

// What one `LiveVideoInput::read` produced.
struct LiveVideoRead {
  enum class Status {
    frame,   // `frame` holds the next picture
    again,   // nothing ready yet; read again a little later
    ended,   // the source has no more pictures (a finite graph, a stream that just stops)
    failed,  // reading failed; `errorText` is FFmpeg's description ("No such device", ...)
  };
  Status status = Status::again;
  VideoFrame frame;
  std::string errorText;
};

// A live video source read and decoded through libavdevice and libavcodec. Opening starts the
// device; reading never blocks on a device that has no picture ready (it answers `again`),
// though a filter graph may take its time to make one.
//
// Frames are stamped with `MediaClock` when they are read, strictly increasing, and carry the
// source's pixels in one of our layouts: packed YUYV and planar YUV are kept as delivered;
// full-range (JPEG) YUV is brought to video range; any other layout becomes BGRA. YUV frames
// carry their colour matrix: BT.709 when the stream says so, else BT.601 (what cameras use).
// A frame's pixels serve a later frame once every copy of it has been released (on any
// thread): consumers read a frame they hold and never write into it.
//
// Not thread-safe: one thread opens, reads and closes an input.
class LiveVideoInput {
 public:
  // Opens the source and its decoder. Throws MediaError with FFmpeg's description when the
  // source cannot be opened (no such device, busy, refused options) or has no video.
  explicit LiveVideoInput(const LiveVideoInputSettings& settings);
  ~LiveVideoInput();
  LiveVideoInput(const LiveVideoInput&) = delete;
  LiveVideoInput& operator=(const LiveVideoInput&) = delete;

  LiveVideoRead read();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vorna

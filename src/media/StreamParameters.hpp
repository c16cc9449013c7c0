#pragma once

#include <memory>

#include "media/MediaRational.hpp"

namespace vorna {

// What a muxer needs to know of a stream: its codec, codec settings and header data, and the
// time base of its packets. Made by an encoder (or a demuxer); copyable.
class StreamParameters {
 public:
  struct Native;  // the FFmpeg codec parameters inside; reachable only from within the media library

  explicit StreamParameters(std::shared_ptr<const Native> native);
  ~StreamParameters();
  StreamParameters(const StreamParameters&);
  StreamParameters& operator=(const StreamParameters&);

  MediaRational timeBase() const;
  // Of an audio stream: its sample rate and channel count as the file states them; 0 when
  // the file states none (or the stream is no audio stream).
  int sampleRate() const;
  int channelCount() const;
  const Native& native() const { return *native_; }

 private:
  std::shared_ptr<const Native> native_;
};

}  // namespace vorna

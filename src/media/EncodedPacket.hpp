#pragma once

#include <cstdint>
#include <memory>

#include "media/MediaRational.hpp"

namespace vorna {

// One compressed packet out of an encoder (or a demuxer), with its timing in its own time
// base. Move-only; the payload is never copied on the way to a muxer.
class EncodedPacket {
 public:
  struct Native;  // the FFmpeg packet inside; reachable only from within the media library

  explicit EncodedPacket(std::unique_ptr<Native> native);
  ~EncodedPacket();
  EncodedPacket(EncodedPacket&&) noexcept;
  EncodedPacket& operator=(EncodedPacket&&) noexcept;

  std::int64_t pts() const;
  std::int64_t dts() const;
  std::int64_t duration() const;
  // Gives the packet another duration, in its time base (a stream copy that knows better
  // than the file it read it from).
  void setDuration(std::int64_t duration);
  MediaRational timeBase() const;
  bool isKeyFrame() const;
  int size() const;
  // The compressed payload (`size` bytes).
  const std::uint8_t* data() const;

  Native& native() { return *native_; }
  const Native& native() const { return *native_; }

 private:
  std::unique_ptr<Native> native_;
};

}  // namespace vorna

#pragma once

#include <cstdint>
#include <memory>

#include "media/Muxer.hpp"
#include "media/VideoEncoder.hpp"

namespace vorna {

// One video stream encoded into its own file: a `VideoEncoder` feeding a `Muxer`. Not
// thread-safe. Frames must already have the encoder's format and size (see `Scaler`).
class VideoFileWriter {
 public:
  // Opens the encoder and creates the file with its header. Throws MediaError; then no file is
  // left behind.
  VideoFileWriter(const MuxerSettings& muxer, const VideoEncoderSettings& encoder);
  // An unfinished file is closed, and removed when it holds no frame.
  ~VideoFileWriter();
  VideoFileWriter(const VideoFileWriter&) = delete;
  VideoFileWriter& operator=(const VideoFileWriter&) = delete;

  const VideoEncoderSettings& encoderSettings() const { return encoder_->settings(); }

  // `pts` in the encoder's time base, strictly increasing. Throws MediaError.
  void write(const VideoFrame& frame, std::int64_t pts);
  // Drains the encoder, writes the trailer and closes the file. Throws MediaError.
  void finish();

 private:
  std::unique_ptr<VideoEncoder> encoder_;
  std::unique_ptr<Muxer> muxer_;
  int stream_ = 0;
};

}  // namespace vorna

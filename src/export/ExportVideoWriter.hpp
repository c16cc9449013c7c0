#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "media/Scaler.hpp"
#include "media/VideoEncoderSettings.hpp"
#include "media/VideoFileWriter.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {

// The H.264 MP4 writer of one render: takes the drawn frames, converts BGRA ones to YUV 4:2:0
// with BT.709 coefficients and encodes them into the file at `path` (replacing any file
// there). Not thread-safe: one thread appends. Destroying an unfinished writer leaves an
// incomplete file; the renderer removes it.
class ExportVideoWriter {
 public:
  // Throws MediaError when the encoder refuses the settings or the file cannot be created.
  ExportVideoWriter(const std::filesystem::path& path, const VideoEncoderSettings& settings);

  // The conversion of drawn BGRA frames to the encoder's layout. A frame converted with a
  // scaler of these settings on another thread is encoded exactly as `append` would have
  // converted it.
  static ScalerSettings conversionSettings(const VideoEncoderSettings& settings);

  // `frame` is BGRA of the encoder's size, or already converted to the encoder's layout and
  // size (then it is encoded as it is); `pts` in the encoder's time base, increasing.
  // Throws MediaError.
  void append(const VideoFrame& frame, std::int64_t pts);
  // Drains the encoder and completes the file. Throws MediaError.
  void finish();

 private:
  Scaler scaler_;
  std::unique_ptr<VideoFileWriter> file_;
};

}  // namespace vorna

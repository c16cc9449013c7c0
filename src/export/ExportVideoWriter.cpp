#include "export/ExportVideoWriter.hpp"

namespace vorna {

ScalerSettings ExportVideoWriter::conversionSettings(const VideoEncoderSettings& settings) {
  ScalerSettings s;
  s.format = settings.pixelFormat;
  s.width = settings.width;
  s.height = settings.height;
  s.fit = ScaleFit::stretch;
  s.matrix = ColorMatrix::bt709;
  return s;
}

ExportVideoWriter::ExportVideoWriter(const std::filesystem::path& path, const VideoEncoderSettings& settings)
    : scaler_(conversionSettings(settings)) {
  MuxerSettings muxer;
  muxer.path = path;
  muxer.container = "mp4";
  muxer.replaceExisting = true;
  file_ = std::make_unique<VideoFileWriter>(muxer, settings);
}

void ExportVideoWriter::append(const VideoFrame& frame, std::int64_t pts) {
  const ScalerSettings& target = scaler_.settings();
  if (frame.format() == target.format && frame.width() == target.width && frame.height() == target.height) {
    file_->write(frame, pts);
  } else {
    file_->write(scaler_.convert(frame), pts);
  }
}

void ExportVideoWriter::finish() { file_->finish(); }

}  // namespace vorna

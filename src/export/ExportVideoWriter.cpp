#include "export/ExportVideoWriter.hpp"

namespace vorna {

namespace {

ScalerSettings toYuv(const VideoEncoderSettings& settings) {
  ScalerSettings s;
  s.format = settings.pixelFormat;
  s.width = settings.width;
  s.height = settings.height;
  s.fit = ScaleFit::stretch;
  s.matrix = ColorMatrix::bt709;
  return s;
}

}  // namespace

ExportVideoWriter::ExportVideoWriter(const std::filesystem::path& path, const VideoEncoderSettings& settings)
    : scaler_(toYuv(settings)) {
  MuxerSettings muxer;
  muxer.path = path;
  muxer.container = "mp4";
  muxer.replaceExisting = true;
  file_ = std::make_unique<VideoFileWriter>(muxer, settings);
}

void ExportVideoWriter::append(const VideoFrame& frame, std::int64_t pts) { file_->write(scaler_.convert(frame), pts); }

void ExportVideoWriter::finish() { file_->finish(); }

}  // namespace vorna

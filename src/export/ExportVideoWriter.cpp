#include "export/ExportVideoWriter.hpp"

#include "export/ExportSoundFeed.hpp"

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

ExportVideoWriter::ExportVideoWriter(const std::filesystem::path& path, const VideoEncoderSettings& settings,
                                     ExportSoundFeed* sound)
    : scaler_(conversionSettings(settings)), encoder_(std::make_unique<VideoEncoder>(settings)) {
  MuxerSettings muxer;
  muxer.path = path;
  muxer.container = "mp4";
  muxer.replaceExisting = true;
  muxer_ = std::make_unique<Muxer>(muxer);
  videoStream_ = muxer_->addStream(encoder_->streamParameters());
  if (sound != nullptr && sound->hasAudio()) {
    sound_ = sound;
    soundStream_ = muxer_->addStream(sound->streamParameters());
  }
  muxer_->start();
}

void ExportVideoWriter::append(const VideoFrame& frame, std::int64_t pts) {
  const ScalerSettings& target = scaler_.settings();
  if (frame.format() == target.format && frame.width() == target.width && frame.height() == target.height) {
    write(encoder_->encode(frame, pts));
  } else {
    write(encoder_->encode(scaler_.convert(frame), pts));
  }
}

void ExportVideoWriter::write(std::vector<EncodedPacket> packets) {
  for (EncodedPacket& packet : packets) {
    if (sound_ != nullptr)
      for (EncodedPacket& beside : sound_->takeBeside(packet)) muxer_->write(soundStream_, std::move(beside));
    muxer_->write(videoStream_, std::move(packet));
  }
}

void ExportVideoWriter::finish() {
  write(encoder_->flush());
  if (sound_ != nullptr)
    for (EncodedPacket& rest : sound_->takeRest()) muxer_->write(soundStream_, std::move(rest));
  muxer_->finish();
}

}  // namespace vorna

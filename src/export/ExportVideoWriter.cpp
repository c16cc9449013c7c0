/*
 * Turns frames into H.264 packets and muxes them into an MP4, while the matching sound goes to a
 * separate spool. Packets from both `append` and `finish` pass through `write`, which keeps the
 * video packet count that ties each spooled sound packet to its place. `finish` must come last,
 * after every frame.
 */
#include "export/ExportVideoWriter.hpp"

#include "export/ExportSoundFeed.hpp"
#include "media/MediaError.hpp"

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
                                     ExportSoundFeed* sound, const std::filesystem::path& soundSpool)
    : scaler_(conversionSettings(settings)), encoder_(std::make_unique<VideoEncoder>(settings)) {
  MuxerSettings muxer;
  muxer.path = path;
  muxer.container = "mp4";
  muxer.replaceExisting = true;
  muxer_ = std::make_unique<Muxer>(muxer);
  // The stream's parameters come from the opened encoder, so the encoder is built first, and the
  // stream is added before the muxer starts.
  videoStream_ = muxer_->addStream(encoder_->streamParameters());
  if (sound != nullptr && sound->hasAudio()) {
    if (soundSpool.empty()) throw MediaError("export: no file to hold the sound");
    sound_ = sound;
    spool_ = std::make_unique<PacketSpoolWriter>(soundSpool);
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
    // The sound is taken before the video packet is moved into the muxer, and before the count
    // goes up, so sound beside the first packet is marked 0.
    if (sound_ != nullptr)
      for (const EncodedPacket& beside : sound_->takeBeside(packet)) spool_->write(beside, videoPackets_);
    muxer_->write(videoStream_, std::move(packet));
    ++videoPackets_;
  }
}

void ExportVideoWriter::finish() {
  // Flushing first lets the delayed packets claim their sound; what remains is marked with the
  // total count, one past the last video index.
  write(encoder_->flush());
  if (sound_ != nullptr) {
    for (const EncodedPacket& rest : sound_->takeRest()) spool_->write(rest, videoPackets_);
    spool_->finish();
  }
  muxer_->finish();
}

}  // namespace vorna

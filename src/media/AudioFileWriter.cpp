/*
 * Hands the encoder's packets straight to a muxer with a single stream.
 */
#include "media/AudioFileWriter.hpp"

namespace vorna {

AudioFileWriter::AudioFileWriter(const MuxerSettings& muxer, const AudioEncoderSettings& encoder)
    : encoder_(std::make_unique<AudioEncoder>(encoder)), muxer_(std::make_unique<Muxer>(muxer)) {
  stream_ = muxer_->addStream(encoder_->streamParameters());
  muxer_->start();
}

AudioFileWriter::~AudioFileWriter() = default;

void AudioFileWriter::write(const AudioSamples& samples) {
  for (EncodedPacket& packet : encoder_->encode(samples)) muxer_->write(stream_, std::move(packet));
}

void AudioFileWriter::finish() {
  // The packets the encoder held back have to reach the muxer before it finishes the file.
  for (EncodedPacket& packet : encoder_->flush()) muxer_->write(stream_, std::move(packet));
  muxer_->finish();
}

}  // namespace vorna

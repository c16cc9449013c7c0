/*
 * Encodes frames and passes the resulting packets straight on to the muxer.
 */
#include "media/VideoFileWriter.hpp"

namespace vorna {

VideoFileWriter::VideoFileWriter(const MuxerSettings& muxer, const VideoEncoderSettings& encoder)
    : encoder_(std::make_unique<VideoEncoder>(encoder)), muxer_(std::make_unique<Muxer>(muxer)) {
  // The stream is described from the opened encoder, and added before the muxer starts.
  stream_ = muxer_->addStream(encoder_->streamParameters());
  muxer_->start();
}

VideoFileWriter::~VideoFileWriter() = default;

void VideoFileWriter::write(const VideoFrame& frame, std::int64_t pts) {
  for (EncodedPacket& packet : encoder_->encode(frame, pts)) muxer_->write(stream_, std::move(packet));
}

void VideoFileWriter::finish() {
  // The encoder's held-back packets must reach the muxer before it finishes the file.
  for (EncodedPacket& packet : encoder_->flush()) muxer_->write(stream_, std::move(packet));
  muxer_->finish();
}

}  // namespace vorna

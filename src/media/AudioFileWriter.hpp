#pragma once

#include <memory>

#include "media/AudioEncoder.hpp"
#include "media/Muxer.hpp"

namespace vorna {

// One audio stream encoded into its own file: an `AudioEncoder` feeding a `Muxer`. Not
// thread-safe. Takes samples of any format (see `AudioEncoder`).
class AudioFileWriter {
 public:
  // Opens the encoder and creates the file with its header. Throws MediaError; then no file is
  // left behind.
  AudioFileWriter(const MuxerSettings& muxer, const AudioEncoderSettings& encoder);
  // An unfinished file is closed, and removed when it holds no sample.
  ~AudioFileWriter();
  AudioFileWriter(const AudioFileWriter&) = delete;
  AudioFileWriter& operator=(const AudioFileWriter&) = delete;

  // Throws MediaError.
  void write(const AudioSamples& samples);
  // Writes what a fragmented file has gathered of its next fragment now (see `Muxer`); what
  // the encoder still holds (up to about two blocks) stays for later. Throws MediaError.
  void flushFragment() { muxer_->flushFragment(); }
  // Encodes what is left, writes the trailer and closes the file. Throws MediaError.
  void finish();

 private:
  std::unique_ptr<AudioEncoder> encoder_;
  std::unique_ptr<Muxer> muxer_;
  int stream_ = 0;
};

}  // namespace vorna

#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "export/ExportSourceClip.hpp"
#include "media/AudioDecoder.hpp"
#include "media/AudioSamples.hpp"
#include "timeline/AudioGainEnvelope.hpp"

namespace vorna {

// The microphone audio of an export as one stream over the whole timeline: every clip's
// samples decoded and placed at the clip's timeline position (silence where no clip plays),
// then multiplied sample by sample by the gain envelope of the volume blocks and held within
// full scale. Produced run by run, so memory stays small whatever the length. Not
// thread-safe: one thread pulls the runs.
//
// Clips are read sequentially, each from its `mediaStartTime` for at most its `duration`; a
// file that ends earlier contributes what it has. Clips that overlap on the timeline are
// added together. A clip's decoder is opened when the stream reaches the clip and closed
// when it has passed it, so only the clips under the position hold files open.
//
// The timeline's audio playback pulls the same stream from any position (`seek`): the
// samples after a seek to frame f are those a run from the start gives from frame f on. It
// builds the mix from pieces it has checked already (`AudioPieceCheck.hpp`), swaps the gain
// envelope without reopening a file, and lets a piece whose file fails while being read fall
// silent instead of failing the whole stream.
class ExportAudioMix {
 public:
  // 44,100 Hz stereo, interleaved float.
  static constexpr AudioFormat kFormat{44100, 2, SampleFormat::f32};

  // What a file that fails while its samples are read does to the stream.
  enum class ReadFailure {
    fail,     // `next` throws MediaError (the export stops)
    silence,  // that clip is silent from there on until the next seek; the rest plays on
  };

  // Opens every clip's file to see whether it holds audio; a file without an audio stream is
  // left out. Throws MediaError when a file cannot be opened or read.
  ExportAudioMix(const std::vector<ExportAudioClip>& clips, AudioGainEnvelope envelope, double duration);
  // Clips whose files were checked already: opens nothing now. Every clip is kept; a file
  // that cannot be read when the stream reaches it is handled by `readFailure`.
  ExportAudioMix(std::vector<ExportAudioClip> checkedClips, AudioGainEnvelope envelope, double duration,
                 ReadFailure readFailure);
  ~ExportAudioMix();
  ExportAudioMix(const ExportAudioMix&) = delete;
  ExportAudioMix& operator=(const ExportAudioMix&) = delete;

  // Whether some clip holds audio: without one the export has no audio track.
  bool hasAudio() const { return !clips_.empty(); }
  // Frames of the whole stream (the timeline's duration) and frames produced so far.
  std::int64_t frameCount() const { return frameCount_; }
  std::int64_t position() const { return position_; }

  // The next run of at most `maxFrames` frames, stamped with its position in microseconds; an
  // invalid run after the last one. Throws MediaError when a file cannot be decoded.
  AudioSamples next(int maxFrames = 8192);

  // Moves the stream to `frame` (clamped to 0...frameCount()); the next run starts there.
  // Every open decoder is closed; each clip reopens when the stream reaches it, positioned at
  // the sample it then needs.
  void seek(std::int64_t frame);

  // Opens, ahead of time, the decoders of the clips that start between the position and
  // `frame`, positioned at their first sample, so that reaching them later reads samples only.
  // A file that cannot be opened is handled as when it is reached. Throws MediaError only
  // under `ReadFailure::fail`.
  void openAhead(std::int64_t frame);

  // Replaces the gain envelope from the next run on; no file is opened or closed.
  void setEnvelope(AudioGainEnvelope envelope) { envelope_ = std::move(envelope); }
  const AudioGainEnvelope& envelope() const { return envelope_; }

  // How many clip decoders were opened so far (each open reads a file's header) and how many
  // are open now.
  int decoderOpenCount() const { return decoderOpens_; }
  int openDecoderCount() const;

 private:
  struct Clip;
  void mixClip(Clip& clip, float* out, std::int64_t from, std::int64_t to);
  void readClip(Clip& clip, float* out, std::int64_t from, std::int64_t to);

  std::vector<std::unique_ptr<Clip>> clips_;
  AudioGainEnvelope envelope_;
  std::int64_t frameCount_ = 0;
  std::int64_t position_ = 0;
  ReadFailure readFailure_ = ReadFailure::fail;
  int decoderOpens_ = 0;
};

}  // namespace vorna

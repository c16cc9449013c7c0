#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "document/AudioVolumeBlock.hpp"
#include "export/ExportSourceClip.hpp"

namespace vorna {

// The last step of an export: the rendered, silent H.264 file gets the microphone audio and
// takes its place at the output.
struct ExportAudioMuxRequest {
  std::filesystem::path renderedFile;          // the hidden file the renderer wrote
  std::vector<ExportAudioClip> audioClips;     // empty when the audio is muted
  std::vector<AudioVolumeBlock> volumeBlocks;  // the timeline's volume blocks
  double duration = 0;                         // the timeline's duration: the audio's length
  int framesPerSecond = 30;                    // of the rendered video: each frame's length
  std::filesystem::path outputURL;
};

// Without audio (no clip, or no clip whose file holds audio) the rendered file itself is
// moved to the output. Otherwise the audio is mixed (`ExportAudioMix`) with the volume
// blocks' gain envelope, encoded as AAC (44,100 Hz, stereo, 192,000 bit/s) and written with
// the rendered video into a hidden "-muxing" file beside the output, with the index at the
// front; the video's packets are copied unchanged, so volume blocks never cost a second video
// encode. Each copied packet lasts one frame (1 / framesPerSecond): the demuxer does not know
// the length of the last one. The finished file is moved into place without replacing anything that appeared at
// the output meanwhile (`moveExportIntoPlace`).
//
// Returns where the file ended up: the output, or the next free name when the output was
// taken. Runs on the caller's thread. `stop` is checked between packets; a stop throws
// ExportCancelledError. On every failure and on a stop the rendered file and the muxing file are
// removed and the output is left as it was. Throws ExportRendererError
// (couldNotCreateCompositionTrack when the rendered file has no video stream), MediaError
// from reading, encoding or writing, and std::filesystem::filesystem_error from the move.
//
// With `ahead`, the sound that it mixed and encoded meanwhile is written first (see
// ExportAudioAhead); its failures are thrown here, as if they came now.
class ExportAudioAhead;
std::filesystem::path muxExportAudio(const ExportAudioMuxRequest& request, std::stop_token stop = {},
                                     ExportAudioAhead* ahead = nullptr);

// The sound of an export, mixed and encoded on a thread of its own while the pictures
// render, so that the last step after them mostly copies packets. At most `kAheadSeconds`
// of sound are encoded ahead (their packets wait in memory, about 24 kB a second); the rest
// is encoded while the file is written. The packets, and where they lie between the video's,
// are those the last step alone would write. Destroying it stops and joins its thread.
class ExportAudioAhead {
 public:
  static constexpr double kAheadSeconds = 600;

  // Starts at once and encodes `aheadSeconds` of sound at most; `request`'s rendered file
  // and output are not used.
  explicit ExportAudioAhead(const ExportAudioMuxRequest& request, double aheadSeconds = kAheadSeconds);
  ~ExportAudioAhead();
  ExportAudioAhead(const ExportAudioAhead&) = delete;
  ExportAudioAhead& operator=(const ExportAudioAhead&) = delete;

  struct Sound;

 private:
  friend std::filesystem::path muxExportAudio(const ExportAudioMuxRequest&, std::stop_token, ExportAudioAhead*);
  // Waits for the thread; rethrows its failure.
  std::unique_ptr<Sound> take();

  std::unique_ptr<Sound> sound_;
  std::exception_ptr failure_;
  std::jthread thread_;  // last: started after and stopped before what it uses
};

}  // namespace vorna

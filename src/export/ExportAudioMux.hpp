#pragma once

#include <filesystem>
#include <optional>
#include <stop_token>
#include <vector>

#include "document/AudioVolumeBlock.hpp"
#include "export/ExportSourceClip.hpp"
#include "media/StreamParameters.hpp"

namespace vorna {

// The last step of an export: the rendered H.264 file gets the microphone audio, when the
// renderer did not write it beside the pictures already, and takes its place at the output.
struct ExportAudioMuxRequest {
  std::filesystem::path renderedFile;          // the hidden file the renderer wrote
  std::vector<ExportAudioClip> audioClips;     // empty when the audio is muted
  std::vector<AudioVolumeBlock> volumeBlocks;  // the timeline's volume blocks
  double duration = 0;                         // the timeline's duration: the audio's length
  int framesPerSecond = 30;                    // of the rendered video: each frame's length
  std::filesystem::path outputURL;
  // Set when the sound is made already: the renderer makes it beside the pictures (see
  // ExportSoundFeed) and spools its packets (see PacketSpool).
  struct SpooledSound {
    // What its encoder gave it (a file does not keep it all: its bit rate reads back as the
    // average).
    StreamParameters parameters;
    std::filesystem::path spool;
  };
  std::optional<SpooledSound> renderedSound;
};

// Without audio (no clip, or no clip whose file holds audio) the rendered file itself is
// moved to the output. Otherwise the rendered video and the sound are written into a hidden
// "-muxing" file beside the output, with the index at the front; the video's packets are copied
// unchanged, so volume blocks never cost a second video encode. Each copied video packet lasts
// one frame (1 / framesPerSecond): the demuxer does not know the length of the last one. The
// sound made with the pictures (`renderedSound`) is copied as it is from its spool, each packet
// written before the video packet it starts half a second ahead of, as the renderer writes them
// (the clips are not read again); else the clips are mixed (`ExportAudioMix`) with the volume
// blocks' gain envelope and encoded as AAC (44,100 Hz, stereo, 192,000 bit/s) as the file is
// written. Either way the file is the same. The finished file is moved into place without
// replacing anything that appeared at the output meanwhile (`moveExportIntoPlace`).
//
// Returns where the file ended up: the output, or the next free name when the output was
// taken. Runs on the caller's thread. `stop` is checked between packets; a stop throws
// ExportCancelledError. On every failure and on a stop the rendered file, the spool and the
// muxing file are removed and the output is left as it was. Throws ExportRendererError
// (couldNotCreateCompositionTrack when the rendered file has no video stream), MediaError from
// reading, encoding or writing, and std::filesystem::filesystem_error from the move.
std::filesystem::path muxExportAudio(const ExportAudioMuxRequest& request, std::stop_token stop = {});

}  // namespace vorna

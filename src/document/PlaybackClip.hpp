#pragma once

// Runtime-only playback plans of the recorded timeline: what the preview canvas plays per
// source slot and what the timeline's audio player plays. Built by the workspace from the
// timeline and the asset lists, never persisted; a player is rebuilt when its plan stops
// being equal to the previous one, so equality compares every field, the cursor time and
// the file locations included.
//
// Every `url` is an asset's location as `ProjectPackagePaths::resolve` gives it; an asset
// whose path it refuses has no file and gets no piece.

#include <chrono>
#include <filesystem>
#include <optional>
#include <vector>

#include "document/AudioVolumeBlock.hpp"
#include "document/SourceID.hpp"
#include "document/Uuid.hpp"

namespace vorna {

// One piece of a source's recorded media on the timeline.
struct SourcePlaybackSegmentClip {
  Uuid assetID;               // the `RawRecordingAsset` played
  std::filesystem::path url;  // absolute location of the media file
  double startTime = 0;       // timeline time at which the piece starts
  double duration = 0;        // length of the piece on the timeline
  double mediaStartTime = 0;  // offset in the media file at which the piece starts

  friend bool operator==(const SourcePlaybackSegmentClip&, const SourcePlaybackSegmentClip&) = default;
};

// What one slot plays: its pieces in timeline order at the current cursor time.
struct SourcePlaybackClip {
  SourceID sourceID = SourceID::source1;
  std::vector<SourcePlaybackSegmentClip> segments;
  double timelineTime = 0;
  std::optional<double> sourceAspectRatio;  // width over height of the recorded frames

  friend bool operator==(const SourcePlaybackClip&, const SourcePlaybackClip&) = default;
};

// One piece of recorded microphone audio on the timeline.
struct AudioPlaybackSegmentClip {
  Uuid assetID;    // the `AudioRecordingAsset` played
  Uuid segmentID;  // the recording segment the piece belongs to
  std::filesystem::path url;
  double startTime = 0;
  double duration = 0;
  double mediaStartTime = 0;

  friend bool operator==(const AudioPlaybackSegmentClip&, const AudioPlaybackSegmentClip&) = default;
};

// The timeline's audio: its pieces, the volume changes applied while playing, the cursor
// time and the mute toggle.
struct AudioPlaybackClip {
  std::vector<AudioPlaybackSegmentClip> segments;
  std::vector<AudioVolumeBlock> volumeBlocks;
  double timelineTime = 0;
  bool isMuted = false;
  // While playing: when the playback clock set off (on the workspace's clock), so that the
  // sound, told of the play a little later, starts where the picture is by then.
  std::optional<std::chrono::steady_clock::time_point> playbackStartedAt;

  friend bool operator==(const AudioPlaybackClip&, const AudioPlaybackClip&) = default;
};

}  // namespace vorna

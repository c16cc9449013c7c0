#pragma once

// What the timeline view shows and whom it tells: a plain value of everything it reads, and
// the callbacks through which it hands the user's intent on. A host fills both from the
// workspace model (TimelineModelBinding.hpp); tests fill them by hand. An absent callback
// makes its control do nothing. Main thread only.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/HighlightMarker.hpp"
#include "document/PlaybackClip.hpp"
#include "document/RecordingSegment.hpp"
#include "document/RecordingState.hpp"
#include "document/ShapeClip.hpp"
#include "document/Uuid.hpp"
#include "timeline/TimelineActionBlock.hpp"
#include "ui/timeline/TimelineLaneSet.hpp"
#include "ui/timeline/TimelineSelectionSummary.hpp"

namespace vorna {

// One piece of recorded audio on the audio lane.
struct AudioTimelineClip {
  RecordingSegment segment;
  Uuid assetID;
  std::optional<double> assetDuration;

  friend bool operator==(const AudioTimelineClip&, const AudioTimelineClip&) = default;
};

// The waveform peaks of every audio asset that has them (0...1, evenly spaced over the file),
// by asset id. Shared, not copied: a new value is a new pointer.
using TimelineWaveformSamples = std::map<Uuid, std::vector<float>>;

struct TimelineViewInputs {
  // Clock and state
  RecordingState recordingState = RecordingState::idle;
  bool isEditable = false;  // paused or in playback, and not exporting
  bool isPlaying = false;
  double timelineDuration = 0;
  double elapsedTime = 0;
  double playbackTime = 0;
  double currentTime = 0;  // the cursor of the editing commands
  long long framesPerSecond = 30;
  std::size_t actionCount = 0;

  // Header and toolbar
  bool canUndo = false;
  bool canRedo = false;
  bool canClearEditRange = false;
  bool canDeleteSelectedShape = false;
  bool canDeleteSelectedActionBlock = false;
  TimelineSelectionSummaryInputs selection;  // also carries the In and Out points

  // Lanes
  TimelineLaneSetInputs laneSet;  // its expanded groups are replaced by the view's own
  std::vector<RecordingSegment> segments;
  std::vector<HighlightMarker> highlights;
  std::vector<TimelineActionBlock> actionBlocks;  // of the whole timeline, all lanes
  std::optional<std::string> selectedActionBlockID;
  std::vector<ShapeClip> shapes;
  std::optional<Uuid> selectedShapeID;
  bool isAudioMuted = false;
  bool canAdjustAudioVolume = false;
  double audioVolumePercent = 100;
  std::vector<AudioTimelineClip> audioClips;
  std::shared_ptr<const TimelineWaveformSamples> waveformSamples;
  bool showsGroupAction = false;
  bool showsUngroupAction = false;

  // The audio to play, when there is any.
  std::optional<AudioPlaybackClip> audioPlaybackClip;

  // max(timeline duration, elapsed time): the length of the take so far.
  double timelineLength() const { return std::max(timelineDuration, elapsedTime); }
  // The playback time while paused or playing, else the length.
  double playheadTime() const;
};

// What the timeline's audio player tells the playback clock of its sound: a play's sound is
// on its way (the playhead waits for it), the sound at a timeline time is heard now, or no
// sound is coming for the play. Empty callbacks are not called.
struct PlaybackSoundReports {
  std::function<void()> awaited;
  std::function<void(double)> heard;
  std::function<void()> unavailable;
};

struct TimelineViewActions {
  // Transport and history
  std::function<void(double)> seek;
  std::function<void(double)> scrub;
  std::function<void()> togglePlayback;
  PlaybackSoundReports playbackSound;
  std::function<void()> undo;
  std::function<void()> redo;
  std::function<void()> addHighlightMarker;

  // Range and deletes
  std::function<double(double)> snappedTime;
  std::function<void(double, double)> cutRange;
  std::function<void()> deleteSelectedShape;
  std::function<void()> deleteSelectedActionBlock;
  std::function<void()> clearEditRange;
  std::function<void()> setEditRangeStartAtCursor;
  std::function<void()> setEditRangeEndAtCursor;
  std::function<void()> trimTimelineEnd;
  std::function<void(double)> completeEditRange;

  // Chunks
  std::function<void(const Uuid&, bool addToSelection)> selectSegment;
  std::function<std::set<Uuid>(const Uuid&)> segmentIDsToDrag;
  std::function<std::optional<std::ptrdiff_t>(const std::set<Uuid>&, double)> segmentDropIndex;
  std::function<std::optional<double>(const std::set<Uuid>&, std::ptrdiff_t)> segmentDropMarkerTime;
  std::function<void(const std::set<Uuid>&, std::ptrdiff_t)> moveSegments;
  std::function<void()> groupSelectedSegments;
  std::function<void()> ungroupSelectedSegments;

  // Blocks, shapes and audio
  std::function<void(const TimelineActionBlock&)> selectActionBlock;
  // The proposed start, neither clamped nor snapped: the model decides.
  std::function<void(const TimelineActionBlock&, double)> moveActionBlock;
  std::function<void(const ShapeClip&)> selectShape;
  std::function<void(const Uuid&, double)> moveShape;
  std::function<void(const Uuid&, double)> trimShapeStart;
  std::function<void(const Uuid&, double)> trimShapeEnd;
  std::function<void()> toggleAudioMute;
  std::function<void(double)> setAudioVolume;
};

// A chunk drag in progress.
struct TimelineChunkDragState {
  std::set<Uuid> segmentIDs;
  std::optional<std::ptrdiff_t> targetInsertionIndex;
  double translationWidth = 0;

  friend bool operator==(const TimelineChunkDragState&, const TimelineChunkDragState&) = default;
};

}  // namespace vorna

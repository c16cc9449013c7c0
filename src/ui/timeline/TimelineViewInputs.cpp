/*
 * Derives the playhead's time from the recording state alone, ignoring isPlaying and currentTime.
 */
#include "ui/timeline/TimelineViewInputs.hpp"

namespace vorna {

double TimelineViewInputs::playheadTime() const {
  if (recordingState == RecordingState::paused || recordingState == RecordingState::playback) return playbackTime;
  return timelineLength();
}

}  // namespace vorna

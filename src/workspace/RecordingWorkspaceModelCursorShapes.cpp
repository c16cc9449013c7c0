#include "workspace/PlaybackPlans.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

// The shapes and the segments at the cursor. Playback itself, its plans and the probes of
// recorded files are WorkspacePlayback's; the waveforms of the microphone files are
// WorkspaceWaveforms's.

namespace vorna {

bool RecordingWorkspaceModel::segmentContains(const RecordingSegment& segment, double time) const {
  return vorna::segmentContains(state_.timeline, segment, time);
}

std::vector<ShapeClip> RecordingWorkspaceModel::visibleShapes() const {
  return vorna::visibleShapes(state_.timeline, editing_.selectedShapeID(), currentTime());
}

}  // namespace vorna

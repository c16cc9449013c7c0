#pragma once

// The parts of the large projects the benchmarks measure against: live changes spread over the
// timeline, and recorded segments of 2 s with their raw and microphone files.

#include <string>

#include "document/CompositionState.hpp"
#include "document/TimelineAction.hpp"
#include "document/TimelineProject.hpp"
#include "workspace/WorkspaceState.hpp"

namespace vorna::bench {

// `count` live changes 0.1 s apart, alternating zoom, visibility and layout between the slots.
inline void addLiveChanges(TimelineProject& timeline, int count) {
  for (int i = 0; i < count; ++i) {
    const SourceID source = i % 2 == 0 ? SourceID::source1 : SourceID::source2;
    const TimelineActionType type = i % 3 == 0   ? TimelineActionType::zoom(source, ZoomLevel::oneFifty)
                                    : i % 3 == 1 ? TimelineActionType::visibility(source, i % 4 == 1)
                                                 : TimelineActionType::layout(CompositionState::defaultState());
    timeline.actions.push_back({Uuid::random(), i * 0.1, type});
  }
}

// `count` closed segments of 2 s one after the other, each with a display file, a camera file
// and a microphone file named as a take names them.
inline void addRecordedSegments(TimelineProject& timeline, RawRecordingAssets& rawAssets,
                                AudioRecordingAssets& audioAssets, int count) {
  for (int i = 0; i < count; ++i) {
    const Uuid id = Uuid::random();
    const std::string prefix = "Assets/" + id.toString().substr(0, 8);
    timeline.segments.push_back({id, std::nullopt, i * 2.0, i * 2.0 + 2, 0});
    rawAssets.push_back({Uuid::random(), SourceID::source1, id, SourceKind::displayCapture,
                         prefix + "-source1-displayCapture.mp4", Date(1767225600), 2.0, 0.5625});
    rawAssets.push_back({Uuid::random(), SourceID::source2, id, SourceKind::cameraCapture,
                         prefix + "-source2-cameraCapture.mov", Date(1767225600), 2.0, 16.0 / 9});
    audioAssets.push_back(
        {Uuid::random(), id, "mic", "Microphone", "Assets/audio-" + prefix.substr(7) + ".m4a", Date(1767225600), 2.0});
  }
}

}  // namespace vorna::bench

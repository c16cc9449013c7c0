#include "PackageFixtures.hpp"

#include <algorithm>

namespace vorna::test {

WorkspaceAutosaveSnapshot recordedSnapshot(const std::string& name, Date updatedAt) {
  WorkspaceAutosaveSnapshot s = emptySnapshot(name, updatedAt);
  const Uuid segment = Uuid::random();
  s.timeline.duration = 12.5;
  s.timeline.segments = {{segment, std::nullopt, 0, 12.5, 0}};
  s.timeline.actions = {{Uuid::random(), 0, TimelineActionType::layout(CompositionState::defaultState())},
                        {Uuid::random(), 3.25, TimelineActionType::zoom(SourceID::source2, ZoomLevel::oneFifty)}};
  s.recordingState = RecordingState::paused;
  s.elapsedTime = 12.5;
  s.playbackTime = 4.75;
  s.isSafeZonesVisible = false;
  s.selectedSegmentID = segment;
  s.editRangeStart = 1;
  s.editRangeEnd = 2;
  s.rawAssets = {{Uuid::random(), SourceID::source1, segment, SourceKind::displayCapture,
                  "Assets/" + segment.toString().substr(0, 8) + "-source1-displayCapture.mov", updatedAt, 12.5,
                  0.5625}};
  s.audioAssets = {{Uuid::random(), segment, "mic", "Microphone",
                    "Assets/audio-" + segment.toString().substr(0, 8) + ".m4a", updatedAt, 12.5}};
  s.isAudioMuted = true;
  s.recovery.timelineDuration = 12.5;
  s.recovery.lastKnownRecordingState = RecordingState::paused;
  return s;
}

WorkspaceAutosaveSnapshot emptySnapshot(const std::string& name, Date updatedAt, bool needsRecovery) {
  WorkspaceAutosaveSnapshot s;
  s.metadata.id = Uuid::random();
  s.metadata.createdAt = Date(1767225600);
  s.metadata.updatedAt = updatedAt;
  s.metadata.projectName = name;
  s.metadata.exportSettings = ExportSettings::defaultState();
  s.timeline.id = Uuid::random();
  s.timeline.createdAt = Date(1767225600);
  s.timeline.updatedAt = updatedAt;
  s.recovery = {s.metadata.id, name, updatedAt, 0, RecordingState::idle, needsRecovery};
  return s;
}

std::vector<std::string> hiddenEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& name : entryNames(folder))
    if (name.front() == '.') names.push_back(name);
  return names;
}

std::vector<std::string> entryNames(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string withNumberOutOfRange(const std::string& document) {
  const auto brace = document.find('{');
  return document.substr(0, brace + 1) + "\"overflow\": 1e400, " + document.substr(brace + 1);
}

}  // namespace vorna::test

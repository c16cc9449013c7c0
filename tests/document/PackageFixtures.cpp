/*
 * Builds the snapshots and timelines that the storage tests save, damage and compare, and reads
 * folder names back. recordedSnapshot starts from emptySnapshot and fills in recorded content, so
 * a field set in the empty one reaches both. These two draw random ids on each call, while
 * fullTimeline uses fixed ones and gives an equal value every time.
 */
#include "PackageFixtures.hpp"

#include <algorithm>

namespace vorna::test {

WorkspaceAutosaveSnapshot recordedSnapshot(const std::string& name, Date updatedAt) {
  WorkspaceAutosaveSnapshot s = emptySnapshot(name, updatedAt);
  // One id ties the content together: the segment, the selection, both assets and the file names
  // made from its first eight characters. Another random id in one of these places would refer to
  // no segment.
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
  // emptySnapshot left 0 and idle here; the recovery record has to agree with the duration and the
  // recording state set above.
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

TimelineProject fullTimeline() {
  // Dereferences the parsed result without a check, so the literals below must be well-formed
  // UUIDs.
  const auto id = [](const char* text) { return *Uuid::parse(text); };
  const Uuid kSeg1 = id("11111111-1111-4111-8111-111111111111");
  const Uuid kSeg2 = id("22222222-2222-4222-8222-222222222222");
  TimelineProject t;
  t.id = id("A0A0A0A0-0000-4000-8000-000000000001");
  t.createdAt = Date(1767225600);
  t.updatedAt = Date(1767225661);
  t.duration = 12.75;

  CompositionState layout = CompositionState::defaultState();
  layout.popup = PopupState{};
  layout.isInverted = true;
  // The times run 0, 1.25, 1.25, 0.5, 3, 4: with a tie and a step back, the order of the list is
  // not the order of time.
  t.actions = {
      {id("A0000000-0000-4000-8000-000000000001"), 0, TimelineActionType::layout(layout)},
      {id("A0000000-0000-4000-8000-000000000002"), 1.25,
       TimelineActionType::zoom(SourceID::source2, ZoomLevel::oneSeventyFive)},
      {id("A0000000-0000-4000-8000-000000000003"), 1.25,
       TimelineActionType::framing(SourceID::source1, {SourceFitMode::fit, SourceAnchor::rightCenter, {0.5, 0}})},
      {id("A0000000-0000-4000-8000-000000000004"), 0.5, TimelineActionType::popup(std::nullopt)},
      {id("A0000000-0000-4000-8000-000000000005"), 3, TimelineActionType::popup(PopupState{})},
      {id("A0000000-0000-4000-8000-000000000006"), 4, TimelineActionType::visibility(SourceID::source1, false)},
  };
  t.highlights = {{id("B0000000-0000-4000-8000-000000000001"), 2.5}};
  t.segments = {
      {kSeg1, std::nullopt, 0, 6, 0},
      {kSeg2, kSeg1, 6, std::nullopt, 3.5},
  };
  t.segmentGroups = {{id("C0000000-0000-4000-8000-000000000001"), {kSeg1, kSeg2}}};
  t.audioVolumeBlocks = {{id("D0000000-0000-4000-8000-000000000001"), kSeg2, 7, 9.5, 250}};

  // The rectangle keeps the default kind, colour and end behaviour and gets an end time; the arrow
  // sets those three and gets no end time, as it is linked to the timeline's end.
  ShapeClip rect;
  rect.id = id("E0000000-0000-4000-8000-000000000001");
  rect.geometry = ShapeGeometry::frame({0.1, 0.2, 0.3, 0.4});
  rect.startTime = 1;
  rect.endTime = 2;
  ShapeClip arrow;
  arrow.id = id("E0000000-0000-4000-8000-000000000002");
  arrow.kind = ShapeKind::arrow;
  arrow.color = ShapeColor::red;
  arrow.geometry = ShapeGeometry::arrow({0.1, 0.9}, {0.8, 0.2});
  arrow.startTime = 5;
  arrow.endBehavior = ShapeEndBehavior::linkedToTimelineEnd;
  arrow.creationOrder = 1;
  t.shapeClips = {rect, arrow};
  return t;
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
  // A directory iterator gives names in no fixed order, so only the sorted list can be compared
  // with a literal one.
  std::sort(names.begin(), names.end());
  return names;
}

std::string withNumberOutOfRange(const std::string& document) {
  // The new member goes in front of the present ones: {"a": 1} becomes {"overflow": 1e400, "a":
  // 1}. The object needs at least one member, since a comma follows the new one.
  const auto brace = document.find('{');
  return document.substr(0, brace + 1) + "\"overflow\": 1e400, " + document.substr(brace + 1);
}

}  // namespace vorna::test

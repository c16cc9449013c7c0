#pragma once

// The editing commands' test bench: a workspace paused on a timeline built from segment
// lengths, and the package's documents read back from disk.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "WorkspaceTestSupport.hpp"
#include "document/Json.hpp"
#include "document/ProjectRecoveryMetadata.hpp"
#include "document/TimelineProject.hpp"

namespace vorna::test {

// Segments of the given lengths laid end to end from 0 (a length of 0 makes a segment of
// zero length); the duration is their total. The timeline's id and dates are fixed.
inline TimelineProject timelineOf(const std::vector<double>& lengths) {
  TimelineProject timeline;
  timeline.id = Uuid::random();
  timeline.createdAt = Date(1'767'225'600);
  timeline.updatedAt = timeline.createdAt;
  double start = 0;
  for (double length : lengths) {
    timeline.segments.push_back({Uuid::random(), std::nullopt, start, start + length, 0});
    start += length;
  }
  timeline.duration = start;
  return timeline;
}

class EditingModelTest : public WorkspaceModelTest {
 protected:
  // A workspace paused on `timeline` with the cursor at `cursor` and the recording clock at
  // the end, as after a take; nothing saved yet.
  std::unique_ptr<RecordingWorkspaceModel> pausedModel(TimelineProject timeline, double cursor = 0) {
    auto model = makeModel();
    const double duration = timeline.duration;
    model->setTimeline(std::move(timeline));
    model->setRecordingState(RecordingState::paused);
    model->setElapsedTime(duration);
    model->playback().setPlaybackTime(cursor);
    return model;
  }

  const ProjectPackagePaths& paths() const { return store->paths(); }
  bool packageWritten() const {
    finishAutosaves();
    return std::filesystem::exists(paths().timelineJSON);
  }
  TimelineProject savedTimeline() const {
    finishAutosaves();
    return json::decodeDocument<TimelineProject>(readFile(paths().timelineJSON));
  }
  ProjectRecoveryMetadata savedRecovery() const {
    finishAutosaves();
    return json::decodeDocument<ProjectRecoveryMetadata>(readFile(paths().recoveryJSON));
  }
  // When the package's timeline document was written last, once every save has ended.
  std::filesystem::file_time_type timelineDocumentWritten() const {
    finishAutosaves();
    return std::filesystem::last_write_time(paths().timelineJSON);
  }

  // Dates the package's timeline document back by an hour, so that any later write shows.
  std::filesystem::file_time_type ageTimelineDocument() const {
    finishAutosaves();
    const auto aged = std::filesystem::last_write_time(paths().timelineJSON) - std::chrono::hours(1);
    std::filesystem::last_write_time(paths().timelineJSON, aged);
    return aged;
  }
};

// The ids of the timeline's segments in list order.
inline std::vector<Uuid> segmentIDs(const TimelineProject& timeline) {
  std::vector<Uuid> ids;
  for (const RecordingSegment& segment : timeline.segments) ids.push_back(segment.id);
  return ids;
}

// Segment ids in list order, with their starts: what a move changes.
inline std::vector<std::pair<Uuid, double>> segmentStarts(const TimelineProject& timeline) {
  std::vector<std::pair<Uuid, double>> starts;
  for (const RecordingSegment& segment : timeline.segments) starts.emplace_back(segment.id, segment.startTime);
  return starts;
}

}  // namespace vorna::test

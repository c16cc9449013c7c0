#include "workspace/WorkspaceRecovery.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace vorna {

namespace {

const RecordingSegment* lastOpenSegment(const TimelineProject& timeline) {
  const auto open = std::find_if(timeline.segments.rbegin(), timeline.segments.rend(),
                                 [](const RecordingSegment& segment) { return segment.isOpen(); });
  return open == timeline.segments.rend() ? nullptr : &*open;
}

}  // namespace

std::optional<Uuid> interruptedSegmentID(const WorkspaceAutosaveSnapshot& snapshot) {
  if (snapshot.recordingState != RecordingState::recording) return std::nullopt;
  const RecordingSegment* open = lastOpenSegment(snapshot.timeline);
  if (open == nullptr) return std::nullopt;
  return open->sourceSegmentID.value_or(open->id);
}

namespace {

// The timeline cut at `cut`, without the segment `open` or with it ending at the cut.
TimelineProject cutAtOpenSegment(const TimelineProject& timeline, const RecordingSegment& open, double cut,
                                 bool keepOpen, Date now) {
  const Uuid openID = open.id;
  TimelineProject result = timeline;
  result.duration = cut;
  std::erase_if(result.actions, [cut](const TimelineAction& action) { return !(action.timestamp < cut); });
  std::erase_if(result.highlights, [cut](const HighlightMarker& marker) { return !(marker.timestamp < cut); });
  std::erase_if(result.shapeClips, [cut](const ShapeClip& shape) { return !(shape.startTime < cut); });
  for (ShapeClip& shape : result.shapeClips) {
    shape.endTime = shape.endBehavior == ShapeEndBehavior::linkedToTimelineEnd ? cut : std::min(shape.endTime, cut);
  }
  std::erase_if(result.segments, [&](const RecordingSegment& segment) {
    if (segment.id == openID) return !keepOpen;
    return !(segment.startTime < cut) || !(segment.effectiveEnd(timeline.duration) <= cut);
  });
  if (keepOpen) {
    for (RecordingSegment& segment : result.segments) {
      if (segment.id == openID) segment.endTime = cut;
    }
  }
  result.updatedAt = now;
  return result;
}

}  // namespace

TimelineProject timelineDiscardingSegment(const TimelineProject& timeline, Date now) {
  const RecordingSegment* open = lastOpenSegment(timeline);
  if (open == nullptr) return timeline;
  const double cut = std::min(std::max(open->startTime, 0.0), timeline.duration);
  return cutAtOpenSegment(timeline, *open, cut, false, now);
}

TimelineProject timelineClosingSegment(const TimelineProject& timeline, double mediaLength, Date now) {
  const RecordingSegment* open = lastOpenSegment(timeline);
  if (open == nullptr) return timeline;
  const double end = open->startTime + std::max(mediaLength - open->mediaStartTime, 0.0);
  return cutAtOpenSegment(timeline, *open, end, true, now);
}

TimelineProject timelineEndingSegmentWithItsMedia(const TimelineProject& timeline, const Uuid& segmentID,
                                                  std::optional<double> mediaLength, Date now) {
  const auto found = std::find_if(timeline.segments.begin(), timeline.segments.end(),
                                  [&](const RecordingSegment& segment) { return segment.id == segmentID; });
  if (found == timeline.segments.end()) return timeline;
  const RecordingSegment& segment = *found;
  const double start = std::min(std::max(segment.startTime, 0.0), timeline.duration);
  if (!mediaLength) return cutAtOpenSegment(timeline, segment, start, false, now);
  const double end = segment.startTime + std::max(*mediaLength - segment.mediaStartTime, 0.0);
  if (!(end < segment.effectiveEnd(timeline.duration))) return timeline;
  return cutAtOpenSegment(timeline, segment, end, true, now);
}

std::string minutesAndSecondsText(double seconds) {
  const long long whole = std::isfinite(seconds) ? static_cast<long long>(std::trunc(seconds)) : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 60, whole % 60);
  return text;
}

RecordingState restoredRecordingState(RecordingState saved, const TimelineProject& restoredTimeline) {
  switch (saved) {
    case RecordingState::recording:
      return RecordingState::paused;
    case RecordingState::countdown:
      return RecordingState::idle;
    case RecordingState::exporting:
    case RecordingState::recovery:
      return restoredTimeline.segments.empty() ? RecordingState::idle : RecordingState::paused;
    case RecordingState::idle:
    case RecordingState::paused:
    case RecordingState::playback:
      break;
  }
  return saved;
}

namespace {

// " The file a.mp4 does not play ..." / " The files a.mp4, b.mp4 and c.m4a do not play ...".
std::string unplayableFilesSentence(const std::vector<std::string>& relativePaths) {
  if (relativePaths.empty()) return {};
  std::string names;
  for (std::size_t i = 0; i < relativePaths.size(); ++i) {
    if (i > 0) names += i + 1 == relativePaths.size() ? " and " : ", ";
    names += std::filesystem::path(relativePaths[i]).filename().string();
  }
  if (relativePaths.size() == 1) {
    return " The file " + names + " does not play and was left out; Continue removes it from the project.";
  }
  return " The files " + names + " do not play and were left out; Continue removes them from the project.";
}

}  // namespace

std::string recoveryDialogMessage(const ProjectRecoveryMetadata& record, int missingAssetCount,
                                  std::optional<double> recoveredChunkLength,
                                  const std::vector<std::string>& unplayableFiles) {
  const std::string count = std::to_string(missingAssetCount);
  const std::string files = missingAssetCount == 1 ? " raw media file was" : " raw media files were";
  const std::string unavailable =
      " " + count + files + " unavailable or unfinished. Playback or export may show placeholders for those segments.";
  std::string message;
  if (record.needsRecovery) {
    message = "Vorna found an interrupted autosave for " + record.projectName +
              ". It was restored as a paused/editable session so you can continue without losing timeline work.";
    if (recoveredChunkLength) {
      message += " The interrupted chunk was recovered up to " + minutesAndSecondsText(*recoveredChunkLength) + ".";
      if (missingAssetCount >= 1) message += unavailable;
    } else if (missingAssetCount >= 1) {
      message += " " + count + files + " unfinished and the interrupted chunk was discarded.";
    }
  } else {
    message = "Vorna loaded " + record.projectName + ", but the autosave package is incomplete.";
    if (missingAssetCount >= 1) message += unavailable;
  }
  return message + unplayableFilesSentence(unplayableFiles);
}

}  // namespace vorna

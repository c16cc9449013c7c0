/*
 * Turns a timeline whose last take was cut short into one that can be edited again, and words the
 * dialog that tells of it. The timeline functions choose a segment and a cut point; the cutting
 * itself happens in `cutAtOpenSegment`, so actions, highlights, shapes and segments are trimmed
 * alike whichever way a take ends. `timelineRestoringTake` picks between closing and discarding by
 * what the take's files gave. The timeline passed in stays as it was.
 */
#include "workspace/WorkspaceRecovery.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace vorna {

namespace {

// The pointer leads into `timeline.segments`, so it holds only while that timeline lives and its
// segments are not changed; null when no segment is open.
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
  // With a cut at 10, an action at 9.9 stays and one at exactly 10 goes. The negated `<` also
  // erases a NaN time, which `>=` would let through.
  std::erase_if(result.actions, [cut](const TimelineAction& action) { return !(action.timestamp < cut); });
  std::erase_if(result.highlights, [cut](const HighlightMarker& marker) { return !(marker.timestamp < cut); });
  std::erase_if(result.shapeClips, [cut](const ShapeClip& shape) { return !(shape.startTime < cut); });
  for (ShapeClip& shape : result.shapeClips) {
    // With a cut at 10, a shape from 4 to 15 now ends at 10, and an unlinked one from 4 to 8 keeps
    // its 8.
    shape.endTime = shape.endBehavior == ShapeEndBehavior::linkedToTimelineEnd ? cut : std::min(shape.endTime, cut);
  }
  // Other segments are kept whole or dropped, not shortened. Their end is taken from the old
  // `timeline.duration`, as `result.duration` is already the cut: with an old duration of 20 and a
  // cut at 12, another open segment from 5 counts as ending at 20 and goes.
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
  // A start of -1 cuts at 0, and a start of 12 in a timeline of 10 cuts at 10, so discarding never
  // lengthens the timeline.
  const double cut = std::min(std::max(open->startTime, 0.0), timeline.duration);
  return cutAtOpenSegment(timeline, *open, cut, false, now);
}

TimelineProject timelineClosingSegment(const TimelineProject& timeline, double mediaLength, Date now) {
  const RecordingSegment* open = lastOpenSegment(timeline);
  if (open == nullptr) return timeline;
  // Start 30, media start 2 and 10 seconds of media give 30 + (10 - 2) = 38. The saved duration
  // does not limit this: if it was 35, the timeline grows to 38. Media no longer than the media
  // start leave a segment of zero length.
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
  // Media can only shorten the segment here. From 10 to 30 with media start 0, 15 seconds of media
  // cut at 25, which also drops a segment starting at 30; 20 seconds reach 30 and change nothing,
  // not even `updatedAt`.
  if (!(end < segment.effectiveEnd(timeline.duration))) return timeline;
  return cutAtOpenSegment(timeline, segment, end, true, now);
}

TimelineProject timelineRestoringTake(const TimelineProject& timeline, const PlayableTake& take, Date now) {
  if (take.length) return timelineClosingSegment(timeline, *take.length, now);
  if (!take.keepsTake()) return timelineDiscardingSegment(timeline, now);
  const RecordingSegment* open = lastOpenSegment(timeline);
  if (open == nullptr) return timeline;
  // The open segment may start past the saved duration: with start 12 and duration 10 the end is
  // 12, so it never ends before it starts.
  const double end = std::max(timeline.duration, open->startTime);
  return cutAtOpenSegment(timeline, *open, end, true, now);
}

std::string minutesAndSecondsText(double seconds) {
  // Converting infinity or NaN to an integer is undefined, so such a length shows as 00:00.
  // Fractions are dropped and minutes run on past an hour: 59.9 gives 00:59, 3725 gives 62:05.
  const long long whole = std::isfinite(seconds) ? static_cast<long long>(std::trunc(seconds)) : 0;
  char text[32];
  std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 60, whole % 60);
  return text;
}

RecordingState restoredRecordingState(RecordingState saved, const TimelineProject& restoredTimeline) {
  switch (saved) {
    case RecordingState::recording:
      // Paused even when the cut removed the only segment; the timeline is consulted just for
      // `exporting` and `recovery`.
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

// "a", "a and b", "a, b and c".
std::string joined(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

std::string fileName(const std::string& relativePath) {
  return std::filesystem::path(relativePath).filename().string();
}

// The file names of `relativePaths`, joined.
std::string fileNames(const std::vector<std::string>& relativePaths) {
  std::vector<std::string> names;
  for (const std::string& path : relativePaths) names.push_back(fileName(path));
  return joined(names);
}

// " The file a.mp4 does not play ..." / " The files a.mp4 and b.m4a do not play ...", and the
// like for missing files and files that could not be read.
std::string takeFilesSentences(const PlayableTake& take) {
  std::string text;
  if (const auto& files = take.unplayable; !files.empty()) {
    text += files.size() == 1
                ? " The file " + fileNames(files) + " does not play and was left out; Continue deletes the file."
                : " The files " + fileNames(files) + " do not play and were left out; Continue deletes the files.";
  }
  if (const auto& files = take.missing; !files.empty()) {
    text += files.size() == 1 ? " The file " + fileNames(files) + " is missing and was left out."
                              : " The files " + fileNames(files) + " are missing and were left out.";
  }
  // Built apart from `fileNames` because each of these files carries its own failure text, shown
  // in brackets after its name.
  if (const auto& files = take.unreadable; files.size() == 1) {
    text +=
        " The file " + fileName(files[0].relativePath) + " could not be read (" + files[0].failure + ") and was kept.";
  } else if (!files.empty()) {
    std::vector<std::string> named;
    for (const UnreadableTakeFile& file : files)
      named.push_back(fileName(file.relativePath) + " (" + file.failure + ")");
    text += " The files " + joined(named) + " could not be read and were kept.";
  }
  return text;
}

}  // namespace

std::string recoveryDialogMessage(const ProjectRecoveryMetadata& record, int missingAssetCount,
                                  std::optional<double> recoveredChunkLength, const PlayableTake& takeFiles) {
  const std::string count = std::to_string(missingAssetCount);
  const std::string files = missingAssetCount == 1 ? " raw media file was" : " raw media files were";
  // Shared by two branches below, which add it only for a count of 1 or more, so the wording for 0
  // never shows.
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
  return message + takeFilesSentences(takeFiles);
}

}  // namespace vorna

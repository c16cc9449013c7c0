/*
 * Adds highlight markers at the workspace's current time, and reads and sets the audio volume over
 * one span. The three volume methods take that span from `volumeSpan`, so the percentage told,
 * whether it can be changed and what an edit covers agree. Edits go to `runTimelineEdit` as a
 * function from the current project to the next.
 */
#include <cmath>

#include "timeline/AudioVolumeEdits.hpp"
#include "timeline/TimeTolerance.hpp"
#include "workspace/WorkspaceLaneEditing.hpp"

// Highlight markers and the audio volume over the In/Out range or the selected chunks.

namespace vorna {
namespace {

// The volume span: the In/Out range when it lasts the minimum span, else the selected chunks.
std::optional<TimeSpan> volumeSpan(const std::optional<TimeRange>& editRange,
                                   const std::optional<TimeSpan>& selectedSegmentsRange) {
  // An In/Out range that is too short counts as none, so the selected chunks are used instead.
  if (editRange && lastsMinimumSpan(editRange->lower, editRange->upper))
    return TimeSpan{editRange->lower, editRange->upper};
  return selectedSegmentsRange;
}

}  // namespace

void WorkspaceLaneEditing::addHighlightMarker() {
  editing_.runTimelineEdit({
      .compute =
          [this](const TimelineProject& current) {
            TimelineProject next = current;
            next.highlights.push_back({Uuid::random(), workspace_.currentTime()});
            next.updatedAt = Date::now();
            return next;
          },
  });
}

bool WorkspaceLaneEditing::canAdjustAudioVolume() const {
  return isEditable() && workspace_.hasRecordedAudio() &&
         volumeSpan(editing_.editRange(), editing_.selectedSegmentsRange());
}

double WorkspaceLaneEditing::audioVolumePercent() const {
  if (!workspace_.hasRecordedAudio()) return 100;
  const std::optional<TimeSpan> span = volumeSpan(editing_.editRange(), editing_.selectedSegmentsRange());
  return span ? vorna::audioVolumePercent(timeline(), span->start, span->end) : 100;
}

void WorkspaceLaneEditing::setAudioVolume(double percent) {
  if (!std::isfinite(percent) || !canAdjustAudioVolume()) return;
  const double clamped = std::min(std::max(percent, kMinimumVolumePercent), kMaximumVolumePercent);
  // Asking for the volume the span already has makes no edit.
  if (std::abs(clamped - audioVolumePercent()) < kVolumePercentTolerance) return;
  // `canAdjustAudioVolume` found a span above, so it is dereferenced below without another check.
  const std::optional<TimeSpan> span = volumeSpan(editing_.editRange(), editing_.selectedSegmentsRange());
  editing_.runTimelineEdit({
      .guard = [] { return true; },  // checked above, with the span
      .compute =
          [&](const TimelineProject& current) {
            return settingAudioVolume(current, clamped, span->start, span->end, Date::now());
          },
  });
}

}  // namespace vorna

#include <cmath>

#include "timeline/AudioVolumeEdits.hpp"
#include "timeline/TimeTolerance.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

// Highlight markers and the audio volume over the In/Out range or the selected chunks.

namespace vorna {
namespace {

// The volume span: the In/Out range when it lasts the minimum span, else the selected chunks.
std::optional<TimeSpan> volumeSpan(const std::optional<TimeRange>& editRange,
                                   const std::optional<TimeSpan>& selectedSegmentsRange) {
  if (editRange && lastsMinimumSpan(editRange->lower, editRange->upper))
    return TimeSpan{editRange->lower, editRange->upper};
  return selectedSegmentsRange;
}

}  // namespace

void RecordingWorkspaceModel::addHighlightMarker() {
  runTimelineEdit({
      .compute =
          [this](const TimelineProject& current) {
            TimelineProject next = current;
            next.highlights.push_back({Uuid::random(), currentTime()});
            next.updatedAt = Date::now();
            return next;
          },
  });
}

bool RecordingWorkspaceModel::canAdjustAudioVolume() const {
  return isTimelineEditable() && !isPlaybackPlaying() && !state_.audioAssets.empty() &&
         volumeSpan(editRange(), selectedSegmentsRange());
}

double RecordingWorkspaceModel::audioVolumePercent() const {
  if (state_.audioAssets.empty()) return 100;
  const std::optional<TimeSpan> span = volumeSpan(editRange(), selectedSegmentsRange());
  return span ? vorna::audioVolumePercent(state_.timeline, span->start, span->end) : 100;
}

void RecordingWorkspaceModel::setAudioVolume(double percent) {
  if (!std::isfinite(percent) || !canAdjustAudioVolume()) return;
  const double clamped = std::min(std::max(percent, kMinimumVolumePercent), kMaximumVolumePercent);
  if (std::abs(clamped - audioVolumePercent()) < kVolumePercentTolerance) return;
  const std::optional<TimeSpan> span = volumeSpan(editRange(), selectedSegmentsRange());
  runTimelineEdit({
      .guard = [] { return true; },  // checked above, with the span
      .compute =
          [&](const TimelineProject& current) {
            return settingAudioVolume(current, clamped, span->start, span->end, Date::now());
          },
  });
}

}  // namespace vorna

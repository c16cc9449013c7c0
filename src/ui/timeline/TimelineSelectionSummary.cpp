/*
 * Joins formatted times and counts into the status line and the selection line. selectionSummary
 * tests its inputs from the edit range down to a single action and returns at the first that
 * applies, so the order of the tests is the priority and moving one changes which text wins. The
 * chunk and group texts share spanText and so keep the same form.
 */
#include "ui/timeline/TimelineSelectionSummary.hpp"

#include "ui/timeline/ActionValueText.hpp"
#include "ui/timeline/TimelineTimeText.hpp"

namespace vorna {

std::string timelineStatusText(bool isEditable, double playheadTime, double timelineLength, std::size_t actionCount) {
  if (isEditable) return joinedText({timeLabel(playheadTime), " / ", timeLabel(timelineLength)});
  return joinedText({timeLabel(timelineLength), " / ", std::to_string(actionCount), " actions"});
}

namespace {
std::string spanText(double start, double end) {
  return joinedText({timeLabel(start), " - ", timeLabel(end), kSummaryDot, spanLengthText(start, end)});
}
}  // namespace

std::string selectionSummary(const TimelineSelectionSummaryInputs& in) {
  if (in.editRangeStart || in.editRangeEnd) {
    return rangeSummary(in.editRangeStart, in.editRangeEnd, !in.selectedSegmentIDs.empty());
  }
  if (in.selectedSegmentCount > 1 && in.selectedSegmentsRange) {
    return joinedText({"Group selected ", spanText(in.selectedSegmentsRange->start, in.selectedSegmentsRange->end)});
  }
  // The primary segment can be set without being in the selection; the ID check then lets a block
  // or an action be described instead.
  if (in.selectedSegment && in.selectedSegmentIDs.contains(in.selectedSegment->id)) {
    const RecordingSegment& segment = *in.selectedSegment;
    // A segment without an end time is shown as running to timelineLength.
    return joinedText({"Chunk ", spanText(segment.startTime, segment.endTime.value_or(in.timelineLength))});
  }
  if (in.selectedActionBlock) {
    const TimelineActionBlock& block = *in.selectedActionBlock;
    return joinedText({laneTitle(block.lane), " ", shortValueLabel(block.value), kSummaryDot,
                       timeLabel(block.startTime), " - ", timeLabel(block.endTime)});
  }
  if (in.selectedAction) {
    return joinedText(
        {valueDescription(in.selectedAction->type), kSummaryDot, timeLabel(in.selectedAction->timestamp)});
  }
  return "No range";
}

}  // namespace vorna

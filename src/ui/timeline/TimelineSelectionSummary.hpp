#pragma once

// The texts of the header and the edit toolbar: the status beside the header's buttons and
// the one-line summary of what is selected. Pure functions of plain values.

#include <cstddef>
#include <optional>
#include <set>
#include <string>

#include "document/RecordingSegment.hpp"
#include "document/TimelineAction.hpp"
#include "document/Uuid.hpp"
#include "timeline/IntervalOverlaps.hpp"
#include "timeline/TimelineActionBlock.hpp"

namespace vorna {

// While editable "00:07 / 01:32" (playhead / length); otherwise "00:42 / 7 actions".
std::string timelineStatusText(bool isEditable, double playheadTime, double timelineLength, std::size_t actionCount);

struct TimelineSelectionSummaryInputs {
  std::optional<double> editRangeStart;
  std::optional<double> editRangeEnd;
  std::set<Uuid> selectedSegmentIDs;
  std::size_t selectedSegmentCount = 0;  // the selected segments that exist
  std::optional<TimeSpan> selectedSegmentsRange;
  std::optional<RecordingSegment> selectedSegment;  // the primary
  double timelineLength = 0;                        // max(duration, elapsed): the end of an open segment
  std::optional<TimelineActionBlock> selectedActionBlock;
  std::optional<TimelineAction> selectedAction;
};

// First match wins: the range summary while an In or Out point is set; "Group selected
// 00:00 - 01:03 · 63.4s" for several chunks; "Chunk 00:05 - 00:12 · 7.0s" for the primary
// chunk while it is selected; "S1 Zoom 125% · 00:02 - 00:04" for a block; "Source 1 hidden ·
// 00:03" for an action; else "No range".
std::string selectionSummary(const TimelineSelectionSummaryInputs& inputs);

}  // namespace vorna

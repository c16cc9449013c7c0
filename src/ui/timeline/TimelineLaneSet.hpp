#pragma once

// Which lanes the timeline shows, in which order and how high: the rows that the label
// column and the lane stack share, so that every label sits beside its lane. Pure.
//
// Top to bottom: Source 1, Source 2, Audio (once audio was recorded), Layout, Popup (once a
// popup was used), one block per visible action group (one collapsed row, or one row per
// lane of the group when expanded), Shapes (while there are shapes, one sub-row per packed
// row). Rows are 8 points apart.

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "document/CompositionState.hpp"
#include "document/TimelineAction.hpp"
#include "timeline/TimelineActionLane.hpp"

namespace vorna {

// Two lanes of one kind, shown as one collapsed row or one row per source.
enum class TimelineActionLaneGroup { zoom, framing, visibility };

inline constexpr std::array<TimelineActionLaneGroup, 3> kTimelineActionLaneGroups = {
    TimelineActionLaneGroup::zoom, TimelineActionLaneGroup::framing, TimelineActionLaneGroup::visibility};

std::string_view rawValue(TimelineActionLaneGroup group);   // "zoom", "framing", "visibility"
std::string_view groupName(TimelineActionLaneGroup group);  // "Zoom", "Frame", "Show"
// The group's two lanes, source 1's first.
std::array<TimelineActionLane, 2> groupLanes(TimelineActionLaneGroup group);

// The live composition has a popup, or some action sets one (actions that turn it off do
// not count).
bool showsPopupLane(const CompositionState& live, const std::vector<TimelineAction>& actions);
// Zoom and Frame always; Show once some visibility action exists.
std::vector<TimelineActionLaneGroup> visibleActionGroups(const std::vector<TimelineAction>& actions);

// The expanded set after the "all groups" button: empty when every visible group is
// expanded (and there is one), else exactly the visible groups.
bool allActionGroupsExpanded(const std::vector<TimelineActionLaneGroup>& visible,
                             const std::set<TimelineActionLaneGroup>& expanded);
std::set<TimelineActionLaneGroup> toggledActionGroups(const std::vector<TimelineActionLaneGroup>& visible,
                                                      const std::set<TimelineActionLaneGroup>& expanded);

// The button beside a group's row: expand a collapsed group ("chevron.down", "Expand Zoom")
// or collapse an expanded one ("chevron.up", "Collapse Zoom", on its first lane only).
struct TimelineLaneDisclosure {
  std::string systemImage;
  std::string help;
  TimelineActionLaneGroup group = TimelineActionLaneGroup::zoom;
  bool expands = true;

  friend bool operator==(const TimelineLaneDisclosure&, const TimelineLaneDisclosure&) = default;
};

enum class TimelineLaneKind { source1, source2, audio, layout, popup, collapsedGroup, groupLane, shapes };

struct TimelineLaneRow {
  TimelineLaneKind kind = TimelineLaneKind::layout;
  // The row's identity while the set changes around it: "source1", "source2", "audio",
  // "shapes", a group's raw value, or a lane's id ("layout", "popup", "zoom-source1").
  std::string key;
  std::string title;
  std::optional<TimelineActionLane> lane;        // layout, popup and the lanes of a group
  std::optional<TimelineActionLaneGroup> group;  // collapsed groups and the lanes of a group
  std::optional<TimelineLaneDisclosure> disclosure;
  double top = 0;  // from the top of the lanes
  double height = 0;

  bool isMediaRow() const {
    return kind == TimelineLaneKind::source1 || kind == TimelineLaneKind::source2 || kind == TimelineLaneKind::audio;
  }
};

struct TimelineLaneSetInputs {
  bool hasAudio = false;
  bool showsPopupLane = false;
  std::vector<TimelineActionLaneGroup> visibleGroups{TimelineActionLaneGroup::zoom, TimelineActionLaneGroup::framing};
  std::set<TimelineActionLaneGroup> expandedGroups;
  int shapeRows = 0;  // 0 without shapes, else the packed row count (at least 1)
};

int mediaRowCount(const TimelineLaneSetInputs& inputs);
// Rows below the media rows: Layout, the shape rows, Popup, and 1 or 2 per visible group.
int laneRowCount(const TimelineLaneSetInputs& inputs);
// Their height without the gaps between lanes, for row height h and collapsed height c.
double actionLanesHeight(const TimelineLaneSetInputs& inputs, double h, double c);

inline constexpr double kLaneSpacing = 8;
inline constexpr double kMinimumTrackHeight = 24;

// The lanes laid out in `availableHeight`: the track height max(24, (A - gaps) / rows), the
// content height max(A, gaps + actionLanesHeight + h * media rows) and every row placed.
struct TimelineLaneLayout {
  double trackHeight = kMinimumTrackHeight;
  double contentHeight = 0;
  std::vector<TimelineLaneRow> rows;
};

TimelineLaneLayout layoutTimelineLanes(const TimelineLaneSetInputs& inputs, double availableHeight);

}  // namespace vorna

/*
 * Decides which lane rows exist and stacks them. layoutTimelineLanes counts the rows, derives one
 * track height from the count, appends the rows in display order and finally gives each its top
 * and height. laneRowCount, actionLanesHeight and the appending code each spell out the same set
 * of rows, so a new kind of lane below the media rows has to be added to all three. Nothing is
 * stored between calls: the result depends on the inputs alone.
 */
#include "ui/timeline/TimelineLaneSet.hpp"

#include <algorithm>
#include <cmath>

#include "ui/timeline/ActionValueText.hpp"
#include "ui/timeline/TimelineTimeText.hpp"

namespace vorna {

// These strings become the keys of collapsed rows, so they must stay distinct from each other and
// from the other row keys.
std::string_view rawValue(TimelineActionLaneGroup group) {
  switch (group) {
    case TimelineActionLaneGroup::zoom:
      return "zoom";
    case TimelineActionLaneGroup::framing:
      return "framing";
    case TimelineActionLaneGroup::visibility:
      return "visibility";
  }
  return "";
}

std::string_view groupName(TimelineActionLaneGroup group) {
  switch (group) {
    case TimelineActionLaneGroup::zoom:
      return "Zoom";
    case TimelineActionLaneGroup::framing:
      return "Frame";
    case TimelineActionLaneGroup::visibility:
      return "Show";
  }
  return "";
}

// The order matters: appendGroupRows puts the collapse button on the first lane.
std::array<TimelineActionLane, 2> groupLanes(TimelineActionLaneGroup group) {
  switch (group) {
    case TimelineActionLaneGroup::zoom:
      return {TimelineActionLane::zoom(SourceID::source1), TimelineActionLane::zoom(SourceID::source2)};
    case TimelineActionLaneGroup::framing:
      return {TimelineActionLane::framing(SourceID::source1), TimelineActionLane::framing(SourceID::source2)};
    case TimelineActionLaneGroup::visibility:
      break;
  }
  return {TimelineActionLane::visibility(SourceID::source1), TimelineActionLane::visibility(SourceID::source2)};
}

bool showsPopupLane(const CompositionState& live, const std::vector<TimelineAction>& actions) {
  if (live.popup) return true;
  return std::any_of(actions.begin(), actions.end(), [](const TimelineAction& action) {
    // An action that carries a popup type without a state turns the popup off, so it is not enough
    // to show the lane.
    const auto* popup = action.type.as<TimelineActionType::Popup>();
    return popup && popup->state.has_value();
  });
}

std::vector<TimelineActionLaneGroup> visibleActionGroups(const std::vector<TimelineAction>& actions) {
  std::vector<TimelineActionLaneGroup> groups{TimelineActionLaneGroup::zoom, TimelineActionLaneGroup::framing};
  const bool hasVisibility = std::any_of(actions.begin(), actions.end(), [](const TimelineAction& action) {
    return action.type.as<TimelineActionType::Visibility>() != nullptr;
  });
  if (hasVisibility) groups.push_back(TimelineActionLaneGroup::visibility);
  return groups;
}

bool allActionGroupsExpanded(const std::vector<TimelineActionLaneGroup>& visible,
                             const std::set<TimelineActionLaneGroup>& expanded) {
  // all_of is true for an empty list, hence the separate check. Expanded groups that aren't
  // visible are ignored.
  return !visible.empty() &&
         std::all_of(visible.begin(), visible.end(), [&](auto group) { return expanded.contains(group); });
}

std::set<TimelineActionLaneGroup> toggledActionGroups(const std::vector<TimelineActionLaneGroup>& visible,
                                                      const std::set<TimelineActionLaneGroup>& expanded) {
  if (allActionGroupsExpanded(visible, expanded)) return {};
  // Built from the visible groups alone, so a hidden group that was expanded drops out of the set.
  return {visible.begin(), visible.end()};
}

int mediaRowCount(const TimelineLaneSetInputs& inputs) { return inputs.hasAudio ? 3 : 2; }

int laneRowCount(const TimelineLaneSetInputs& inputs) {
  // Each packed shape row counts as a row of its own, although the layout holds a single Shapes
  // row. Popup, one expanded and one collapsed group and 2 shape rows give 1 + 2 + 1 + 2 + 1 = 7.
  int rows = 1 + std::max(0, inputs.shapeRows) + (inputs.showsPopupLane ? 1 : 0);
  for (auto group : inputs.visibleGroups) rows += inputs.expandedGroups.contains(group) ? 2 : 1;
  return rows;
}

double actionLanesHeight(const TimelineLaneSetInputs& inputs, double h, double c) {
  double height = 0;
  if (inputs.shapeRows > 0) {
    const int n = std::max(1, inputs.shapeRows);
    height += h * n + std::max(0, n - 1) * kLaneSpacing;
  }
  height += inputs.showsPopupLane ? h * 2 : h;
  for (auto group : inputs.visibleGroups) height += inputs.expandedGroups.contains(group) ? h * 2 : c;
  return height;
}

namespace {

// Also used for the Shapes row: like the media rows it has neither lane nor group, so hit testing
// goes by its kind.
TimelineLaneRow mediaRow(TimelineLaneKind kind, std::string key, std::string title) {
  TimelineLaneRow row;
  row.kind = kind;
  row.key = std::move(key);
  row.title = std::move(title);
  return row;
}

TimelineLaneRow laneRow(TimelineLaneKind kind, const TimelineActionLane& lane) {
  TimelineLaneRow row;
  row.kind = kind;
  row.key = std::string(lane.id());
  row.title = laneTitle(lane);
  row.lane = lane;
  return row;
}

// A collapsed row carries only the group, an expanded one also its lane. hitTestLanes relies on
// this to choose between merged ranges and single blocks.
void appendGroupRows(std::vector<TimelineLaneRow>& rows, TimelineActionLaneGroup group, bool expanded) {
  const std::string name(groupName(group));
  if (!expanded) {
    TimelineLaneRow row;
    row.kind = TimelineLaneKind::collapsedGroup;
    row.key = std::string(rawValue(group));
    row.title = name;
    row.group = group;
    row.disclosure = TimelineLaneDisclosure{"chevron.down", joinedText({"Expand ", name}), group, true};
    rows.push_back(std::move(row));
    return;
  }
  const auto lanes = groupLanes(group);
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    TimelineLaneRow row = laneRow(TimelineLaneKind::groupLane, lanes[i]);
    row.group = group;
    if (i == 0) row.disclosure = TimelineLaneDisclosure{"chevron.up", joinedText({"Collapse ", name}), group, false};
    rows.push_back(std::move(row));
  }
}

}  // namespace

TimelineLaneLayout layoutTimelineLanes(const TimelineLaneSetInputs& inputs, double availableHeight) {
  // An infinite or NaN height counts as 0, which leads to tracks of the minimum height.
  const double available = std::isfinite(availableHeight) ? std::max(0.0, availableHeight) : 0.0;
  const int media = mediaRowCount(inputs);
  const int rowCount = media + laneRowCount(inputs);
  const double gaps = std::max(0, rowCount - 1) * kLaneSpacing;

  TimelineLaneLayout layout;
  // The row count is at least 3 (two sources and Layout), so the division is defined. Five rows
  // have gaps of 32: 232 points give tracks of (232 - 32) / 5 = 40, while 100 points would give
  // 13.6 and are raised to 24. The content is then 152 high and exceeds the space.
  layout.trackHeight = std::max(kMinimumTrackHeight, (available - gaps) / rowCount);
  const double h = layout.trackHeight;
  // Passing h twice makes collapsed groups as high as any other track.
  layout.contentHeight = std::max(available, gaps + actionLanesHeight(inputs, h, h) + h * media);

  std::vector<TimelineLaneRow>& rows = layout.rows;
  rows.push_back(mediaRow(TimelineLaneKind::source1, "source1", "Source 1"));
  rows.push_back(mediaRow(TimelineLaneKind::source2, "source2", "Source 2"));
  if (inputs.hasAudio) rows.push_back(mediaRow(TimelineLaneKind::audio, "audio", "Audio"));
  rows.push_back(laneRow(TimelineLaneKind::layout, TimelineActionLane::layout()));
  if (inputs.showsPopupLane) rows.push_back(laneRow(TimelineLaneKind::popup, TimelineActionLane::popup()));
  for (auto group : inputs.visibleGroups) appendGroupRows(rows, group, inputs.expandedGroups.contains(group));
  if (inputs.shapeRows > 0) rows.push_back(mediaRow(TimelineLaneKind::shapes, "shapes", "Shapes"));

  double top = 0;
  for (TimelineLaneRow& row : rows) {
    row.top = top;
    const int n = row.kind == TimelineLaneKind::shapes ? std::max(1, inputs.shapeRows) : 1;
    // Must match the spacing in shapeBarRect: three sub-rows of 24 take 72 + 16 = 88.
    row.height = h * n + (n - 1) * kLaneSpacing;
    // The gap is added to the next top, not to this row's height, so rowAt finds no row there.
    top += row.height + kLaneSpacing;
  }
  return layout;
}

}  // namespace vorna

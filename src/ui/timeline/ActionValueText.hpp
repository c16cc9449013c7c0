#pragma once

// The words of the action lanes: the row title of a lane, the short caption of a block's
// value and the description of an action, as the toolbar summary and the block captions
// show them. Pure.

#include <string>

#include "document/TimelineAction.hpp"
#include "timeline/TimelineActionBlockValue.hpp"
#include "timeline/TimelineActionLane.hpp"

namespace vorna {

// "S1 Zoom", "S2 Frame", "S1 Show", "Layout", "Popup".
std::string laneTitle(const TimelineActionLane& lane);

// "Inv 75/25", "Off", "TR M", "125%", "Fill C 12,-5", "Visible".
std::string shortValueLabel(const TimelineActionBlockValue& value);

// "Layout action", "Source 2 zoom 150%", "Source 1 Fill framing position 10, -20",
// "Popup off", "Popup action", "Source 1 hidden".
std::string valueDescription(const TimelineActionType& type);

// The framing offset in percent: empty when both |x| and |y| are below 0.001, else " 12,-5"
// (short) or " position 12, -5" (long), each rounded half away from zero.
std::string shortFramingPositionLabel(double x, double y);
std::string framingPositionDescription(double x, double y);

}  // namespace vorna

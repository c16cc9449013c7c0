/*
 * Turns action lanes, block values and action types into the short texts of the timeline. The
 * label functions test which kind they were given and compose the words from small helpers that
 * map enum values to codes, names or percentages. The short and long framing texts share hasOffset
 * and percentOf, so they agree on when an offset is shown and how it is rounded.
 */
#include "ui/timeline/ActionValueText.hpp"

#include <cmath>

#include "ui/timeline/TimelineTimeText.hpp"

namespace vorna {

namespace {

std::string sourcePrefix(SourceID source) { return source == SourceID::source1 ? "S1" : "S2"; }
std::string sourceName(SourceID source) { return source == SourceID::source1 ? "Source 1" : "Source 2"; }

// Relies on the enumerators' numeric values counting quarters: 3 gives 75. Renumbering SplitValue
// would change the captions.
int splitPercent(SplitValue value) { return 25 * static_cast<int>(value); }
// Counts steps of 25 above 100, so a level of value 0 reads 100 and one of value 2 reads 150.
int zoomPercent(ZoomLevel level) { return 100 + 25 * static_cast<int>(level); }

const char* positionCode(PopupPosition position) {
  switch (position) {
    case PopupPosition::topLeft:
      return "TL";
    case PopupPosition::topRight:
      return "TR";
    case PopupPosition::center:
      return "C";
    case PopupPosition::bottomLeft:
      return "BL";
    case PopupPosition::bottomRight:
      return "BR";
  }
  return "";
}

const char* sizeCode(PopupSize size) {
  switch (size) {
    case PopupSize::small:
      return "S";
    case PopupSize::medium:
      return "M";
    case PopupSize::large:
      return "L";
  }
  return "";
}

const char* fitModeName(SourceFitMode mode) {
  switch (mode) {
    case SourceFitMode::smart:
      return "Smart";
    case SourceFitMode::fit:
      return "Fit";
    case SourceFitMode::fill:
      return "Fill";
  }
  return "";
}

const char* anchorCode(SourceAnchor anchor) {
  switch (anchor) {
    case SourceAnchor::center:
      return "C";
    case SourceAnchor::topCenter:
      return "Top";
    case SourceAnchor::bottomCenter:
      return "Bot";
    case SourceAnchor::leftCenter:
      return "Left";
    case SourceAnchor::rightCenter:
      return "Right";
  }
  return "";
}

// One axis is enough: x = 0 with y = 0.05 counts as an offset. A NaN on either axis fails its
// comparison and counts too; percentOf then prints it as 0.
bool hasOffset(double x, double y) { return !(std::abs(x) < 0.001 && std::abs(y) < 0.001); }
// std::round rounds halves away from zero.
long long percentOf(double value) { return std::isfinite(value) ? std::llround(value * 100) : 0; }

}  // namespace

std::string laneTitle(const TimelineActionLane& lane) {
  // Layout and popup titles do not use the source, so the default matters only to the other kinds.
  const SourceID source = lane.source().value_or(SourceID::source1);
  switch (lane.kind()) {
    case TimelineActionLane::Kind::layout:
      return "Layout";
    case TimelineActionLane::Kind::popup:
      return "Popup";
    case TimelineActionLane::Kind::zoom:
      return sourcePrefix(source) + " Zoom";
    case TimelineActionLane::Kind::framing:
      return sourcePrefix(source) + " Frame";
    case TimelineActionLane::Kind::visibility:
      return sourcePrefix(source) + " Show";
  }
  return "";
}

std::string shortFramingPositionLabel(double x, double y) {
  if (!hasOffset(x, y)) return "";
  // The leading space lets shortValueLabel append the result straight after the anchor code, with
  // nothing to trim when it is empty. Halves round outwards: 0.125 becomes 13 and -0.125 becomes
  // -13.
  return joinedText({" ", std::to_string(percentOf(x)), ",", std::to_string(percentOf(y))});
}

std::string framingPositionDescription(double x, double y) {
  if (!hasOffset(x, y)) return "";
  return joinedText({" position ", std::to_string(percentOf(x)), ", ", std::to_string(percentOf(y))});
}

std::string shortValueLabel(const TimelineActionBlockValue& value) {
  if (const auto* layout = value.as<TimelineActionBlockValue::Layout>()) {
    return std::string(layout->isInverted ? "Inv " : "") + std::to_string(splitPercent(layout->source1Percent)) + "/" +
           std::to_string(splitPercent(layout->source2Percent));
  }
  if (const auto* popup = value.as<TimelineActionBlockValue::Popup>()) {
    if (!popup->state) return "Off";
    return std::string(positionCode(popup->state->position)) + " " + sizeCode(popup->state->size);
  }
  if (const auto* zoom = value.as<TimelineActionBlockValue::Zoom>()) {
    return std::to_string(zoomPercent(zoom->level)) + "%";
  }
  if (const auto* framing = value.as<TimelineActionBlockValue::Framing>()) {
    const SourceFraming& f = framing->framing;
    return std::string(fitModeName(f.fitMode)) + " " + anchorCode(f.anchor) +
           shortFramingPositionLabel(f.position.x, f.position.y);
  }
  // The last kind tried. The null test comes first, so a value that is none of these kinds reads
  // Hidden instead of being dereferenced.
  const auto* visibility = value.as<TimelineActionBlockValue::Visibility>();
  return visibility && visibility->isVisible ? "Visible" : "Hidden";
}

std::string valueDescription(const TimelineActionType& type) {
  if (type.as<TimelineActionType::Layout>()) return "Layout action";
  if (const auto* zoom = type.as<TimelineActionType::Zoom>()) {
    return sourceName(zoom->source) + " zoom " + std::to_string(zoomPercent(zoom->level)) + "%";
  }
  if (const auto* framing = type.as<TimelineActionType::Framing>()) {
    const SourceFraming& f = framing->framing;
    // The anchor is left out here, unlike in the block caption. Fill at (0.25, -0.5) on source 1
    // gives "Source 1 Fill framing position 25, -50".
    return sourceName(framing->source) + " " + fitModeName(f.fitMode) + " framing" +
           framingPositionDescription(f.position.x, f.position.y);
  }
  if (const auto* popup = type.as<TimelineActionType::Popup>()) {
    return popup->state ? "Popup action" : "Popup off";
  }
  const auto* visibility = type.as<TimelineActionType::Visibility>();
  if (!visibility) return "";
  return sourceName(visibility->source) + (visibility->isVisible ? " visible" : " hidden");
}

}  // namespace vorna

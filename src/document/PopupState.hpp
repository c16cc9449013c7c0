#pragma once

#include "document/CompositionEnums.hpp"
#include "document/Json.hpp"
#include "document/SourceID.hpp"

namespace vorna {

// Which source floats over which, where, how large and in which shape. The two sources are
// not required to differ.
struct PopupState {
  SourceID primarySource = SourceID::source1;  // fills the canvas
  SourceID popupSource = SourceID::source2;    // floats over it
  PopupPosition position = PopupPosition::bottomRight;
  PopupSize size = PopupSize::medium;
  PopupShape shape = PopupShape::roundedRectangle;

  friend bool operator==(const PopupState&, const PopupState&) = default;
};

namespace json {
template <>
struct Coder<PopupState> {
  static Json encode(const PopupState& value);
  static PopupState decode(JsonValue j);
};
}  // namespace json

}  // namespace vorna

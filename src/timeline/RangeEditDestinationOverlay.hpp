#pragma once

#include "document/CompositionState.hpp"
#include "timeline/TimelineActionLane.hpp"

namespace vorna {

// The last range edit, as the preview draws it for a ghost: the edited lane, the composition
// at the start of the edited range before the edit, and that composition with the edited
// change applied. Filled by the workspace model; never stored.
struct RangeEditDestinationOverlay {
  TimelineActionLane lane;
  CompositionState beforeComposition;
  CompositionState targetComposition;

  friend bool operator==(const RangeEditDestinationOverlay&, const RangeEditDestinationOverlay&) = default;
};

}  // namespace vorna

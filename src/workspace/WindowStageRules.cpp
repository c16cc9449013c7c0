/*
 * Answers staging questions from the passed values alone and keeps no state between calls. Two
 * functions map a source kind or a stage outcome to a framing or a text; the other two lay the
 * composition out anew on the staging canvas at each call, so their answers follow the composition
 * they are given. The returns after the switches catch values outside the listed cases.
 */
#include "workspace/WindowStageRules.hpp"

#include <algorithm>

#include "document/LayoutInstructions.hpp"
#include "workspace/WorkspaceState.hpp"

namespace vorna {

SourceFraming defaultFraming(SourceKind kind) {
  switch (kind) {
    case SourceKind::displayCapture:
      return SourceFraming{SourceFitMode::smart, SourceAnchor::topCenter, {}};
    case SourceKind::windowCapture:
      return SourceFraming{SourceFitMode::fit, SourceAnchor::topCenter, {}};
    case SourceKind::cameraCapture:
      return SourceFraming{SourceFitMode::fill, SourceAnchor::center, {}};
  }
  return SourceFraming{};
}

std::set<SourceID> visibleLayoutSlots(const CompositionState& composition) {
  std::set<SourceID> shown;
  // The loop binds to a data member of the temporary layout, which keeps the whole layout alive
  // until the loop ends.
  for (const LayoutRenderInstruction& instruction : LayoutInstructions(composition, kStageCanvasSize).sources) {
    if (instruction.isVisible) shown.insert(instruction.sourceID);
  }
  return shown;
}

double stageAspectRatio(const CompositionState& composition, SourceID slot) {
  const LayoutInstructions layout(composition, kStageCanvasSize);
  const auto found = std::find_if(layout.sources.begin(), layout.sources.end(),
                                  [&](const LayoutRenderInstruction& i) { return i.sourceID == slot; });
  if (found == layout.sources.end()) return kUnplacedSlotAspectRatio;
  const Size size = found->frame.size;
  // A frame of 1080 by 960 gives 1.125. A height below 1 is divided as 1, so a flat frame cannot
  // divide by zero, and a width of 0 gives 0.1 instead of 0.
  return std::max(size.width / std::max(size.height, 1.0), 0.1);
}

std::string windowStageStatusText(const WindowStageOutcome& outcome) {
  switch (outcome.kind) {
    case WindowStageOutcome::Kind::resized:
      return "Window resized";
    case WindowStageOutcome::Kind::staged:
      return "Window staged";
    // Only a failed outcome goes on to the second switch; `failure` is not read for the other two.
    case WindowStageOutcome::Kind::failed:
      break;
  }
  switch (outcome.failure) {
    // Not a window at all is no error to report, so the row shows the ready text.
    case WindowStageFailure::notWindowSource:
      return kStageReadyStatus;
    case WindowStageFailure::accessibilityNotTrusted:
      return kAccessibilityNeededStatus;
    case WindowStageFailure::appIsFullScreen:
      return "Exit fullscreen to stage";
    case WindowStageFailure::missingProcessID:
      return "Window metadata missing";
    case WindowStageFailure::windowNotFound:
      return "Window unavailable";
    case WindowStageFailure::couldNotResize:
      return "Resize rejected";
    case WindowStageFailure::couldNotStage:
      return "Stage rejected";
  }
  return kStageReadyStatus;
}

}  // namespace vorna

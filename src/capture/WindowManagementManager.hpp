#pragma once

#include "capture/PrivacySettingsPanes.hpp"
#include "capture/ScreenEnvironment.hpp"
#include "capture/WindowControlService.hpp"
#include "capture/WindowStageGeometry.hpp"
#include "capture/WindowStageOutcome.hpp"
#include "document/SourceDefinition.hpp"

namespace vorna {

// Resizes a captured window of another application to the shape of its canvas slot
// (auto-resize), and places it beside this application's window (Window Stage).
//
// Each call finds the window afresh from the slot's binding (its process, title and recorded
// frame), reads the screens as they are now, and returns what happened; nothing is kept
// between calls and nothing is undone. Holds references to its services, which must outlive
// it. Main thread only; each call blocks on requests to the window system.
class WindowManagementManager {
 public:
  static constexpr double stageMargin = window_stage::kStageMargin;
  static constexpr double minimumStageWidth = window_stage::kMinimumStageWidth;
  static constexpr double minimumStageHeight = window_stage::kMinimumStageHeight;
  // A window whose ratio after resizing lies this close to the target gets no second attempt.
  static constexpr double aspectRatioTolerance = 0.025;

  WindowManagementManager(WindowControlService& windows, ScreenEnvironment& screens, PrivacySettingsPanes& panes)
      : windows_(windows), screens_(screens), panes_(panes) {}

  // Gives the window bound to `source` the ratio `aspectRatio` (width / height of the slot's
  // frame on the canvas), as large as fits its screen. Ratios below 0.1 or above 10 are
  // brought to those bounds; a ratio that is not a number fails with `couldNotResize` and
  // touches nothing. When the window settles on another ratio (it has a minimum or maximum
  // size), one corrective attempt is made.
  WindowStageOutcome autoResizeWindow(const SourceDefinition& source, double aspectRatio);

  // Moves the window bound to `source`, keeping its size, beside this application's window
  // with the tops aligned.
  WindowStageOutcome stageWindow(const SourceDefinition& source);

  // Sends the user to the accessibility privacy settings.
  void openAccessibilitySettings() { panes_.open(PrivacyPane::accessibility); }

 private:
  WindowControlService& windows_;
  ScreenEnvironment& screens_;
  PrivacySettingsPanes& panes_;
};

}  // namespace vorna

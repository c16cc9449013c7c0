#pragma once

#include "capture/ScreenEnvironment.hpp"

namespace vorna {

// The screens and windows of the running Qt GUI application. Qt's geometry is in
// device-independent pixels; it is turned into the window system's pixels (each screen keeps
// its top-left corner, sizes grow by its device pixel ratio), which is what other
// applications' windows are measured in. The focused window stands for the key window; a
// window counts as full screen when it is visible with the full-screen window state.
// Needs a QGuiApplication; main thread only.
class QtScreenEnvironment final : public ScreenEnvironment {
 public:
  std::vector<ScreenGeometry> screens() override;
  std::optional<ScreenGeometry> mainScreen() override;
  std::optional<ApplicationWindowGeometry> applicationWindow() override;
  bool isAppFullScreen() override;
};

}  // namespace vorna

#pragma once

// Window-system and screen fakes for window staging, with a printer for its outcomes.
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "capture/ScreenEnvironment.hpp"
#include "capture/WindowControlService.hpp"
#include "capture/WindowStageOutcome.hpp"

namespace vorna {

void PrintTo(const WindowStageOutcome& outcome, std::ostream* os);

namespace test {

struct ScriptedWindow {
  std::optional<std::string> title;
  std::optional<Rect> frame;  // nothing: the frame cannot be read
  std::optional<Size> minimumSize;
  bool refusesFrames = false;
  int refusesFromAttempt = 0;  // 0: never; n: the n-th and later requests are refused
};

// Windows of one process. Frames given to windows are taken as they are, except that a
// minimum size is kept, the way a window with size hints behaves.
class ScriptedWindows final : public WindowControlService {
 public:
  bool trusted = true;
  bool refusedBySession = false;  // a Wayland session
  std::optional<ControlledWindow> focused;
  std::optional<ControlledWindow> main;
  std::vector<ControlledWindow> order;  // frontmost first
  bool listFails = false;
  std::map<ControlledWindow, ScriptedWindow> windowsByID;
  std::vector<std::pair<ControlledWindow, Rect>> requests;

  ControlledWindow add(ControlledWindow id, std::optional<std::string> title, std::optional<Rect> frame,
                       std::optional<Size> minimumSize = std::nullopt, int refusesFromAttempt = 0);

  bool isTrusted() override { return trusted; }
  bool isRefusedBySession() const override { return refusedBySession; }
  std::optional<ControlledWindow> focusedWindow(std::int32_t) override { return focused; }
  std::optional<ControlledWindow> mainWindow(std::int32_t) override { return main; }
  std::optional<std::vector<ControlledWindow>> windows(std::int32_t) override;
  std::optional<std::string> title(ControlledWindow window) override;
  std::optional<Rect> frame(ControlledWindow window) override;
  bool setFrame(ControlledWindow window, Rect frame) override;
};

// Fixed screens; by default one 1440 x 900 screen at the origin whose visible frame is all of
// it, and an application window at 100...600 across.
class ScriptedScreens final : public ScreenEnvironment {
 public:
  static constexpr Rect kScreen{0, 0, 1440, 900};

  std::vector<ScreenGeometry> screenList{{kScreen, kScreen}};
  std::optional<ScreenGeometry> primary = ScreenGeometry{kScreen, kScreen};
  std::optional<ApplicationWindowGeometry> appWindow =
      ApplicationWindowGeometry{Rect(100, 120, 500, 400), ScreenGeometry{kScreen, kScreen}};
  bool fullScreen = false;

  std::vector<ScreenGeometry> screens() override { return screenList; }
  std::optional<ScreenGeometry> mainScreen() override { return primary; }
  std::optional<ApplicationWindowGeometry> applicationWindow() override { return appWindow; }
  bool isAppFullScreen() override { return fullScreen; }
};

}  // namespace test
}  // namespace vorna

#pragma once

// The timeline's keyboard shortcuts on the workspace model: reads the guards of the moment
// from the model and the view, asks `decide` (TimelineKeyDecision.hpp) and performs the
// answer, on the model or on the view's zoom. Each model operation keeps its own guards, so a
// shortcut whose operation finds nothing to do is still swallowed. It keeps no state of its
// own. Main thread only; it lives no longer than the model and the view.

#include <optional>

#include "ui/timeline/TimelineKeyDecision.hpp"
#include "ui/timeline/TimelineKeyboardMonitor.hpp"

namespace vorna {

class RecordingWorkspaceModel;
class TimelinePlaceholderView;

class TimelineShortcutHandler final : public TimelineKeyHandler {
 public:
  TimelineShortcutHandler(RecordingWorkspaceModel& model, TimelinePlaceholderView& view);

  TimelineKeyGuards guards() const;
  std::optional<TimelineShortcut> decision(const QKeyEvent& event) const;
  void perform(TimelineShortcut shortcut);

  bool takesKey(const QKeyEvent& event) const override;
  bool handleKeyDown(const QKeyEvent& event) override;

 private:
  RecordingWorkspaceModel& model_;
  TimelinePlaceholderView& view_;
};

}  // namespace vorna

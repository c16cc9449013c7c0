#pragma once

// Connects a timeline view to the workspace model: fills the view's inputs from the model's
// properties whenever one of them changes, its callbacks with the model's operations, and
// its keyboard shortcuts with a handler on the model.
// The action blocks are built once per change of the timeline or of the stored composition
// (their base), never per paint. Main thread only; the binding lives no longer than either.

#include <QObject>
#include <vector>

#include "timeline/TimelineActionBlock.hpp"
#include "ui/timeline/TimelineShortcutHandler.hpp"
#include "ui/timeline/TimelineViewInputs.hpp"

namespace vorna {

class RecordingWorkspaceModel;
class TimelinePlaceholderView;

// The inputs for the model's current state, with `actionBlocks` already built.
TimelineViewInputs timelineViewInputs(const RecordingWorkspaceModel& model,
                                      std::vector<TimelineActionBlock> actionBlocks);

// The callbacks for the model's operations. Operations the model does not offer leave their
// callback empty, and their controls do nothing.
TimelineViewActions timelineViewActions(RecordingWorkspaceModel& model);

class TimelineModelBinding final : public QObject {
  Q_OBJECT
 public:
  TimelineModelBinding(RecordingWorkspaceModel& model, TimelinePlaceholderView& view, QObject* parent = nullptr);
  ~TimelineModelBinding() override;

  // Fills the view from the model now.
  void update();

 private:
  void rebuildActionBlocks();

  RecordingWorkspaceModel& model_;
  TimelinePlaceholderView& view_;
  std::vector<TimelineActionBlock> actionBlocks_;
  TimelineShortcutHandler shortcuts_;
};

}  // namespace vorna

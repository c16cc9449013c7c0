#pragma once

// The open project's item in the desktop's status area, with its state dot, tooltip and
// popover. The root view makes one controller and keeps it for the window's life; the
// project bridge attaches the open project's model and detaches it again, and each attach
// after a detach makes a new item.
//
// - `attach`: remembers the model (weakly: the controller never keeps it alive), makes the
//   item when there is none and the desktop has a status area, then refreshes. Without a
//   status area it stays without an item; a later refresh makes one once the area exists.
// - `refresh`: icon (greyed while exporting or in recovery), tooltip (with the capture alert,
//   workspace/CaptureAlert.hpp) and dot from the model.
// - `detach(model)`: closes the popover, then removes the item and forgets the model; a
//   detach for another model than the attached one (or once it has gone) changes nothing.
// - `togglePopover`: closes an open popover, else opens a new one under the item. A toggle
//   within 300 ms of the popover closing itself (the click outside it that closed it was a
//   click on the item) is ignored, so that click does not open it again.
// - `setClosing(true)`: the project is closing; the popover closes, and neither it nor its
//   buttons can be used until the next attach.
//
// Main thread only.

#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>

#include "app/menubar/MenuBarPopover.hpp"
#include "app/menubar/StatusItem.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

class VornaMenuBarController final : public QObject {
  Q_OBJECT

 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kReopenGuard{300};

  explicit VornaMenuBarController(StatusItemHost& host, Clock clock = &std::chrono::steady_clock::now,
                                  QObject* parent = nullptr);
  ~VornaMenuBarController() override;

  void attach(RecordingWorkspaceModel& model);
  void refresh();
  void detach(RecordingWorkspaceModel* model);
  void togglePopover();
  void setClosing(bool isClosing);

  StatusItem* statusItem() const { return item_.get(); }
  MenuBarPopover* popover() const { return popover_; }
  RecordingWorkspaceModel* model() const { return model_; }
  bool isClosing() const { return isClosing_; }

 private:
  void closePopover();
  void popoverDidClose();

  StatusItemHost& host_;
  Clock clock_;
  std::unique_ptr<StatusItem> item_;
  QPointer<MenuBarPopover> popover_;
  QPointer<RecordingWorkspaceModel> model_;
  std::chrono::steady_clock::time_point lastClose_{};
  bool hasClosed_ = false;
  bool isClosing_ = false;
};

}  // namespace vorna

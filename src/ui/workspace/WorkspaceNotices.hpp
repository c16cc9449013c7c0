#pragma once

// The workspace's desktop notifications, for a user who is in another window when an export
// ends or a take is cut short:
// - an export that wrote its files: "Export Complete", the status naming the file ("Exported
//   <name>", "Exported <n> chunks"), with "Show in Folder" for the files;
// - an export that failed: "Export Failed" and the status with the failure;
// - a take that a slot's or the microphone's interruption ended: "Capture interrupted" or
//   "Audio interrupted", and the recorder's message.
// A cancelled export is the user's own doing and tells nothing. Nothing is sent while the
// workspace's window is the active one: its own card and header say it there.
//
// Main thread only; lives as a child of `page`, and the model and the notifier outlive it.

#include <QObject>
#include <optional>
#include <string>
#include <vector>

#include "ui/workspace/DesktopNotifier.hpp"

namespace vorna {

class RecordingWorkspaceModel;

// The notice of an export's result, none for a cancelled one or a run still going.
std::optional<DesktopNotice> exportNotice(const std::string& status, const std::vector<std::filesystem::path>& files);
// The notice of a capture status that tells of a take cut short, else none.
std::optional<DesktopNotice> interruptedTakeNotice(const std::string& captureStatus);

class WorkspaceNotices final : public QObject {
  Q_OBJECT

 public:
  WorkspaceNotices(RecordingWorkspaceModel& model, QWidget& page, DesktopNotifier& notifier);

 private:
  void send(const std::optional<DesktopNotice>& notice);

  RecordingWorkspaceModel& model_;
  QWidget& page_;
  DesktopNotifier& notifier_;
};

}  // namespace vorna

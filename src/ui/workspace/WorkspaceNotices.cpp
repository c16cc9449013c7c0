/*
 * Turns two model signals, an export's result being presented and a changed capture status, into
 * desktop notices. Two free functions decide from the status text whether there is a notice and
 * what it says; `send` drops an empty one and checks the window last.
 */
#include "ui/workspace/WorkspaceNotices.hpp"

#include <QWidget>
#include <string_view>

#include "workspace/CaptureAlert.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

std::optional<DesktopNotice> exportNotice(const std::string& status, const std::vector<std::filesystem::path>& files) {
  // Comes before the look at the files, so a cancelled run is silent even if it wrote some.
  if (status == WorkspaceExport::cancelledStatus) return std::nullopt;
  const QString body = QString::fromStdString(status);
  // A failure is told whether or not there are files, so it is tested before the empty list ends
  // the matter.
  if (status.starts_with(WorkspaceExport::failedPrefix))
    return DesktopNotice{QStringLiteral("Export Failed"), body, {}};
  if (files.empty()) return std::nullopt;
  return DesktopNotice{QStringLiteral("Export Complete"), body, files};
}

std::optional<DesktopNotice> interruptedTakeNotice(const std::string& captureStatus) {
  for (const std::string_view prefix : {kCaptureInterruptedPrefix, kAudioInterruptedPrefix}) {
    if (!captureStatus.starts_with(prefix)) continue;
    // The prefix without its ": " is the title; the recorder's message follows it.
    const std::string_view title = prefix.substr(0, prefix.size() - 2);
    // For the prefix "Audio interrupted: " of 19 characters the title is the first 17. The length
    // is passed along because the view ends before the constant's text does.
    return DesktopNotice{QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())),
                         QString::fromStdString(captureStatus.substr(prefix.size())),
                         {}};
  }
  return std::nullopt;
}

WorkspaceNotices::WorkspaceNotices(RecordingWorkspaceModel& model, QWidget& page, DesktopNotifier& notifier)
    : QObject(&page), model_(model), page_(page), notifier_(notifier) {
  const WorkspaceExport& exports = model_.exports();
  // The signal also comes when the result is dismissed; only its appearance sends a notice.
  connect(&exports, &WorkspaceExport::isExportResultPresentedChanged, this, [this, &exports] {
    if (exports.isExportResultPresented()) send(exportNotice(exports.exportStatus(), exports.exportedVideoURLs()));
  });
  connect(&model_, &RecordingWorkspaceModel::captureStatusChanged, this,
          [this] { send(interruptedTakeNotice(model_.captureStatus())); });
}

void WorkspaceNotices::send(const std::optional<DesktopNotice>& notice) {
  if (!notice) return;
  if (page_.window()->isActiveWindow()) return;
  notifier_.notify(*notice);
}

}  // namespace vorna

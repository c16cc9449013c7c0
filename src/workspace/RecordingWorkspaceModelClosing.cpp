#include <qcoro/qcorofuture.h>

#include <QPointer>

#include "workspace/RecordingWorkspaceModel.hpp"

// Closing the workspace: the model's last operation before its owner drops it. Everything
// that runs on its own is ended first (a start under way, an export, the accessibility poll,
// playback, a take, the recorders, the previews), so that nothing writes into the package
// once it is saved for the last time or deleted.

namespace vorna {

QCoro::Task<void> RecordingWorkspaceModel::closeWorkspace() {
  QPointer<RecordingWorkspaceModel> guard(this);
  // The reading of an interrupted take ends first: the model is dropped after the close, and
  // the probe thread would hold the main thread when it goes in the middle of a file. The
  // package is left as it is below while the recovery is unanswered.
  co_await restore_.restoreFinished();
  if (!guard) co_return;
  // A take's stop under way (a Pause, a report) ends the take first, where its files end:
  // closing then finds it paused.
  co_await qCoro(take_.stopEnded()).waitForFinished();
  if (!guard) co_return;
  isClosingWorkspace_ = true;
  take_.stopRecordingTimer();
  previews_.close();

  // A start under way: its permission check and countdown end here and now; a capture start
  // is waited for, then stops what it started and puts the model back, silently.
  co_await take_.cancelStartForClosing();
  if (!guard) co_return;

  co_await export_.stopForClosing();
  if (!guard) co_return;
  sources_.cancelAccessibilityPolling();
  stopPlayback();

  // A running take is closed and paused, and every recorder stops; a Pause meanwhile waits.
  co_await take_.stopForClosing();
  if (!guard) co_return;
  co_await previews_.stopExcept({}, false);
  if (!guard) co_return;
  sources_.releaseDesktopChoice(SourceID::source1);
  sources_.releaseDesktopChoice(SourceID::source2);

  // The last save, or the deletion of an empty package; a package whose recovery is
  // unanswered, or whose documents could not be read, is left as it is.
  co_await restore_.closePackage();
}

}  // namespace vorna

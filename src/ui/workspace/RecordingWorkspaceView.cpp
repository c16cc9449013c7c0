/*
 * Builds the project screen and keeps it in step with the workspace model. Model signals lead to
 * an update method that reads the current values afresh, so nothing depends on which signal came
 * or in what order. Whether an overlay is up is settled in updateInputBlocking, which reads both
 * overlays' flags together and sets visibility, blocking and focus in one pass. The overlays'
 * buttons change the model, and the screen follows through the signals. The export form takes a
 * separate path, since it may open only while the screen is visible.
 */
#include "ui/workspace/RecordingWorkspaceView.hpp"

#include <QPainter>

#include "ui/canvas/PreviewCanvasModelHost.hpp"
#include "ui/canvas/PreviewCanvasView.hpp"
#include "ui/controls/ControlCenterModelHost.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/SourceControlsView.hpp"
#include "ui/style/InWindowSheet.hpp"
#include "ui/style/ScreenFocus.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/timeline/TimelineModelBinding.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "ui/workspace/ExportFormSheet.hpp"
#include "ui/workspace/ExportProgressOverlay.hpp"
#include "ui/workspace/RecoveryDialogOverlay.hpp"
#include "ui/workspace/WorkspaceAnnouncements.hpp"
#include "ui/workspace/WorkspaceHeaderView.hpp"
#include "ui/workspace/WorkspaceScreenGeometry.hpp"
#include "workspace/CaptureAlert.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna {

RecordingWorkspaceView::RecordingWorkspaceView(RecordingWorkspaceModel& model, std::function<void()> onReturnHome,
                                               QWidget* parent)
    : QWidget(parent), model_(&model) {
  setObjectName(QStringLiteral("recordingWorkspace"));
  columns_ = new QWidget(this);
  columns_->setObjectName(QStringLiteral("workspaceColumns"));
  header_ = new WorkspaceHeaderView(std::move(onReturnHome), columns_);
  canvas_ = new PreviewCanvasView(columns_);
  // Owned by the canvas: it fills the canvas from the model and turns its edits into model calls.
  new PreviewCanvasModelBinding(model, *canvas_, PreviewCanvasHost::workspace);
  controlCenter_ = new ControlCenterView(controlCenterBinding(model), columns_);
  connectControlCenter(*controlCenter_, model);
  timeline_ = new TimelinePlaceholderView(columns_);
  timelineBinding_ = std::make_unique<TimelineModelBinding>(model, *timeline_);
  // What changes by itself is said to a screen reader's user (a child: goes with the screen).
  new WorkspaceAnnouncements(model, *this);
  // The screen opens on Source 1's picker, the first thing to choose.
  for (SourceControlsView* card : controlCenter_->findChildren<SourceControlsView*>()) {
    if (card->sourceID() == SourceID::source1 && card->pickerButton() != nullptr)
      setScreenFocus(*this, *card->pickerButton());
  }

  QPointer<RecordingWorkspaceModel> guard(&model);
  // The first callback captures `this` and reads exportOverlay_ when it runs: the member is still
  // null while these arguments are built. It then passes on a QPointer, so a failure reported
  // after the overlay is gone is dropped.
  exportOverlay_ = new ExportProgressOverlay(
      [this, guard] {
        // Told on the card when nothing could open the folder.
        QPointer<ExportProgressOverlay> overlay(exportOverlay_);
        if (guard)
          guard->exports().revealResults([overlay](const std::filesystem::path& folder) {
            if (overlay) overlay->showRevealFailure(folder);
          });
      },
      [guard] {
        // Clears the flag and leaves the overlay alone; updateExportOverlay, connected below,
        // takes it down.
        if (guard) guard->exports().setIsExportResultPresented(false);
      },
      // Cancel: the run is asked to stop and ends on its own; nothing here waits for it.
      [guard] {
        if (guard) static_cast<void>(guard->exports().stopForClosing());
      },
      this);
  recoveryDialog_ = new RecoveryDialogOverlay(
      [guard] {
        if (guard) guard->restore().confirmRecovery();
      },
      [guard] {
        if (guard) guard->restore().discardRecovery();
      },
      this);
  // Without an explicit hide, Qt would show these children together with the screen. The update
  // methods also compare the model's flags with this hidden state.
  exportOverlay_->hide();
  recoveryDialog_->hide();
  // Bottom to top: the columns, the export overlay, the recovery dialog.
  exportOverlay_->raise();
  recoveryDialog_->raise();

  using M = RecordingWorkspaceModel;
  for (auto signal : {&M::recordingStateChanged, &M::captureStatusChanged, &M::frameLossStatusChanged}) {
    connect(&model, signal, this, &RecordingWorkspaceView::updateHeader);
  }
  for (auto signal : {&WorkspaceRestore::autosaveStatusChanged, &WorkspaceRestore::hasRecoveredAutosaveChanged}) {
    connect(&model.restore(), signal, this, &RecordingWorkspaceView::updateHeader);
  }
  connect(&model.take(), &WorkspaceTake::isTakeStartingChanged, this, &RecordingWorkspaceView::updateHeader);
  for (auto signal : {&WorkspaceExport::isExportingChanged, &WorkspaceExport::isExportResultPresentedChanged,
                      &WorkspaceExport::exportProgressChanged, &WorkspaceExport::exportStatusChanged,
                      &WorkspaceExport::exportedVideoURLsChanged}) {
    connect(&model.exports(), signal, this, &RecordingWorkspaceView::updateExportOverlay);
  }
  for (auto signal : {&WorkspaceRestore::isRecoveryDialogPresentedChanged,
                      &WorkspaceRestore::recoveryDialogTitleChanged, &WorkspaceRestore::recoveryDialogMessageChanged}) {
    connect(&model.restore(), signal, this, &RecordingWorkspaceView::updateRecoveryDialog);
  }
  connect(&model.exports(), &WorkspaceExport::isExportFormPresentedChanged, this,
          &RecordingWorkspaceView::updateExportForm);

  // Signals tell of changes, so what the model already holds has to be fetched once.
  updateHeader();
  updateExportOverlay();
  updateRecoveryDialog();
}

RecordingWorkspaceView::~RecordingWorkspaceView() {
  // The form sits in the window, not in the screen; it goes with the screen all the same,
  // leaving the flag as it is.
  if (exportForm_) {
    // Cut first, so that nothing the form emits while it is deleted reaches a screen in
    // mid-destruction.
    exportForm_->disconnect(this);
    delete exportForm_.data();
  }
}

void RecordingWorkspaceView::startExport() {
  if (!model_) return;
  // The run goes on without its task; the screen keeps no handle of it.
  QCoro::Task<> run = model_->exports().start();
  (void)run;
}

ExportFormSheet* RecordingWorkspaceView::exportForm() const { return exportForm_.data(); }

// Asks isHidden, not isVisible: an overlay that is up counts even while the screen itself isn't
// shown, when isVisible would be false for all its children.
bool RecordingWorkspaceView::isOverlayShown() const {
  return !exportOverlay_->isHidden() || !recoveryDialog_->isHidden();
}

void RecordingWorkspaceView::updateHeader() {
  if (!model_) return;
  header_->setValues({model_->recordingState(), model_->take().isTakeStarting(), model_->restore().autosaveStatus(),
                      model_->restore().hasRecoveredAutosave(), captureAlertText(model_->captureStatus()),
                      model_->frameLossStatus()});
}

void RecordingWorkspaceView::updateExportOverlay() {
  if (!model_) return;
  const bool shown = model_->exports().isExporting() || model_->exports().isExportResultPresented();
  if (shown) {
    const bool cancelled =
        !model_->exports().isExporting() && model_->exports().exportStatus() == WorkspaceExport::cancelledStatus;
    exportOverlay_->setValues({model_->exports().exportProgress(), model_->exports().exportStatus(),
                               model_->exports().exportedVideoURLs(), model_->exports().isExporting(), cancelled});
  }
  // Goes on only when the overlay has to appear or disappear. At the start of a run `shown` is
  // true and the overlay hidden, so blocking is updated; at the next progress step both agree and
  // the method ends here. Otherwise each step would pull the focus back to the card.
  if (shown == !exportOverlay_->isHidden()) return;
  updateInputBlocking();
}

void RecordingWorkspaceView::updateRecoveryDialog() {
  if (!model_) return;
  const bool shown = model_->restore().isRecoveryDialogPresented();
  if (shown)
    recoveryDialog_->setTexts(model_->restore().recoveryDialogTitle(), model_->restore().recoveryDialogMessage());
  if (shown == !recoveryDialog_->isHidden()) return;
  updateInputBlocking();
}

void RecordingWorkspaceView::updateInputBlocking() {
  const bool exportShown = model_ && (model_->exports().isExporting() || model_->exports().isExportResultPresented());
  const bool recoveryShown = model_ && model_->restore().isRecoveryDialogPresented();
  const bool blocking = exportShown || recoveryShown;
  // The picture has to be taken before the columns are disabled below, or it would show their
  // greyed look. A second overlay joining the first keeps the same picture, as wasBlocking_ is
  // already true.
  if (blocking && !wasBlocking_ && isVisible()) {
    // What the cards' material shows: the screen as it was when the first overlay came.
    const QImage backdrop = columns_->grab().toImage();
    exportOverlay_->setBackdrop(backdrop);
    recoveryDialog_->setBackdrop(backdrop);
  }
  // Compared before wasBlocking_ is overwritten, and emitted at the very end, when
  // isOverlayShown() already gives the new state. If the recovery dialog closes while an export
  // still runs, blocking stays true and no signal is sent.
  const bool changed = blocking != wasBlocking_;
  wasBlocking_ = blocking;
  timeline_->keyboardMonitor().setOverlayShown(blocking);
  columns_->setEnabled(!blocking);
  exportOverlay_->setGeometry(rect());
  recoveryDialog_->setGeometry(rect());
  exportOverlay_->setVisible(exportShown);
  recoveryDialog_->setVisible(recoveryShown);
  // Focus moves after the columns are disabled and the card is visible. With both overlays up the
  // recovery card gets it, being the upper one.
  if (recoveryShown) {
    recoveryDialog_->focusCard();
  } else if (exportShown) {
    exportOverlay_->focusCard();
  }
  if (changed) emit overlayShownChanged(blocking);
}

void RecordingWorkspaceView::updateExportForm() {
  if (!model_) return;
  const bool presented = model_->exports().isExportFormPresented();
  if (!presented) {
    if (ExportFormSheet* form = exportForm_.data()) {
      // The pointer is cleared and the connection cut before finish(), so the `finished` handler
      // below can't handle the same form again. deleteLater keeps the form alive until control is
      // back in the event loop, in case the flag was cleared from one of its own handlers.
      exportForm_.clear();
      form->disconnect(this);
      form->finish();
      form->deleteLater();
    }
    return;
  }
  // One form at a time; while the screen isn't visible the request waits for showEvent, which
  // calls this again.
  if (exportForm_ || !isVisible()) return;
  auto* form = new ExportFormSheet(
      *model_, [this] { startExport(); }, this);
  exportForm_ = form;
  // Covers a form that closes by itself. The comparison keeps an old form's signal from clearing
  // the pointer to a newer one.
  connect(form, &QDialog::finished, this, [this, form] {
    if (exportForm_ == form) {
      exportForm_.clear();
      form->deleteLater();
    }
  });
  InWindowSheet::open(*form, *this);
}

void RecordingWorkspaceView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  layoutRegions();
  updateInputBlocking();
  // A form the model presented before the screen was on screen opens now.
  updateExportForm();
}

void RecordingWorkspaceView::resizeEvent(QResizeEvent*) { layoutRegions(); }

// The regions are children of columns_, yet their rectangles are computed in the screen's
// coordinates. That holds because columns_ fills the screen from its top left corner; an offset
// there would shift them all against the panel and dividers drawn in paintEvent.
void RecordingWorkspaceView::layoutRegions() {
  const WorkspaceScreenGeometry g = workspaceScreenGeometry(size());
  columns_->setGeometry(rect());
  const WorkspaceLeftColumnGeometry left = workspaceLeftColumnGeometry(g.leftColumn, header_->sizeHint().height());
  header_->setGeometry(left.header);
  canvas_->setGeometry(left.canvas);
  controlCenter_->setGeometry(g.controlCenter);
  timeline_->setGeometry(g.timeline);
  exportOverlay_->setGeometry(rect());
  recoveryDialog_->setGeometry(rect());
}

void RecordingWorkspaceView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const WorkspaceScreenGeometry g = workspaceScreenGeometry(size());
  // The order matters: the panel covers part of the background, and the hairlines go over both.
  painter.fillRect(rect(), VornaPalette::windowBackground());
  painter.fillRect(g.rightColumn, VornaPalette::panelBackground());
  painter.fillRect(g.columnDivider, VornaPalette::hairline());
  painter.fillRect(g.rowDivider, VornaPalette::hairline());
}

}  // namespace vorna

#pragma once

// The screen of one open project: on the left the header over the preview canvas, on the
// right the control center over the timeline, split 45 : 55 by a hairline whatever their
// content (WorkspaceScreenGeometry.hpp). Over them, when the model says so, the export's
// progress and result overlay and, above it, the recovery dialog; the export form is a sheet
// over the whole window (ExportFormSheet.hpp).
//
// A thin view of the workspace model: every region reads the model and every action is one
// model call. The screen keeps no state of the project; it only follows the model's flags:
// `isExportFormPresented` (the form), `isExporting` or `isExportResultPresented` (the export
// overlay), `isRecoveryDialogPresented` (the recovery dialog).
//
// While an overlay is shown nothing beneath it takes input: its veil takes the pointer, the
// three columns are disabled (so Tab finds nothing there and their shortcuts are off), the
// timeline's key monitor offers no key, and the keyboard focus sits on the topmost card.
//
// Main thread only. The screen must not outlive the model; its callbacks hold the model
// weakly all the same.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class QTimer;

namespace vorna {

class ControlCenterView;
class ExportFormSheet;
class ExportProgressOverlay;
class PreviewCanvasView;
class RecordingWorkspaceModel;
class RecoveryDialogOverlay;
class TimelineModelBinding;
class TimelinePlaceholderView;
class WorkspaceHeaderView;

class RecordingWorkspaceView final : public QWidget {
  Q_OBJECT
 public:
  // `onReturnHome` closes the project and returns to the home screen; empty: the header's
  // logo is only a picture.
  explicit RecordingWorkspaceView(RecordingWorkspaceModel& model, std::function<void()> onReturnHome = {},
                                  QWidget* parent = nullptr);
  ~RecordingWorkspaceView() override;

  // The export form's Export: starts the model's export run and returns at once; the run
  // goes on by itself and is never cancelled from here.
  void startExport();

  // Regions and overlays, for the shell and for tests.
  WorkspaceHeaderView& header() const { return *header_; }
  PreviewCanvasView& canvas() const { return *canvas_; }
  ControlCenterView& controlCenter() const { return *controlCenter_; }
  TimelinePlaceholderView& timeline() const { return *timeline_; }
  // The container of the three columns, disabled while an overlay is shown.
  QWidget& columns() const { return *columns_; }
  ExportProgressOverlay& exportOverlay() const { return *exportOverlay_; }
  RecoveryDialogOverlay& recoveryDialog() const { return *recoveryDialog_; }
  // The open export form; null while none is shown.
  ExportFormSheet* exportForm() const;
  bool isOverlayShown() const;

 signals:
  // An overlay came (true) or the last one went (false): what stands round the screen in
  // its window (the menu strip) is to be dimmed and blocked with it.
  void overlayShownChanged(bool shown);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void layoutRegions();
  void updateHeader();
  void updateExportOverlay();
  void updateRecoveryDialog();
  void updateExportForm();
  void updateInputBlocking();

  QPointer<RecordingWorkspaceModel> model_;
  QWidget* columns_ = nullptr;
  WorkspaceHeaderView* header_ = nullptr;
  PreviewCanvasView* canvas_ = nullptr;
  ControlCenterView* controlCenter_ = nullptr;
  TimelinePlaceholderView* timeline_ = nullptr;
  // Goes before the views it binds (members go before the children).
  std::unique_ptr<TimelineModelBinding> timelineBinding_;
  ExportProgressOverlay* exportOverlay_ = nullptr;
  RecoveryDialogOverlay* recoveryDialog_ = nullptr;
  QPointer<ExportFormSheet> exportForm_;
  bool wasBlocking_ = false;
};

}  // namespace vorna

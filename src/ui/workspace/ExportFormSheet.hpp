#pragma once

// The export form: a frameless dialog shown inside the workspace's window, centred over it on
// a veil that keeps the window behind from taking input (InWindowSheet.hpp), while the
// model's `isExportFormPresented` is true. Every control writes straight into the model's
// draft properties (name, folder, preset, mode); the form keeps no settings of its own.
// Export hands over to `onExport`; the run closes the form when it starts.
//
// Close, Cancel and Escape write false into `isExportFormPresented` and keep the drafts; the
// owner closes the dialog (`finish`) when the flag turns false by another way. On opening the
// form itself takes the focus, not the name field, so Return presses Export while it is
// enabled and does nothing otherwise. The form takes the focus back when the folder chooser
// closes. The widget is the card with room round it for the card's shadow, painted over the
// veil. Main thread only; the form lives no longer than the model.

#include <qcoro/qcorotask.h>

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <array>
#include <functional>

#include "document/ExportSettings.hpp"
#include "ui/style/DropShadowCache.hpp"

class QLineEdit;

namespace vorna {

class FormPanelButton;
class FormTextBox;
class MiddleElidedLabel;
class RecordingWorkspaceModel;

// What the form shows of each preset.
struct ExportPresetTexts {
  QString title;       // "Social Ready"
  QString resolution;  // "1080x1920"
  QString bestFor;
  QString fileSize;
};
ExportPresetTexts exportPresetTexts(ExportPreset preset);

class ExportFormSheet final : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kCardWidth = 520;
  // Room around the card for its shadow.
  static constexpr int kShadowMargin = 56;

  ExportFormSheet(RecordingWorkspaceModel& model, std::function<void()> onExport, QWidget* parent);

  // Closes the dialog without writing the flag (it is already false).
  void finish();

  // Close, Cancel, Escape: the flag false, the drafts kept.
  void dismiss();
  // Export and Return: `onExport` while a folder is set.
  void exportDraft();
  // The folder button: the model's folder chooser, then, once it has closed, the focus back
  // on the form. Returns at once; the task ends with the chooser.
  QCoro::Task<> chooseFolder();

  QLineEdit& nameField() const { return *name_; }
  FormTextBox& folderBox() const { return *folder_; }
  FormPanelButton& folderButton() const { return *folderButton_; }
  FormPanelButton& closeButton() const { return *close_; }
  FormPanelButton& presetCard(ExportPreset preset) const { return *presets_[static_cast<std::size_t>(preset)]; }
  FormPanelButton& modeButton(ExportMode mode) const { return *modes_[static_cast<std::size_t>(mode)]; }
  FormPanelButton& cancelButton() const { return *cancel_; }
  FormPanelButton& exportButton() const { return *export_; }
  // The detail table's values, in order: resolution, format, best for, file size.
  QString detailValue(int row) const;
  // The card's rectangle within the dialog.
  QRect cardRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void reject() override;

 private:
  QWidget* buildHeader();
  QWidget* buildNameAndFolderRows();
  QWidget* buildPresetSection();
  QWidget* buildFooter();
  void refresh();

  RecordingWorkspaceModel& model_;
  std::function<void()> onExport_;
  bool finishing_ = false;
  QWidget* card_ = nullptr;
  QLineEdit* name_ = nullptr;
  FormTextBox* folder_ = nullptr;
  FormPanelButton* folderButton_ = nullptr;
  FormPanelButton* close_ = nullptr;
  std::array<FormPanelButton*, 3> presets_{};
  std::array<FormPanelButton*, 2> modes_{};
  std::array<MiddleElidedLabel*, 4> details_{};
  FormPanelButton* cancel_ = nullptr;
  FormPanelButton* export_ = nullptr;
  QImage backdrop_;
  DropShadowCache shadows_;
};

}  // namespace vorna

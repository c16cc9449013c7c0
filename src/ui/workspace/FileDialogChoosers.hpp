#pragma once

// The workspace's file choosers on QFileDialog, shown modally over `parent`:
// - "Choose Export Folder" with the button "Export": folders only, one, new folders allowed;
// - "Choose Watermark Image" with the button "Choose": one existing file, offered among the
//   image formats QImageReader reads (one "Images" filter of all their name patterns).
// The desktop's own dialog is used when the platform offers one. Main thread only.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "workspace/WorkspaceFileChoosers.hpp"

class QFileDialog;

namespace vorna {

class FileDialogChoosers final : public WorkspaceFileChoosers {
 public:
  explicit FileDialogChoosers(QWidget* parent = nullptr) : parent_(parent) {}

  std::optional<std::filesystem::path> chooseExportFolder() override;
  std::optional<std::filesystem::path> chooseWatermarkImage() override;

  // The dialogs as the choosers show them, set up and not yet shown.
  static std::unique_ptr<QFileDialog> makeExportFolderDialog(QWidget* parent);
  static std::unique_ptr<QFileDialog> makeWatermarkImageDialog(QWidget* parent);

 private:
  QPointer<QWidget> parent_;
};

}  // namespace vorna

#pragma once

// The workspace's file choosers on QFileDialog:
// - "Choose Export Folder" with the button "Export": folders only, one, new folders allowed;
//   it opens in the folder it is given, or the nearest existing folder above it;
// - "Choose Watermark Image" with the button "Choose": one existing file, offered among the
//   image formats QImageReader reads (one "Images" filter of all their name patterns); it
//   opens in the user's Pictures folder, or the home folder when there is none.
// A chooser is window-modal over the window that is active when it opens, else over
// `parent`, and shown in front of it without an event loop of its own; that window gets the
// focus back when the chooser closes. A window closed while its chooser is open takes the
// chooser with it: that counts as cancelled. The desktop's own dialog is used when the
// platform offers one. Main thread only.

#include <QPointer>
#include <QWidget>
#include <memory>

#include "workspace/WorkspaceFileChoosers.hpp"

class QFileDialog;

namespace vorna {

class FileDialogChoosers final : public WorkspaceFileChoosers {
 public:
  explicit FileDialogChoosers(QWidget* parent = nullptr) : parent_(parent) {}

  QCoro::Task<std::optional<std::filesystem::path>> chooseExportFolder(
      std::optional<std::filesystem::path> startFolder) override;
  QCoro::Task<std::optional<std::filesystem::path>> chooseWatermarkImage() override;

  // The dialogs as the choosers show them, set up and not yet shown.
  static std::unique_ptr<QFileDialog> makeExportFolderDialog(QWidget* parent,
                                                             const std::optional<std::filesystem::path>& startFolder);
  static std::unique_ptr<QFileDialog> makeWatermarkImageDialog(QWidget* parent);

  // Where the choosers open: `folder` or its nearest existing parent, else the home folder;
  // the first existing Pictures folder, else the home folder.
  static QString exportFolderStart(const std::optional<std::filesystem::path>& folder);
  static QString watermarkImageStart();

 private:
  // The window a chooser opening now is modal over.
  QWidget* owner() const;

  QPointer<QWidget> parent_;
};

}  // namespace vorna

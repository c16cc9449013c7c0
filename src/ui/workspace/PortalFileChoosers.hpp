#pragma once

// The workspace's file choosers through the desktop's own dialog: the FileChooser portal
// (`org.freedesktop.portal.FileChooser` OpenFile), GNOME's or KDE's dialog attached to the
// window the user works in ("x11:<id>", or "wayland:<handle>" through xdg-foreign).
// - "Choose Export Folder" asks for one folder (`directory`), with the button "Export";
// - "Choose Watermark Image" for one file among the readable image types (one "Images"
//   filter of their MIME types), with the button "Choose".
// Each opens where `FileDialogChoosers` opens (the folder the field shows or its nearest
// existing parent; the Pictures folder), given as the portal's `current_folder`.
//
// Where no portal runs (its name has no owner on the session bus, or it offers no file
// chooser, or it does not answer within `kAnswerWait`), or the portal fails to take the
// request, `fallback` (Qt's own dialog, modal over our window) chooses instead. So it does
// where the portal's dialog would not be attached to our window: KDE Plasma 5's portal backend
// on Wayland takes no parent for its file dialog (it looks for the dialog's window before the
// dialog has one), and one click on our window would hide the dialog behind it. The portal's "cancelled" and "ended
// otherwise" both read as cancelled.
//
// Main thread only. Every question to the portal is asynchronous: a call returns its task at
// once, and the application goes on while the desktop's dialog is open (the dialog is modal
// to our window, which the desktop keeps it in front of); the task ends with the answer.

#include <QDBusConnection>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <memory>

#include "workspace/WorkspaceFileChoosers.hpp"

class QWidget;

namespace vorna {

class PortalFileChoosers final : public WorkspaceFileChoosers {
 public:
  PortalFileChoosers(std::unique_ptr<WorkspaceFileChoosers> fallback,
                     QDBusConnection bus = QDBusConnection::sessionBus());

  // How long the portal may take to say whether it offers a chooser, and to take a request.
  static constexpr int kAnswerWait = 5000;

  QCoro::Task<std::optional<std::filesystem::path>> chooseExportFolder(
      std::optional<std::filesystem::path> startFolder) override;
  QCoro::Task<std::optional<std::filesystem::path>> chooseWatermarkImage() override;

  // Whether a portal with a file chooser runs on the bus now.
  QCoro::Task<bool> portalRuns() const;
  // Whether the desktop's portal attaches its file dialog to our window (see above).
  static bool portalAttachesDialogs();

  // The OpenFile call's options (without the handle token) for each chooser.
  static QVariantMap exportFolderOptions(const std::optional<std::filesystem::path>& startFolder);
  static QVariantMap watermarkImageOptions();

 private:
  // Asks the portal; none when it could not be asked (the fallback chooses then), else the
  // answer: the chosen path, or an empty path when the user cancelled.
  QCoro::Task<std::optional<std::filesystem::path>> openFile(QString title, QVariantMap options);

  std::unique_ptr<WorkspaceFileChoosers> fallback_;
  QDBusConnection bus_;
};

}  // namespace vorna

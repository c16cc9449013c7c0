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
// chooser), or the portal fails to take the request, `fallback` (Qt's own dialog) chooses
// instead. The portal's "cancelled" and "ended otherwise" both read as cancelled.
//
// Main thread only. Each call waits in a local event loop that leaves the user's input to the
// application aside until the dialog closes (the desktop's dialog is modal over our window).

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

  std::optional<std::filesystem::path> chooseExportFolder(
      const std::optional<std::filesystem::path>& startFolder) override;
  std::optional<std::filesystem::path> chooseWatermarkImage() override;

  // Whether a portal with a file chooser runs on the bus now.
  bool portalRuns() const;

  // The OpenFile call's options (without the handle token) for each chooser.
  static QVariantMap exportFolderOptions(const std::optional<std::filesystem::path>& startFolder);
  static QVariantMap watermarkImageOptions();

 private:
  // Asks the portal; none when it could not be asked (the fallback chooses then), else the
  // answer: the chosen path, or an empty path when the user cancelled.
  std::optional<std::filesystem::path> openFile(const QString& title, const QVariantMap& options);

  std::unique_ptr<WorkspaceFileChoosers> fallback_;
  QDBusConnection bus_;
};

}  // namespace vorna

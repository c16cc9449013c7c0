#pragma once

// The file revealer of the Linux desktop: `org.freedesktop.FileManager1` on the session bus,
// which file managers such as Nautilus, Dolphin, Nemo and Thunar provide.
//
// One file: `ShowItems` with the file's URI (its folder opens with the file selected).
// Several: `ShowItems` with the URI of the folder that holds the first file (that folder's
// parent opens with the folder selected). URIs are made by
// QUrl::fromLocalFile, so no part of a path is ever interpreted. When the bus is not
// connected or the call fails (no file manager owns the name, or it answers with an error),
// the folder is opened with the desktop's opener instead: `xdg-open` with the folder's URI as
// its one argument, no shell. When that cannot start or ends with an error (nothing on the
// desktop opens folders), `revealReportingFailure`'s handler hears of the folder. An opener
// that keeps running (it became the program that shows the folder) has succeeded; it is never
// stopped by us, also when the revealer goes.
//
// Main thread only. Calls in flight when the revealer is destroyed are dropped, and so are
// their failures.

#include <QDBusConnection>
#include <QObject>
#include <QUrl>

#include "workspace/FileRevealer.hpp"

namespace vorna {

class DBusFileRevealer : public QObject, public FileRevealer {
  Q_OBJECT

 public:
  explicit DBusFileRevealer(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

  void reveal(const std::vector<std::filesystem::path>& files) override;
  void revealReportingFailure(const std::vector<std::filesystem::path>& files, RevealFailed failed) override;

  static constexpr const char* kService = "org.freedesktop.FileManager1";
  static constexpr const char* kPath = "/org/freedesktop/FileManager1";
  static constexpr const char* kInterface = "org.freedesktop.FileManager1";

 private:
  void openFolder(const std::filesystem::path& folder, RevealFailed failed);

  QDBusConnection bus_;
};

}  // namespace vorna

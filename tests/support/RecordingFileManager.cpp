/*
 * Stands in for the desktop's file manager on D-Bus, appending the URI list of each call to a
 * public list.
 */
#include "support/RecordingFileManager.hpp"

namespace vorna::test {

RecordingFileManager::RecordingFileManager(QDBusConnection bus) : bus_(std::move(bus)) {
  // The object goes first, so whoever sees the name finds it ready; if that fails, the name is not
  // requested.
  registered =
      bus_.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this, QDBusConnection::ExportAllSlots) &&
      bus_.registerService(QStringLiteral("org.freedesktop.FileManager1"));
}

RecordingFileManager::~RecordingFileManager() {
  bus_.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
  bus_.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

void RecordingFileManager::ShowItems(const QStringList& uris, const QString&) { shownItems.append(uris); }

void RecordingFileManager::ShowFolders(const QStringList& uris, const QString&) { shownFolders.append(uris); }

}  // namespace vorna::test

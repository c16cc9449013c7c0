#include "ui/workspace/DBusFileRevealer.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QString>
#include <QStringList>

namespace vorna {

namespace {

QUrl fileUrl(const std::filesystem::path& path) {
  return QUrl::fromLocalFile(QString::fromStdString(path.lexically_normal().string()));
}

}  // namespace

DBusFileRevealer::DBusFileRevealer(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

void DBusFileRevealer::reveal(const std::vector<std::filesystem::path>& files) {
  if (files.empty()) {
    return;
  }
  const std::filesystem::path first = files.front().lexically_normal();
  std::filesystem::path folderPath = first.has_filename() ? first.parent_path() : first.parent_path().parent_path();
  if (folderPath.empty()) {
    folderPath = "/";
  }
  const QUrl folder = fileUrl(folderPath);
  if (!bus_.isConnected()) {
    openFolder(folder);
    return;
  }

  // Several files: their folder is the item shown, selected in its own parent folder.
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                     QString::fromLatin1(kInterface), QStringLiteral("ShowItems"));
  const QUrl target = files.size() == 1 ? fileUrl(first) : folder;
  call << QStringList{target.toString(QUrl::FullyEncoded)} << QString();
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, folder](QDBusPendingCallWatcher* finished) {
    finished->deleteLater();
    if (QDBusPendingReply<> reply = *finished; reply.isError()) {
      openFolder(folder);
    }
  });
}

void DBusFileRevealer::openFolder(const QUrl& folder) { QDesktopServices::openUrl(folder); }

}  // namespace vorna

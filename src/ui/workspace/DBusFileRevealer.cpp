/*
 * Shows files in the desktop's file manager through a fallback chain. A D-Bus call is tried first;
 * a missing connection or an error reply leads to openFolder, and only a failure there reaches the
 * caller's handler. The steps after the call run from signals, so reveal returns before the
 * outcome is known.
 */
#include "ui/workspace/DBusFileRevealer.hpp"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace vorna {

namespace {

QUrl fileUrl(const std::filesystem::path& path) {
  return QUrl::fromLocalFile(QString::fromStdString(path.lexically_normal().string()));
}

}  // namespace

DBusFileRevealer::DBusFileRevealer(QDBusConnection bus, QObject* parent) : QObject(parent), bus_(std::move(bus)) {}

void DBusFileRevealer::reveal(const std::vector<std::filesystem::path>& files) { revealReportingFailure(files, {}); }

void DBusFileRevealer::revealReportingFailure(const std::vector<std::filesystem::path>& files, RevealFailed failed) {
  if (files.empty()) {
    return;
  }
  const std::filesystem::path first = files.front().lexically_normal();
  // A path ending in a slash has no file name, so one more step up is needed: "/a/b/" gives "/a/b"
  // and then "/a", just as "/a/b" does.
  std::filesystem::path folderPath = first.has_filename() ? first.parent_path() : first.parent_path().parent_path();
  if (folderPath.empty()) {
    folderPath = "/";
  }
  const QUrl folder = fileUrl(folderPath);
  if (!bus_.isConnected()) {
    openFolder(folderPath, std::move(failed));
    return;
  }

  // Several files: their folder is the item shown, selected in its own parent folder.
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                     QString::fromLatin1(kInterface), QStringLiteral("ShowItems"));
  const QUrl target = files.size() == 1 ? fileUrl(first) : folder;
  call << QStringList{target.toString(QUrl::FullyEncoded)} << QString();
  // As a child of the revealer, the watcher goes with it, so the reply handler cannot run on a
  // destroyed object.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, folderPath, failed = std::move(failed)](QDBusPendingCallWatcher* finished) {
            // The watcher is emitting this signal, so its deletion waits for the event loop.
            finished->deleteLater();
            if (QDBusPendingReply<> reply = *finished; reply.isError()) {
              openFolder(folderPath, failed);
            }
          });
}

void DBusFileRevealer::openFolder(const std::filesystem::path& folder, RevealFailed failed) {
  // Not a child of the revealer: an opener that goes on running outlives it, never killed.
  auto* opener = new QProcess;
  opener->setProgram(QStringLiteral("xdg-open"));
  opener->setArguments({fileUrl(folder).toString(QUrl::FullyEncoded)});
  opener->setStandardInputFile(QProcess::nullDevice());
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  // The process can outlive the revealer, so the handler is called only while this pointer is
  // still set.
  QPointer<DBusFileRevealer> self(this);
  const auto tell = [self, folder, failed] {
    if (self && failed) failed(folder);
  };
  connect(opener, &QProcess::errorOccurred, opener, [opener, tell](QProcess::ProcessError error) {
    // After a failed start, finished does not follow, so this is the one error to report and clean
    // up here. A crash also emits finished, and handling it here too would report it twice.
    if (error != QProcess::FailedToStart) return;
    tell();
    opener->deleteLater();
  });
  connect(opener, &QProcess::finished, opener, [opener, tell](int exitCode, QProcess::ExitStatus status) {
    if (status != QProcess::NormalExit || exitCode != 0) tell();
    opener->deleteLater();
  });
  opener->start();
}

}  // namespace vorna

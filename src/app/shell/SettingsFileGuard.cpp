#include "app/shell/SettingsFileGuard.hpp"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace vorna {

namespace {

QString organisationFolderUnder(const QString& base) {
  return base + QLatin1Char('/') + QCoreApplication::organizationName();
}

// What keeps a QSettings of this application from reading its user-scope files under `base`
// (the application's own, then the organisation's), if anything: the path in the way and
// what is wrong with it.
std::optional<std::pair<QString, QString>> settingsObstacleUnder(const QString& base) {
  const QString folder = organisationFolderUnder(base);
  struct stat info {};
  if (::stat(QFile::encodeName(folder).constData(), &info) != 0) {
    const int error = errno;
    if (error != ENOENT)
      return std::pair(folder, QStringLiteral("cannot be looked at (%1)").arg(QString::fromLocal8Bit(strerror(error))));
  } else if (!S_ISDIR(info.st_mode)) {
    return std::pair(folder, QStringLiteral("is not a folder"));
  }
  const QString tooLarge = QStringLiteral("is not a regular file of at most %1 bytes").arg(kMaximumSettingsFileBytes);
  for (const QString& file : {folder + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral(".conf"),
                              folder + QStringLiteral(".conf")}) {
    if (!isReadableSettingsFile(file)) return std::pair(file, tooLarge);
  }
  return std::nullopt;
}

void placeUserSettings(const QString& base) {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, base);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, base);
}

}  // namespace

bool isReadableSettingsFile(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0) return errno == ENOENT;
  return S_ISREG(info.st_mode) && info.st_size <= kMaximumSettingsFileBytes;
}

std::optional<QString> keepSettingsReadable() {
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  if (base.isEmpty()) return std::nullopt;
  const std::optional<std::pair<QString, QString>> obstacle = settingsObstacleUnder(base);
  if (!obstacle) return std::nullopt;
  // The same place at every start, so that what is kept there is found again: inside the
  // application's folder, else beside it when that is no folder, else in the user's runtime
  // folder (private to the user, kept for the session).
  const QString folder = organisationFolderUnder(base);
  QStringList places{folder + QStringLiteral("/settings-aside"), folder + QStringLiteral("-settings-aside")};
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (!runtime.isEmpty()) places.push_back(runtime + QStringLiteral("/vorna-settings-aside"));
  QString aside;
  for (const QString& place : places) {
    if (QDir().mkpath(place) && !settingsObstacleUnder(place)) {
      aside = place;
      break;
    }
  }
  if (aside.isEmpty()) {
    // Kept for this run only: the folder stays until the system clears its temporary files.
    QTemporaryDir run(QDir::tempPath() + QStringLiteral("/vorna-settings-XXXXXX"));
    run.setAutoRemove(false);
    aside = run.isValid() ? run.path() : QDir::tempPath();
  }
  placeUserSettings(aside);
  std::fprintf(stderr, "Vorna: %s %s; settings are kept in %s.\n", QFile::encodeName(obstacle->first).constData(),
               obstacle->second.toUtf8().constData(), QFile::encodeName(aside).constData());
  return aside;
}

}  // namespace vorna

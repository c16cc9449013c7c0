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

namespace vorna {

namespace {

// The user-scope files a QSettings of this application reads under `base`: the
// application's own, then the organisation's.
bool settingsReadableUnder(const QString& base) {
  const QString organisation = QCoreApplication::organizationName();
  const QString application = QCoreApplication::applicationName();
  return isReadableSettingsFile(base + QLatin1Char('/') + organisation + QLatin1Char('/') + application +
                                QStringLiteral(".conf")) &&
         isReadableSettingsFile(base + QLatin1Char('/') + organisation + QStringLiteral(".conf"));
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
  if (base.isEmpty() || settingsReadableUnder(base)) return std::nullopt;
  QString aside = base + QLatin1Char('/') + QCoreApplication::organizationName() + QStringLiteral("/settings-aside");
  if (!QDir().mkpath(aside) || !settingsReadableUnder(aside)) {
    // Kept for this run only: the folder stays until the system clears its temporary files.
    QTemporaryDir run(QDir::tempPath() + QStringLiteral("/vorna-settings-XXXXXX"));
    run.setAutoRemove(false);
    aside = run.isValid() ? run.path() : QDir::tempPath();
  }
  placeUserSettings(aside);
  std::fprintf(
      stderr,
      "Vorna: the settings file under %s is not a regular file of at most %lld bytes; settings are kept in %s.\n",
      QFile::encodeName(base).constData(), static_cast<long long>(kMaximumSettingsFileBytes),
      QFile::encodeName(aside).constData());
  return aside;
}

}  // namespace vorna

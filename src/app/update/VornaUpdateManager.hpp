#pragma once

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "app/AppInfo.hpp"
#include "app/update/AppVersion.hpp"
#include "app/update/UpdateChecker.hpp"
#include "app/update/UpdateUserDriver.hpp"

class QSettings;

namespace vorna {

// The application's one update manager, shared by every window and by the menu command.
//
// It configures an `UpdateChecker` from the build's feed URL and public key (see
// `configureUpdaterIfNeeded`), runs the interactive check the user asks for and one silent
// check at start-up, and publishes whether an update is available and its version so the home
// screen can show its update button. Offered updates are release pages opened in the browser;
// nothing is ever downloaded or installed by Vorna.
//
// Main thread only. `info`, `settings` and `userDriver` must outlive the manager. The version
// the user skipped is kept in `settings` under "updates/skippedVersion".
class VornaUpdateManager : public QObject {
  Q_OBJECT

 public:
  static const QString feedNotConfiguredMessage;
  static const QString keyNotConfiguredMessage;

  VornaUpdateManager(const AppInfo& info, QSettings& settings, UpdateUserDriver& userDriver,
                     UpdateCheckerOptions checkerOptions = {}, QObject* parent = nullptr);
  ~VornaUpdateManager() override;

  // Creates the checker when there is none yet and the build's feed URL (https) and public key
  // (base64 of 32 bytes) are usable; otherwise sets `configurationError` and leaves the checker
  // absent, so a later call reads the values again. After success it reads nothing again.
  void configureUpdaterIfNeeded();

  // The interactive check, with its windows. Does nothing without a checker or while a check runs.
  void checkForUpdates();
  // The silent start-up check: runs at most once per manager, even when configuration fails.
  void checkSilentlyOnce();

  // True while a checker exists and no check runs.
  bool canCheckForUpdates() const;
  bool isUpdateAvailable() const { return isUpdateAvailable_; }
  const std::optional<QString>& availableVersion() const { return availableVersion_; }
  const std::optional<QString>& configurationError() const { return configurationError_; }
  bool hasUpdater() const { return checker_ != nullptr; }

 signals:
  // Each is emitted only when the value really changes.
  void isUpdateAvailableChanged();
  void availableVersionChanged();
  void configurationErrorChanged();
  void canCheckForUpdatesChanged();

 private:
  void startCheck(bool interactive);
  void onCheckFinished(bool interactive, const std::optional<std::vector<UpdateItem>>& items);
  void foundUpdate(const UpdateItem& item);
  void foundNoUpdate();
  void userMadeChoice(UpdateChoice choice, const UpdateItem& item);
  std::optional<AppVersion> skippedVersion() const;
  void setUpdateAvailable(bool available, const std::optional<QString>& version);
  void setConfigurationError(const std::optional<QString>& error);

  const AppInfo& info_;
  QSettings& settings_;
  UpdateUserDriver& userDriver_;
  UpdateCheckerOptions checkerOptions_;
  std::unique_ptr<UpdateChecker> checker_;
  QString runningVersion_;
  bool hasCheckedForUpdateInformation_ = false;
  bool isUpdateAvailable_ = false;
  std::optional<QString> availableVersion_;
  std::optional<QString> configurationError_;
};

}  // namespace vorna

/*
 * Connects the app's configuration, the checker, the saved skip and the update windows. A checker
 * exists once the feed address and the key are both usable; until then each attempt to check tries
 * the configuration again. Interactive and silent checks share `startCheck` and `onCheckFinished`
 * and update the same availability state, but only interactive ones open windows. The user's
 * decision comes back through `userMadeChoice`, and a skipped version is read from the settings
 * again when the next result is judged.
 */
#include "app/update/VornaUpdateManager.hpp"

#include <QDesktopServices>
#include <QPointer>
#include <QSettings>

#include "app/update/UpdateFeedSignature.hpp"

namespace vorna {

namespace {

const QString skippedVersionKey = QStringLiteral("updates/skippedVersion");

bool isUsableFeedUrl(const QUrl& url) {
  return url.isValid() && url.scheme() == QStringLiteral("https") && !url.host().isEmpty();
}

}  // namespace

const QString VornaUpdateManager::feedNotConfiguredMessage = QStringLiteral("The update feed is not configured.");
const QString VornaUpdateManager::keyNotConfiguredMessage =
    QStringLiteral("The public EdDSA key for updates is not configured.");

VornaUpdateManager::VornaUpdateManager(const AppInfo& info, QSettings& settings, UpdateUserDriver& userDriver,
                                       UpdateCheckerOptions checkerOptions, QObject* parent)
    : QObject(parent),
      info_(info),
      settings_(settings),
      userDriver_(userDriver),
      checkerOptions_(std::move(checkerOptions)) {
  // Signals emitted during construction reach nobody, so an owner has to read the initial state
  // through the getters.
  configureUpdaterIfNeeded();
}

VornaUpdateManager::~VornaUpdateManager() = default;

// The address is tested before the key, so when both are missing the feed message is the one
// reported.
void VornaUpdateManager::configureUpdaterIfNeeded() {
  if (checker_) {
    return;
  }
  const std::optional<QString> feedText = infoPlistValue(info_, AppInfoKey::updateFeedUrl);
  const QUrl feedUrl = feedText ? QUrl(*feedText, QUrl::StrictMode) : QUrl();
  if (!isUsableFeedUrl(feedUrl)) {
    setConfigurationError(feedNotConfiguredMessage);
    return;
  }
  const std::optional<QString> keyText = infoPlistValue(info_, AppInfoKey::updatePublicKey);
  std::optional<QByteArray> key = keyText ? decodeUpdatePublicKey(*keyText) : std::nullopt;
  if (!key) {
    setConfigurationError(keyNotConfiguredMessage);
    return;
  }
  // A missing version becomes empty text, which does not stop the checker from being created but
  // does not parse in `onCheckFinished` either.
  runningVersion_ = info_.value(AppInfoKey::shortVersion).value_or(QString()).trimmed();
  checker_ = std::make_unique<UpdateChecker>(feedUrl, std::move(*key), checkerOptions_);
  setConfigurationError(std::nullopt);
  emit canCheckForUpdatesChanged();
}

bool VornaUpdateManager::canCheckForUpdates() const { return checker_ && !checker_->isChecking(); }

void VornaUpdateManager::checkForUpdates() {
  configureUpdaterIfNeeded();
  if (canCheckForUpdates()) {
    startCheck(true);
  }
}

void VornaUpdateManager::checkSilentlyOnce() {
  if (hasCheckedForUpdateInformation_) {
    return;
  }
  // Set before configuration is tried, so an attempt that fails there uses up the one silent check
  // as well.
  hasCheckedForUpdateInformation_ = true;
  configureUpdaterIfNeeded();
  if (canCheckForUpdates()) {
    startCheck(false);
  }
}

void VornaUpdateManager::startCheck(bool interactive) {
  // Capturing plain `this` is enough here: the manager owns the checker, whose destructor cancels
  // without calling the completion.
  checker_->check([this, interactive](std::optional<std::vector<UpdateItem>> items) {
    emit canCheckForUpdatesChanged();
    onCheckFinished(interactive, items);
  });
  // The check is running by now, so listeners read `canCheckForUpdates()` as false; the emit in
  // the completion comes after the checker has cleared its mark and reads true.
  emit canCheckForUpdatesChanged();
  if (interactive) {
    // The driver is only referenced and may outlive the manager, hence the guarded pointer.
    // Cancelling drops the completion, so the change signal has to be sent from here.
    userDriver_.showCheckInProgress([self = QPointer(this)] {
      if (self) {
        self->checker_->cancel();
        emit self->canCheckForUpdatesChanged();
      }
    });
  }
}

void VornaUpdateManager::onCheckFinished(bool interactive, const std::optional<std::vector<UpdateItem>>& items) {
  const std::optional<AppVersion> running = AppVersion::parse(runningVersion_);
  // None covers two cases that are told apart below: a feed that was read but holds nothing newer,
  // even an empty list, counts as up to date, while no items or an unreadable running version
  // counts as a failed check.
  const std::optional<UpdateItem> update =
      items && running ? selectUpdate(*items, *running, skippedVersion()) : std::nullopt;
  if (update) {
    foundUpdate(*update);
  } else {
    foundNoUpdate();
  }
  if (!interactive) {
    return;
  }
  userDriver_.closeCheckInProgress();
  if (update) {
    // The item is copied into the handler because the checked list is gone by the time the user
    // decides.
    userDriver_.showUpdateFound(*update, runningVersion_, [self = QPointer(this), item = *update](UpdateChoice choice) {
      if (self) {
        self->userMadeChoice(choice, item);
      }
    });
  } else if (items && running) {
    userDriver_.showUpToDate();
  } else {
    userDriver_.showCheckFailed();
  }
}

void VornaUpdateManager::foundUpdate(const UpdateItem& item) {
  setUpdateAvailable(true, item.version);
  setConfigurationError(std::nullopt);
}

// This also runs after a failed check, so an update announced earlier is withdrawn then too.
void VornaUpdateManager::foundNoUpdate() { setUpdateAvailable(false, std::nullopt); }

void VornaUpdateManager::userMadeChoice(UpdateChoice choice, const UpdateItem& item) {
  switch (choice) {
    case UpdateChoice::skip:
      // The stored text later raises the floor in `selectUpdate`: after skipping 1.5, only
      // something above 1.5 is offered. `sync` writes it out at once.
      settings_.setValue(skippedVersionKey, item.version);
      settings_.sync();
      setUpdateAvailable(false, std::nullopt);
      break;
    case UpdateChoice::install:
      // Nothing is remembered here, so a later check offers the same version again for as long as
      // an older one is running.
      setUpdateAvailable(false, std::nullopt);
      QDesktopServices::openUrl(item.page);
      break;
    // The availability state stays set, so the update is still announced after the window has
    // closed.
    case UpdateChoice::dismiss:
      break;
  }
}

std::optional<AppVersion> VornaUpdateManager::skippedVersion() const {
  // With nothing stored the text is empty and does not parse, which means that no version is
  // skipped.
  return AppVersion::parse(settings_.value(skippedVersionKey).toString());
}

void VornaUpdateManager::setUpdateAvailable(bool available, const std::optional<QString>& version) {
  const bool availableChanged = isUpdateAvailable_ != available;
  const bool versionChanged = availableVersion_ != version;
  // Both fields are written before either signal goes out, so a slot sees a matching pair. Going
  // from 1.5 to 1.6 while an update stays available emits only `availableVersionChanged`.
  isUpdateAvailable_ = available;
  availableVersion_ = version;
  if (availableChanged) {
    emit isUpdateAvailableChanged();
  }
  if (versionChanged) {
    emit availableVersionChanged();
  }
}

void VornaUpdateManager::setConfigurationError(const std::optional<QString>& error) {
  // Repeated attempts that fail for the same reason leave the message as it was and emit nothing.
  const bool changed = configurationError_ != error;
  configurationError_ = error;
  if (changed) {
    emit configurationErrorChanged();
  }
}

}  // namespace vorna

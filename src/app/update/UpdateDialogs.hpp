#pragma once

#include <QDialog>
#include <QPointer>

#include "app/update/UpdateUserDriver.hpp"

namespace vorna {

// The update windows as small dialogs: "Checking for updates…" with Cancel, "Vorna is up to
// date.", the check failure, and the offer (`UpdateOfferDialog`). At most one is open; showing
// the next one closes the previous one without running its callback. The dialogs are windows of
// their own (not modal) because the update manager serves every main window.
class UpdateDialogs final : public UpdateUserDriver {
 public:
  UpdateDialogs() = default;
  ~UpdateDialogs() override;
  UpdateDialogs(const UpdateDialogs&) = delete;
  UpdateDialogs& operator=(const UpdateDialogs&) = delete;

  void showCheckInProgress(std::function<void()> onCancel) override;
  void closeCheckInProgress() override;
  void showUpToDate() override;
  void showCheckFailed() override;
  void showUpdateFound(const UpdateItem& item, const QString& runningVersion,
                       std::function<void(UpdateChoice)> onChoice) override;

  // The update window that is open now, or none.
  QDialog* currentWindow() const { return window_; }

 private:
  void present(QDialog* window);
  void closeCurrent();
  void showMessage(const QString& title, const QString& detail);

  QPointer<QDialog> window_;
  // The connection that reports the open window's outcome to the manager.
  QMetaObject::Connection callback_;
  bool checkInProgress_ = false;
};

}  // namespace vorna

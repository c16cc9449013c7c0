#pragma once

#include <QDialog>

#include "app/update/UpdateFeed.hpp"
#include "app/update/UpdateUserDriver.hpp"

class QPushButton;

namespace vorna {

// The offer of one update: its version, its release notes as plain text, and the three choices.
// Emits `choiceMade` once; closing the window any other way counts as "Remind Me Later".
class UpdateOfferDialog : public QDialog {
  Q_OBJECT

 public:
  UpdateOfferDialog(const UpdateItem& item, const QString& runningVersion, QWidget* parent = nullptr);

  QPushButton* skipButton() const { return skipButton_; }
  QPushButton* remindLaterButton() const { return remindLaterButton_; }
  QPushButton* openPageButton() const { return openPageButton_; }

 signals:
  void choiceMade(vorna::UpdateChoice choice);

 protected:
  void done(int result) override;

 private:
  void choose(UpdateChoice choice);

  QPushButton* skipButton_;
  QPushButton* remindLaterButton_;
  QPushButton* openPageButton_;
  bool chosen_ = false;
};

}  // namespace vorna

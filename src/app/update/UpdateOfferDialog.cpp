/*
 * Lays out the offer and reduces every way of closing it by the user to one `choiceMade` signal.
 * The buttons go through `choose`, while Escape and the window's close button reach the overridden
 * `done`. Both consult `chosen_`, so whichever comes first reports the decision and the other
 * stays silent.
 */
#include "app/update/UpdateOfferDialog.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

UpdateOfferDialog::UpdateOfferDialog(const UpdateItem& item, const QString& runningVersion, QWidget* parent)
    : QDialog(parent),
      skipButton_(new QPushButton(QStringLiteral("Skip This Version"), this)),
      remindLaterButton_(new QPushButton(QStringLiteral("Remind Me Later"), this)),
      openPageButton_(new QPushButton(QStringLiteral("Open Download Page"), this)) {
  setWindowTitle(QStringLiteral("Software Update"));
  applyDarkPalette(*this);

  // The heading in the title style, above the body-sized summary. The interface's fonts are
  // sized in pixels, so the heading takes a style's font rather than scaling a point size.
  auto* heading = new QLabel(QStringLiteral("A new version of Vorna is available"), this);
  heading->setObjectName(QStringLiteral("heading"));
  heading->setFont(textFont(TextStyle::title3, TextWeight::bold));

  // The two-argument `arg` fills both places in one pass, so a "%1" inside the version text is not
  // filled again. Version 1.5, build 31 and a running 1.4 give "Vorna 1.5 (31) is available. You
  // have 1.4."
  const QString available = QStringLiteral("Vorna %1 (%2) is available.").arg(item.version, item.build);
  const QString summary =
      runningVersion.isEmpty() ? available : available + QStringLiteral(" You have %1.").arg(runningVersion);
  auto* summaryLabel = new QLabel(summary, this);
  summaryLabel->setObjectName(QStringLiteral("summary"));
  // The version and build come from the feed; plain text keeps markup in them from being rendered.
  summaryLabel->setTextFormat(Qt::PlainText);
  summaryLabel->setWordWrap(true);

  auto* notesTitle = new QLabel(QStringLiteral("Release notes:"), this);
  auto* notes = new QPlainTextEdit(this);
  notes->setObjectName(QStringLiteral("releaseNotes"));
  notes->setReadOnly(true);
  notes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  notes->setPlainText(item.notes);
  notes->setMinimumHeight(160);

  openPageButton_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(skipButton_);
  buttons->addStretch(1);
  buttons->addWidget(remindLaterButton_);
  buttons->addWidget(openPageButton_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(20, 20, 20, 20);
  layout->setSpacing(10);
  layout->addWidget(heading);
  layout->addWidget(summaryLabel);
  layout->addSpacing(6);
  layout->addWidget(notesTitle);
  // The stretch factor gives the notes the extra height when the window grows.
  layout->addWidget(notes, 1);
  layout->addSpacing(6);
  layout->addLayout(buttons);
  resize(520, 380);

  connect(skipButton_, &QPushButton::clicked, this, [this] { choose(UpdateChoice::skip); });
  connect(remindLaterButton_, &QPushButton::clicked, this, [this] { choose(UpdateChoice::dismiss); });
  connect(openPageButton_, &QPushButton::clicked, this, [this] { choose(UpdateChoice::install); });
}

void UpdateOfferDialog::choose(UpdateChoice choice) {
  if (chosen_) {
    return;
  }
  // Set before the signal, so that a slot which closes the dialog does not cause a second report
  // from `done`.
  chosen_ = true;
  emit choiceMade(choice);
  // The choice is emitted while the dialog is still open. Skip and install end as `Accepted`,
  // "Remind Me Later" as `Rejected`.
  QDialog::done(choice == UpdateChoice::dismiss ? Rejected : Accepted);
}

// `QDialog` routes Escape and the close button through `reject` to this virtual method, so
// overriding it covers both. Hiding the dialog from code does not pass here and emits nothing.
void UpdateOfferDialog::done(int result) {
  if (!chosen_) {
    chosen_ = true;
    emit choiceMade(UpdateChoice::dismiss);
  }
  QDialog::done(result);
}

}  // namespace vorna

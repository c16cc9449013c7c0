/*
 * Builds one card and switches it between a running form and a result. The constructor creates
 * every widget once and wires buttons and keys; setValues then stores new values, and refresh
 * derives the texts, symbol and visibility from them. Cancelling only calls the owner back: the
 * card becomes a result when setValues brings isExporting false. Two things live outside the
 * values: the failure line, hidden by the next changed values, and whether Cancel is enabled,
 * restored when a run starts.
 */
#include "ui/workspace/ExportProgressOverlay.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>
#include <cmath>

#include "ui/style/Announcer.hpp"
#include "ui/style/FittedText.hpp"
#include "ui/style/ProgressBarValue.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/style/SymbolIconLabel.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/workspace/ExportedFileDragItem.hpp"
#include "ui/workspace/WorkspaceStatusBadges.hpp"

namespace vorna {

namespace {

// Shared by the bar, the file item, the failure line and the buttons, so that their edges line up.
constexpr int kRowWidth = 280;
// Whole percents: the bar moves (and tells assistive technology) once a percent.
constexpr int kBarSteps = 100;

void setTextColor(QWidget& widget, const QColor& color) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::WindowText, color);
  widget.setPalette(palette);
}

}  // namespace

// The negated test also catches NaN, which compares false with everything, so the cast to int only
// sees numbers between 0 and 100. Truncating keeps "100%" for a finished run: 0.996 gives "99%".
QString exportPercentText(double progress) {
  if (!(progress > 0)) return QStringLiteral("0%");
  if (progress >= 1) return QStringLiteral("100%");
  return QString::number(static_cast<int>(std::trunc(progress * 100))) + QLatin1Char('%');
}

ExportProgressOverlay::ExportProgressOverlay(std::function<void()> onReveal, std::function<void()> onDismiss,
                                             std::function<void()> onCancel, QWidget* parent)
    : WorkspaceOverlay(kCardWidth, parent),
      onReveal_(std::move(onReveal)),
      onDismiss_(std::move(onDismiss)),
      onCancel_(std::move(onCancel)) {
  QVBoxLayout& stack = cardLayout();
  icon_ = new SymbolIconLabel(QString(), &card());
  icon_->setIconSize(30);
  title_ = new QLabel(&card());
  title_->setObjectName(QStringLiteral("exportTitle"));
  title_->setFont(textFont(TextStyle::headline));
  title_->setAlignment(Qt::AlignCenter);
  status_ = new QLabel(&card());
  status_->setObjectName(QStringLiteral("exportStatus"));
  status_->setFont(textFont(TextStyle::caption, TextWeight::medium));
  status_->setAlignment(Qt::AlignCenter);
  status_->setWordWrap(true);
  // The text comes from outside, so characters that look like markup are shown as they are.
  status_->setTextFormat(Qt::PlainText);
  setTextColor(*status_, workspaceSecondaryTextColor());

  bar_ = new QProgressBar(&card());
  bar_->setRange(0, kBarSteps);
  bar_->setTextVisible(false);
  bar_->setFixedSize(kRowWidth, 6);
  QPalette barPalette = bar_->palette();
  barPalette.setColor(QPalette::Highlight, VornaPalette::accent());
  bar_->setPalette(barPalette);
  percent_ = new QLabel(&card());
  percent_->setObjectName(QStringLiteral("exportPercent"));
  percent_->setFont(monospacedDigitsFont(textStylePixelSize(TextStyle::caption), TextWeight::semibold));
  percent_->setAlignment(Qt::AlignCenter);
  setTextColor(*percent_, VornaPalette::accent());

  revealFailure_ = new QLabel(&card());
  revealFailure_->setObjectName(QStringLiteral("revealFailure"));
  revealFailure_->setFont(textFont(TextStyle::caption, TextWeight::medium));
  revealFailure_->setAlignment(Qt::AlignCenter);
  revealFailure_->setWordWrap(true);
  revealFailure_->setTextFormat(Qt::PlainText);
  revealFailure_->setFixedWidth(kRowWidth);
  setTextColor(*revealFailure_, VornaPalette::systemOrange());
  revealFailure_->hide();

  dragItem_ = new ExportedFileDragItem(&card());
  dragItem_->setFixedWidth(kRowWidth);

  buttons_ = new QWidget(&card());
  buttons_->setFixedWidth(kRowWidth);
  auto* row = new QHBoxLayout(buttons_);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(12);
  done_ = new StyledButton(QStringLiteral("Done"), QString(), ButtonLook::bordered, buttons_);
  openFolder_ = new StyledButton(QStringLiteral("Open Folder"), QStringLiteral("folder"), ButtonLook::borderedProminent,
                                 buttons_);
  // Equal stretch splits the row: (280 - 12) / 2 = 134 for each button. When refresh hides Open
  // Folder, Done takes the whole width.
  for (StyledButton* button : {done_, openFolder_}) {
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(button, 1);
  }
  cancel_ = new StyledButton(QStringLiteral("Cancel"), QString(), ButtonLook::bordered, &card());
  cancel_->setFixedWidth(kRowWidth);
  connect(cancel_, &QAbstractButton::clicked, this, [this] { cancel(); });
  // Escape bypasses the button, so it checks for itself that Cancel is still enabled; otherwise a
  // second Escape would call onCancel_ again.
  card().setEscapeAction([this] {
    if (values_.isExporting) {
      if (cancel_->isEnabled()) cancel();
    } else if (onDismiss_) {
      onDismiss_();
    }
  });
  card().setDefaultAction([this] {
    if (!values_.isExporting && onDismiss_) onDismiss_();
  });
  connect(done_, &QAbstractButton::clicked, this, [this] {
    if (onDismiss_) onDismiss_();
  });
  connect(openFolder_, &QAbstractButton::clicked, this, [this] {
    if (onReveal_) onReveal_();
  });

  stack.addWidget(icon_, 0, Qt::AlignHCenter);
  stack.addWidget(title_);
  stack.addWidget(status_);
  stack.addWidget(bar_, 0, Qt::AlignHCenter);
  stack.addWidget(percent_);
  stack.addWidget(dragItem_, 0, Qt::AlignHCenter);
  stack.addWidget(revealFailure_, 0, Qt::AlignHCenter);
  stack.addWidget(buttons_, 0, Qt::AlignHCenter);
  stack.addWidget(cancel_, 0, Qt::AlignHCenter);
  // setValues returns early for values equal to the defaults, so the widgets have to be filled in
  // from them here. It comes last because refresh touches every widget built above.
  refresh();
}

void ExportProgressOverlay::showRevealFailure(const std::filesystem::path& folder) {
  revealFailure_->setText(withBreakOpportunities(QStringLiteral("No file manager could open the folder ") +
                                                 QString::fromStdString(folder.string()) + QLatin1Char('.')));
  revealFailure_->show();
  relayoutCard();
  // The zero-width spaces serve only the line wrapping; they are taken out of a copy, so the
  // spoken path is unbroken and the label keeps them.
  announce(*this, revealFailure_->text().remove(QChar(0x200B)));
}

void ExportProgressOverlay::cancel() {
  // Asked once: the run ends at its next frame, and the result replaces this form. The focus
  // stays on the card meanwhile, not on what lies beneath it.
  if (cancel_->hasFocus()) card().setFocus(Qt::OtherFocusReason);
  // Disabled only after the focus has moved, since Qt passes the focus of a widget being disabled
  // on to another one. It precedes the callback so that anything the callback sets off already
  // finds Cancel disabled.
  cancel_->setEnabled(false);
  if (onCancel_) onCancel_();
}

QWidget* ExportProgressOverlay::preferredFocus() const {
  if (values_.isExporting) return cancel_;
  return done_;
}

// Equal values change nothing, so a failure line on show survives a repeated call. A NaN progress
// never equals itself, so such values are applied each time.
void ExportProgressOverlay::setValues(const ExportOverlayValues& values) {
  if (values == values_) return;
  // A new run can be cancelled again.
  const bool started = values.isExporting && !values_.isExporting;
  const bool ended = !values.isExporting && values_.isExporting;
  if (started) cancel_->setEnabled(true);
  // Stored after started and ended were worked out against the old values, and before refresh,
  // which reads only values_.
  values_ = values;
  revealFailure_->hide();
  refresh();
  // Said to a screen reader's user as the card shows it: the result. The run's start is said
  // with the focus, which the card takes ("Exporting dialog").
  if (ended) announce(*this, title_->text() + QStringLiteral(". ") + QString::fromStdString(values_.status));
}

// Safe to repeat, as everything is set from values_ alone. The order of the cases matters: running
// wins over the rest, and a cancel wins over written files. A cancelled run that wrote one file is
// titled "Export Cancelled" yet still offers Open Folder and the file to drag.
void ExportProgressOverlay::refresh() {
  const bool running = values_.isExporting;
  const bool wroteFiles = !values_.exportedVideoURLs.empty();
  if (running) {
    icon_->setSymbolName(QStringLiteral("film.stack"));
    icon_->setColor(VornaPalette::accent());
    title_->setText(QStringLiteral("Exporting"));
  } else if (values_.isCancelled) {
    // A cancel is the user's choice, not a failure.
    icon_->setSymbolName(QStringLiteral("xmark.circle"));
    icon_->setColor(workspaceSecondaryTextColor());
    title_->setText(QStringLiteral("Export Cancelled"));
  } else if (wroteFiles) {
    icon_->setSymbolName(QStringLiteral("checkmark.circle.fill"));
    icon_->setColor(VornaPalette::accent());
    title_->setText(QStringLiteral("Export Complete"));
  } else {
    icon_->setSymbolName(QStringLiteral("exclamationmark.triangle.fill"));
    icon_->setColor(VornaPalette::systemOrange());
    title_->setText(QStringLiteral("Export Failed"));
  }
  // A name set again is a change told to assistive technology: only a new one is set.
  if (card().accessibleName() != title_->text()) card().setAccessibleName(title_->text());
  status_->setText(withBreakOpportunities(QString::fromStdString(values_.status)));
  // NaN would pass through clamp unchanged, and lround has no defined result for it, so it is
  // replaced by 0 first.
  const double progress = std::isfinite(values_.progress) ? std::clamp(values_.progress, 0.0, 1.0) : 0.0;
  setProgressBarValue(*bar_, static_cast<int>(std::lround(progress * kBarSteps)));
  percent_->setText(exportPercentText(values_.progress));
  bar_->setVisible(running);
  percent_->setVisible(running);
  buttons_->setVisible(!running);
  cancel_->setVisible(running);
  // Without a file written there is nothing to show: no button that would do nothing.
  openFolder_->setVisible(wroteFiles);
  openFolder_->setEnabled(wroteFiles);
  // Emptied during a run, so files already listed in the values can't be dragged before it has
  // ended.
  dragItem_->setFiles(running ? std::vector<std::filesystem::path>{} : values_.exportedVideoURLs);
  dragItem_->setVisible(!running && wroteFiles);
  relayoutCard();
  // The result replaces the running form: the focus that was on the card goes to the result's
  // first button, as it would had the card opened with the result.
  QWidget* focus = QApplication::focusWidget();
  // Only a focus on the card itself, where cancel() may have left it, or on a child that is now
  // hidden is moved. One outside the card, or on a child still showing, stays put.
  if (!isHidden() && focus != nullptr && (focus == &card() || card().isAncestorOf(focus)) &&
      (!focus->isVisibleTo(&card()) || focus == &card())) {
    focusCard();
  }
}

}  // namespace vorna

/*
 * Builds the header row once and afterwards only pushes values into its badges. `setValues`
 * compares the new values with the stored ones, keeps them and hands each badge its part. The logo
 * reports a click through the button's signal, which the header passes on to the callback it was
 * built with.
 */
#include "ui/workspace/WorkspaceHeaderView.hpp"

#include <QHBoxLayout>
#include <QPainter>

#include "ui/style/VornaLogo.hpp"
#include "ui/workspace/WorkspaceStatusBadges.hpp"

namespace vorna {

WorkspaceLogoButton::WorkspaceLogoButton(QWidget* parent) : QAbstractButton(parent) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(QStringLiteral("Vorna"));
  setClickable(false);
}

// Mouse, focus, cursor and tooltip switch together, so a plain logo neither reacts to the pointer
// nor stops the Tab key. Clickable, it takes focus by Tab but not by a click.
void WorkspaceLogoButton::setClickable(bool clickable) {
  clickable_ = clickable;
  setAttribute(Qt::WA_TransparentForMouseEvents, !clickable);
  setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
  setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
  setToolTip(clickable ? QStringLiteral("Home") : QString());
}

QSize WorkspaceLogoButton::sizeHint() const { return {vornaLogoWidth(kHeight), kHeight}; }

void WorkspaceLogoButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setRenderHint(QPainter::Antialiasing);
  if (isDown()) painter.setOpacity(0.7);
  drawVornaLogo(painter, QRectF(rect()));
  // The ring is drawn at full opacity even while the logo is dimmed by a press. The inset of 1
  // keeps the pen, 2 wide, inside the widget, where it would otherwise be cut off.
  if (hasFocus()) {
    painter.setOpacity(1);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 6, 6);
  }
}

WorkspaceHeaderView::WorkspaceHeaderView(std::function<void()> onReturnHome, QWidget* parent)
    : QWidget(parent), onReturnHome_(std::move(onReturnHome)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  logo_ = new WorkspaceLogoButton(this);
  logo_->setClickable(static_cast<bool>(onReturnHome_));
  connect(logo_, &QAbstractButton::clicked, this, [this] {
    if (onReturnHome_) onReturnHome_();
  });
  alert_ = new CaptureAlertBadge(this);
  frameLoss_ = new CaptureAlertBadge(this);
  frameLoss_->setObjectName(QStringLiteral("frameLossBadge"));
  autosave_ = new AutosaveStatusBadge(this);
  // Where the header is narrow the autosave text gives way first (it elides down to its icon),
  // so that a capture alert or the dropped frames are read whole.
  autosave_->setMinimumWidth(48);
  recording_ = new RecordingStatusBadge(this);
  row->addWidget(logo_, 0, Qt::AlignVCenter);
  // The stretch takes the spare width: the logo stays at the leading edge and the badges at the
  // trailing one.
  row->addStretch(1);
  row->addWidget(alert_, 0, Qt::AlignVCenter);
  row->addWidget(frameLoss_, 0, Qt::AlignVCenter);
  row->addWidget(autosave_, 0, Qt::AlignVCenter);
  row->addWidget(recording_, 0, Qt::AlignVCenter);
  // The badges get the default values here because `setValues` returns early for values equal to
  // the stored ones: a first call with defaults would never reach them.
  alert_->setText(QString());
  frameLoss_->setText(QString());
  autosave_->setValues(QString(), false);
  recording_->setState(values_.state);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void WorkspaceHeaderView::setValues(const WorkspaceHeaderValues& values) {
  if (values == values_) return;
  values_ = values;
  alert_->setText(QString::fromStdString(values_.captureAlert));
  // The headline in the header, every slot's figures in its tooltip.
  const QString frameLoss = QString::fromStdString(values_.frameLoss);
  // Only the text before the first line break is shown: "A\nB\nC" gives "A", and an empty text
  // stays empty.
  frameLoss_->setText(frameLoss.section(QLatin1Char('\n'), 0, 0));
  frameLoss_->setToolTip(frameLoss);
  autosave_->setValues(QString::fromStdString(values_.autosaveStatus), values_.hasRecoveredAutosave);
  recording_->setState(values_.state, values_.isTakeStarting);
}

}  // namespace vorna

/*
 * Draws the header's capsule badges and keeps their accessible names in step with what they show.
 * Each setter returns early on equal values, otherwise stores the new ones and asks for a repaint,
 * and painting reads the stored values alone. Measuring and painting are separate code built on
 * the same font, insets and spacing, so a change to one side needs the same change on the other.
 * The alert badge also holds its accessible name back with a timer while only its figures change.
 */
#include "ui/workspace/WorkspaceStatusBadges.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/workspace/WorkspaceAnnouncements.hpp"

namespace vorna {

namespace {

constexpr double kHorizontalInset = 12;
constexpr double kVerticalInset = 8;
constexpr double kSpacing = 8;
constexpr double kDot = 8;

QFont badgeFont() { return textFont(TextStyle::caption, TextWeight::medium); }

// The capsule of a badge: `fillOpacity` white inside, white at 0.08 around.
void paintCapsule(QPainter& painter, const QRectF& bounds, double fillOpacity) {
  // A pen of width 1 is centred on its path; without the half-point inset the outer half of the
  // border would fall outside the widget and be clipped.
  const QRectF rect = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
  QPainterPath path;
  path.addRoundedRect(rect, rect.height() / 2, rect.height() / 2);
  painter.fillPath(path, VornaPalette::withOpacity(Qt::white, fillOpacity));
  painter.setPen(QPen(VornaPalette::withOpacity(Qt::white, 0.08), 1));
  painter.drawPath(path);
}

QSize badgeSize(double contentWidth, double contentHeight) {
  // Rounded up so that a lost fraction does not push the text into its ellipsis: a content 61.3
  // wide makes 85.3 with both insets, and so 86.
  return {static_cast<int>(std::ceil(contentWidth + 2 * kHorizontalInset)),
          static_cast<int>(std::ceil(contentHeight + 2 * kVerticalInset))};
}

// The size of a badge showing a symbol and then `text`.
QSize symbolBadgeSize(const QString& text) {
  const QFontMetricsF metrics(badgeFont());
  // The symbol is a square as high as the text, so the font's height stands for its width here;
  // `paintSymbolBadge` takes off the same height and spacing before the text.
  return badgeSize(metrics.height() + kSpacing + metrics.horizontalAdvance(text), metrics.height());
}

// A badge of a symbol and then `text`, both in `color`; the text is cut short with an ellipsis
// where the badge is narrower than it.
void paintSymbolBadge(QWidget& badge, const QString& symbolName, const QColor& color, const QString& text) {
  QPainter painter(&badge);
  painter.setRenderHint(QPainter::Antialiasing);
  paintCapsule(painter, badge.rect(), 0.055);
  const QFont font = badgeFont();
  const QFontMetricsF metrics(font);
  const double symbol = metrics.height();
  const QRectF content = QRectF(badge.rect()).adjusted(kHorizontalInset, 0, -kHorizontalInset, 0);
  drawSymbol(painter, QRectF(content.left(), (badge.height() - symbol) / 2, symbol, symbol), symbolName, color);
  painter.setFont(font);
  painter.setPen(color);
  const QRectF textArea = content.adjusted(symbol + kSpacing, 0, 0, 0);
  // In a badge narrower than its insets and symbol the text area's width is negative; it is held
  // at 0 before the text is cut to it.
  painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(text, Qt::ElideRight, std::max(0.0, textArea.width())));
}

}  // namespace

QColor workspaceSecondaryTextColor() { return VornaPalette::withOpacity(Qt::white, 0.55); }

QString recordingStatusLabel(RecordingState state, bool isTakeStarting) {
  // Starting wins over the state, whichever it is, so the switch is reached only once the start is
  // over.
  if (isTakeStarting) return QStringLiteral("Starting…");
  switch (state) {
    case RecordingState::idle:
      return QStringLiteral("Idle");
    case RecordingState::countdown:
      return QStringLiteral("Countdown");
    case RecordingState::recording:
      return QStringLiteral("Recording");
    case RecordingState::paused:
      return QStringLiteral("Paused");
    case RecordingState::playback:
      return QStringLiteral("Playback");
    case RecordingState::exporting:
      return QStringLiteral("Exporting");
    case RecordingState::recovery:
      return QStringLiteral("Recovery");
  }
  // The switch has no default, so that compilers can warn when a new state lacks a name; a value
  // outside the enumerators ends here with an empty string.
  return {};
}

QColor recordingStatusDotColor(RecordingState state) {
  switch (state) {
    case RecordingState::recording:
      return VornaPalette::systemRed();
    case RecordingState::paused:
      return VornaPalette::systemOrange();
    case RecordingState::playback:
      return VornaPalette::accent();
    case RecordingState::exporting:
      return VornaPalette::systemPurple();
    case RecordingState::idle:
    case RecordingState::countdown:
    case RecordingState::recovery:
      break;
  }
  return workspaceSecondaryTextColor();
}

AutosaveStatusBadge::AutosaveStatusBadge(QWidget* parent) : QWidget(parent) {
  setAccessibleRole(*this, QAccessible::StatusBar);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(QString());
}

void AutosaveStatusBadge::setValues(const QString& status, bool hasRecoveredAutosave) {
  if (status == status_ && hasRecoveredAutosave == recovered_) return;
  // The recovery flag changes only the symbol and the colour, and both symbols are drawn in the
  // same square, so the layout has to measure again only for a new text.
  const bool resized = status != status_;
  status_ = status;
  recovered_ = hasRecoveredAutosave;
  setAccessibleName(status_);
  if (resized) updateGeometry();
  update();
}

QString AutosaveStatusBadge::symbolName() const {
  return recovered_ ? QStringLiteral("arrow.clockwise.icloud") : QStringLiteral("checkmark.icloud");
}

QColor AutosaveStatusBadge::contentColor() const {
  return recovered_ ? VornaPalette::systemOrange() : workspaceSecondaryTextColor();
}

QSize AutosaveStatusBadge::sizeHint() const { return symbolBadgeSize(status_); }

void AutosaveStatusBadge::paintEvent(QPaintEvent*) { paintSymbolBadge(*this, symbolName(), contentColor(), status_); }

CaptureAlertBadge::CaptureAlertBadge(QWidget* parent) : QWidget(parent) {
  setAccessibleRole(*this, QAccessible::AlertMessage);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  renaming_ = new QTimer(this);
  renaming_->setSingleShot(true);
  renaming_->setInterval(kRenamingPause);
  // When the name lags behind the text it is brought up to date and another pause begins; when it
  // does not, the timer rests and the next change is read at once. With "Dropped 3.4%" named at 0
  // s, "3.5%" at 0.5 s and "3.6%" at 1 s both wait, and at 2 s the name becomes "Dropped 3.6%".
  connect(renaming_, &QTimer::timeout, this, [this] {
    if (accessibleName() != text_) followText();
  });
  // The text starts empty, and `setText` with an empty text would return early as unchanged, so
  // the badge has to be hidden here.
  hide();
}

void CaptureAlertBadge::followText() {
  // The name and the pause go together: each renaming restarts the timer, so the pause counts from
  // the latest one.
  setAccessibleName(text_);
  renaming_->start();
}

void CaptureAlertBadge::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  // Its figures run on while a take records ("Dropped 3.4%", "Dropped 3.5%"): the name that
  // assistive technology reads follows at once when the words change, else once the renaming
  // pause is over, with the latest figures, so that the badge floods nothing (the announcer
  // says the news) and its name ends on what it shows.
  if (statusWords(text_) != statusWords(accessibleName()) || !renaming_->isActive()) followText();
  setToolTip(text_);
  setVisible(!text_.isEmpty());
  updateGeometry();
  update();
}

QSize CaptureAlertBadge::sizeHint() const {
  const QSize whole = symbolBadgeSize(text_);
  // Only the width is capped: a text that needs 500 gets 420, and painting then cuts it to what is
  // left after the insets and the symbol.
  return {std::min(whole.width(), kMaximumWidth), whole.height()};
}

void CaptureAlertBadge::paintEvent(QPaintEvent*) {
  paintSymbolBadge(*this, QStringLiteral("exclamationmark.triangle.fill"), VornaPalette::systemOrange(), text_);
}

RecordingStatusBadge::RecordingStatusBadge(QWidget* parent) : QWidget(parent) {
  setAccessibleRole(*this, QAccessible::StatusBar);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  // The members already hold their initial values here, so the name begins as "Idle"; a first
  // `setState` to idle returns early and would not set it.
  setAccessibleName(recordingStatusLabel(state_));
}

void RecordingStatusBadge::setState(RecordingState state, bool isTakeStarting) {
  if (state == state_ && isTakeStarting == isTakeStarting_) return;
  state_ = state;
  isTakeStarting_ = isTakeStarting;
  setAccessibleName(label());
  updateGeometry();
  update();
}

QSize RecordingStatusBadge::sizeHint() const {
  // The width adds up the dot, the spacing and the label as `paintEvent` places them. The label is
  // drawn without an ellipsis, so it relies on this width being granted.
  const QFontMetricsF metrics(badgeFont());
  return badgeSize(kDot + kSpacing + metrics.horizontalAdvance(label()), metrics.height());
}

void RecordingStatusBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  paintCapsule(painter, rect(), 0.07);
  const QRectF content = QRectF(rect()).adjusted(kHorizontalInset, 0, -kHorizontalInset, 0);
  painter.setPen(Qt::NoPen);
  // While a take starts, the stored state may be one with a colour of its own, such as playback;
  // the dot stays grey to agree with the "Starting…" label.
  painter.setBrush(isTakeStarting_ ? workspaceSecondaryTextColor() : recordingStatusDotColor(state_));
  painter.drawEllipse(QRectF(content.left(), (height() - kDot) / 2, kDot, kDot));
  painter.setFont(badgeFont());
  painter.setPen(Qt::white);
  painter.drawText(content.adjusted(kDot + kSpacing, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label());
}

}  // namespace vorna

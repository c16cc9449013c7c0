/*
 * Paints one permission as a card and lets the presence of an action title decide whether it
 * behaves as a button. The constructor derives focus, tooltip and accessible name from the item,
 * which this class never changes afterwards. event keeps input away from a tile without an action,
 * and a click on one with an action is reported with the item's id. paintEvent works down the card
 * with a running y, each text starting below the measured height of the one before.
 */
#include "ui/controls/PermissionStatusTile.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "ui/controls/ControlCenterTexts.hpp"
#include "ui/controls/ControlText.hpp"
#include "ui/style/FittedText.hpp"
#include "ui/style/SymbolIcons.hpp"
#include "ui/style/TextStyles.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna {

namespace {

constexpr int kMinimumWidth = 120;

// A tile without an action is static text to accessibility, not a button to be pressed.
QAccessibleInterface* tileWithoutActionInterface(const QString&, QObject* object) {
  // Qt offers factories objects of other classes too. Null declines, so those objects and tiles
  // with an action get their interface elsewhere.
  auto* tile = qobject_cast<PermissionStatusTile*>(object);
  if (tile == nullptr || tile->hasAction()) return nullptr;
  return new QAccessibleWidget(tile, QAccessible::StaticText);
}

}  // namespace

PermissionStatusTile::PermissionStatusTile(PermissionTileItem item, QWidget* parent)
    : QAbstractButton(parent), item_(std::move(item)) {
  // One factory serves all tiles, so the static's initializer installs it just once, when the
  // first tile is made.
  static const bool accessibleAsText = [] {
    QAccessible::installFactory(&tileWithoutActionInterface);
    return true;
  }();
  Q_UNUSED(accessibleAsText);
  setFocusPolicy(hasAction() ? Qt::StrongFocus : Qt::NoFocus);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setProperty(kSymbolNameProperty, iconName());
  const QString word = permissionStatusWord(item_.status);
  // The tooltip falls back to the status word when there is no action title.
  setToolTip(item_.actionTitle.value_or(word));
  // The texts are painted, not child widgets, so the accessible name has to carry them all.
  QStringList parts{item_.title, word, item_.detail};
  if (item_.actionTitle) parts << *item_.actionTitle;
  setAccessibleName(parts.join(QStringLiteral(", ")));
  // Tested again here because click() called from code emits clicked without passing through
  // event.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (hasAction()) emit activated(item_.id);
  });
}

// Without an action the tile is no button: the pointer and the keys pass through it to its
// parent, untouched.
bool PermissionStatusTile::event(QEvent* event) {
  if (!hasAction()) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        // Ignoring the event and returning before QAbstractButton::event keeps the button from
        // going down or clicking, and Qt then offers the event to the parent.
        event->ignore();
        return false;
      default:
        break;
    }
  }
  return QAbstractButton::event(event);
}

QString PermissionStatusTile::iconName() const { return permissionTileSymbol(item_.id, item_.status); }

// Gives 120 by 116 + 2 * 12 = 140. With the fixed vertical policy the height stays at 140, however
// short the texts are.
QSize PermissionStatusTile::sizeHint() const { return {kMinimumWidth, kMinimumContentHeight + 2 * kInset}; }

QSize PermissionStatusTile::minimumSizeHint() const { return sizeHint(); }

void PermissionStatusTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor status = permissionStatusColor(item_.status);
  const bool ready = item_.status == PermissionTileStatus::ready;

  QPainterPath card;
  // The half-pixel inset centres the 1-wide stroke within the outermost pixels, so it is neither
  // clipped nor blurred along the straight edges.
  card.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  // isDown can also be set from code, so the pressed fill asks for an action as well.
  painter.fillPath(card, VornaPalette::withOpacity(Qt::white, hasAction() && isDown() ? 0.09 : 0.055));
  painter.setPen(QPen(VornaPalette::withOpacity(status, ready ? 0.38 : 0.22), 1));
  painter.drawPath(card);
  if (hasAction() && hasFocus()) {
    painter.setPen(QPen(VornaPalette::withOpacity(VornaPalette::accent(), 0.9), 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
  }

  // The content starts 12 in from each side, so a tile 120 wide leaves 96 for its texts.
  const QRectF content = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
  double y = content.top();

  // Top row: the symbol in a 24-point frame, the status word at the trailing end.
  const QFont symbolFont = textFont(TextStyle::title3, TextWeight::semibold);
  // The symbol is centred in its 24-point frame: a side of 18 is placed 3 in from the left and
  // top.
  const double symbolSide = symbolFont.pixelSize() * 1.2;
  drawSymbol(painter, QRectF(content.left() + (24 - symbolSide) / 2, y + (24 - symbolSide) / 2, symbolSide, symbolSide),
             iconName(), status);
  const QFont wordFont = textFont(TextStyle::caption2, TextWeight::bold);
  painter.setFont(wordFont);
  painter.setPen(status);
  // The word's area begins after the 24-wide symbol frame and a gap of 8, hence 32.
  painter.drawText(QRectF(content.left() + 32, y, content.width() - 32, 24), Qt::AlignRight | Qt::AlignVCenter,
                   permissionStatusWord(item_.status));
  // The top row's height and the gap below it put the title at 12 + 32 = 44. With a title 16 high,
  // the detail starts at 44 + 16 + 4 = 64.
  y += 24 + 8;

  // The title on one line, the detail on at most two; both cut at the end.
  const FittedText title = fitText(item_.title, textFont(TextStyle::caption, TextWeight::semibold), content.width(), 1);
  painter.setPen(primaryTextColor());
  drawFittedText(painter, QRectF(content.left(), y, content.width(), title.height()), Qt::AlignLeft | Qt::AlignTop,
                 title);
  y += title.height() + 4;
  const FittedText detail = fitText(item_.detail, textFont(TextStyle::caption2), content.width(), 1, 2);
  painter.setPen(secondaryTextColor());
  drawFittedText(painter, QRectF(content.left(), y, content.width(), detail.height()), Qt::AlignLeft | Qt::AlignTop,
                 detail);
  // Advances by the fitted height, so a one-line detail pulls the action up instead of leaving an
  // empty second line.
  y += detail.height();

  if (item_.actionTitle) {
    y += 8 + 4;
    const FittedText action = fitText(*item_.actionTitle, wordFont, content.width(), 1);
    painter.setPen(status);
    drawFittedText(painter, QRectF(content.left(), y, content.width(), action.height()), Qt::AlignLeft | Qt::AlignTop,
                   action);
  }
}

}  // namespace vorna

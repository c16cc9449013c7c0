/*
 * Keeps an ordered list of layout items and converts between Qt's integer sizes and the
 * double-based geometry. A derived layout takes visibleItems, measures them under a proposal
 * inside contentsBounds, and hands the resulting rectangles to applyPlacements in the same item
 * order. Adding or taking an item invalidates the layout, so that cached sizes are worked out
 * anew.
 */
#include "ui/controls/ItemListLayout.hpp"

#include <QWidget>
#include <cmath>

namespace vorna {

ItemListLayout::ItemListLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }

// takeAt gives up ownership of the item it returns, so each one is deleted here.
ItemListLayout::~ItemListLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void ItemListLayout::addItem(QLayoutItem* item) {
  items_.append(item);
  invalidate();
}

int ItemListLayout::count() const { return static_cast<int>(items_.size()); }

QLayoutItem* ItemListLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

// The caller owns the returned item. An index out of range gives null, which also ends the
// destructor's loop.
QLayoutItem* ItemListLayout::takeAt(int index) {
  if (index < 0 || index >= items_.size()) return nullptr;
  QLayoutItem* item = items_.takeAt(index);
  invalidate();
  return item;
}

QList<QLayoutItem*> ItemListLayout::visibleItems() const {
  QList<QLayoutItem*> visible;
  for (QLayoutItem* item : items_)
    if (!item->isEmpty()) visible.append(item);
  return visible;
}

// The index counts in the list passed in, not in items_, and must be in range. With a width, the
// height is asked for the rounded width, never below 0, while the returned width stays unrounded:
// 99.6 asks for the height at 100 and returns 99.6.
LayoutSize ItemListLayout::measure(const QList<QLayoutItem*>& items, std::size_t index, std::optional<double> width) {
  const QLayoutItem* item = items.at(static_cast<qsizetype>(index));
  const QSize hint = item->sizeHint();
  if (!width) return {static_cast<double>(hint.width()), static_cast<double>(hint.height())};
  const int w = static_cast<int>(std::lround(std::max(0.0, *width)));
  const int height = item->hasHeightForWidth() ? item->heightForWidth(w) : hint.height();
  return {*width, static_cast<double>(std::max(0, height))};
}

// Qt uses QWIDGETSIZE_MAX as its "no limit" width, so it must not reach the geometry as a real
// one.
std::optional<double> ItemListLayout::proposal(int width) {
  if (width >= QWIDGETSIZE_MAX) return std::nullopt;
  return static_cast<double>(width);
}

LayoutRect ItemListLayout::contentsBounds(const QRect& rect) const {
  const QMargins m = contentsMargins();
  return {static_cast<double>(rect.x() + m.left()), static_cast<double>(rect.y() + m.top()),
          static_cast<double>(rect.width() - m.left() - m.right()),
          static_cast<double>(rect.height() - m.top() - m.bottom())};
}

// Rounds up so that a fractional size is never cut: a width of 100.2 with side margins of 4 each
// becomes 109.
QSize ItemListLayout::withMargins(const LayoutSize& size) const {
  const QMargins m = contentsMargins();
  return {static_cast<int>(std::ceil(size.width)) + m.left() + m.right(),
          static_cast<int>(std::ceil(size.height)) + m.top() + m.bottom()};
}

// Adds no margins itself, so the rectangles must already start from the contentsBounds origin.
// Items and rectangles pair by index, and the surplus of the longer list is skipped.
void ItemListLayout::applyPlacements(const QList<QLayoutItem*>& items, const std::vector<LayoutRect>& rects) {
  for (qsizetype i = 0; i < items.size() && i < static_cast<qsizetype>(rects.size()); ++i) {
    const LayoutRect& r = rects[static_cast<std::size_t>(i)];
    // Edges are rounded, not sizes, so that cells that touch in points touch in pixels.
    const int left = static_cast<int>(std::lround(r.x));
    const int top = static_cast<int>(std::lround(r.y));
    const int right = static_cast<int>(std::lround(r.x + r.width));
    const int bottom = static_cast<int>(std::lround(r.y + r.height));
    // Two cells 33.5 wide from x = 0 have edges at 0, 34 and 67, so they become 34 and 33 wide and
    // still touch.
    items.at(i)->setGeometry(QRect(left, top, std::max(0, right - left), std::max(0, bottom - top)));
  }
}

}  // namespace vorna

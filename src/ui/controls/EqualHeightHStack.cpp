/*
 * Connects the equal-height row geometry to Qt's layout calls. The size queries and setGeometry
 * each collect the visible items afresh, so nothing is cached between them.
 */
#include "ui/controls/EqualHeightHStack.hpp"

namespace vorna {

EqualHeightHStack::EqualHeightHStack(double spacing, QWidget* parent) : ItemListLayout(parent), spacing_(spacing) {}

QSize EqualHeightHStack::sizeHint() const {
  const auto items = visibleItems();
  return withMargins(equalHeightRowSize(static_cast<std::size_t>(items.size()), spacing_, std::nullopt,
                                        [&](std::size_t i, std::optional<double> w) { return measure(items, i, w); }));
}

// Width 0 lets the row be squeezed regardless of its children's widths.
QSize EqualHeightHStack::minimumSize() const { return {0, heightForWidth(0)}; }

int EqualHeightHStack::heightForWidth(int width) const {
  const auto items = visibleItems();
  const QMargins m = contentsMargins();
  const auto inner = proposal(width);
  // Children share only the space inside the margins, so these come off before the width is
  // divided. No proposal stays none and asks for the natural size.
  const std::optional<double> proposed = inner ? std::optional<double>(*inner - m.left() - m.right()) : std::nullopt;
  return withMargins(equalHeightRowSize(static_cast<std::size_t>(items.size()), spacing_, proposed,
                                        [&](std::size_t i, std::optional<double> w) { return measure(items, i, w); }))
      .height();
}

void EqualHeightHStack::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const auto items = visibleItems();
  // No measuring is needed here, as each child simply takes the full height of the bounds.
  applyPlacements(items,
                  equalHeightRowPlacements(static_cast<std::size_t>(items.size()), spacing_, contentsBounds(rect)));
}

}  // namespace vorna

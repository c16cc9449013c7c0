/*
 * Connects the wrapping-row geometry to Qt's layout calls. The size queries and setGeometry use
 * the same metrics and measuring callback, and each collects the visible items afresh.
 */
#include "ui/controls/EqualWidthWrappingHStack.hpp"

namespace vorna {

EqualWidthWrappingHStack::EqualWidthWrappingHStack(WrappingMetrics metrics, QWidget* parent)
    : ItemListLayout(parent), metrics_(metrics) {}

QSize EqualWidthWrappingHStack::sizeHint() const {
  const auto items = visibleItems();
  return withMargins(wrappingSize(metrics_, static_cast<std::size_t>(items.size()), std::nullopt,
                                  [&](std::size_t i, std::optional<double> w) { return measure(items, i, w); }));
}

// One column at the minimum cell width: the narrowest the options can be shown.
QSize EqualWidthWrappingHStack::minimumSize() const { return {0, heightForWidth(0)}; }

// More width means fewer rows: with the default metrics and no margins, five items take three rows
// at width 104 (112 / 56 = 2 columns) and one row at 272 (280 / 56 = 5).
int EqualWidthWrappingHStack::heightForWidth(int width) const {
  const auto items = visibleItems();
  const QMargins m = contentsMargins();
  const auto inner = proposal(width);
  const std::optional<double> proposed = inner ? std::optional<double>(*inner - m.left() - m.right()) : std::nullopt;
  return withMargins(wrappingSize(metrics_, static_cast<std::size_t>(items.size()), proposed,
                                  [&](std::size_t i, std::optional<double> w) { return measure(items, i, w); }))
      .height();
}

void EqualWidthWrappingHStack::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const auto items = visibleItems();
  // Children are measured again during placement, because each row's height depends on its own
  // cells at their final width.
  applyPlacements(items,
                  wrappingPlacements(metrics_, static_cast<std::size_t>(items.size()), contentsBounds(rect),
                                     [&](std::size_t i, std::optional<double> w) { return measure(items, i, w); }));
}

}  // namespace vorna

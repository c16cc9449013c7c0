#pragma once

// The item list that the control center's own QLayouts share: it owns its QLayoutItems,
// measures them for the pure layout geometry, and turns placed rectangles into whole-pixel
// geometry so that neighbouring cells meet without gaps or overlaps.

#include <QLayout>
#include <QList>
#include <optional>

#include "ui/controls/ControlLayoutGeometry.hpp"

namespace vorna {

class ItemListLayout : public QLayout {
 public:
  explicit ItemListLayout(QWidget* parent = nullptr);
  ~ItemListLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }

 protected:
  // Children that are hidden take no place: the visible items, in order.
  QList<QLayoutItem*> visibleItems() const;
  // Measures the visible item `index` under a proposed width (none: its size hint).
  static LayoutSize measure(const QList<QLayoutItem*>& items, std::size_t index, std::optional<double> width);
  // A proposed width of QWIDGETSIZE_MAX or more counts as none.
  static std::optional<double> proposal(int width);
  // Gives each visible item its rectangle, offset by the layout's contents margins.
  void applyPlacements(const QList<QLayoutItem*>& items, const std::vector<LayoutRect>& rects);
  // The layout's own rectangle less its contents margins.
  LayoutRect contentsBounds(const QRect& rect) const;
  // Adds the horizontal and vertical margins to a size.
  QSize withMargins(const LayoutSize& size) const;

 private:
  QList<QLayoutItem*> items_;
};

}  // namespace vorna

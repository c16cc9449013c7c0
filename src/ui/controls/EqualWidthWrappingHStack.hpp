#pragma once

// Rows of equal-width cells, as many per row as fit at the minimum cell width, the rest
// wrapped (ControlLayoutGeometry): the split and zoom options. Its height follows its width.

#include "ui/controls/ItemListLayout.hpp"

namespace vorna {

class EqualWidthWrappingHStack : public ItemListLayout {
 public:
  explicit EqualWidthWrappingHStack(WrappingMetrics metrics = {}, QWidget* parent = nullptr);

  const WrappingMetrics& metrics() const { return metrics_; }

  QSize sizeHint() const override;
  QSize minimumSize() const override;
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;

 private:
  WrappingMetrics metrics_;
};

}  // namespace vorna

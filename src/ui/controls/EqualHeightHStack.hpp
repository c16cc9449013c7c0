#pragma once

// One row of children of equal width, each as tall as the tallest (ControlLayoutGeometry):
// the two source cards side by side. Its height follows its width.

#include "ui/controls/ItemListLayout.hpp"

namespace vorna {

class EqualHeightHStack : public ItemListLayout {
 public:
  explicit EqualHeightHStack(double spacing = 16, QWidget* parent = nullptr);

  double rowSpacing() const { return spacing_; }

  QSize sizeHint() const override;
  QSize minimumSize() const override;
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;

 private:
  double spacing_;
};

}  // namespace vorna

#include "ui/style/ProgressBarValue.hpp"

#include <QProgressBar>

namespace vorna {

void setProgressBarValue(QProgressBar& bar, int value) {
  if (bar.value() == value) return;
  // With updates off, the bar's own immediate repaint does nothing; turning them on again
  // marks the whole bar for the next update.
  const bool updates = bar.updatesEnabled();
  bar.setUpdatesEnabled(false);
  bar.setValue(value);
  bar.setUpdatesEnabled(updates);
  if (updates) bar.update();
}

}  // namespace vorna

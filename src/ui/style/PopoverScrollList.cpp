#include "ui/style/PopoverScrollList.hpp"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>

namespace vorna {

PopoverScrollList::PopoverScrollList(QWidget* column, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  // A frame around the rows, which take the focus themselves.
  setFocusPolicy(Qt::NoFocus);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setWidgetResizable(true);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  // The popover's body shows through.
  setAutoFillBackground(false);
  viewport()->setAutoFillBackground(false);
  setWidget(column);                     // which also hands the column's events to eventFilter
  column->setAutoFillBackground(false);  // after setWidget, which turns it on
}

int PopoverScrollList::columnHeight() const {
  const QWidget* column = widget();
  if (!column) return 0;
  const int width = viewport()->width() > 0 ? viewport()->width() : column->sizeHint().width();
  if (column->hasHeightForWidth()) return std::max(column->heightForWidth(width), 0);
  return std::max(column->sizeHint().height(), column->minimumSizeHint().height());
}

QSize PopoverScrollList::sizeHint() const {
  const QWidget* column = widget();
  return {column ? column->sizeHint().width() : 0, columnHeight()};
}

QSize PopoverScrollList::minimumSizeHint() const { return {0, std::min(columnHeight(), kMinimumVisibleHeight)}; }

bool PopoverScrollList::eventFilter(QObject* watched, QEvent* event) {
  // A column that grows or shrinks (rows rebuilt after a refresh) asks its popover again.
  if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::eventFilter(watched, event);
}

}  // namespace vorna

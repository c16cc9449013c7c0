#pragma once

// The two rows above the timeline area: the header (title, transport, undo and redo, the
// highlight and shortcut buttons and the status text) and the edit toolbar (trims, delete,
// the selection summary, a status that assistive technology announces, cut, clear range, In
// and Out). Both read the view's inputs on refresh() and call the view's operations or
// callbacks; neither keeps state. Buttons are named after what they do (objectName), so that
// a host or a test finds them. Main thread only.

#include <QWidget>

class QLabel;
class QPushButton;
class QHBoxLayout;

namespace vorna {

class TimelineFittedLabel;
class TimelinePlaceholderView;

class TimelineHeaderBar final : public QWidget {
  Q_OBJECT
 public:
  explicit TimelineHeaderBar(TimelinePlaceholderView& view, QWidget* parent = nullptr);
  void refresh();

 private:
  TimelinePlaceholderView& view_;
  QWidget* transport_ = nullptr;
  QWidget* history_ = nullptr;
  QPushButton* backToStart_ = nullptr;
  QPushButton* playPause_ = nullptr;
  QPushButton* undo_ = nullptr;
  QPushButton* redo_ = nullptr;
  QPushButton* highlight_ = nullptr;
  QPushButton* shortcuts_ = nullptr;
  QLabel* status_ = nullptr;
};

class TimelineEditToolbar final : public QWidget {
  Q_OBJECT
 public:
  explicit TimelineEditToolbar(TimelinePlaceholderView& view, QWidget* parent = nullptr);
  void refresh();

 private:
  TimelinePlaceholderView& view_;
  QPushButton* trimStart_ = nullptr;
  QPushButton* trimEnd_ = nullptr;
  QPushButton* delete_ = nullptr;
  TimelineFittedLabel* summary_ = nullptr;
  QPushButton* cut_ = nullptr;
  QPushButton* clearRange_ = nullptr;
  QPushButton* in_ = nullptr;
  QPushButton* out_ = nullptr;
};

}  // namespace vorna

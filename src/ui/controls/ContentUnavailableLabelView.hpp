#pragma once

// The empty state of a picker: a title (caption, semibold) over a message (caption 2,
// medium, secondary) that wraps over as many lines as it needs and is never cut; stretched
// to the full width, inset 12, on white at 0.055 with corner 8. Both texts are shown
// literally.
//
// Main thread only.

#include <QWidget>

class QLabel;

namespace vorna {

class ContentUnavailableLabelView : public QWidget {
  Q_OBJECT

 public:
  ContentUnavailableLabelView(const QString& title, const QString& message, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  QString title() const;
  QString message() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* title_;
  QLabel* message_;
};

}  // namespace vorna

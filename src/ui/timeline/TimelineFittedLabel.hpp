#pragma once

// A one-line text of the label column that shrinks to fit its width, down to a minimum scale
// of its font, and is cut with "…" below that: a lane's title (0.75) or the audio lane's
// volume text (0.72). Main thread only.

#include <QColor>
#include <QFont>
#include <QWidget>

namespace vorna {

class TimelineFittedLabel final : public QWidget {
  Q_OBJECT
 public:
  TimelineFittedLabel(QFont font, QColor colour, double minimumScale, QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  void setColour(const QColor& colour);
  // The text as drawn now, after shrinking and cutting.
  QString shownText() const;
  // The font size as drawn now.
  double shownPixelSize() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont font_;
  QColor colour_;
  double minimumScale_;
  QString text_;
};

}  // namespace vorna

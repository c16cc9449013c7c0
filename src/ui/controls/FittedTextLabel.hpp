#pragma once

// A label for text from outside or text that must fit: shown literally (never as markup),
// line breaks shown as spaces, shrunk down to a minimum scale of its font and then cut at
// the end, on at most a given number of lines.
//
// Main thread only.

#include <QColor>
#include <QWidget>

namespace vorna {

class FittedTextLabel : public QWidget {
  Q_OBJECT

 public:
  FittedTextLabel(const QFont& font, const QColor& color, double minimumScale = 1.0, int maxLines = 1,
                  QWidget* parent = nullptr);

  QString text() const { return text_; }
  void setText(const QString& text);
  void setColor(const QColor& color);
  // The lines as drawn at the current width, for tests.
  QStringList shownLines() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QColor color_;
  double minimumScale_;
  int maxLines_;
};

}  // namespace vorna

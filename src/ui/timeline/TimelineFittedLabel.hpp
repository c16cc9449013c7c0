#pragma once

// A one-line text of the timeline that shrinks to fit its width, down to a minimum scale of
// its font, and is cut with "…" below that: a lane's title (0.75), the audio lane's volume
// text (0.72) or the toolbar's selection summary (0.8). Left-aligned unless told otherwise.
// Main thread only.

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
  // Whether the label asks its layout for the room to show its text whole at the minimum
  // scale (a lane's name beside controls); otherwise it gives way entirely.
  void setKeepsWholeText(bool keeps);
  // A text the label keeps room for whatever it shows (the widest it may show), so that a
  // change of text moves nothing beside it; the room asked for is that of the wider of the
  // two. Empty: the text's own room.
  void setReservedText(const QString& text);
  // Horizontal placement of the text in the label's width (vertically it is always centred).
  void setHorizontalAlignment(Qt::Alignment alignment);
  // The text as drawn now, after shrinking and cutting.
  QString shownText() const;
  // The font size as drawn now.
  double shownPixelSize() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // The width the text or the reserved text needs in `font`, whichever is wider.
  double roomFor(const QFont& font) const;

  QFont font_;
  QColor colour_;
  double minimumScale_;
  Qt::Alignment horizontal_ = Qt::AlignLeft;
  bool keepsWholeText_ = false;
  QString text_;
  QString reservedText_;
};

}  // namespace vorna

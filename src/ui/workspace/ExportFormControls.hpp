#pragma once

// The painted pieces of the export form: a flat button on a rounded panel (the close, folder,
// preset, mode, Cancel and Export buttons), a one-line box whose text is shortened in the
// middle (the folder path), and a text of at most a few lines shortened in the middle (the
// detail values). Main thread only.

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>

namespace vorna {

// `text` laid out in at most `lines` lines of `width` (word wrap): unchanged when it fits,
// else with characters taken out of its middle for an ellipsis until it does.
QString elideMiddleToLines(const QString& text, const QFont& font, int width, int lines);

// A button drawn as a rounded panel (radius 8) filled `fill`, with an optional symbol before
// an optional title, an optional second line below, all in `foreground`. Disabled it is
// drawn whole at opacity 0.48. The whole frame is clickable.
class FormPanelButton final : public QAbstractButton {
  Q_OBJECT
 public:
  static constexpr double kDisabledOpacity = 0.48;

  FormPanelButton(QSize size, QWidget* parent = nullptr);

  void setColors(const QColor& fill, const QColor& foreground);
  void setSymbol(const QString& symbolName, double side);
  QString symbolName() const { return symbol_; }
  void setTitleFont(const QFont& font);
  // A second line under the title in its own font and colour (the preset's size).
  void setDetail(const QString& text, const QFont& font, const QColor& color);
  QString detail() const { return detail_; }
  // Tooltip and accessible name of a button without a title.
  void setHelp(const QString& help);

  QColor fill() const { return fill_; }
  QColor foreground() const { return foreground_; }

  QSize sizeHint() const override { return size_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSize size_;
  QColor fill_;
  QColor foreground_ = Qt::white;
  QString symbol_;
  double symbolSide_ = 16;
  QFont titleFont_;
  QString detail_;
  QFont detailFont_;
  QColor detailColor_;
};

// A one-line text on a panel (white 0.08, outlined white 0.08), padded 12 left and right and
// shortened in the middle when it does not fit.
class FormTextBox final : public QWidget {
  Q_OBJECT
 public:
  explicit FormTextBox(QWidget* parent = nullptr);
  void setText(const QString& text, const QColor& color);
  QString text() const { return text_; }
  QColor textColor() const { return color_; }
  // The text as drawn at the current width.
  QString shownText() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  QColor color_ = Qt::white;
};

// A text of at most `lines` lines, shortened in the middle when longer; its height follows
// its width.
class MiddleElidedLabel final : public QWidget {
  Q_OBJECT
 public:
  MiddleElidedLabel(int lines, QWidget* parent = nullptr);
  void setText(const QString& text);
  QString text() const { return text_; }
  QString shownText() const;

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int lines_;
  QString text_;
};

}  // namespace vorna

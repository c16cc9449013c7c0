#pragma once

// A symbol centred in a square tile whose whole area takes the click: a rounded rectangle
// filled with white at one opacity while usable and another while disabled. The section
// header's action (22 points, corner 6, accent) and the watermark's image tools (32 points,
// corner 8) are such tiles. Its help text is its tooltip and accessible name.
//
// Main thread only.

#include <QAbstractButton>
#include <QColor>

namespace vorna {

class IconTileButton : public QAbstractButton {
  Q_OBJECT
  Q_PROPERTY(QString symbolName READ symbolName WRITE setSymbol)

 public:
  struct Look {
    int side = 22;
    double cornerRadius = 6;
    double symbolSide = 12;
    double fillOpacity = 0.08;
    double disabledFillOpacity = 0.08;
    QColor color = Qt::white;
  };

  IconTileButton(const QString& symbolName, Look look, QWidget* parent = nullptr);

  QString symbolName() const { return symbolName_; }
  void setSymbol(const QString& symbolName);
  void setColor(const QColor& color);
  void setHelp(const QString& help);

  QSize sizeHint() const override { return {look_.side, look_.side}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbolName_;
  Look look_;
};

}  // namespace vorna

#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace vorna {

// A widget that shows one symbol icon, tinted, centred in its rectangle at the size given.
// The name is readable as the `symbolName` property.
class SymbolIconLabel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString symbolName READ symbolName WRITE setSymbolName)

 public:
  explicit SymbolIconLabel(const QString& symbolName = {}, QWidget* parent = nullptr);

  QString symbolName() const { return symbolName_; }
  void setSymbolName(const QString& name);
  void setColor(const QColor& color);
  // The icon's side in points (default 16); the widget's size hint follows it.
  void setIconSize(double side);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString symbolName_;
  QColor color_ = Qt::white;
  double side_ = 16;
};

}  // namespace vorna

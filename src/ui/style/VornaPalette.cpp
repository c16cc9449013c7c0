/*
 * Supplies the interface's colours and installs them on widgets. Fixed colours are function-local
 * constants handed out by reference, and the brand and source colours copy the standard ones
 * through their accessors, so no order of static initialisation has to be kept. darkFusionPalette
 * maps these colours to Qt's palette roles; applyDarkPalette puts the result on one window,
 * applyVornaStyle on the application together with style, font and input helpers.
 */
#include "ui/style/VornaPalette.hpp"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>

#include "ui/style/AccessibleRoles.hpp"
#include "ui/style/ReturnPressesButtons.hpp"
#include "ui/style/TextStyles.hpp"

namespace vorna {

QColor VornaPalette::rgb(double red, double green, double blue) { return QColor::fromRgbF(red, green, blue, 1.0); }

QColor VornaPalette::withOpacity(const QColor& color, double opacity) {
  QColor c = color;
  // Replaces the colour's own alpha instead of multiplying it, so a half-transparent input at
  // opacity 1 comes out opaque. The clamp keeps the value in the range setAlphaF accepts: 1.5
  // becomes 1.
  c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
  return c;
}

// The dark-appearance values of the standard colours, in 0...255 sRGB.
const QColor& VornaPalette::systemGreen() {
  static const QColor c(48, 209, 88);
  return c;
}
const QColor& VornaPalette::systemBlue() {
  static const QColor c(10, 132, 255);
  return c;
}
const QColor& VornaPalette::systemOrange() {
  static const QColor c(255, 159, 10);
  return c;
}
const QColor& VornaPalette::systemRed() {
  static const QColor c(255, 69, 58);
  return c;
}
const QColor& VornaPalette::systemPurple() {
  static const QColor c(191, 90, 242);
  return c;
}
const QColor& VornaPalette::systemCyan() {
  static const QColor c(100, 210, 255);
  return c;
}

// Returned by value, because white and black come from Qt's global colour enum and have no stored
// QColor to refer to.
QColor VornaPalette::shapeSwatch(ShapeColor color) {
  switch (color) {
    case ShapeColor::white:
      return Qt::white;
    case ShapeColor::black:
      return Qt::black;
    case ShapeColor::red:
      return systemRed();
    case ShapeColor::orange:
      return systemOrange();
    case ShapeColor::cyan:
      return systemCyan();
  }
  return Qt::white;
}
const QColor& VornaPalette::systemMint() {
  static const QColor c(99, 230, 226);
  return c;
}
const QColor& VornaPalette::systemYellow() {
  static const QColor c(255, 214, 10);
  return c;
}
const QColor& VornaPalette::disabledControlText() {
  static const QColor c(128, 128, 128);
  return c;
}

const QColor& VornaPalette::accent() {
  // A copy of the green, so changing systemGreen also changes the accent and, through it, the
  // palette's highlight and links.
  static const QColor c = systemGreen();
  return c;
}
const QColor& VornaPalette::windowBackground() {
  static const QColor c = rgb(0.035, 0.039, 0.045);
  return c;
}
const QColor& VornaPalette::panelBackground() {
  static const QColor c = rgb(0.075, 0.082, 0.095);
  return c;
}
const QColor& VornaPalette::canvasBackground() {
  static const QColor c = rgb(0.015, 0.017, 0.02);
  return c;
}
const QColor& VornaPalette::hairline() {
  // Built directly because rgb() fixes alpha at 1; 0.08 is about 20 of 255, so what lies beneath
  // shows through.
  static const QColor c = QColor::fromRgbF(1, 1, 1, 0.08f);
  return c;
}
const QColor& VornaPalette::source1() {
  static const QColor c = systemBlue();
  return c;
}
const QColor& VornaPalette::source2() {
  static const QColor c = systemGreen();
  return c;
}
const QColor& VornaPalette::warning() {
  static const QColor c = systemOrange();
  return c;
}
const QColor& VornaPalette::recording() {
  static const QColor c = rgb(1.0, 0.24, 0.34);
  return c;
}
const QColor& VornaPalette::laneViolet() {
  static const QColor c = rgb(0.58, 0.48, 0.94);
  return c;
}
const QColor& VornaPalette::laneBlue() {
  static const QColor c = rgb(0.2, 0.62, 0.92);
  return c;
}
const QColor& VornaPalette::laneTeal() {
  static const QColor c = rgb(0.16, 0.76, 0.58);
  return c;
}
const QColor& VornaPalette::laneCoral() {
  static const QColor c = rgb(0.98, 0.46, 0.32);
  return c;
}
const QColor& VornaPalette::laneAmber() {
  static const QColor c = rgb(0.95, 0.74, 0.24);
  return c;
}
const QColor& VornaPalette::highlight() {
  static const QColor c = rgb(1.0, 0.9, 0.24);
  return c;
}

QPalette darkFusionPalette() {
  QPalette p;
  const QColor text(235, 235, 240);
  const QColor secondaryText(150, 152, 160);
  const QColor button = VornaPalette::rgb(0.12, 0.13, 0.15);
  p.setColor(QPalette::Window, VornaPalette::windowBackground());
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, VornaPalette::panelBackground());
  p.setColor(QPalette::AlternateBase, button);
  p.setColor(QPalette::ToolTipBase, VornaPalette::panelBackground());
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::PlaceholderText, secondaryText);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, VornaPalette::recording());
  p.setColor(QPalette::Light, VornaPalette::rgb(0.2, 0.21, 0.24));
  p.setColor(QPalette::Midlight, VornaPalette::rgb(0.16, 0.17, 0.19));
  p.setColor(QPalette::Mid, VornaPalette::rgb(0.1, 0.11, 0.12));
  p.setColor(QPalette::Dark, VornaPalette::rgb(0.05, 0.055, 0.06));
  p.setColor(QPalette::Shadow, Qt::black);
  p.setColor(QPalette::Highlight, VornaPalette::accent());
  // Black stands out on the bright green highlight, where the near-white text colour would have
  // little contrast.
  p.setColor(QPalette::HighlightedText, Qt::black);
  p.setColor(QPalette::Link, VornaPalette::accent());
  p.setColor(QPalette::LinkVisited, VornaPalette::accent());
  // The calls above name no colour group and so fill the active, inactive and disabled groups
  // alike. This loop has to come after them, or they would overwrite the grey of disabled text.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, secondaryText);
  return p;
}

void applyDarkPalette(QWidget& window) {
  window.setPalette(darkFusionPalette());
  // Has Qt paint the palette's Window colour behind the content before the paint event.
  window.setAutoFillBackground(true);
}

void applyVornaStyle(QApplication& application) {
  // The style comes before the palette, since Qt can reset the palette when the application style
  // changes. QApplication takes ownership of the created style.
  application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  application.setPalette(darkFusionPalette());
  application.setFont(textFont(TextStyle::body));
  installReturnPressesButtons(application);
  installVornaAccessibility(application);
}

}  // namespace vorna

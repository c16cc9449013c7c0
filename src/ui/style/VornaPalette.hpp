#pragma once

// The interface's own colours, by name. Every screen takes its brand, background, source and
// timeline colours from here. The standard named colours (green, blue, orange, red, purple,
// cyan, mint, yellow, and the grey of disabled control text) are fixed opaque sRGB values
// chosen for the dark appearance the window always uses.
//
// Each colour is made on its first read and kept for the run; the first read is thread-safe
// (function-local statics), though all readers are views on the main thread.

#include <QColor>
#include <QPalette>

#include "document/ShapeEnums.hpp"

class QWidget;

class QApplication;

namespace vorna {

struct VornaPalette {
  VornaPalette() = delete;

  // The standard named colours.
  static const QColor& systemGreen();
  static const QColor& systemBlue();
  static const QColor& systemOrange();
  static const QColor& systemRed();
  static const QColor& systemPurple();
  static const QColor& systemCyan();
  static const QColor& systemMint();
  static const QColor& systemYellow();
  static const QColor& disabledControlText();
  // A shape colour as the editing views show it (swatches, the timeline's shape blocks).
  static QColor shapeSwatch(ShapeColor color);

  static const QColor& accent();            // brand and tint: the standard green
  static const QColor& windowBackground();  // behind whole screens
  static const QColor& panelBackground();   // cards, panels and sheets
  static const QColor& canvasBackground();  // the preview canvas
  static const QColor& hairline();          // white at opacity 0.08
  static const QColor& source1();           // the standard blue
  static const QColor& source2();           // the standard green
  static const QColor& warning();           // the standard orange
  static const QColor& recording();         // a fixed red, not the standard red
  static const QColor& laneViolet();
  static const QColor& laneBlue();
  static const QColor& laneTeal();
  static const QColor& laneCoral();
  static const QColor& laneAmber();
  static const QColor& highlight();

  // The opaque sRGB colour of three components from 0 to 1.
  static QColor rgb(double red, double green, double blue);

  // `color` with its alpha set to `opacity` (0...1).
  static QColor withOpacity(const QColor& color, double opacity);
};

// The dark palette of the Fusion style that the application (and every widget test) uses:
// window and base colours from the panel colours, white text, the accent as highlight.
QPalette darkFusionPalette();

// Gives a top-level window of its own (a dialog, a menu) the dark palette and fills its
// background with it, for windows shown before or without the application palette.
void applyDarkPalette(QWidget& window);

// Sets the Fusion style, the dark palette and the body text style as the application font,
// has Return press the focused button (ReturnPressesButtons.hpp) and installs the accessible
// interfaces of the custom widgets and popovers (AccessibleRoles.hpp).
void applyVornaStyle(QApplication& application);

}  // namespace vorna

#pragma once

// Drawing the interface's symbol icons: the SVG of a symbol name (SymbolIconTable) rendered
// with QtSvg at the size asked for and tinted with one colour. Rendered images are kept in
// QPixmapCache per name, pixel size and colour, so repaints cost a blit.
//
// A name the table does not know draws a visible stand-in (a crossed box in the colour) and
// is logged once per name; SymbolIconTableTest checks every name the code uses.
//
// Main thread only (QPixmapCache and the log-once set are not guarded).

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>
#include <QString>

#include "document/SourceID.hpp"

class QAbstractButton;
class QPainter;

namespace vorna {

// Whether the table knows `symbolName`.
bool hasSymbol(const QString& symbolName);

// The symbol as a square pixmap of `pixelSize` device pixels, tinted `color`; its device
// pixel ratio is `devicePixelRatio`. The SVG keeps its own aspect ratio, centred.
QPixmap symbolPixmap(const QString& symbolName, int pixelSize, const QColor& color, double devicePixelRatio = 1.0);

// Draws the symbol centred in `rect` (square of the shorter side), tinted `color`, sharp at
// the painter's device pixel ratio.
void drawSymbol(QPainter& painter, const QRectF& rect, const QString& symbolName, const QColor& color);

// An icon of the symbol for buttons and menus: `color` when enabled, the same at 40 %
// opacity when disabled.
QIcon symbolIcon(const QString& symbolName, const QColor& color, int logicalSize = 16);

// The property under which widgets keep the symbol name they show, for tests and
// accessibility tools.
inline constexpr const char* kSymbolNameProperty = "symbolName";

// Gives `button` the symbol's icon and records the name in its `symbolName` property.
void setButtonSymbol(QAbstractButton& button, const QString& symbolName, const QColor& color, int logicalSize = 16);

// The symbol that stands for a kind of source: "display", "rectangle.on.rectangle" or "video".
QString sourceKindSymbol(SourceKind kind);

}  // namespace vorna

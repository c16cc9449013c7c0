#pragma once

// The product's logo, the "vorna-logo" image (ui/style/resources/vorna-logo.svg): the
// application's mark beside the name. The home screen shows it 88 points high, the workspace
// header 50; both draw this one image, scaled to fit with its aspect ratio kept, smooth at
// any size and pixel ratio. Main thread only.

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

class QPainter;

namespace vorna {

// The logo's own size, in points: its aspect ratio.
QSizeF vornaLogoSize();

// The logo fitted into `frame` (aspect ratio kept), centred.
void drawVornaLogo(QPainter& painter, const QRectF& frame);

// The logo as an image `height` pixels high, on transparency.
QImage vornaLogoImage(int height = 100);

// The width of the logo drawn `height` points high.
int vornaLogoWidth(int height);

// The logo as a picture of a fixed height, as wide as its aspect ratio makes it; accessible
// name "Vorna".
class VornaLogoView final : public QWidget {
 public:
  explicit VornaLogoView(int height, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vorna

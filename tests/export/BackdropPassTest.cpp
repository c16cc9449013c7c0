#include <gtest/gtest.h>

#include <QPainter>
#include <cmath>
#include <random>
#include <sstream>
#include <string>

#include "export/BackdropPass.hpp"

namespace vorna {
namespace {

// Premultiplied pixels that change everywhere; `opaque` or with alpha anywhere in 0..255.
QImage pattern(QSize size, int seed, bool opaque) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  std::mt19937 random(static_cast<unsigned>(seed));
  for (int y = 0; y < size.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const int a = opaque ? 255 : static_cast<int>(random() % 256);
      const auto channel = [&] { return static_cast<int>(random() % (a + 1)); };
      const int r = channel();
      const int g = channel();
      row[x] = qRgba(r, g, channel(), a);
    }
  }
  return image;
}

struct Scene {
  QSize canvas;
  QImage blurred;
  QRectF fillRect;  // painter coordinates
  QRect band;       // painter coordinates
  QPoint move;      // the painter's whole-pixel translation
  double opacity = 0.52;
  QColor darkening = QColor::fromRgbF(0, 0, 0, 0.18);
  bool opaque = false;
};

// The backdrop as the slot painting draws it with QPainter alone.
QImage paintedByQPainter(const Scene& s, const QImage& background) {
  QImage canvas = background.copy();
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.translate(s.move);
  painter.setClipRect(s.band);
  painter.setOpacity(s.opacity);
  painter.drawImage(s.fillRect, s.blurred);
  painter.setOpacity(1);
  painter.fillRect(QRectF(s.band), s.darkening);
  return canvas;
}

// The same with the pass, the painter active on the canvas as when the drawer uses it.
QImage paintedByPass(const Scene& s, const QImage& background, bool* painted) {
  QImage canvas = background.copy();
  QPainter painter(&canvas);
  painter.translate(s.move);
  *painted = paintBackdropPass(canvas, painter.worldTransform().mapRect(s.band), painter.worldTransform(),
                               BackdropLayers{s.blurred, s.fillRect, s.opacity, s.darkening, s.opaque});
  return canvas;
}

// Where two canvases differ first, or "" when every byte is equal.
std::string firstDifference(const QImage& a, const QImage& b) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) {
        std::ostringstream out;
        out << "(" << x << "," << y << ") " << std::hex << a.pixel(x, y) << " vs " << b.pixel(x, y);
        return out.str();
      }
  return {};
}

// Many enlargements, offsets and bands, each painted both ways over a background of every
// alpha: the pass paints (it is meant for these) and gives QPainter's bytes, everywhere.
TEST(BackdropPass, GivesQPaintersBytesOverManySizesAndOffsets) {
  std::mt19937 random(23);
  const auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  const auto whole = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  int compared = 0;
  for (int i = 0; i < 300; ++i) {
    Scene s;
    s.canvas = QSize(whole(20, 260), whole(20, 200));
    const QSize small(whole(4, 60), whole(3, 40));
    s.opaque = i % 3 != 0;
    s.blurred = pattern(small, i, s.opaque);
    // An enlargement of 1 to 9 times, the fill around the band, its edges on any fraction.
    const double scale = uniform(1.0, 9.0);
    const QSizeF fill(std::max(small.width() * scale, s.canvas.width() * uniform(1.0, 1.6)),
                      std::max(small.height() * scale * uniform(1.0, 1.2), s.canvas.height() * uniform(1.0, 1.4)));
    s.move = i % 4 == 0 ? QPoint(-whole(0, 30), -whole(0, 30)) : QPoint();
    const QPointF origin(uniform(-(fill.width() - s.canvas.width()), 0),
                         uniform(-(fill.height() - s.canvas.height()), 0));
    s.fillRect = QRectF(origin - QPointF(s.move), fill);
    if (i % 5 == 0) s.fillRect.moveTopLeft(-QPointF(s.move));  // edge on the band's edge
    const int left = whole(0, s.canvas.width() - 1);
    const int top = whole(0, s.canvas.height() - 1);
    s.band = QRect(left, top, whole(1, s.canvas.width() - left), whole(1, s.canvas.height() - top)).translated(-s.move);
    if (i % 7 == 0) s.opacity = uniform(0.05, 0.95);
    if (i % 11 == 0) s.darkening = QColor::fromRgbF(uniform(0, 1), uniform(0, 1), uniform(0, 1), uniform(0, 0.9));
    const QImage background = pattern(s.canvas, 1000 + i, i % 2 == 0);

    bool painted = false;
    const QImage ours = paintedByPass(s, background, &painted);
    ASSERT_TRUE(painted) << "case " << i;
    const std::string difference = firstDifference(ours, paintedByQPainter(s, background));
    ASSERT_EQ(difference, "") << "case " << i << " fill " << s.fillRect.x() << "," << s.fillRect.y() << " "
                              << s.fillRect.width() << "x" << s.fillRect.height() << " small " << small.width() << "x"
                              << small.height();
    ++compared;
  }
  EXPECT_EQ(compared, 300);
}

// Rows longer than the engine's span pieces: the position is taken anew every 2048 pixels.
TEST(BackdropPass, GivesQPaintersBytesAlongRowsLongerThanASpanPiece) {
  Scene s;
  s.canvas = QSize(4400, 6);
  s.blurred = pattern(QSize(700, 3), 7, true);
  s.opaque = true;
  s.fillRect = QRectF(-3.3, -1.7, 4420.6, 9.9);
  s.band = QRect(5, 0, 4390, 6);
  const QImage background = pattern(s.canvas, 8, true);
  bool painted = false;
  const QImage ours = paintedByPass(s, background, &painted);
  ASSERT_TRUE(painted);
  EXPECT_EQ(firstDifference(ours, paintedByQPainter(s, background)), "");
}

// Where it cannot promise QPainter's bytes the pass paints nothing and says so.
TEST(BackdropPass, LeavesToQPainterWhatItDoesNotRepeat) {
  const QImage background = pattern(QSize(64, 48), 3, true);
  Scene base;
  base.canvas = QSize(64, 48);
  base.blurred = pattern(QSize(10, 8), 4, true);
  base.fillRect = QRectF(-2, -2, 70, 56);
  base.band = QRect(0, 30, 64, 18);
  const struct {
    const char* what;
    void (*change)(Scene&);
    QTransform world;
  } cases[] = {
      {"a shrinking fill", [](Scene& s) { s.fillRect = QRectF(-2, -2, 9, 56); }, {}},
      {"a fill that leaves part of the band", [](Scene& s) { s.fillRect = QRectF(3, -2, 70, 56); }, {}},
      {"a band beyond the canvas", [](Scene& s) { s.band = QRect(40, 30, 30, 18); }, {}},
      {"full opacity", [](Scene& s) { s.opacity = 1; }, {}},
      {"a picture of another format",
       [](Scene& s) { s.blurred = s.blurred.convertToFormat(QImage::Format_ARGB32); },
       {}},
      {"a painter moved by part of a pixel", [](Scene&) {}, QTransform::fromTranslate(0.5, 0)},
      {"a scaling painter", [](Scene&) {}, QTransform::fromScale(2, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scene s = base;
    c.change(s);
    QImage canvas = background.copy();
    EXPECT_FALSE(paintBackdropPass(canvas, s.band, c.world,
                                   BackdropLayers{s.blurred, s.fillRect, s.opacity, s.darkening, s.opaque}));
    EXPECT_EQ(canvas, background);
  }
}

}  // namespace
}  // namespace vorna

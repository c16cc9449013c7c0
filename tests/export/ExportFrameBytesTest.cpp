// The drawer's frames byte for byte: representative frames are painted and each canvas is
// compared, through a 64-bit hash of all its pixels, with the frame the drawer painted when
// every part of it was drawn by QPainter. A faster way of painting may change the work, never
// one byte of the picture. The hashes were taken with Qt 6.4's raster engine on x86-64: a
// newer Qt may paint otherwise, and then they are taken again from QPainter's frames (the
// backdrop pass and the reduction are compared with QPainter and QImage live in their own
// tests).

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "export/ExportFrameDrawer.hpp"
#include "export/ExportFramePlanner.hpp"
#include "export/ExportRenderer.hpp"
#include "export/ExportTestSupport.hpp"

namespace vorna {
namespace {

// Pictures as the file readers hand them out: opaque RGB32 at the size asked for, with a
// pattern that changes in every pixel so that any shift or rounding shows.
class PatternReader : public ExportSourceReader {
 public:
  PatternReader(double aspect, int seed) : aspect_(aspect), seed_(seed) {}

  std::optional<ExportSourceFrame> frame(double, const ExportDrawSize& drawSize) override {
    const QSize size = drawSize(aspect_);
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < size.width(); ++x)
        row[x] = qRgb((x * 3 + seed_) & 255, (y * 5 + x / 7 + seed_ * 3) & 255, ((x ^ y) + (x * y) / 97) & 255);
    }
    return ExportSourceFrame{image, aspect_};
  }

 private:
  double aspect_;
  int seed_;
};

std::uint64_t hashOf(const QImage& image) {
  std::uint64_t hash = 14695981039346656037ull;
  for (int y = 0; y < image.height(); ++y) {
    const uchar* row = image.constScanLine(y);
    for (qsizetype i = 0; i < image.width() * 4; ++i) hash = (hash ^ row[i]) * 1099511628211ull;
  }
  return hash;
}

struct FrameCase {
  const char* what;
  int width;
  int height;
  double aspect1;  // of source1's picture; source2's is 16:9
  void (*setUp)(ExportRenderRequest&);
  std::uint64_t expected;
};

ShapeClip shape(ShapeStyle style, ShapeGeometry geometry, std::int64_t order) {
  ShapeClip s;
  s.id = Uuid::random();
  s.kind = ShapeKind::rectangle;
  s.style = style;
  s.color = ShapeColor::red;
  s.geometry = geometry;
  s.startTime = 0;
  s.endTime = 5;
  s.creationOrder = order;
  return s;
}

void anchored(ExportRenderRequest& r, SourceAnchor anchor) {
  r.metadata.compositionState.source1Framing.fitMode = SourceFitMode::fit;
  r.metadata.compositionState.source1Framing.anchor = anchor;
}

const FrameCase kFrames[] = {
    {"the measured layout: screen fitted at the top, camera filled below", 1080, 1920, 16.0 / 9,
     [](ExportRenderRequest&) {}, 0xf313fc645ac0a7f1ull},
    {"wide picture fitted at the centre", 540, 960, 16.0 / 9,
     [](ExportRenderRequest& r) { anchored(r, SourceAnchor::center); }, 0xab513b47e551c90full},
    {"wide picture fitted at the bottom", 540, 960, 16.0 / 9,
     [](ExportRenderRequest& r) { anchored(r, SourceAnchor::bottomCenter); }, 0x2f7742b0e6c25878ull},
    {"tall picture fitted at the left", 540, 960, 9.0 / 19,
     [](ExportRenderRequest& r) { anchored(r, SourceAnchor::leftCenter); }, 0x32968fb6125a9218ull},
    {"tall picture fitted at the right", 540, 960, 9.0 / 19,
     [](ExportRenderRequest& r) { anchored(r, SourceAnchor::rightCenter); }, 0x284dba435a299fc7ull},
    {"tall picture fitted at the centre of an odd canvas", 541, 963, 0.4,
     [](ExportRenderRequest& r) { anchored(r, SourceAnchor::center); }, 0x00a92f220d02cbfcull},
    {"fitted picture zoomed and moved", 540, 960, 4.0 / 3,
     [](ExportRenderRequest& r) {
       anchored(r, SourceAnchor::center);
       r.metadata.compositionState.source1Zoom = ZoomLevel::oneFifty;
       r.metadata.compositionState.source1Framing.position = {0.3, -0.2};
     },
     0xf3f457be4462aa6bull},
    {"both slots filled, half and half", 540, 960, 16.0 / 9,
     [](ExportRenderRequest& r) {
       r.metadata.compositionState.source1Framing.fitMode = SourceFitMode::fill;
       r.metadata.compositionState.setPercent(SplitValue::fifty, SourceID::source1);
     },
     0xaa904aed8a301de1ull},
    {"rounded popup with a fitted picture over a filled primary", 540, 960, 16.0 / 9,
     [](ExportRenderRequest& r) {
       r.metadata.compositionState.popup = PopupState{SourceID::source2, SourceID::source1, PopupPosition::topLeft,
                                                      PopupSize::large, PopupShape::roundedRectangle};
       anchored(r, SourceAnchor::center);
     },
     0xd4381c1c893231e0ull},
    {"circle popup with a fitted picture", 540, 960, 16.0 / 9,
     [](ExportRenderRequest& r) {
       r.metadata.compositionState.popup = PopupState{SourceID::source2, SourceID::source1, PopupPosition::center,
                                                      PopupSize::medium, PopupShape::circle};
       anchored(r, SourceAnchor::topCenter);
     },
     0x630c020d955d0546ull},
    {"shapes between the layers and the watermark above", 540, 960, 16.0 / 9,
     [](ExportRenderRequest& r) {
       r.timeline.shapeClips.push_back(shape(ShapeStyle::pixelated, ShapeGeometry::frame({0.1, 0.2, 0.5, 0.3}), 0));
       r.timeline.shapeClips.push_back(shape(ShapeStyle::bordered, ShapeGeometry::frame({0.3, 0.6, 0.4, 0.2}), 1));
       r.metadata.watermarkSettings.isVisible = true;
       r.metadata.watermarkSettings.placement = WatermarkPlacement::bottomRight;
     },
     0x610b42c8fa35db4eull},
    {"solid and bordered shapes over a circle popup and the watermark", 540, 960, 16.0 / 9,
     [](ExportRenderRequest& r) {
       r.metadata.compositionState.popup = PopupState{SourceID::source2, SourceID::source1, PopupPosition::center,
                                                      PopupSize::large, PopupShape::circle};
       r.timeline.shapeClips.push_back(shape(ShapeStyle::solid, ShapeGeometry::frame({0.12, 0.31, 0.5, 0.27}), 0));
       r.timeline.shapeClips.push_back(shape(ShapeStyle::bordered, ShapeGeometry::frame({0.3, 0.6, 0.4, 0.2}), 1));
       r.metadata.watermarkSettings.isVisible = true;
       r.metadata.watermarkSettings.placement = WatermarkPlacement::topLeft;
     },
     0x524b58c0628e797cull},
};

TEST(ExportFrameBytes, FramesKeepEveryByte) {
  const QImage watermark = ExportRenderer().bundledWatermarkImage();
  for (const FrameCase& c : kFrames) {
    SCOPED_TRACE(c.what);
    ExportRenderRequest request = test::makeRequest("/tmp/unused.mp4", 10, c.width, c.height);
    c.setUp(request);
    ExportSourceReaders readers;
    readers[SourceID::source1] = std::make_unique<PatternReader>(c.aspect1, 1);
    readers[SourceID::source2] = std::make_unique<PatternReader>(16.0 / 9, 2);
    const Size canvasSize{static_cast<double>(c.width), static_cast<double>(c.height)};
    ExportFramePlanner planner(request, canvasSize, readers);
    const ExportFrameDrawer drawer(canvasSize, request.timeline.shapeClips, request.timeline.duration,
                                   request.metadata.watermarkSettings, watermark);
    QImage canvas(c.width, c.height, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::magenta);
    const ExportFrameContent content = planner.plan(1);
    drawer.draw(canvas, content);
    EXPECT_EQ(hashOf(canvas), c.expected);

    // The same frame painted a band of rows at a time, as the export paints the frames it
    // converts itself: bands of the export's height, bands that split rows a slot, popup or
    // shape edge lies on, and bands of two rows.
    if (!drawer.drawsInBands(content)) continue;
    for (const int rows : {64, 37, 2}) {
      SCOPED_TRACE(std::to_string(rows) + " rows a band");
      QImage banded(c.width, c.height, QImage::Format_ARGB32_Premultiplied);
      banded.fill(Qt::magenta);
      QImage band(c.width, rows, QImage::Format_ARGB32_Premultiplied);
      ExportBackdropBlurs blurs;
      for (int top = 0; top < c.height; top += rows) {
        QImage part(band.bits(), c.width, std::min(rows, c.height - top), band.bytesPerLine(), band.format());
        part.fill(Qt::cyan);
        drawer.drawBand(part, top, content, blurs);
        for (int y = 0; y < part.height(); ++y)
          std::copy(part.constScanLine(y), part.constScanLine(y) + 4 * c.width, banded.scanLine(top + y));
      }
      EXPECT_EQ(hashOf(banded), c.expected);
    }
  }
}

TEST(ExportFrameBytes, OnlyFramesWithAPixelatedShapeInSightNeedTheWholeCanvas) {
  ExportRenderRequest request = test::makeRequest("/tmp/unused.mp4", 10, 540, 960);
  ShapeClip pixelated = shape(ShapeStyle::pixelated, ShapeGeometry::frame({0.1, 0.2, 0.5, 0.3}), 0);
  pixelated.startTime = 2;
  pixelated.endTime = 4;
  request.timeline.shapeClips = {shape(ShapeStyle::solid, ShapeGeometry::frame({0.3, 0.6, 0.4, 0.2}), 1), pixelated};
  const ExportFrameDrawer drawer({540, 960}, request.timeline.shapeClips, request.timeline.duration,
                                 request.metadata.watermarkSettings, QImage());
  for (const auto& [time, bands] : {std::pair{1.0, true}, std::pair{3.0, false}, std::pair{4.5, true}}) {
    ExportFrameContent content;
    content.time = time;
    EXPECT_EQ(drawer.drawsInBands(content), bands) << "at " << time << " s";
  }
}

}  // namespace
}  // namespace vorna

#pragma once

// Finding a widget's pixels on the monitor as the compositor shows it: a Wayland client is not
// told where its windows are, so a test looks for them.

#include <QImage>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <optional>
#include <vector>

#include "support/WidgetGrabs.hpp"

namespace vorna::test {

// A widget's `grab` (at the widget's device pixel ratio) of a `logical` size as a monitor at
// `scale` shows it: in the monitor's pixels. At a fractional scale the widget is drawn at the
// next whole one and the compositor scales it down, as this does.
inline QImage atMonitorScale(const QPixmap& grab, QSize logical, double scale) {
  const QSize pixels(qRound(logical.width() * scale), qRound(logical.height() * scale));
  const QImage image = grab.toImage();
  return image.size() == pixels ? image : image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The mean of the channels' largest difference between `patch` and `picture` (both RGB32) at
// `at`, over every `step`th pixel; the largest possible when the patch does not lie wholly in
// the picture.
inline double meanDistance(const QImage& picture, const QImage& patch, QPoint at, int step = 1) {
  if (!QRect(QPoint(0, 0), picture.size()).contains(QRect(at, patch.size()))) return 255;
  qint64 sum = 0;
  qint64 count = 0;
  for (int y = 0; y < patch.height(); y += step) {
    const auto* shown = reinterpret_cast<const QRgb*>(picture.constScanLine(at.y() + y)) + at.x();
    const auto* wanted = reinterpret_cast<const QRgb*>(patch.constScanLine(y));
    for (int x = 0; x < patch.width(); x += step) {
      sum += colourDistance(shown[x], wanted[x]);
      ++count;
    }
  }
  return count == 0 ? 255 : double(sum) / double(count);
}

// Where `patch` shows in `picture` (its top left) nearly as it is: with a mean difference of at
// most `tolerance` over a grid of its pixels. Every place is tried, its most telling pixels
// (those that differ most from the patch's first one) first, so that a wrong place is left
// after a few of them.
inline std::optional<QPoint> findShown(const QImage& picture, const QImage& patch, double tolerance = 6) {
  constexpr std::size_t kTellingSamples = 48;
  constexpr int kTellingDistance = 40;
  const QImage whole = picture.convertToFormat(QImage::Format_RGB32);
  const QImage part = patch.convertToFormat(QImage::Format_RGB32);
  if (part.isNull() || part.width() > whole.width() || part.height() > whole.height()) return std::nullopt;
  struct Sample {
    QPoint at;
    QRgb colour;
  };
  std::vector<Sample> samples;
  const QRgb first = part.pixel(0, 0);
  for (int y = 0; y < part.height(); y += 2) {
    for (int x = 0; x < part.width(); x += 2) samples.push_back({QPoint(x, y), part.pixel(x, y)});
  }
  std::stable_sort(samples.begin(), samples.end(), [&](const Sample& a, const Sample& b) {
    return colourDistance(a.colour, first) > colourDistance(b.colour, first);
  });
  const qint64 limit = static_cast<qint64>(tolerance * double(samples.size()));
  std::optional<QPoint> found;
  qint64 best = limit + 1;
  for (int y = 0; y + part.height() <= whole.height(); ++y) {
    for (int x = 0; x + part.width() <= whole.width(); ++x) {
      qint64 sum = 0;
      for (std::size_t i = 0; i < samples.size(); ++i) {
        const Sample& sample = samples[i];
        const auto* row = reinterpret_cast<const QRgb*>(whole.constScanLine(y + sample.at.y()));
        const int distance = colourDistance(row[x + sample.at.x()], sample.colour);
        sum += distance;
        // Where the patch shows, its most telling pixels show as they are.
        if (sum >= best || (i < kTellingSamples && distance > kTellingDistance)) {
          sum = best;
          break;
        }
      }
      if (sum < best) {
        best = sum;
        found = QPoint(x, y);
      }
    }
  }
  return found;
}

}  // namespace vorna::test

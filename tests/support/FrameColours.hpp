#pragma once

// The colours of a decoded frame against those painted: each channel within the margin that a
// take's encoding leaves.

#include <QImage>
#include <QRgb>
#include <cstdlib>

#include "support/MediaProbe.hpp"

namespace vorna::test {

inline bool nearChannel(int value, int expected, int margin = 24) { return std::abs(value - expected) <= margin; }

inline bool shows(QRgb pixel, QRgb expected) {
  return nearChannel(qRed(pixel), qRed(expected)) && nearChannel(qGreen(pixel), qGreen(expected)) &&
         nearChannel(qBlue(pixel), qBlue(expected));
}

inline bool shows(const DecodedFrame& frame, int x, int y, QRgb expected) {
  return shows(qRgb(frame.r(x, y), frame.g(x, y), frame.b(x, y)), expected);
}

// The frame as an image, to save for a developer to look at.
inline QImage imageOf(const DecodedFrame& frame) {
  return QImage(frame.rgb.data(), frame.width, frame.height, frame.width * 3, QImage::Format_RGB888).copy();
}

}  // namespace vorna::test

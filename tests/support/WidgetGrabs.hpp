#pragma once

// Grabs of widgets in the tests: kept for a developer to look at, and probed by colour.

#include <QDir>
#include <QImage>
#include <QString>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace vorna::test {

// Writes `image` as NAME.png into the folder that VORNA_SAVE_GRABS names (made when it is
// missing), and nowhere when that is not set, so that a test run leaves no pictures behind.
inline void saveGrabForReview(const QImage& image, const QString& name) {
  const QString folder = qEnvironmentVariable("VORNA_SAVE_GRABS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The widget is grabbed only when the picture is to be kept.
inline void saveGrabForReview(QWidget& widget, const QString& name) {
  if (qEnvironmentVariableIsEmpty("VORNA_SAVE_GRABS")) return;
  saveGrabForReview(widget.grab().toImage(), name);
}

// The largest difference of the three channels.
inline int colourDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace vorna::test

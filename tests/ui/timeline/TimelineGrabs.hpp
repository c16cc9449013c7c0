#pragma once

// Grabs of the timeline's widgets: saved for a developer to look at, and compared by colour.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <algorithm>
#include <cstdlib>

namespace vorna::test {

// Writes `image` as `name`.png into the folder named by VORNA_SAVE_GRABS, when it is set.
inline void saveGrabForReview(const QImage& image, const char* name) {
  const QByteArray folder = qgetenv("VORNA_SAVE_GRABS");
  if (!folder.isEmpty()) image.save(QString::fromLocal8Bit(folder) + "/" + name + ".png");
}

// The largest difference of the three channels.
inline int channelDistance(QRgb a, QRgb b) {
  return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

}  // namespace vorna::test

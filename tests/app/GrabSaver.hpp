#pragma once

#include <QDir>
#include <QImage>
#include <QWidget>

namespace vorna::test {

// Saves `image` as NAME.png into the folder named by VORNA_SAVE_GRABS, when set, so that a
// person can look at the screen the test drove.
inline void saveGrab(const QImage& image, const QString& name) {
  const QString folder = qEnvironmentVariable("VORNA_SAVE_GRABS");
  if (!folder.isEmpty()) {
    QDir().mkpath(folder);
    image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
  }
}
inline void saveGrab(QWidget& widget, const QString& name) {
  if (qEnvironmentVariableIsSet("VORNA_SAVE_GRABS")) saveGrab(widget.grab().toImage(), name);
}

}  // namespace vorna::test

#pragma once

#include <QDir>
#include <QWidget>

namespace vorna::test {

// Saves a grab of `widget` as NAME.png into the folder named by VORNA_TEST_GRAB_DIR, when set,
// so that a person can look at the screen the test drove.
inline void saveGrab(QWidget& widget, const QString& name) {
  const QString folder = qEnvironmentVariable("VORNA_TEST_GRAB_DIR");
  if (!folder.isEmpty()) {
    QDir().mkpath(folder);
    widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
  }
}

}  // namespace vorna::test

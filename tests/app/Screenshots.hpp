#pragma once

// The screenshots that the application's AppStream metainfo names (home, workspace, export),
// grabbed from the real application in the tests that bring it to each screen. Every run
// writes them as NAME.png into the build's screenshots folder, whole, for the release to
// publish at the metainfo's addresses.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QSaveFile>
#include <QWidget>

#include "support/BuildPaths.hpp"

namespace vorna::test {

inline void saveScreenshot(QWidget& window, const QString& name) {
  const QDir folder(QString::fromStdString(screenshotFolder()));
  ASSERT_TRUE(QDir().mkpath(folder.path()));
  const QImage image = window.grab().toImage();
  QSaveFile file(folder.filePath(name + QStringLiteral(".png")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  ASSERT_TRUE(image.save(&file, "PNG"));
  EXPECT_TRUE(file.commit()) << name.toStdString();
}

}  // namespace vorna::test

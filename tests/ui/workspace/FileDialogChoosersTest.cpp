#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <functional>

#include "support/TempDir.hpp"
#include "ui/workspace/FileDialogChoosers.hpp"

namespace vorna {
namespace {

using test::TempDirTest;

// Runs `act` on the modal file dialog as soon as one is shown.
void onModalDialog(std::function<void(QFileDialog&)> act) {
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
      poll->stop();
      poll->deleteLater();
      act(*dialog);
    }
  });
  poll->start(20);
}

TEST_F(TempDirTest, TheExportFolderChooserOffersFoldersOnlyAndReturnsTheChosenOne) {
  std::filesystem::create_directories(dir / "Exports");
  QWidget window;
  window.show();
  FileDialogChoosers choosers(&window);

  QString title, accept;
  QFileDialog::FileMode mode{};
  bool dirsOnly = false, readOnly = true;
  onModalDialog([&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    accept = dialog.labelText(QFileDialog::Accept);
    mode = dialog.fileMode();
    dirsOnly = dialog.testOption(QFileDialog::ShowDirsOnly);
    readOnly = dialog.testOption(QFileDialog::ReadOnly);
    dialog.setDirectory(QString::fromStdString(dir.path().string()));
    dialog.selectFile(QString::fromStdString((dir / "Exports").string()));
    static_cast<QDialog&>(dialog).accept();
  });
  EXPECT_EQ(choosers.chooseExportFolder(), dir / "Exports");
  EXPECT_EQ(title, "Choose Export Folder");
  EXPECT_EQ(accept, "Export");
  EXPECT_EQ(mode, QFileDialog::Directory);
  EXPECT_TRUE(dirsOnly);
  EXPECT_FALSE(readOnly);

  onModalDialog([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_FALSE(choosers.chooseExportFolder());
}

TEST_F(TempDirTest, TheWatermarkChooserOffersOneExistingImageFile) {
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(Qt::red);
  ASSERT_TRUE(image.save(QString::fromStdString((dir / "Logo.png").string())));
  FileDialogChoosers choosers;

  QString title, accept;
  QStringList filters;
  QFileDialog::FileMode mode{};
  onModalDialog([&](QFileDialog& dialog) {
    title = dialog.windowTitle();
    accept = dialog.labelText(QFileDialog::Accept);
    mode = dialog.fileMode();
    filters = dialog.nameFilters();
    dialog.setDirectory(QString::fromStdString(dir.path().string()));
    dialog.selectFile(QStringLiteral("Logo.png"));
    static_cast<QDialog&>(dialog).accept();
  });
  EXPECT_EQ(choosers.chooseWatermarkImage(), dir / "Logo.png");
  EXPECT_EQ(title, "Choose Watermark Image");
  EXPECT_EQ(accept, "Choose");
  EXPECT_EQ(mode, QFileDialog::ExistingFile);
  ASSERT_EQ(filters.size(), 1);
  EXPECT_TRUE(filters[0].startsWith("Images (")) << filters[0].toStdString();
  EXPECT_TRUE(filters[0].contains("*.png"));
  EXPECT_TRUE(filters[0].contains("*.jpg"));

  // A parent closed while the chooser is open: cancelled, nothing left behind.
  auto* window = new QWidget;
  window->show();
  FileDialogChoosers owned(window);
  onModalDialog([window](QFileDialog&) { delete window; });
  EXPECT_FALSE(owned.chooseWatermarkImage());
}

}  // namespace
}  // namespace vorna

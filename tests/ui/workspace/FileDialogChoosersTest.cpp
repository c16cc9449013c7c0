/*
 * Runs the export folder and watermark image choosers against real Qt file dialogs and checks both
 * how each dialog is set up and what path comes back. Waiting for a chooser blocks the test in an
 * event loop, so each test first arms a handler through onModalDialog and only then starts the
 * chooser. The handler runs inside that loop, copies the dialog's settings into locals and accepts
 * or rejects it, which ends the wait. The copied values are checked afterwards, when the dialog is
 * closed.
 */
#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <functional>

#include "support/ScopedEnvironment.hpp"
#include "support/TempDir.hpp"
#include "ui/workspace/FileDialogChoosers.hpp"

namespace vorna {
namespace {

using test::TempDirTest;

// Runs `act` on the modal file dialog as soon as one is shown.
void onModalDialog(std::function<void(QFileDialog&)> act) {
  // On the heap because this function returns before a dialog exists; the timer ticks later, in
  // the event loop that the chooser's wait runs.
  auto* poll = new QTimer;
  QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
      // Stopping before `act` makes the handler run once per arming. Deletion is deferred because
      // the timer is still emitting its signal here, and `act` comes last because it may destroy
      // the dialog.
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
  // These start at values the checks below reject, so a handler that never ran cannot pass for a
  // well configured dialog.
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
    // QFileDialog makes accept() protected, while QDialog has it public; the virtual call through
    // the base still runs the file dialog's own version.
    static_cast<QDialog&>(dialog).accept();
  });
  EXPECT_EQ(QCoro::waitFor(choosers.chooseExportFolder(dir.path())), dir / "Exports");
  EXPECT_EQ(title, "Choose Export Folder");
  EXPECT_EQ(accept, "Export");
  EXPECT_EQ(mode, QFileDialog::Directory);
  EXPECT_TRUE(dirsOnly);
  EXPECT_FALSE(readOnly);

  // Arming is good for one dialog, so the second chooser call needs a handler of its own.
  onModalDialog([](QFileDialog& dialog) { dialog.reject(); });
  EXPECT_FALSE(QCoro::waitFor(choosers.chooseExportFolder(dir.path())));
}

// Where a chooser opens, read from the real dialog as it is shown.
QString startFolderOf(const std::function<void()>& open) {
  QString folder;
  onModalDialog([&](QFileDialog& dialog) {
    folder = dialog.directory().absolutePath();
    dialog.reject();
  });
  // Returns only once the handler has rejected the dialog, so `folder` is filled by then, and
  // `open` has to expect an empty result.
  open();
  return folder;
}

TEST_F(TempDirTest, TheChoosersOpenInTheExportFolderAndInThePictures) {
  // With HOME in the temp directory and no XDG_CONFIG_HOME, the desktop's folder settings come
  // from the .config/user-dirs.dirs written below, not from the machine running the test.
  test::ScopedEnvironment home{"HOME", dir.path().string()};
  test::ScopedEnvironment configHome{"XDG_CONFIG_HOME", std::nullopt};
  std::filesystem::create_directories(dir / "Exports");
  FileDialogChoosers choosers;
  const auto folder = [](const std::filesystem::path& path) { return QString::fromStdString(path.string()); };

  struct ExportCase {
    const char* what;
    std::optional<std::filesystem::path> current;
    std::filesystem::path start;
  };
  // Only Exports exists on disk, so for Exports/2026/May the search has to climb past two missing
  // levels, May and then 2026.
  const ExportCase exportCases[] = {
      {"the current export folder", dir / "Exports", dir / "Exports"},
      {"a folder not made yet: the nearest folder above it", dir / "Exports/2026/May", dir / "Exports"},
      {"no folder: the home folder", std::nullopt, dir.path()},
  };
  for (const ExportCase& c : exportCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(startFolderOf([&] { EXPECT_FALSE(QCoro::waitFor(choosers.chooseExportFolder(c.current))); }),
              folder(c.start));
  }

  // The pictures folder the desktop names, once it is there; the home folder before.
  test::writeFile(dir / ".config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
  EXPECT_EQ(startFolderOf([&] { EXPECT_FALSE(QCoro::waitFor(choosers.chooseWatermarkImage())); }), folder(dir.path()));
  std::filesystem::create_directories(dir / "Bilder");
  // The same chooser object now gives another answer, so the pictures folder has to be looked up
  // at each call, not once at construction.
  EXPECT_EQ(startFolderOf([&] { EXPECT_FALSE(QCoro::waitFor(choosers.chooseWatermarkImage())); }),
            folder(dir / "Bilder"));
}

TEST_F(TempDirTest, TheWatermarkChooserOffersOneExistingImageFile) {
  // ExistingFile mode accepts only a file that is really there, so the image must be on disk
  // before the dialog selects it.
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
  EXPECT_EQ(QCoro::waitFor(choosers.chooseWatermarkImage()), dir / "Logo.png");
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
  // `owned` outlives the window it was given. The handler answers nothing, so deleting the parent
  // alone has to end the wait with an empty result.
  FileDialogChoosers owned(window);
  onModalDialog([window](QFileDialog&) { delete window; });
  EXPECT_FALSE(QCoro::waitFor(owned.chooseWatermarkImage()));
}

}  // namespace
}  // namespace vorna

#pragma once

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "../document/FaultInjectingFileSystem.hpp"
#include "../document/PackageFixtures.hpp"
#include "UpdateTestFixture.hpp"
#include "app/home/HomeScreen.hpp"
#include "app/home/ProjectCard.hpp"
#include "app/home/ProjectGrid.hpp"
#include "concurrency/StoppedThreads.hpp"
#include "document/ProjectLibraryStore.hpp"
#include "workspace/FileRevealer.hpp"

namespace vorna::test {

// Records what the screen asked to reveal.
class RecordingRevealer final : public FileRevealer {
 public:
  void reveal(const std::vector<std::filesystem::path>& files) override { revealed.push_back(files); }
  std::vector<std::vector<std::filesystem::path>> revealed;
};

// A real library in a temporary folder (on the fault-injecting file system), the real update
// manager, and the home screen shown at 1,280 x 800 under the X server.
class HomeScreenTest : public UpdateTestFixture {
 protected:
  std::shared_ptr<FaultInjectingFileSystem> files = std::make_shared<FaultInjectingFileSystem>();
  std::shared_ptr<ProjectLibraryStore> store = std::make_shared<ProjectLibraryStore>(files, dir.path() / "Vorna");
  std::unique_ptr<VornaUpdateManager> updateManager = makeManager();
  RecordingRevealer revealer;
  std::vector<std::filesystem::path> opened;
  // Outlives the screens, as the application's does.
  std::shared_ptr<StoppedThreads> stoppedListings = std::make_shared<StoppedThreads>(std::chrono::seconds(10));
  std::unique_ptr<HomeScreen> screen;

  // Saves a project with recorded content as "<id>.vorna", `minutesAgo` old.
  std::filesystem::path savePackage(const std::string& id, const std::string& name, int age = 0) {
    const auto package = store->projectsDirectoryURL() / (id + ".vorna");
    ProjectStorageManager(package, files).save(recordedSnapshot(name, Date(1797066300 - age * 60)));
    return package;
  }

  // Shows the screen and, unless told otherwise, waits for its first listing.
  void show(std::shared_ptr<ProjectLibraryStore> library, FileRevealer& using_, bool waitForListing = true) {
    screen =
        std::make_unique<HomeScreen>(std::move(library), *updateManager, info, using_, stoppedListings,
                                     [this](ProjectStorageManager storage) { opened.push_back(storage.packageURL()); });
    screen->resize(1280, 800);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    // Other tests' windows share the test X server and may hold the focus for a moment:
    // clicks reach the screen either way, so activation is asked for but not required.
    screen->activateWindow();
    static_cast<void>(QTest::qWaitForWindowActive(screen.get(), 2000));
    QTest::qWait(20);
    if (waitForListing) settle();
  }
  // Waits for the listing the screen runs on a thread of its own to bring its rows.
  void settle() const {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->isListing(); }, 20000)) << "the listing never ended";
    // The rows came in through the queue; the grid and its scroll area lay themselves out through
    // posted layout requests, which the user sees on the next paint.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
  void show() { show(store, revealer); }

  ProjectCard* card(const std::string& id) const { return screen->grid()->cardFor(id); }

  static void click(QWidget* widget, QPoint at = {}) {
    ASSERT_NE(widget, nullptr);
    ASSERT_TRUE(widget->isVisible());
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
  }
  // A click on the card's body (its preview), away from its buttons.
  void clickCard(const std::string& id) {
    ProjectCard* target = card(id);
    ASSERT_NE(target, nullptr);
    click(target, QPoint(target->width() / 3, target->width() / 4));
  }

  static QPushButton* button(QMessageBox* box, const QString& text) {
    for (QAbstractButton* candidate : box->buttons()) {
      if (candidate->text() == text) return static_cast<QPushButton*>(candidate);
    }
    return nullptr;
  }

  // Waits for the error alert and returns its text.
  QString alertText() {
    if (!QTest::qWaitFor([&] { return screen->errorAlert() && screen->errorAlert()->isVisible(); }, 5000)) {
      return QStringLiteral("<no alert>");
    }
    return screen->errorAlert()->text();
  }
  void answerAlert() {
    click(button(screen->errorAlert(), QStringLiteral("OK")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->errorMessage().has_value(); }, 5000));
  }

  std::vector<std::string> listedIDs() const {
    std::vector<std::string> ids;
    for (const auto& project : screen->projects()) ids.push_back(project.id);
    return ids;
  }
};

}  // namespace vorna::test

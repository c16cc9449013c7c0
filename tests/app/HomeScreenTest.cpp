#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <thread>

#include "HomeScreenFixture.hpp"
#include "app/home/HomePanels.hpp"
#include "app/legal/VornaLegalDocumentSheet.hpp"
#include "app/legal/VornaLegalSupportMenu.hpp"
#include "support/PrivateSessionBus.hpp"
#include "support/RecordingFileManager.hpp"
#include "support/WidgetGrabs.hpp"
#include "ui/style/InWindowSheet.hpp"
#include "ui/style/VornaPalette.hpp"
#include "ui/workspace/DBusFileRevealer.hpp"

namespace vorna::test {
namespace {

namespace fs = std::filesystem;

// "p<index>", built by appending: GCC 12 reports a false -Wrestrict for "p" + string at -O2.
std::string numberedID(int index) {
  std::string id = "p";
  id += std::to_string(index);
  return id;
}

TEST_F(HomeScreenTest, AnEmptyLibraryOffersCreationAndHandsOverTheNewPackage) {
  show();
  EXPECT_TRUE(screen->emptyStatePanel()->isVisible());
  EXPECT_FALSE(screen->countPill()->isVisible());
  EXPECT_FALSE(screen->selectionToolbar()->isVisible());
  EXPECT_FALSE(screen->grid()->isVisible());
  EXPECT_GT(screen->emptyStatePanel()->mapTo(screen.get(), QPoint()).y(),
            screen->createButton()->mapTo(screen.get(), QPoint()).y());
  EXPECT_EQ(screen->minimumSize(), QSize(980, 680));
  saveGrabForReview(*screen, QStringLiteral("home-empty"));

  click(screen->createButton());
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].parent_path(), store->projectsDirectoryURL());
  EXPECT_EQ(opened[0].extension(), ".vorna");
  EXPECT_TRUE(Uuid::parse(opened[0].stem().string()).has_value()) << opened[0];
  EXPECT_TRUE(fs::is_directory(opened[0]));
}

TEST_F(HomeScreenTest, TheHeaderShowsTheLogoImage) {
  show();
  QWidget* logo = screen->logo();
  ASSERT_NE(logo, nullptr);
  EXPECT_EQ(logo->height(), HomeScreen::kLogoHeight);
  EXPECT_EQ(logo->accessibleName(), QStringLiteral("Vorna"));
  EXPECT_GT(logo->width(), 3 * logo->height()) << "the mark and the name beside it";
  const QImage grab = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
  saveGrabForReview(grab, QStringLiteral("home-logo"));

  // The mark: the accent square with its white V; then the name in white.
  const QPoint origin = logo->mapTo(screen.get(), QPoint());
  const int h = logo->height();
  const auto at = [&](double x, double y) { return grab.pixel(origin + QPoint(int(x * h), int(y * h))); };
  EXPECT_LE(colourDistance(at(0.5, 0.12), VornaPalette::accent().rgb()), 24) << "the mark's square";
  EXPECT_LE(colourDistance(at(0.32, 0.28), qRgb(255, 255, 255)), 24) << "the mark's V";
  int white = 0;
  for (int y = 0; y < h; ++y)
    for (int x = int(1.3 * h); x < logo->width(); ++x)
      if (colourDistance(grab.pixel(origin + QPoint(x, y)), qRgb(255, 255, 255)) < 30) ++white;
  EXPECT_GT(white, h * h / 2) << "the name";
}

TEST_F(HomeScreenTest, TheProjectsScrollBarShowsOnlyWhenTheProjectsDoNotFit) {
  struct Case {
    const char* what;
    int projects;
    bool scrolls;
  };
  const Case cases[] = {{"none", 0, false}, {"three", 3, false}, {"sixty", 60, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int index = 0; index < c.projects; ++index) savePackage(numberedID(index), "P", index);
    show();
    QTRY_COMPARE(int(screen->projects().size()), c.projects);
    QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
    EXPECT_EQ(bar->isVisible(), c.scrolls);
    // Where the scroll bar would stand, the window background shows through when it does not.
    const QImage grab = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
    saveGrabForReview(grab, QStringLiteral("home-scrolling-") + QString::fromLatin1(c.what));
    const QPoint edge(screen->width() - 5, screen->height() - 40);
    EXPECT_EQ(colourDistance(grab.pixel(edge), VornaPalette::windowBackground().rgb()) <= 3, !c.scrolls)
        << QColor(grab.pixel(edge)).name().toStdString();
    screen.reset();
    fs::remove_all(store->projectsDirectoryURL());
  }
}

TEST_F(HomeScreenTest, ACardClickOpensItsPackageAndListsNewestFirst) {
  savePackage("older", "Older", 30);
  savePackage("newer", "Newer", 0);
  savePackage("oldest", "Oldest", 90);
  show();
  EXPECT_EQ(listedIDs(), (std::vector<std::string>{"newer", "older", "oldest"}));
  EXPECT_EQ(screen->countPill()->text(), QStringLiteral("3"));
  EXPECT_TRUE(screen->countPill()->isVisible());
  EXPECT_FALSE(screen->emptyStatePanel()->isVisible());
  saveGrabForReview(*screen, QStringLiteral("home-three"));

  clickCard("older");
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], store->projectsDirectoryURL() / "older.vorna");
}

// The listing reads the packages on a thread of its own: while one takes long to read (a read
// held here, as a document of hundreds of megabytes or a stalled disk would), the screen is
// painted and answers, shows neither cards nor the empty state, and the card comes once the
// read is done.
TEST_F(HomeScreenTest, TheScreenAnswersWhileTheListingReadsAPackage) {
  savePackage("slow", "Slow", 0);
  std::atomic<bool> reading = false, released = false, heldTooLong = false;
  files->raiseOn(
      FileOperation::readFile, [](const fs::path& p) { return p.parent_path().filename() == "slow.vorna"; },
      [&] {
        reading = true;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!released) {
          if (std::chrono::steady_clock::now() > deadline) {
            heldTooLong = true;
            return;
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      });
  show(store, revealer, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return reading.load(); }, 5000));
  QTest::qWait(50);
  EXPECT_FALSE(heldTooLong) << "the main thread waited for the read";
  EXPECT_TRUE(screen->isListing());
  EXPECT_FALSE(screen->emptyStatePanel()->isVisible()) << "nothing is known yet";
  EXPECT_FALSE(screen->grid()->isVisible());
  EXPECT_TRUE(screen->createButton()->isVisible());
  const QImage grab = screen->grab().toImage();
  saveGrabForReview(grab, QStringLiteral("home-listing"));
  EXPECT_FALSE(grab.isNull());

  released = true;
  settle();
  EXPECT_FALSE(heldTooLong);
  EXPECT_EQ(listedIDs(), std::vector<std::string>{"slow"});
  EXPECT_NE(card("slow"), nullptr);
}

// Opening or creating a project stops a listing that is reading a package (a document of
// hundreds of megabytes, a stalled disk: a read held here) without waiting for that read: the
// project is handed over while the read is still held, and the screen, which goes right after
// the hand-over, goes while the read is still held too. Once the read goes on, the stopped
// listing deletes nothing (the package it reads holds nothing to keep, which a listing that
// runs to its end deletes), and its thread is joined by the owner of stopped listings.
TEST_F(HomeScreenTest, OpenAndCreateDoNotWaitForTheReadOfAListing) {
  savePackage("project", "Project", 0);
  const fs::path empty = store->projectsDirectoryURL() / "empty.vorna";
  const auto saveEmpty = [&] {
    ProjectStorageManager(empty, files).save(emptySnapshot("Empty", Date(1797066300 - 600)));
  };
  std::atomic<bool> reading = false, held = false, released = false;
  const auto holdReads = [&] {
    reading = false;
    released = false;
    files->clearFailures();
    files->raiseOn(
        FileOperation::readFile, [](const fs::path& p) { return p.parent_path().filename() == "empty.vorna"; },
        [&] {
          reading = true;
          held = true;
          // Held until released, or for three seconds at most: a screen that waits for the
          // read goes on after that.
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
          while (!released && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          held = false;
        });
  };
  const struct {
    const char* what;
    std::function<void()> act;
  } actions[] = {
      {"Open", [&] { clickCard("project"); }},
      {"Create", [&] { click(screen->createButton()); }},
  };
  for (const auto& action : actions) {
    SCOPED_TRACE(action.what);
    const bool opening = std::string(action.what) == "Open";
    saveEmpty();
    if (opening) {
      files->clearFailures();
    } else {
      holdReads();
    }
    opened.clear();
    bool handedOverWhileHeld = false;
    screen = std::make_unique<HomeScreen>(store, *updateManager, info, revealer, stoppedListings,
                                          [&](ProjectStorageManager storage) {
                                            handedOverWhileHeld = held;
                                            opened.push_back(storage.packageURL());
                                          });
    screen->resize(1280, 800);
    screen->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    // The card to open comes from a first listing (which deletes the empty package: it holds
    // nothing to keep); the next one, as when the screen shows again, is held on it.
    if (opening) {
      settle();
      ASSERT_NE(card("project"), nullptr);
      saveEmpty();
      holdReads();
      screen->loadProjects();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return reading.load(); }, 5000)) << "the listing reads the package";
    ASSERT_TRUE(screen->isListing());

    QElapsedTimer stall;
    stall.start();
    action.act();
    const qint64 waited = stall.elapsed();
    std::cout << action.what << " while a listing reads a package: the main thread waited " << waited << " ms\n";
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(handedOverWhileHeld) << "the main thread waited for the read";
    EXPECT_FALSE(screen->isListing());

    stall.restart();
    screen.reset();
    std::cout << action.what << ": the screen went " << stall.elapsed() << " ms after the hand-over\n";
    EXPECT_TRUE(held) << "the screen's end waited for the read";

    // The stopped listing goes on to its next file operation, where it ends, having deleted
    // nothing.
    released = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return stoppedListings->pending() == 0; }, 5000)) << "never joined";
    EXPECT_TRUE(fs::exists(empty)) << "a stopped listing deleted a package";
  }
}

// A package whose documents do not decode has a card that says why; it is not opened or
// renamed (which would write over the documents that name its media), and can be deleted.
TEST_F(HomeScreenTest, AProjectThatDoesNotOpenIsListedWithWhyAndIsNotOpened) {
  savePackage("good", "Good", 0);
  const fs::path bad = savePackage("bad", "Bad", 5);
  writeFile(bad / "workspace.json", "");
  fs::remove(bad / "project.json");
  show();
  EXPECT_EQ(listedIDs(), (std::vector<std::string>{"good", "bad"}));
  ASSERT_NE(card("bad"), nullptr);
  EXPECT_TRUE(card("bad")->infoLabel()->text().startsWith(QStringLiteral("Does not open: ")))
      << card("bad")->infoLabel()->text().toStdString();
  EXPECT_EQ(card("bad")->nameLabel()->text(), QStringLiteral("bad"));
  saveGrabForReview(*screen, QStringLiteral("home-does-not-open"));

  clickCard("bad");
  EXPECT_TRUE(alertText().startsWith(QStringLiteral("This project cannot be opened. Does not open: ")));
  answerAlert();
  EXPECT_TRUE(opened.empty());
  screen->renameProject("bad", QStringLiteral("Renamed"));
  EXPECT_TRUE(alertText().startsWith(QStringLiteral("This project cannot be renamed. ")));
  answerAlert();
  EXPECT_EQ(readFile(bad / "workspace.json"), "");

  click(card("bad")->selectButton());
  click(screen->deleteButton());
  QTRY_VERIFY(screen->deleteConfirmation() && screen->deleteConfirmation()->isVisible());
  click(button(screen->deleteConfirmation(), QStringLiteral("Delete")));
  settle();
  EXPECT_FALSE(fs::exists(bad));
  EXPECT_EQ(listedIDs(), std::vector<std::string>{"good"});
}

TEST_F(HomeScreenTest, SelectionModeTogglesCardsAndConfirmsDeletion) {
  savePackage("a", "A", 0);
  savePackage("b", "B", 1);
  savePackage("c", "C", 2);
  show();
  EXPECT_TRUE(screen->selectAllButton()->isVisible());
  EXPECT_FALSE(screen->deleteButton()->isVisible());
  EXPECT_DOUBLE_EQ(card("a")->controlsOpacity(), 0.72);

  click(screen->selectAllButton());
  EXPECT_TRUE(screen->clearButton()->isVisible());
  EXPECT_TRUE(screen->allButton()->isVisible());
  EXPECT_TRUE(screen->deleteButton()->isVisible());
  EXPECT_FALSE(screen->selectAllButton()->isVisible());
  for (const char* id : {"a", "b", "c"}) {
    EXPECT_TRUE(card(id)->isSelected()) << id;
    EXPECT_DOUBLE_EQ(card(id)->controlsOpacity(), 1.0) << id;
  }
  EXPECT_EQ(screen->deleteConfirmationMessage(),
            QStringLiteral("3 selected projects and all of their raw media will be deleted."));
  saveGrabForReview(*screen, QStringLiteral("home-selecting"));

  // Card clicks toggle and never open; the last deselection leaves selection mode.
  clickCard("a");
  clickCard("b");
  EXPECT_EQ(screen->selectedProjectIDs(), (std::set<std::string>{"c"}));
  EXPECT_EQ(screen->deleteConfirmationMessage(),
            QStringLiteral("The selected project and all of its raw media will be deleted."));
  clickCard("c");
  EXPECT_TRUE(opened.empty());
  EXPECT_FALSE(screen->isSelecting());
  clickCard("c");
  EXPECT_EQ(opened.size(), 1u);

  // Cancel (also the default for Return) changes nothing.
  click(card("a")->selectButton());
  click(card("b")->selectButton());
  click(screen->deleteButton());
  QMessageBox* confirmation = screen->deleteConfirmation();
  ASSERT_NE(confirmation, nullptr);
  EXPECT_EQ(confirmation->windowTitle(), QStringLiteral("Delete Projects"));
  EXPECT_EQ(confirmation->text(), screen->deleteConfirmationMessage());
  QTRY_VERIFY(confirmation->isVisible());
  QTest::keyClick(confirmation, Qt::Key_Return);
  QTRY_COMPARE(screen->deleteConfirmation(), nullptr);
  EXPECT_EQ(screen->selectedProjectIDs(), (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(listedIDs().size(), 3u);

  click(screen->deleteButton());
  QTRY_VERIFY(screen->deleteConfirmation() && screen->deleteConfirmation()->isVisible());
  click(button(screen->deleteConfirmation(), QStringLiteral("Delete")));
  settle();
  EXPECT_FALSE(fs::exists(store->projectsDirectoryURL() / "a.vorna"));
  EXPECT_FALSE(fs::exists(store->projectsDirectoryURL() / "b.vorna"));
  EXPECT_EQ(listedIDs(), std::vector<std::string>{"c"});
  EXPECT_TRUE(screen->selectedProjectIDs().empty());
  EXPECT_EQ(screen->countPill()->text(), QStringLiteral("1"));
}

TEST_F(HomeScreenTest, AllSelectsEveryProjectAndReloadsKeepOnlyListedOnes) {
  for (int index = 0; index < 5; ++index) savePackage(numberedID(index), "P", index);
  show();
  click(card("p1")->selectButton());
  click(card("p3")->selectButton());
  click(screen->allButton());
  EXPECT_EQ(screen->selectedProjectIDs().size(), 5u);

  fs::remove_all(store->projectsDirectoryURL() / "p2.vorna");
  screen->loadProjects();
  settle();
  EXPECT_EQ(screen->selectedProjectIDs(), (std::set<std::string>{"p0", "p1", "p3", "p4"}));

  screen->renameProject("p0", QStringLiteral("Renamed"));
  settle();
  EXPECT_EQ(screen->selectedProjectIDs().size(), 4u);
  EXPECT_EQ(screen->projects()[0].name, "Renamed");
}

TEST_F(HomeScreenTest, FailuresShowTheirTextInOneAlert) {
  // A regular file where the "Projects" folder belongs.
  fs::create_directories(store->libraryRootURL());
  writeFile(store->projectsDirectoryURL(), "not a folder");
  show();
  const QString text = alertText();
  EXPECT_FALSE(text.isEmpty());
  EXPECT_NE(text, QStringLiteral("<no alert>"));
  EXPECT_EQ(screen->errorAlert()->windowTitle(), QStringLiteral("Vorna"));
  EXPECT_EQ(text, *screen->errorMessage());
  answerAlert();
  EXPECT_FALSE(screen->errorMessage().has_value());

  click(screen->createButton());
  EXPECT_EQ(alertText(), text);
  EXPECT_TRUE(opened.empty());
  answerAlert();
}

TEST_F(HomeScreenTest, AFailedDeleteKeepsTheSelectionAndAFailedMigrationSkipsListing) {
  savePackage("a", "A", 0);
  savePackage("b", "B", 1);
  show();
  click(card("a")->selectButton());
  files->failOn(FileOperation::removeAll, "a.vorna");
  screen->deleteSelectedProjects();
  EXPECT_EQ(alertText(), QString::fromStdString(std::make_error_code(std::errc::io_error).message()));
  answerAlert();
  settle();
  EXPECT_EQ(screen->selectedProjectIDs(), (std::set<std::string>{"a"}));
  EXPECT_EQ(listedIDs().size(), 2u);

  // The old autosave cannot be moved in: nothing is listed, the previous rows stay.
  ProjectStorageManager(store->legacyAutosavePackageURL(), files).save(recordedSnapshot("Old", Date(1797066300)));
  savePackage("c", "C", 2);
  files->failOn(FileOperation::moveItem, "Current.vorna");
  screen->loadProjects();
  EXPECT_NE(alertText(), QStringLiteral("<no alert>"));
  answerAlert();
  EXPECT_EQ(listedIDs().size(), 2u);
}

TEST_F(HomeScreenTest, WithoutALibraryEveryActionSaysSo) {
  show(nullptr, revealer);
  EXPECT_EQ(alertText(), QStringLiteral("The project library is unavailable."));
  answerAlert();
  EXPECT_TRUE(screen->emptyStatePanel()->isVisible());
  click(screen->createButton());
  EXPECT_EQ(alertText(), QStringLiteral("The project library is unavailable."));
  answerAlert();
  EXPECT_TRUE(opened.empty());
}

TEST_F(HomeScreenTest, TheUpdateButtonFollowsTheManagerAndChecks) {
  show();
  EXPECT_FALSE(screen->updateButton()->isVisible());

  publish(feedWith(QStringLiteral("1.5")));
  updateManager->checkSilentlyOnce();
  ASSERT_TRUE(waitForCheck(*updateManager));
  ASSERT_TRUE(screen->updateButton()->isVisible());
  EXPECT_EQ(screen->updateButton()->text(), QStringLiteral("Update 1.5"));
  EXPECT_EQ(screen->updateButton()->toolTip(), QStringLiteral("Install Vorna 1.5"));
  saveGrabForReview(*screen, QStringLiteral("home-update"));

  click(screen->updateButton());
  EXPECT_FALSE(updateManager->canCheckForUpdates());  // the interactive check runs
  ASSERT_TRUE(waitForCheck(*updateManager));

  UpdateButton unversioned;
  unversioned.setVersion(std::nullopt);
  EXPECT_EQ(unversioned.text(), QStringLiteral("Update"));
  EXPECT_EQ(unversioned.toolTip(), QStringLiteral("Install Vorna update"));
}

// The legal sheet opens inside the home screen's window, centred over it on a veil, where no
// desktop can misplace it; behind the veil nothing takes a click. Its close button and Escape
// close it, and the window takes clicks again.
TEST_F(HomeScreenTest, TheGearMenuOpensTheLegalSheetInsideTheWindowAndCloseClearsIt) {
  show();
  QWindow* window = screen->windowHandle();
  const auto clickAt = [&](QPoint point) {
    QTest::mouseMove(window, point);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, point);
  };
  QWidget* create = screen->createButton();
  // The create button's left end, beside the sheet.
  const QPoint behind = create->mapTo(screen.get(), QPoint(40, create->height() / 2));
  enum class Way { closeButton, escape };
  for (Way way : {Way::closeButton, Way::escape}) {
    SCOPED_TRACE(way == Way::escape ? "Escape" : "the close button");
    auto* menu = static_cast<VornaLegalSupportMenu*>(screen->legalSupportMenu());
    menu->pullDownMenu()->actions().front()->trigger();
    ASSERT_NE(screen->legalSheet(), nullptr);
    EXPECT_TRUE(screen->selectedLegalDocument().has_value());
    QTRY_VERIFY(screen->legalSheet()->isVisible());
    VornaLegalDocumentSheet& sheet = *screen->legalSheet();
    EXPECT_FALSE(sheet.isWindow());
    EXPECT_EQ(sheet.window(), screen.get());
    const QRect shown(sheet.mapTo(screen.get(), QPoint(0, 0)), sheet.size());
    EXPECT_LE((shown.center() - screen->rect().center()).manhattanLength(), 2);
    const QImage grab = screen->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (way == Way::closeButton) saveGrabForReview(grab, "home-legal-sheet-over-the-window");
    // The sheet is painted whole over the veil: a point near its foot shows as the sheet alone
    // paints it.
    const QPoint foot(shown.width() / 2, shown.height() - 4);
    EXPECT_LE(colourDistance(grab.pixel(shown.topLeft() + foot),
                             sheet.grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(foot)),
              2);

    ASSERT_FALSE(shown.contains(behind));
    clickAt(behind);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(screen->legalSheet(), &sheet);

    if (way == Way::closeButton)
      clickAt(sheet.closeButton()->mapTo(screen.get(), sheet.closeButton()->rect().center()));
    if (way == Way::escape) QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!screen->selectedLegalDocument().has_value());
    EXPECT_EQ(screen->legalSheet(), nullptr);
    QTRY_VERIFY(!InWindowSheet::isShownIn(*screen));
  }
  clickAt(behind);
  EXPECT_EQ(opened.size(), 1u) << "the window takes clicks again";
}

TEST_F(HomeScreenTest, ShowInFileManagerSendsThePackageUri) {
  PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  RecordingFileManager fileManager(bus.connect(QStringLiteral("manager")));
  ASSERT_TRUE(fileManager.registered);
  DBusFileRevealer dbusRevealer(bus.connect(QStringLiteral("app")));
  savePackage("a", "A", 0);
  show(store, dbusRevealer);

  click(card("a")->revealButton());
  QTRY_COMPARE(fileManager.shownItems.size(), 1);
  EXPECT_EQ(
      fileManager.shownItems[0],
      QStringList{QUrl::fromLocalFile(QString::fromStdString((store->projectsDirectoryURL() / "a.vorna").string()))
                      .toString(QUrl::FullyEncoded)});
  EXPECT_EQ(card("a")->revealButton()->toolTip(), QStringLiteral("Show in File Manager"));
}

TEST_F(HomeScreenTest, CardsAreBuiltOnlyNearTheViewportAndReusedWhileScrolling) {
  for (int index = 0; index < 60; ++index) savePackage(numberedID(index), "P", index);
  show();
  const int built = screen->grid()->builtCardCount();
  EXPECT_GT(built, 0);
  EXPECT_LT(built, 60);
  EXPECT_EQ(card("p59"), nullptr);
  QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
  bar->setValue(bar->maximum());
  QTest::qWait(10);
  ASSERT_NE(card("p59"), nullptr);
  EXPECT_EQ(card("p0"), nullptr);
  EXPECT_LE(screen->grid()->builtCardCount(), built + ProjectGrid::columnCount(screen->grid()->width()) * 2);
}

}  // namespace
}  // namespace vorna::test

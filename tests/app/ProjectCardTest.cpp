/*
 * Tests the text helpers of the project cards on their own, then drives real cards on a home
 * screen filled from saved packages. The rename tests go through button, name field and keyboard,
 * and compare the card's state with its onRename callback or with the name read back from the
 * store. The last tests check badges, selection ring and damaged projects, partly by searching a
 * grab of the card for orange pixels. Packages have to be saved before show(), which is when the
 * tests expect their cards.
 */
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <cmath>
#include <limits>

#include "HomeScreenFixture.hpp"
#include "app/home/ProjectCardText.hpp"
#include "support/WidgetGrabs.hpp"
#include "ui/style/VornaPalette.hpp"

namespace vorna::test {
namespace {

namespace fs = std::filesystem;

// Fractions are cut off and minutes run past 59: 3725.9 becomes 3725, which is 62 x 60 + 5.
// Negative values and NaN read as zero. Huge values stop at the largest 32-bit int, 2147483647 =
// 35791394 x 60 + 7, because converting a larger double to int is undefined.
TEST(ProjectCardText, DurationsReadAsMinutesAndSeconds) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {0, "00:00"},
      {59.99, "00:59"},
      {60, "01:00"},
      {3725.9, "62:05"},
      {-5, "00:00"},
      {std::nan(""), "00:00"},
      {-std::numeric_limits<double>::infinity(), "00:00"},
      {std::numeric_limits<double>::infinity(), "35791394:07"},
      {1e300, "35791394:07"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(projectDurationText(c.seconds), QString::fromLatin1(c.text)) << c.seconds;
  }
}

TEST(ProjectCardText, DatesFollowTheLocaleWithoutYearOrSeconds) {
  const Date date(1797066317);  // 2026-12-12T09:05:17Z; the hour depends on the local zone
  const QString us = projectDateText(date, QStringLiteral("en-US"));
  EXPECT_TRUE(us.startsWith(QStringLiteral("12/12, "))) << us.toStdString();
  EXPECT_TRUE(us.contains(QStringLiteral(":05"))) << us.toStdString();
  EXPECT_TRUE(us.endsWith(QStringLiteral("AM")) || us.endsWith(QStringLiteral("PM"))) << us.toStdString();
  const QString german = projectDateText(date, QStringLiteral("de-DE"));
  EXPECT_TRUE(german.startsWith(QStringLiteral("12.12., "))) << german.toStdString();
  EXPECT_FALSE(german.contains(QStringLiteral("AM")) || german.contains(QStringLiteral("PM")));
  // 2026 is the sample's year and 17 its seconds; neither may appear in the text.
  for (const QString& locale : {QStringLiteral("en-US"), QStringLiteral("de-DE"), QStringLiteral("ja-JP")}) {
    const QString text = projectDateText(date, locale);
    EXPECT_FALSE(text.contains(QStringLiteral("2026"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("17"))) << text.toStdString();
  }
}

TEST(ProjectCardText, NamesKeepToOneLine) {
  // Newline, tab and the Unicode line separator U+2028 each become one space, since all three
  // would break or stretch a single line.
  EXPECT_EQ(singleLineName(QStringLiteral("a\nb\tc\u2028d")), QStringLiteral("a b c d"));
}

// Two saved projects on a shown home screen: "p" is the card under test, "q" gives the focus
// somewhere else to go.
class ProjectCardTest : public HomeScreenTest {
 protected:
  void SetUp() override {
    package = savePackage("p", "Take One", 0);
    savePackage("q", "Other", 5);
    show();
    target = card("p");
    ASSERT_NE(target, nullptr);
  }
  // Reads the name back through the store, so it shows what was saved and not what the card
  // displays.
  std::string storedName() { return store->makeSummary(package).name; }
  // Waits for the focus, which may arrive only after events have run, and selects the old name so
  // that the typed text replaces it instead of being added to it.
  void typeName(const QString& text) {
    QTRY_VERIFY(target->nameField()->hasFocus());
    target->nameField()->selectAll();
    QTest::keyClicks(target->nameField(), text);
  }

  fs::path package;
  // Belongs to the screen, not to the fixture; set again by SetUp for each test.
  ProjectCard* target = nullptr;
};

TEST_F(ProjectCardTest, ReturnStoresTheTrimmedNameOnce) {
  click(target->renameButton());
  EXPECT_TRUE(target->isEditingName());
  EXPECT_EQ(target->renameButton()->toolTip(), QStringLiteral("Save name"));
  typeName(QStringLiteral("  New Name  "));
  saveGrabForReview(*target, QStringLiteral("card-editing"));
  QTest::keyClick(target->nameField(), Qt::Key_Return);
  EXPECT_FALSE(target->isEditingName());
  settle();
  EXPECT_EQ(storedName(), "New Name");
  // The card is looked up by its id again, which holds even if the screen has replaced its cards
  // since.
  EXPECT_EQ(card("p")->nameLabel()->text(), QStringLiteral("New Name"));
}

TEST_F(ProjectCardTest, ABlankNameStoresTheDefaultName) {
  click(target->renameButton());
  typeName(QStringLiteral("   "));
  click(target->renameButton());  // the check button commits
  EXPECT_FALSE(target->isEditingName());
  // rfind with position 0 can match only at the start, so this asks whether the name begins with
  // "vorna_".
  EXPECT_EQ(storedName().rfind("vorna_", 0), 0u) << storedName();
}

TEST_F(ProjectCardTest, TheSameNameRewritesNothing) {
  const auto before = fs::last_write_time(package / "project.json");
  int renames = 0;
  // Takes the place of the callback the card had, so from here a rename is only counted.
  target->onRename = [&](const QString&) { ++renames; };
  click(target->renameButton());
  // Trimmed, this is the saved name again, so the commit has nothing to report.
  typeName(QStringLiteral(" Take One "));
  QTest::keyClick(target->nameField(), Qt::Key_Return);
  EXPECT_EQ(renames, 0);
  EXPECT_EQ(target->draftName(), QStringLiteral("Take One"));
  EXPECT_EQ(fs::last_write_time(package / "project.json"), before);
}

TEST_F(ProjectCardTest, FocusLossCommitsOnce) {
  int renames = 0;
  QString reported;
  target->onRename = [&](const QString& name) {
    ++renames;
    reported = name;
  };
  click(target->renameButton());
  typeName(QStringLiteral("Elsewhere"));
  // click() presses the button in code and moves no focus by itself; the focus goes when the other
  // card opens its name field.
  card("q")->renameButton()->click();  // editing another card takes the focus
  QTRY_VERIFY(card("q")->nameField()->hasFocus());
  EXPECT_FALSE(target->isEditingName());
  // Exactly one: leaving the field both ends the editing and takes the focus away, and the two
  // together must not report the name twice.
  EXPECT_EQ(renames, 1);
  EXPECT_EQ(reported, QStringLiteral("Elsewhere"));
}

TEST_F(ProjectCardTest, RenameWhileEditingRestoresTheSavedNameAndCardClicksDoNothing) {
  click(target->renameButton());
  typeName(QStringLiteral("Draft"));
  // During editing a click on the card neither opens the project nor selects it, and the draft
  // stays open.
  clickCard("p");
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(screen->selectedProjectIDs().empty());
  EXPECT_TRUE(target->isEditingName());

  QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(10, 10), target->mapToGlobal(QPoint(10, 10)));
  // sendEvent returns once the card has handled the event, so the menu has to be shown without
  // blocking or the test would stop here.
  QApplication::sendEvent(target, &menuEvent);
  ASSERT_NE(target->contextMenu(), nullptr);
  QStringList items;
  for (QAction* action : target->contextMenu()->actions()) items << action->text();
  EXPECT_EQ(items, (QStringList{"Select", "Rename", "Show in File Manager"}));
  // Index 1 is "Rename" in the list above; a new entry before it would shift the index.
  target->contextMenu()->actions()[1]->trigger();
  target->contextMenu()->close();
  EXPECT_TRUE(target->isEditingName());
  // Choosing Rename during an edit starts over from the saved name: "Draft" is gone from the field
  // and was never stored.
  EXPECT_EQ(target->nameField()->text(), QStringLiteral("Take One"));
  EXPECT_EQ(storedName(), "Take One");
}

TEST_F(ProjectCardTest, RecoveryWinsOverMissingMediaAndNamesStayOnOneLine) {
  SavedProjectSummary project = target->project();
  // The first row has both problems at once, which is what shows the order of precedence.
  const struct {
    bool needsRecovery;
    int missing;
    const char* badge;
  } cases[] = {{true, 2, "Recovery"}, {false, 1, "Missing media"}, {false, 0, ""}};
  for (const auto& c : cases) {
    project.needsRecovery = c.needsRecovery;
    project.missingAssetCount = c.missing;
    target->setProject(project, false, false);
    EXPECT_EQ(target->badgeText(), QString::fromLatin1(c.badge));
  }
  project.needsRecovery = true;
  project.missingAssetCount = 3;
  // Tests two ways a name could spoil the layout: a line break and a length far beyond the card's
  // width.
  project.name = "line one\nline two " + std::string(300, 'x');
  project.duration = 3725.9;
  target->setProject(project, true, true);
  EXPECT_EQ(target->nameLabel()->text().count(QLatin1Char('\n')), 0);
  EXPECT_TRUE(target->infoLabel()->text().endsWith(QStringLiteral("62:05")));
  const QImage image = target->grab().toImage();
  saveGrabForReview(*target, QStringLiteral("card-recovery"));
  // The orange badge text sits in the top-leading corner of the preview.
  bool orange = false;
  // Both loops stop at the first orange pixel, as a single one is enough to show the badge.
  for (int x = 16; x < 110 && !orange; ++x) {
    for (int y = 16; y < 40 && !orange; ++y) {
      const QColor pixel = image.pixelColor(x, y);
      orange = pixel.red() > 180 && pixel.green() > 100 && pixel.green() < 190 && pixel.blue() < 80;
    }
  }
  EXPECT_TRUE(orange);
  // The selection ring in the accent along the left edge.
  const QColor ring = image.pixelColor(1, image.height() / 2);
  // More green than red tells the accent from the badge's orange, where red is the stronger.
  EXPECT_GT(ring.green(), ring.red());
  EXPECT_GT(ring.green(), 120);
}

// Orange pixels, as the badges and a damaged project's line are drawn, inside `area` of `image`.
int orangePixels(const QImage& image, const QRect& area) {
  // QRect's right() and bottom() are the last column and row inside the area, hence <=. Each match
  // adds 1, as a bool counts as 0 or 1. The area is in the image's pixels.
  int count = 0;
  for (int x = area.left(); x <= area.right(); ++x) {
    for (int y = area.top(); y <= area.bottom(); ++y) {
      const QColor pixel = image.pixelColor(x, y);
      count += pixel.red() > 180 && pixel.green() > 100 && pixel.green() < 190 && pixel.blue() < 80;
    }
  }
  return count;
}

// Built on HomeScreenTest directly, because ProjectCardTest's SetUp would already have shown the
// screen before the damaged packages are written.
TEST_F(HomeScreenTest, ADamagedProjectSaysWhatIsWrongInPlaceOfItsLength) {
  savePackage("good", "Good", 0);
  // Each row breaks one thing: the first has a length of -5 with a sound segment 0 to 4, the
  // second a sound length of 10 with a segment from 6 back to 2.
  const struct {
    const char* id;
    double duration;
    double start;
    double end;
    const char* problem;
  } cases[] = {
      {"negative", -5, 0, 4, "Length is negative."},
      {"inverted", 10, 6, 2, "Segment ends before it starts."},
  };
  for (const auto& c : cases) {
    auto snapshot = recordedSnapshot(c.id, Date(1797066300 - 60));
    snapshot.timeline.duration = c.duration;
    snapshot.timeline.segments.front().startTime = c.start;
    snapshot.timeline.segments.front().endTime = c.end;
    // Saved straight into the projects directory, because the timeline has to be altered before it
    // is written.
    ProjectStorageManager(store->projectsDirectoryURL() / (std::string(c.id) + ".vorna"), files).save(snapshot);
  }
  show();

  ProjectCard* good = card("good");
  ASSERT_NE(good, nullptr);
  EXPECT_TRUE(good->infoLabel()->text().endsWith(QStringLiteral("|  00:12")))
      << good->infoLabel()->text().toStdString();
  const QImage goodImage = good->grab().toImage();
  // The sound project is the control: with no orange in its line, the orange counted below must
  // come from the problem text.
  EXPECT_EQ(orangePixels(goodImage, good->infoLabel()->geometry()), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    ProjectCard* damaged = card(c.id);
    ASSERT_NE(damaged, nullptr);
    const QLabel* info = damaged->infoLabel();
    EXPECT_EQ(info->text(), QString::fromLatin1(c.problem));
    EXPECT_EQ(info->toolTip(), QString::fromLatin1(c.problem));
    // Text no wider than its label is not cut off.
    EXPECT_LE(info->fontMetrics().horizontalAdvance(info->text()), info->width()) << "the whole text is seen";
    const QImage image = damaged->grab().toImage();
    saveGrabForReview(image, QStringLiteral("card-damaged-") + QString::fromLatin1(c.id));
    EXPECT_GT(orangePixels(image, info->geometry()), 20);
    damaged->resize(190, ProjectCard::heightForCardWidth(190));  // the grid's narrowest card
    // Text and width are read anew after the resize, so the message must fit at 190 as well.
    EXPECT_LE(info->fontMetrics().horizontalAdvance(info->text()), info->width()) << "seen on a narrow card";
  }
}

}  // namespace
}  // namespace vorna::test

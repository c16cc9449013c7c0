// What the workspace screen says by itself (WorkspaceAnnouncements.hpp): the real screen
// around a real model, with an announcer that keeps what it is told, as the window's. What a
// screen reader then speaks is the Orca walk's (tests/screen_reader/orca_walk.py).
#include <gtest/gtest.h>

#include <QTest>

#include "WorkspaceScreenTestSupport.hpp"
#include "ui/style/Announcer.hpp"
#include "ui/workspace/WorkspaceAnnouncements.hpp"

namespace vorna::test {
namespace {

class KeptAnnouncements final : public Announcer {
 public:
  void announce(const QString& text) override { said.push_back(text); }
  std::vector<QString> said;
};

TEST(StatusWordsTest, AStatusThatOnlyCountsOnIsNoNews) {
  const struct {
    const char* what;
    QString status;
    QString words;
  } cases[] = {
      {"a share", QStringLiteral("Dropped 3.4%"), QStringLiteral("Dropped")},
      {"a share after the take", QStringLiteral("Take dropped 12.0%"), QStringLiteral("Take dropped")},
      {"seconds", QStringLiteral("Sound missing 2.4 s"), QStringLiteral("Sound missing s")},
      {"a sentence's end stays", QStringLiteral("Audio interrupted: device gone."),
       QStringLiteral("Audio interrupted: device gone.")},
      {"figures of one slot", QStringLiteral("Display 1: 12 of 600 frames (2.0%)"),
       QStringLiteral("Display : of frames ()")},
  };
  for (const auto& c : cases) EXPECT_EQ(statusWords(c.status), c.words) << c.what;

  StatusAnnouncement frameLoss;
  EXPECT_EQ(frameLoss.next(QStringLiteral("Dropped 2.0%")), QStringLiteral("Dropped 2.0%"));
  EXPECT_EQ(frameLoss.next(QStringLiteral("Dropped 2.5%")), QString()) << "the same news";
  EXPECT_EQ(frameLoss.next(QStringLiteral("Take dropped 2.5%")), QStringLiteral("Take dropped 2.5%"));
  EXPECT_EQ(frameLoss.next(QString()), QString());
  EXPECT_EQ(frameLoss.next(QStringLiteral("Dropped 0.4%")), QStringLiteral("Dropped 0.4%")) << "a new take's";
}

class WorkspaceAnnouncementsTest : public WorkspaceScreenTest {
 protected:
  void SetUp() override {
    show(makeExportModel());
    setWindowAnnouncer(*screen, &kept);
  }
  void TearDown() override {
    setWindowAnnouncer(*screen, nullptr);
    WorkspaceScreenTest::TearDown();
  }
  std::vector<QString> saidSince(std::size_t from) const {
    return {kept.said.begin() + static_cast<std::ptrdiff_t>(std::min(from, kept.said.size())), kept.said.end()};
  }

  KeptAnnouncements kept;
};

// A take as the model goes through it: each change said once, in the screen's words.
TEST_F(WorkspaceAnnouncementsTest, ATakesCountdownStateAndWarningsAreSaidOnce) {
  model->setIsRecordCountdownEnabled(true);
  model->setRecordingState(RecordingState::countdown);
  for (int value : {3, 2, 1}) model->setRecordCountdownValue(value);
  model->setRecordCountdownValue(std::nullopt);
  model->setRecordingState(RecordingState::recording);
  model->setFrameLossStatus("Dropped 2.0%\nDisplay 1: 3 of 150 frames (2.0%)");
  model->setFrameLossStatus("Dropped 2.6%\nDisplay 1: 4 of 151 frames (2.6%)");
  model->setCaptureStatus("Audio interrupted: the microphone went away");
  model->setRecordingState(RecordingState::paused);
  model->setFrameLossStatus("Take dropped 2.6%\nDisplay 1: 4 of 151 frames (2.6%)");
  EXPECT_EQ(kept.said, (std::vector<QString>{QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1"),
                                             QStringLiteral("Recording"), QStringLiteral("Dropped 2.0%"),
                                             QStringLiteral("Audio interrupted: the microphone went away"),
                                             QStringLiteral("Paused"), QStringLiteral("Take dropped 2.6%")}));

  // An export's end or a restore into the paused state is no take's end.
  const std::size_t before = kept.said.size();
  model->setRecordingState(RecordingState::exporting);
  model->setRecordingState(RecordingState::paused);
  EXPECT_TRUE(saidSince(before).empty()) << saidSince(before).front().toStdString();
}

// The clock is never said as it runs, but Ctrl+T says it where the user is.
TEST_F(WorkspaceAnnouncementsTest, TheClockIsSaidWhenAskedFor) {
  model->setRecordingState(RecordingState::recording);
  const std::size_t before = kept.said.size();
  for (double t : {0.1, 0.2, 1.0, 2.5}) model->setElapsedTime(t);
  EXPECT_TRUE(saidSince(before).empty());
  key(Qt::Key_T, Qt::ControlModifier);
  EXPECT_EQ(saidSince(before), std::vector<QString>{QStringLiteral("Recording 00:02")});
}

}  // namespace
}  // namespace vorna::test

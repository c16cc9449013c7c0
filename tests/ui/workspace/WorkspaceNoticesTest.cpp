// When the workspace tells the desktop: an export's end and a take cut short, only while its
// window is not the active one, and with what texts.
#include <gtest/gtest.h>

#include "WorkspaceScreenTestSupport.hpp"
#include "ui/workspace/WorkspaceNotices.hpp"

namespace vorna::test {
namespace {

// Checks how status texts turn into desktop notices, and when the workspace screen sends them. The
// table compares exportNotice and interruptedTakeNotice as plain functions, where nullopt means
// there is nothing to tell. The screen test then attaches WorkspaceNotices to a real model and
// window, with a log in the desktop's place: changes to the model drive it, and whether the window
// is active decides if the log receives a notice.
TEST(WorkspaceNoticeTexts, TellTheResultTheFileAndTheInterruption) {
  const std::vector<std::filesystem::path> one{"/v/Launch Day.mp4"};
  struct Case {
    const char* what;
    std::optional<DesktopNotice> notice;
    std::optional<DesktopNotice> expected;
  };
  // An interruption splits at its first colon, the words before it becoming the title and the rest
  // the body. A failed export is handed a file too, but its notice must carry none.
  const Case cases[] = {
      {"one file", exportNotice("Exported Launch Day.mp4", one),
       DesktopNotice{"Export Complete", "Exported Launch Day.mp4", one}},
      {"chunks", exportNotice("Exported 2 chunks", {"/v/B/B_chunk01.mp4", "/v/B/B_chunk02.mp4"}),
       DesktopNotice{"Export Complete", "Exported 2 chunks", {"/v/B/B_chunk01.mp4", "/v/B/B_chunk02.mp4"}}},
      {"failed, an earlier run's files left aside", exportNotice("Export failed: No space left on device", one),
       DesktopNotice{"Export Failed", "Export failed: No space left on device", {}}},
      {"cancelled", exportNotice("Export cancelled", one), std::nullopt},
      {"capture", interruptedTakeNotice("Capture interrupted: Camera capture stopped unexpectedly."),
       DesktopNotice{"Capture interrupted", "Camera capture stopped unexpectedly.", {}}},
      {"audio", interruptedTakeNotice("Audio interrupted: Audio capture was interrupted."),
       DesktopNotice{"Audio interrupted", "Audio capture was interrupted.", {}}},
      {"a take that could not start", interruptedTakeNotice("Capture failed: busy"), std::nullopt},
      {"a take that records", interruptedTakeNotice("Raw and audio capture active"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.notice, c.expected);
  }
}

class NoticeLog final : public DesktopNotifier {
 public:
  void notify(const DesktopNotice& notice) override { sent.push_back(notice); }
  std::vector<DesktopNotice> sent;
};

using WorkspaceNoticesTest = WorkspaceScreenTest;

TEST_F(WorkspaceNoticesTest, AnExportsEndAndACutTakeAreToldOnlyWhileTheWindowIsNotActive) {
  NoticeLog log;
  show(recordedModel(timelineOf({1.0})));
  new WorkspaceNotices(*model, *screen, log);
  // Plays one export's end. The flag drops first so that each call raises it anew, and the files
  // and status are set before it rises, so they are in place when the result is presented.
  const auto endExport = [&](const std::string& status) {
    model->exports().setIsExportResultPresented(false);
    model->exports().setExportedVideoURLs({out / "B.mp4"});
    model->exports().setExportStatus(status);
    model->exports().setIsExportResultPresented(true);
  };
  ASSERT_TRUE(screen->isActiveWindow());
  endExport("Exported B.mp4");
  model->setCaptureStatus("Capture interrupted: gone");
  EXPECT_TRUE(log.sent.empty()) << "the window's own card and header say it";

  // Another window is the active one.
  QWidget other;
  other.setGeometry(1200, 100, 200, 200);
  other.show();
  other.activateWindow();
  // Activation goes through the window system and arrives later, so the statuses below must wait
  // until the other window really is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  endExport("Exported B.mp4");
  endExport("Export cancelled");
  model->setCaptureStatus("Audio interrupted: gone");
  // Three events but two notices, since a cancelled export has none. The assert stops the test
  // before the indexing below could run past the end.
  ASSERT_EQ(log.sent.size(), 2U);
  EXPECT_EQ(log.sent[0], (DesktopNotice{"Export Complete", "Exported B.mp4", {out / "B.mp4"}}));
  EXPECT_EQ(log.sent[1], (DesktopNotice{"Audio interrupted", "gone", {}}));
}

}  // namespace
}  // namespace vorna::test

// A project whose workspace document cannot be read opens from its other documents, on the
// real screen: the recovery dialog says why in plain words (no parser's message, no bare
// error code), and the workspace's own switches keep what the damaged document still holds
// instead of coming back at their defaults.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QLabel>
#include <QTest>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "WorkspaceScreenTestSupport.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/style/SwitchToggle.hpp"
#include "ui/workspace/RecoveryDialogOverlay.hpp"
#include "workspace/WorkspaceState.hpp"

namespace vorna::test {
namespace {

class FallbackOpenScreenTest : public WorkspaceScreenTest {
 protected:
  // The project "Demo" of one take, saved once (so without a backup) with Countdown Record and
  // the safe zones turned off.
  void saveProject() {
    WorkspaceAutosaveSnapshot s;
    s.metadata = newProjectMetadata(Date(1767225600));
    s.metadata.projectName = "Demo";
    s.timeline = timelineOf({2});
    s.recordingState = RecordingState::paused;
    s.elapsedTime = 2;
    s.playbackTime = 2;
    s.isRecordCountdownEnabled = false;
    s.isSafeZonesVisible = false;
    s.recovery = {s.metadata.id, "Demo", Date(1767225600), s.timeline.duration, RecordingState::paused, false};
    store->save(s);
  }

  RecoveryDialogOverlay& dialog() const { return screen->recoveryDialog(); }
};

TEST_F(FallbackOpenScreenTest, TheDialogSaysWhyInPlainWordsAndTheSwitchesStayAsTheyWere) {
  const struct {
    const char* what;
    std::function<void(const std::filesystem::path&)> damage;
    const char* says;
    bool switchesKept;  // the damaged text still holds them
  } cases[] = {
      {"cut short",
       [](const std::filesystem::path& p) {
         const std::string whole = readFile(p);
         writeFile(p, whole.substr(0, whole.size() / 2));
       },
       "Its workspace document is damaged; it was opened from its project, timeline and asset documents.", true},
      {"a FIFO",
       [](const std::filesystem::path& p) {
         std::filesystem::remove(p);
         ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
       },
       "Its workspace document is not a regular file; it was opened from its project, timeline and asset documents.",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    screen.reset();
    model.reset();
    std::filesystem::remove_all(paths().packageURL);
    saveProject();
    c.damage(paths().workspaceJSON);

    show(std::make_unique<RecordingWorkspaceModel>(
        RecordingWorkspaceModel::Services{*capture, clock, folders, &choosers, &revealer}, store));
    ASSERT_TRUE(dialog().isVisible());
    const QString message = dialog().message().text();
    std::cout << c.what << ": " << message.toStdString() << "\n";
    EXPECT_TRUE(message.endsWith(QString::fromLatin1(c.says))) << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String("json"), Qt::CaseInsensitive)) << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String("Invalid argument"))) << message.toStdString();
    saveGrabForReview(grab(), QStringLiteral("workspace-fallback-") + QString::fromLatin1(c.what).replace(' ', '-'));

    const SwitchToggle& countdown = *screen->controlCenter().recordingRow()->countdownSwitch();
    EXPECT_EQ(countdown.isChecked(), !c.switchesKept) << "Countdown Record as the creator left it";
    EXPECT_EQ(model->isSafeZonesVisible(), !c.switchesKept);
  }
}

}  // namespace
}  // namespace vorna::test

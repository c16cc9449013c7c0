// The application as `main` starts it, walked with the keyboard alone, as a user who cannot use
// a mouse walks it: a new project, a display and the microphone chosen in their pickers, a
// take recorded and ended, played, split, its second part deleted, exported to the end (the
// result card's Open Folder and Done pressed), the deletion undone, a second export cancelled
// and its card left, home, and the project opened again. Only key events reach the window; the
// test reads the model and the widgets to know when to press the next key. The export that
// runs to its end is of the short first part only, so that it ends soon on a busy machine.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <functional>
#include <iostream>
#include <string>

#include "EndToEndFixture.hpp"
#include "app/home/ProjectCard.hpp"
#include "support/PrivateSessionBus.hpp"
#include "support/RecordingFileManager.hpp"
#include "support/WidgetGrabs.hpp"
#include "ui/controls/AudioInputPickerContent.hpp"
#include "ui/controls/AudioInputPickerOptionRow.hpp"
#include "ui/controls/AudioInputSectionView.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/controls/SourceControlsView.hpp"
#include "ui/controls/SourcePickerContent.hpp"
#include "ui/controls/SourcePickerOptionRow.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/timeline/TimelineArea.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "ui/workspace/DBusFileRevealer.hpp"
#include "ui/workspace/ExportFormSheet.hpp"
#include "ui/workspace/ExportProgressOverlay.hpp"
#include "ui/workspace/WorkspaceHeaderView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna::test {
namespace {

class EndToEndKeyboardWalk : public EndToEndVideosTest {
 protected:
  // The key goes to the window with the focus (a popover while one is open).
  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWindow* target = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : app->window().windowHandle();
    QTest::keyClick(target, key, modifiers);
  }
  // Presses Tab until the focused widget is one `is` accepts, at most `limit` times.
  bool tabUntil(const std::function<bool(QWidget*)>& is, int limit = 120) {
    for (int i = 0; i < limit; ++i) {
      QApplication::processEvents();
      if (QWidget* focus = QApplication::focusWidget(); focus && is(focus)) return true;
      key(Qt::Key_Tab);
    }
    QWidget* focus = QApplication::focusWidget();
    return focus && is(focus);
  }
  bool tabTo(const QWidget* target) {
    return tabUntil([target](QWidget* w) { return w == target; });
  }

  ControlCenterView& controls() const { return workspace()->controlCenter(); }
  RecordingControlsRow& recordingRow() const { return *controls().recordingRow(); }
  SourceControlsView* sourceCard(SourceID slot) const {
    for (SourceControlsView* card : controls().findChildren<SourceControlsView*>())
      if (card->sourceID() == slot) return card;
    return nullptr;
  }
};

TEST_F(EndToEndKeyboardWalk, FromANewProjectThroughATakeAndAnExportBackToIt) {
  PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
  RecordingFileManager fileManager(bus.connect(QStringLiteral("file-manager")));
  ASSERT_TRUE(fileManager.registered);
  DBusFileRevealer revealer(bus.connect(QStringLiteral("vorna")));
  VornaApplication::Options options;
  options.revealer = &revealer;
  start(std::move(options));
  ASSERT_NE(home(), nullptr);
  app->window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&app->window()));

  // Create Project.
  ASSERT_TRUE(tabTo(home()->createButton()));
  key(Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace() != nullptr; }, 5000));
  ASSERT_TRUE(QTest::qWaitForWindowActive(&app->window()));

  // A display for Source 1, through its picker.
  SourceControlsView* card = sourceCard(SourceID::source1);
  ASSERT_NE(card, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return card->pickerButton()->isEnabled(); }, 10000));
  ASSERT_TRUE(tabTo(card->pickerButton()));
  key(Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return card->pickerContent() && card->pickerContent()->isVisible(); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        for (SourcePickerOptionRow* row : card->pickerContent()->optionRows())
          if (row->option().kind == SourceKind::displayCapture) return true;
        return false;
      },
      10000));
  ASSERT_TRUE(card->pickerPopover()->isAncestorOf(QApplication::focusWidget())) << "the focus is in the picker";
  ASSERT_TRUE(tabUntil([](QWidget* w) {
    auto* row = qobject_cast<SourcePickerOptionRow*>(w);
    return row && row->option().kind == SourceKind::displayCapture;
  }));
  const std::string display = static_cast<SourcePickerOptionRow*>(QApplication::focusWidget())->option().displayName;
  key(Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().source1().displayName == display; }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !card->isSourcePickerPresented(); }, 5000));

  // The microphone, through its picker.
  auto* audio = controls().findChild<AudioInputSectionView*>();
  ASSERT_NE(audio, nullptr);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return audio->pickerButton()->isEnabled() && QApplication::activePopupWidget() == nullptr; }, 10000));
  ASSERT_TRUE(tabTo(audio->pickerButton()));
  key(Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        if (!audio->pickerContent() || !audio->pickerContent()->isVisible()) return false;
        for (AudioInputPickerOptionRow* row : audio->pickerContent()->optionRows())
          if (row->input().id.find("vorna_test_sine") != std::string::npos) return true;
        return false;
      },
      10000));
  ASSERT_TRUE(tabUntil([](QWidget* w) {
    auto* row = qobject_cast<AudioInputPickerOptionRow*>(w);
    return row && row->input().id.find("vorna_test_sine") != std::string::npos;
  }));
  key(Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return model().selectedAudioInput() &&
               model().selectedAudioInput()->id.find("vorna_test_sine") != std::string::npos;
      },
      5000));

  // Record; the focus moves on to Pause once the take runs, and Space there ends it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return recordingRow().recordButton()->isEnabled(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }, 5000));
  ASSERT_TRUE(tabTo(recordingRow().recordButton()));
  saveGrabForReview(app->window(), QStringLiteral("keyboard-walk-record-focus"));
  key(Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().recordingState() == RecordingState::recording; }, 20000))
      << model().captureStatus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().timeline().duration >= 1.5; }, 20000));
  ASSERT_EQ(QApplication::focusWidget(), recordingRow().pauseButton()) << "Pause, once Record has started the take";
  key(Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().recordingState() == RecordingState::paused; }, 20000))
      << model().captureStatus();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == recordingRow().recordButton(); }, 10000))
      << "Record, once Pause has ended the take";

  // Play and stop in the timeline, then select the chunk there and split it.
  TimelineArea& timeline = workspace()->timeline().area();
  ASSERT_TRUE(tabTo(&timeline));
  saveGrabForReview(app->window(), QStringLiteral("keyboard-walk-timeline-focus"));
  key(Qt::Key_S);
  key(Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().playback().isPlaybackPlaying(); }, 3000)) << "Space plays";
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().playback().playbackTime() > 0.4; }, 10000));
  key(Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model().playback().isPlaybackPlaying(); }, 3000)) << "Space stops";
  const std::size_t chunks = model().timeline().segments.size();
  key(Qt::Key_A);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !model().editing().selectedSegmentIDs().empty(); }, 3000))
      << "A selects the chunk under the playhead";
  key(Qt::Key_X);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().timeline().segments.size() == chunks + 1; }, 3000)) << "X splits";

  // Down to the split's first part: S goes to the start, Up to the second part's start and
  // Right a frame into it, A selects the second part and Delete takes it out, the timeline
  // closing up behind the first.
  ASSERT_EQ(model().timeline().segments.size(), chunks + 1);
  const double firstPart = model().timeline().segments.at(1).startTime;
  const Uuid secondPart = model().timeline().segments.at(1).id;
  key(Qt::Key_S);
  key(Qt::Key_Up);
  ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(model().playback().playbackTime() - firstPart) < 0.05; }, 3000))
      << "Up goes to the next chunk's start";
  key(Qt::Key_Right);
  key(Qt::Key_A);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().editing().selectedSegmentIDs() == UuidSet{secondPart}; }, 3000));
  key(Qt::Key_Delete);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().timeline().segments.size() == chunks; }, 3000))
      << "Delete takes the selected chunk out";
  EXPECT_NEAR(model().timeline().duration, firstPart, 0.05);

  // Export from its button; Return exports and the result card opens on Done once the file
  // is written. Tab goes on to Open Folder, whose Space shows the file in the file manager,
  // and Tab back to Done, whose Space leaves the card.
  ASSERT_TRUE(tabTo(recordingRow().exportButton()));
  key(Qt::Key_Space);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return workspace()->exportForm() && workspace()->exportForm()->isVisible(); }, 5000));
  QElapsedTimer exporting;
  exporting.start();
  key(Qt::Key_Return);
  ExportProgressOverlay& overlay = workspace()->exportOverlay();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().exports().isExportResultPresented(); }, 180000))
      << overlay.status().text().toStdString();
  std::cout << "the export of " << model().timeline().duration << " s took " << exporting.elapsed() / 1000.0 << " s\n";
  EXPECT_EQ(overlay.title().text(), QStringLiteral("Export Complete"));
  ASSERT_EQ(model().exports().exportedVideoURLs().size(), 1u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &overlay.doneButton(); }, 3000));
  key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), &overlay.openFolderButton());
  saveGrabForReview(app->window(), QStringLiteral("keyboard-walk-result-focus"));
  key(Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fileManager.shownItems.size() == 1; }, 5000))
      << "Open Folder shows the file";
  EXPECT_EQ(
      fileManager.shownItems.front(),
      QStringList{QUrl::fromLocalFile(QString::fromStdString(model().exports().exportedVideoURLs().front().string()))
                      .toString()});
  ASSERT_TRUE(tabTo(&overlay.doneButton()));
  key(Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay.isVisible(); }, 3000)) << "Done leaves the result card";

  // Ctrl+Z brings the second part back. A second export: Escape cancels it while it runs,
  // and Escape leaves its result card, whose Done has the focus.
  key(Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().timeline().segments.size() == chunks + 1; }, 3000))
      << "Ctrl+Z undoes the deletion";
  ASSERT_TRUE(tabTo(recordingRow().exportButton()));
  key(Qt::Key_Space);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return workspace()->exportForm() && workspace()->exportForm()->isVisible(); }, 5000));
  key(Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().exports().isExporting() && overlay.isVisible(); }, 10000));
  key(Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().exports().isExportResultPresented(); }, 60000));
  EXPECT_EQ(overlay.title().text(), QStringLiteral("Export Cancelled"));
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &overlay.doneButton(); }, 3000));
  key(Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !overlay.isVisible(); }, 3000)) << "Escape leaves the result card";

  // Home, and the project opened again from its card.
  ASSERT_TRUE(tabTo(&workspace()->header().logo()));
  key(Qt::Key_Space);
  ASSERT_TRUE(QTest::qWaitFor([&] { return home() != nullptr && !home()->projects().empty(); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !home()->isListing(); }, 20000));
  ASSERT_TRUE(tabUntil([](QWidget* w) { return qobject_cast<ProjectCard*>(w) != nullptr; }));
  key(Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace() != nullptr; }, 20000)) << "the project opens again";
  EXPECT_EQ(model().timeline().segments.size(), chunks + 1);
}

}  // namespace
}  // namespace vorna::test

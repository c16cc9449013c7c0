// A creator's whole path through the application as `main` starts it: the home screen, a new
// project, two sources and a microphone chosen in their pickers, a take with a live layout
// change, a cut on the timeline, the export, the file shown in the file manager and read back,
// and home listing the project. Everything through clicks and keys on the real windows, on the
// test run's X server and sound server, with a temporary library and Videos folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <cmath>
#include <functional>

#include "../capture/XTestWindows.hpp"
#include "EndToEndFixture.hpp"
#include "media/AudioDecoder.hpp"
#include "media/DecodedVideoFrame.hpp"
#include "media/VideoDecoder.hpp"
#include "media/VideoFrame.hpp"
#include "support/MediaProbe.hpp"
#include "support/PrivateSessionBus.hpp"
#include "support/RecordingFileManager.hpp"
#include "support/WidgetGrabs.hpp"
#include "ui/controls/AudioInputPickerContent.hpp"
#include "ui/controls/AudioInputPickerOptionRow.hpp"
#include "ui/controls/AudioInputSectionView.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/LabeledValueButton.hpp"
#include "ui/controls/LayoutControlsView.hpp"
#include "ui/controls/RecordingControlsRow.hpp"
#include "ui/controls/SourceControlsView.hpp"
#include "ui/controls/SourcePickerContent.hpp"
#include "ui/controls/SourcePickerOptionRow.hpp"
#include "ui/style/StyledButton.hpp"
#include "ui/timeline/TimelineArea.hpp"
#include "ui/timeline/TimelineLaneSet.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "ui/workspace/DBusFileRevealer.hpp"
#include "ui/workspace/ExportFormSheet.hpp"
#include "ui/workspace/ExportProgressOverlay.hpp"
#include "ui/workspace/WorkspaceHeaderView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna::test {
namespace {

namespace fs = std::filesystem;

// The second source: a window of "another application" in one flat colour that nothing else
// on the screen has, tagged with a process id no real process has.
constexpr std::uint32_t kWindowColour = 0xd020c0;

bool isWindowColour(const std::uint8_t* rgb) {
  const int r = (kWindowColour >> 16) & 0xff, g = (kWindowColour >> 8) & 0xff, b = kWindowColour & 0xff;
  return std::abs(rgb[0] - r) < 40 && std::abs(rgb[1] - g) < 40 && std::abs(rgb[2] - b) < 40;
}

// The share of the pixels of `area` that show the test window.
double windowShare(const VideoFrame& frame, const QRect& area) {
  int hits = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (isWindowColour(frame.plane(0) + y * frame.stride(0) + x * 3)) ++hits;
    }
  }
  return static_cast<double>(hits) / (area.width() * area.height());
}

QImage imageOf(const VideoFrame& frame) {
  return QImage(frame.plane(0), frame.width(), frame.height(), frame.stride(0), QImage::Format_RGB888).copy();
}

// The exported picture shown at `seconds`, as RGB at a quarter of its size.
VideoFrame pictureAt(const fs::path& file, double seconds) {
  VideoDecoder decoder(file, 1);
  DecodedFrameScaler scaler;
  std::optional<DecodedVideoFrame> shown;
  while (auto picture = decoder.next()) {
    if (picture->presentationSecond() > seconds + 1e-6) break;
    shown = std::move(picture);
  }
  if (!shown) throw std::runtime_error("no picture at that time");
  return scaler.scale(*shown, PixelFormat::rgb24, shown->width() / 4, shown->height() / 4);
}

// Root mean square of the file's whole sound track, as mono.
double soundLevel(const fs::path& file) {
  AudioDecoder decoder(file, AudioFormat{48000, 1, SampleFormat::f32});
  double sum = 0;
  std::int64_t count = 0;
  for (AudioSamples run = decoder.read(); run.isValid(); run = decoder.read()) {
    for (int i = 0; i < run.frameCount(); ++i) sum += double(run.floats()[i]) * run.floats()[i];
    count += run.frameCount();
  }
  return count == 0 ? 0 : std::sqrt(sum / count);
}

// What a source picker lists, for failure messages.
std::string listed(const SourcePickerContent* picker) {
  std::string text = picker ? "" : "no picker";
  if (picker) {
    for (const SourcePickerOptionRow* row : picker->optionRows()) {
      text += row->option().displayName + " (" + std::to_string(row->option().windowID.value_or(0)) + "); ";
    }
  }
  return text;
}

class EndToEndPath : public EndToEndVideosTest {
 protected:
  EndToEndPath() { fs::create_directories(videos()); }

  ControlCenterView& controls() const { return workspace()->controlCenter(); }
  RecordingControlsRow& recordingRow() const { return *controls().recordingRow(); }

  SourceControlsView* card(SourceID slot) const {
    for (SourceControlsView* candidate : controls().findChildren<SourceControlsView*>()) {
      if (candidate->sourceID() == slot) return candidate;
    }
    return nullptr;
  }

  // Opens the slot's picker and clicks the row `is` picks.
  void chooseSource(SourceID slot, const std::function<bool(const CaptureSourceOption&)>& is) {
    SourceControlsView* slotCard = card(slot);
    ASSERT_NE(slotCard, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return slotCard->pickerButton()->isEnabled() && QApplication::activePopupWidget() == nullptr; }, 10000))
        << "enabled: " << slotCard->pickerButton()->isEnabled();
    QTest::mouseClick(slotCard->pickerButton(), Qt::LeftButton);
    SourcePickerOptionRow* chosen = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          chosen = nullptr;
          if (!slotCard->pickerContent() || !slotCard->pickerContent()->isVisible()) return false;
          for (SourcePickerOptionRow* row : slotCard->pickerContent()->optionRows()) {
            if (is(row->option())) chosen = row;
          }
          return chosen != nullptr;
        },
        10000))
        << listed(slotCard->pickerContent());
    const std::string name = chosen->option().displayName;
    QTest::mouseClick(chosen, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !slotCard->isSourcePickerPresented(); }, 5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (slot == SourceID::source1 ? model().source1() : model().source2()).displayName == name; }, 5000));
  }

  void chooseMicrophone(const std::string& sourceName) {
    auto* audio = controls().findChild<AudioInputSectionView*>();
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return audio->pickerButton()->isEnabled() && QApplication::activePopupWidget() == nullptr; }, 10000));
    QTest::mouseClick(audio->pickerButton(), Qt::LeftButton);
    AudioInputPickerOptionRow* chosen = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          chosen = nullptr;
          if (!audio->pickerContent() || !audio->pickerContent()->isVisible()) return false;
          for (AudioInputPickerOptionRow* row : audio->pickerContent()->optionRows()) {
            if (row->input().id.find(sourceName) != std::string::npos) chosen = row;
          }
          return chosen != nullptr;
        },
        10000));
    QTest::mouseClick(chosen, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return model().selectedAudioInput() && model().selectedAudioInput()->id.find(sourceName) != std::string::npos;
        },
        5000));
  }

  // A click on free lane space under the media rows at `time` seeks there.
  void clickLanesAt(double time) {
    TimelineArea& area = workspace()->timeline().area();
    const auto& rows = area.laneLayout().rows;
    const auto last =
        std::find_if(rows.begin(), rows.end(), [](const TimelineLaneRow& row) { return row.key == "audio"; });
    ASSERT_NE(last, rows.end()) << "the take has sound";
    const QPointF inLanes = area.viewportPointOf({0, last->top + last->height + 4});
    const QPoint at(int(std::lround(area.viewportXForTime(time))), int(std::lround(inLanes.y())));
    QTest::mouseClick(area.viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return std::abs(model().playback().playbackTime() - time) < 0.1; }, 3000))
        << "playhead at " << model().playback().playbackTime() << ", clicked at " << time;
  }

  void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&app->window(), key, modifiers);
  }

  // The timeline time at which the take showed the popup.
  std::optional<double> popupShownAt() const {
    for (const TimelineAction& action : model().timeline().actions) {
      const auto* popup = std::get_if<TimelineActionType::Popup>(&action.type.payload);
      if (popup && popup->state) return action.timestamp;
    }
    return std::nullopt;
  }
};

TEST_F(EndToEndPath, RecordDirectCutExportRevealAndListTheProject) {
  PrivateSessionBus bus;
  ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
  RecordingFileManager fileManager(bus.connect(QStringLiteral("file-manager")));
  ASSERT_TRUE(fileManager.registered);
  DBusFileRevealer revealer(bus.connect(QStringLiteral("vorna")));

  XTestWindows x;
  ASSERT_TRUE(x.connected());
  TestWindowSpec spec;
  spec.x = 1480;
  spec.y = 40;
  spec.width = 400;
  spec.height = 300;
  spec.netWmName = "Vorna end-to-end window " + std::to_string(::getpid());
  spec.pid = 0x40000000u + static_cast<std::uint32_t>(::getpid());
  spec.backgroundPixel = kWindowColour;
  const xcb_window_t window = x.create(spec);
  x.sync();

  VornaApplication::Options options;
  options.revealer = &revealer;
  start(std::move(options));
  ASSERT_NE(home(), nullptr);
  x.raise(window);
  x.sync();

  // Create Project.
  QTest::mouseClick(home()->createButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return workspace() != nullptr; }, 5000));

  // The sources and the microphone, each through its picker.
  ASSERT_NO_FATAL_FAILURE(chooseSource(
      SourceID::source1, [](const CaptureSourceOption& option) { return option.kind == SourceKind::displayCapture; }));
  ASSERT_NO_FATAL_FAILURE(chooseSource(SourceID::source2, [&](const CaptureSourceOption& option) {
    return option.kind == SourceKind::windowCapture && option.windowID == window;
  }));
  ASSERT_NO_FATAL_FAILURE(chooseMicrophone("vorna_test_sine"));
  saveGrabForReview(app->window(), QStringLiteral("e2e-sources-chosen"));

  // Record (after the countdown, when it is on), and the popup shown live during the take.
  ASSERT_TRUE(QTest::qWaitFor([&] { return recordingRow().recordButton()->isEnabled(); }, 10000));
  QTest::mouseClick(recordingRow().recordButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().recordingState() == RecordingState::recording; }, 20000))
      << model().captureStatus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().timeline().duration >= 1.5; }, 20000));
  // The live controls open once the take's start has ended (its recovery record is on disk).
  ASSERT_TRUE(QTest::qWaitFor([&] { return controls().layoutControls()->popupSwitch()->isEnabled(); }, 20000));
  QTest::mouseClick(controls().layoutControls()->popupSwitch(), Qt::LeftButton);
  ASSERT_TRUE(model().compositionState().popup.has_value()) << "the popup is on";
  const double changedNear = model().timeline().duration;
  saveGrabForReview(app->window(), QStringLiteral("e2e-recording-popup"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().timeline().duration >= changedNear + 1.5; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return recordingRow().pauseButton()->isEnabled(); }, 3000));
  QTest::mouseClick(recordingRow().pauseButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().recordingState() == RecordingState::paused; }, 20000))
      << model().captureStatus();
  // The lanes show the take's sound once its file is read.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto& rows = workspace()->timeline().area().laneLayout().rows;
        return std::any_of(rows.begin(), rows.end(), [](const TimelineLaneRow& row) { return row.key == "audio"; });
      },
      10000));
  const double recorded = model().timeline().duration;
  const std::optional<double> popupAt = popupShownAt();
  ASSERT_TRUE(popupAt);
  EXPECT_NEAR(*popupAt, changedNear, 0.5);
  saveGrabForReview(app->window(), QStringLiteral("e2e-paused"));

  // The cut: a click on the lanes seeks, I sets In there, Ctrl+Right steps 15 frames, O sets
  // Out there, and C cuts. The timeline loses the range and the popup's change moves up with
  // what follows it. (A second click would complete the range itself.)
  ASSERT_NO_FATAL_FAILURE(clickLanesAt(0.3));
  key(Qt::Key_I);
  ASSERT_TRUE(model().editing().editRangeStart());
  key(Qt::Key_Right, Qt::ControlModifier);
  EXPECT_NEAR(model().playback().playbackTime(), *model().editing().editRangeStart() + 0.5, 0.02);
  key(Qt::Key_O);
  ASSERT_TRUE(model().editing().editRange()) << "In and Out set";
  key(Qt::Key_C);
  ASSERT_TRUE(QTest::qWaitFor([&] { return model().timeline().duration < recorded - 0.4; }, 3000));
  const double edited = model().timeline().duration;
  EXPECT_NEAR(edited, recorded - 0.5, 0.1);
  ASSERT_TRUE(popupShownAt());
  const double popupInExport = *popupShownAt();
  EXPECT_NEAR(popupInExport, *popupAt - 0.5, 0.1);
  saveGrabForReview(app->window(), QStringLiteral("e2e-cut"));

  // Ctrl+E opens the export form, Return exports.
  key(Qt::Key_E, Qt::ControlModifier);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return workspace()->exportForm() && workspace()->exportForm()->isVisible(); }, 5000));
  saveGrabForReview(*workspace()->exportForm(), QStringLiteral("e2e-export-form"));
  QTest::keyClick(workspace()->exportForm(), Qt::Key_Return);
  ExportProgressOverlay& overlay = workspace()->exportOverlay();
  // Only a guard against a hang: in the sanitized build on two cores, with both slots' live
  // previews still grabbing, the export has taken from under a minute to almost three.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return overlay.isVisible() && overlay.title().text() == QStringLiteral("Export Complete"); }, 420000))
      << overlay.title().text().toStdString() << ": " << overlay.status().text().toStdString();
  saveGrabForReview(app->window(), QStringLiteral("e2e-export-complete"));
  ASSERT_EQ(model().exports().exportedVideoURLs().size(), 1u);
  const fs::path exported = model().exports().exportedVideoURLs().front();
  EXPECT_EQ(exported.parent_path(), videos());
  EXPECT_EQ(exported.extension(), ".mp4");

  // Open Folder: the file manager is asked to show that one file.
  QTest::mouseClick(&overlay.openFolderButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return fileManager.shownItems.size() == 1; }, 5000));
  EXPECT_EQ(fileManager.shownItems.front(),
            QStringList{QUrl::fromLocalFile(QString::fromStdString(exported.string())).toString()});

  // The file: 1080 x 1920 H.264 with AAC, as long as the edited timeline.
  const MediaInfo info = probeMedia(exported);
  ASSERT_TRUE(info.video);
  ASSERT_TRUE(info.audio);
  EXPECT_EQ(info.video->codec, "h264");
  EXPECT_EQ(info.video->width, 1080);
  EXPECT_EQ(info.video->height, 1920);
  EXPECT_EQ(info.audio->codec, "aac");
  const double frame = 1.0 / info.video->frameRate;
  EXPECT_NEAR(info.video->duration, edited, 2 * frame + 1e-3);
  // Its pictures: before the change the window fills Source 2's quarter at the bottom; after it
  // the display fills the picture and the window floats in the bottom right corner only.
  const VideoFrame before = pictureAt(exported, popupInExport - 0.5);
  const VideoFrame after = pictureAt(exported, popupInExport + 0.5);
  saveGrabForReview(imageOf(before), QStringLiteral("e2e-export-before-change"));
  saveGrabForReview(imageOf(after), QStringLiteral("e2e-export-after-change"));
  // Regions of the 270 x 480 picture: the bottom quarter left of the popup's corner and
  // clear of the watermark, and the popup's corner.
  const QRect bottomQuarter(70, 370, 90, 40);
  const QRect popupCorner(190, 428, 50, 25);
  EXPECT_GT(windowShare(before, bottomQuarter), 0.9);
  EXPECT_LT(windowShare(after, bottomQuarter), 0.1);
  EXPECT_GT(windowShare(after, popupCorner), 0.8);
  // Its sound: the sine source, not silence.
  EXPECT_GT(soundLevel(exported), 0.01);

  // Home lists the project with its length.
  QTest::mouseClick(&overlay.doneButton(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !workspace()->isOverlayShown(); }, 5000));
  QTest::mouseClick(&workspace()->header().logo(), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return home() != nullptr; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return home()->projects().size() == 1; }, 5000));
  EXPECT_NEAR(home()->projects().front().duration, edited, 1e-3);
  saveGrabForReview(app->window(), QStringLiteral("e2e-home"));
}

}  // namespace
}  // namespace vorna::test

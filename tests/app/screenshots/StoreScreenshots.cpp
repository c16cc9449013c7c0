// The screenshots that the AppStream metainfo shows (home, workspace, export), made from a
// real session: the application as `main` starts it, driven through its screens by clicks
// and keys as a creator drives it, and grabbed from the screen with the frame the window
// manager draws, as the desktop shows the window. scripts/make-screenshots gives it the
// desktop: an X server with two screens, the first showing application windows on a wallpaper
// and the second Vorna's window, a window manager, a sound server with a microphone that
// speaks, a home folder with its Videos folder, and a camera picture (a video read through
// libavdevice's lavfi source, as a camera is read).
//
// Three projects are recorded: two short ones, which home lists beside the third, and the
// third with two takes of 20 s of the first screen (framed on the application at its left edge) and the
// camera, with the camera shown as a popup through part of the first take. The third project,
// which the workspace and the export form show, is deleted and recorded again while a take of
// it lost frames or reported a capture problem (a busy machine): the screenshots show no
// warning. Home shows neither, so the two listed beside it are recorded once.
//
// Usage: app_screenshots OUTPUT_FOLDER CAMERA_VIDEO MICROPHONE_SOURCE WINDOW_SCREEN
// (the X display name of the screen for the window, ":1.1"; what is recorded is $DISPLAY).
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/home/HomeScreen.hpp"
#include "app/shell/MainWindowPlacement.hpp"
#include "app/shell/VornaApplication.hpp"
#include "app/shell/VornaMainWindow.hpp"
#include "capture/CaptureServices.hpp"
#include "capture/v4l2/LibavCameraStream.hpp"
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
#include "ui/workspace/ExportFormSheet.hpp"
#include "ui/workspace/RecordingWorkspaceView.hpp"
#include "ui/workspace/WorkspaceHeaderView.hpp"
#include "workspace/CaptureAlert.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"

namespace vorna::screenshots {
namespace {

constexpr const char* kCameraID = "usb-integrated-camera";
constexpr const char* kCameraName = "Integrated Camera";
// The window's size on its screen of 1680 x 1080, with room for its frame.
constexpr QSize kWindowSize(1600, 960);
constexpr QPoint kWindowPlace(40, 40);

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "app_screenshots: %s\n", what.c_str());
  std::exit(1);
}

void require(bool holds, const std::string& what) {
  if (!holds) fail(what);
}

void waitFor(const std::function<bool()>& done, int milliseconds, const std::string& what) {
  require(QTest::qWaitFor(done, milliseconds), "gave up waiting: " + what);
}

// The one camera: the video the script made, read in real time and looped, handed over as a
// webcam hands over its pictures.
class VideoCamera final : public CameraDeviceEnumerator, public CameraCaptureBackend {
 public:
  explicit VideoCamera(std::string video) : video_(std::move(video)) {}
  std::vector<CameraDevice> cameras() override { return {{kCameraID, kCameraName}}; }
  std::unique_ptr<CameraStream> makeStream(const std::string& deviceID) override {
    if (deviceID != kCameraID) return nullptr;
    const std::string graph = "movie=" + video_ + ":loop=0,setpts=N/30/TB,format=yuyv422,realtime";
    return std::make_unique<v4l2::LibavCameraStream>(
        LiveVideoInputSettings{.format = "lavfi", .url = graph, .options = {}});
  }

 private:
  std::string video_;
};

class Session {
 public:
  Session(QString output, std::string cameraVideo, std::string microphone)
      : output_(std::move(output)), cameraVideo_(std::move(cameraVideo)), microphone_(std::move(microphone)) {}

  void run() {
    // Where the window opens, as a creator left it.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Vorna"), QStringLiteral("Vorna"));
    settings.setValue(QLatin1String(MainWindowPlacement::kSizeKey), kWindowSize);
    settings.setValue(QLatin1String(MainWindowPlacement::kPositionKey), kWindowPlace);
    settings.sync();

    VornaApplication::Options options;
    options.capturePlatform = [video = cameraVideo_] {
      CaptureServices::Platform platform = CaptureServices::linuxPlatform();
      platform.cameraDevices = std::make_unique<VideoCamera>(video);
      platform.cameras = std::make_unique<VideoCamera>(video);
      return platform;
    };
    app_ = VornaApplication::start(*qApp, std::move(options));
    require(app_ != nullptr, "Vorna did not start");
    require(QTest::qWaitForWindowExposed(&app_->window()), "the window did not show");

    recordProject("Desk Tour in 30 Seconds", {.takes = 1, .seconds = 4, .popup = false, .tries = 1});
    recordProject("Three Shortcuts I Use Daily", {.takes = 1, .seconds = 7, .popup = true, .tries = 1});
    // The last project's workspace after its takes, and its export form.
    recordProject("Launch Day Walkthrough", {.takes = 2, .seconds = 20, .popup = true, .tries = 8}, [&] {
      model().playback().seek(model().timeline().duration * 0.3);
      QTest::qWait(1500);
      requireNoWarning();
      grab(QStringLiteral("workspace"));

      QTest::keyClick(&app_->window(), Qt::Key_E, Qt::ControlModifier);
      waitFor([&] { return workspace()->exportForm() && workspace()->exportForm()->isVisible(); }, 5000,
              "the export form");
      QTest::qWait(800);
      grab(QStringLiteral("export"));
      QTest::keyClick(workspace()->exportForm(), Qt::Key_Escape);
      waitFor([&] { return !workspace()->isOverlayShown(); }, 5000, "the export form to close");
    });

    // Home, where the last project's naming left the window.
    waitFor([&] { return !home()->isListing() && std::ssize(home()->projects()) == recorded_; }, 20000,
            "the project list");
    QTest::qWait(1500);
    grab(QStringLiteral("home"));
    app_.reset();
  }

 private:
  HomeScreen* home() const { return app_->rootView().homeScreen(); }
  RecordingWorkspaceView* workspace() const { return qobject_cast<RecordingWorkspaceView*>(app_->rootView().page()); }
  RecordingWorkspaceModel& model() const { return *app_->rootView().model(); }
  ControlCenterView& controls() const { return workspace()->controlCenter(); }
  RecordingControlsRow& recordingRow() const { return *controls().recordingRow(); }

  struct Takes {
    int takes = 1;
    double seconds = 4;
    // The camera shows as a popup through the middle of the first take.
    bool popup = false;
    // A project whose take lost frames goes, and is recorded again, up to this many times in
    // all; the last try is kept.
    int tries = 1;
  };

  // A new project with the display and the camera, recorded in takes; `recorded` runs in its
  // workspace once they are, before it closes and is named.
  void recordProject(const QString& name, const Takes& takes, const std::function<void()>& recorded = {}) {
    for (int attempt = 1; !recordTakes(takes) && takes.tries > 1; ++attempt) {
      require(attempt < takes.tries, "every try lost frames: " + model().frameLossStatus() + model().captureStatus());
      std::fprintf(stderr, "app_screenshots: a take lost frames (%s; %s); the project is recorded again\n",
                   model().frameLossStatus().c_str(), model().captureStatus().c_str());
      for (const RawRecordingAsset& asset : model().rawAssets()) {
        if (!asset.frameCounts) continue;
        const RecordedFrameCounts& c = *asset.frameCounts;
        std::fprintf(stderr,
                     "  %s: due %lld, new %lld, repeats %lld, merged %lld, unchanged %lld, skipped %lld, refused "
                     "%lld, late %lld\n",
                     asset.relativePath.c_str(), static_cast<long long>(c.intervalsDue),
                     static_cast<long long>(c.newPictures), static_cast<long long>(c.repeats),
                     static_cast<long long>(c.merged), static_cast<long long>(c.unchanged),
                     static_cast<long long>(c.capturesSkipped), static_cast<long long>(c.refused),
                     static_cast<long long>(c.late));
      }
      goHome(recorded_ + 1);
      home()->toggleSelection(projectNamed(QString()));
      home()->deleteSelectedProjects();
      require(QTest::qWaitFor([&] { return !home()->isListing() && projectNamed(QString()).empty(); }, 10000),
              "the project was not deleted: " + home()->errorMessage().value_or(QString()).toStdString());
    }
    if (recorded) recorded();
    goHome(recorded_ + 1);
    home()->renameProject(projectNamed(QString()), name);
    waitFor([&] { return !projectNamed(name).empty(); }, 10000, "the renamed project");
    ++recorded_;
  }

  // Records the takes into a new project; false as soon as one lost frames.
  bool recordTakes(const Takes& takes) {
    waitFor([&] { return home() != nullptr && !home()->isListing(); }, 20000, "home");
    QTest::mouseClick(home()->createButton(), Qt::LeftButton);
    waitFor([&] { return workspace() != nullptr; }, 10000, "the new project");
    chooseSource(SourceID::source1, [](const CaptureSourceOption& option) {
      return option.kind == SourceKind::displayCapture && option.detail == "1280x720";
    });
    chooseSource(SourceID::source2, [](const CaptureSourceOption& option) {
      return option.kind == SourceKind::cameraCapture && option.deviceID == kCameraID;
    });
    chooseMicrophone();
    // The display framed on the applications at its left edge, as a creator frames part of a
    // wide screen in a vertical video.
    SourceFraming framing = model().compositionState().framing(SourceID::source1);
    framing.fitMode = SourceFitMode::fill;
    framing.anchor = SourceAnchor::leftCenter;
    model().direction().setFraming(framing, SourceID::source1);
    waitFor([&] { return previewsLive(); }, 30000, "the live pictures");
    for (int take = 0; take < takes.takes; ++take) {
      record(takes.seconds, takes.popup && take == 0);
      if (warningShown()) return false;
    }
    return true;
  }

  void record(double seconds, bool withPopup) {
    waitFor([&] { return recordingRow().recordButton()->isEnabled(); }, 20000, "Record");
    QTest::mouseClick(recordingRow().recordButton(), Qt::LeftButton);
    waitFor([&] { return model().recordingState() == RecordingState::recording; }, 30000, "the take to record");
    const double started = model().elapsedTime();
    waitFor([&] { return model().elapsedTime() >= started + 2.5; }, 20000, "the take's first seconds");
    if (withPopup) {
      waitFor([&] { return controls().layoutControls()->popupSwitch()->isEnabled(); }, 20000, "the popup switch");
      QTest::mouseClick(controls().layoutControls()->popupSwitch(), Qt::LeftButton);
      waitFor([&] { return model().elapsedTime() >= started + seconds * 0.7; }, 60000, "the take with the popup");
      QTest::mouseClick(controls().layoutControls()->popupSwitch(), Qt::LeftButton);
    }
    waitFor([&] { return model().elapsedTime() >= started + seconds; }, 60000, "the take's end");
    waitFor([&] { return recordingRow().pauseButton()->isEnabled(); }, 5000, "Pause");
    QTest::mouseClick(recordingRow().pauseButton(), Qt::LeftButton);
    waitFor([&] { return model().recordingState() == RecordingState::paused; }, 30000, "the take to end");
    // The take's sound and its length are read back before the next step.
    QTest::qWait(1500);
  }

  void chooseSource(SourceID slot, const std::function<bool(const CaptureSourceOption&)>& is) {
    SourceControlsView* card = nullptr;
    for (SourceControlsView* candidate : controls().findChildren<SourceControlsView*>()) {
      if (candidate->sourceID() == slot) card = candidate;
    }
    require(card != nullptr, "no source card");
    waitFor([&] { return card->pickerButton()->isEnabled() && QApplication::activePopupWidget() == nullptr; }, 10000,
            "the source picker");
    QTest::mouseClick(card->pickerButton(), Qt::LeftButton);
    SourcePickerOptionRow* chosen = nullptr;
    waitFor(
        [&] {
          chosen = nullptr;
          if (!card->pickerContent() || !card->pickerContent()->isVisible()) return false;
          for (SourcePickerOptionRow* row : card->pickerContent()->optionRows()) {
            if (is(row->option())) chosen = row;
          }
          return chosen != nullptr;
        },
        10000, "the source in the picker");
    QTest::mouseClick(chosen, Qt::LeftButton);
    waitFor([&] { return !card->isSourcePickerPresented(); }, 5000, "the picker to close");
  }

  void chooseMicrophone() {
    auto* audio = controls().findChild<AudioInputSectionView*>();
    require(audio != nullptr, "no microphone section");
    waitFor([&] { return audio->pickerButton()->isEnabled() && QApplication::activePopupWidget() == nullptr; }, 10000,
            "the microphone picker");
    QTest::mouseClick(audio->pickerButton(), Qt::LeftButton);
    AudioInputPickerOptionRow* chosen = nullptr;
    waitFor(
        [&] {
          chosen = nullptr;
          if (!audio->pickerContent() || !audio->pickerContent()->isVisible()) return false;
          for (AudioInputPickerOptionRow* row : audio->pickerContent()->optionRows()) {
            if (row->input().id.find(microphone_) != std::string::npos) chosen = row;
          }
          return chosen != nullptr;
        },
        10000, "the microphone in the picker");
    QTest::mouseClick(chosen, Qt::LeftButton);
    waitFor([&] { return model().selectedAudioInput().has_value(); }, 5000, "the microphone");
  }

  bool previewsLive() const {
    const SourcePreviewFrames& frames = model().previews().sourcePreviewFrames();
    return frames.contains(SourceID::source1) && frames.contains(SourceID::source2);
  }

  // Back home, once it lists `projects` projects (the listing starts after home shows).
  void goHome(int projects) {
    QTest::mouseClick(&workspace()->header().logo(), Qt::LeftButton);
    waitFor([&] { return home() != nullptr; }, 30000, "home");
    waitFor([&] { return !home()->isListing() && std::ssize(home()->projects()) == projects; }, 20000,
            "the project list");
  }

  // The id of the listed project of that name; with an empty name, of the one not named yet
  // (the newest whose name no earlier step gave).
  std::string projectNamed(const QString& name) const {
    for (const SavedProjectSummary& project : home()->projects()) {
      const QString listed = QString::fromStdString(project.name);
      if (name.isEmpty() ? !named_.contains(listed) : listed == name) return project.id;
    }
    return {};
  }

  // Whether the workspace shows a take's frame loss or a capture alert.
  bool warningShown() const {
    return !model().frameLossStatus().empty() || !captureAlertText(model().captureStatus()).empty();
  }

  void requireNoWarning() const {
    require(!warningShown(), "a warning is shown: " + model().frameLossStatus() + model().captureStatus());
  }

  // The window as the desktop shows it: the frame the window manager drew around it, read from
  // the screen once everything has painted.
  void grab(const QString& name) {
    QWidget& window = app_->window();
    window.raise();
    window.activateWindow();
    QTest::qWait(600);
    QScreen* screen = window.screen();
    const QRect frame = window.frameGeometry().translated(-screen->geometry().topLeft());
    const QPixmap shot = screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    require(!shot.isNull(), "the screen could not be read");
    const QString path = QDir(output_).filePath(name + QStringLiteral(".png"));
    require(shot.save(path, "PNG"), "cannot write " + path.toStdString());
    std::printf("%s: %d x %d\n", path.toLocal8Bit().constData(), shot.width(), shot.height());
  }

  QString output_;
  std::string cameraVideo_;
  std::string microphone_;
  QStringList named_{QStringLiteral("Desk Tour in 30 Seconds"), QStringLiteral("Three Shortcuts I Use Daily"),
                     QStringLiteral("Launch Day Walkthrough")};
  // The projects recorded and named so far.
  int recorded_ = 0;
  std::unique_ptr<VornaApplication> app_;
};

}  // namespace
}  // namespace vorna::screenshots

int main(int argc, char* argv[]) {
  if (argc != 5) {
    std::fputs("usage: app_screenshots OUTPUT_FOLDER CAMERA_VIDEO MICROPHONE_SOURCE WINDOW_SCREEN\n", stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "xcb");
  // Qt's windows on the window's screen (the X platform's -display); capture reads $DISPLAY.
  std::string displayOption = "-display";
  std::vector<char*> arguments{argv[0], displayOption.data(), argv[4], nullptr};
  int count = 3;
  QApplication application(count, arguments.data());
  vorna::screenshots::Session(QString::fromLocal8Bit(argv[1]), argv[2], argv[3]).run();
  return 0;
}

#pragma once

// One take as the application records it, for the recording benchmarks: the whole display of
// the X server (Xvfb under `make bench`) into an MPEG-4 file, a 1280 x 720 lavfi camera (YUYV
// at 30 fps in real time, as a webcam delivers it) into a QuickTime movie, and the test
// microphone into an M4A file, all started together and finished together after the given
// time. The slots' live pictures are drawn on the main thread as the canvas draws them: a
// picture larger than its slot's drawn size is scaled down to it first (smoothly, as
// `LiveFrameCache` does). With `tellDrawnSizes` the capture side is told those sizes, as the
// application's canvas tells it; without, the pictures come at full capture size.
//
// With `StartAs::afterCountdown` the take starts as the workspace starts it: during the three
// seconds of its countdown both slots' live previews run and the microphone is held ready;
// then the display's preview stops and the recorders start, the camera's preview running on.
// `StartAs::cold` starts the recorders with nothing running before them. The take's own wall
// and CPU time (`takeWallSeconds`, `takeCpuSeconds`) leave the countdown out; the countdown's
// are apart (`countdownWallSeconds`, `countdownCpuSeconds`).

#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/AudioAssetRecorder.hpp"
#include "capture/CameraSourceAssetRecorder.hpp"
#include "capture/CameraSourcePreviewer.hpp"
#include "capture/CapturePermissions.hpp"
#include "capture/LinuxCapturePermissionService.hpp"
#include "capture/ScreenSourceAssetRecorder.hpp"
#include "capture/ScreenSourcePreviewer.hpp"
#include "capture/SharedCameraCaptureSession.hpp"
#include "capture/SharedCameraSessionRegistry.hpp"
#include "capture/pulse/PulseMicrophoneBackend.hpp"
#include "capture/v4l2/LibavCameraStream.hpp"
#include "capture/x11/X11ScreenCaptureStream.hpp"
#include "capture/x11/X11ShareableContentProvider.hpp"
#include "media/MediaClock.hpp"

namespace vorna::bench {

// The test camera: a moving test picture delivered as YUYV in real time, as a webcam would.
class LavfiCamera final : public CameraCaptureBackend {
 public:
  std::unique_ptr<CameraStream> makeStream(const std::string&) override {
    return std::make_unique<v4l2::LibavCameraStream>(LiveVideoInputSettings{
        .format = "lavfi", .url = "testsrc2=size=1280x720:rate=30,format=yuyv422,realtime", .options = {}});
  }
};

struct RecordingTakeFiles {
  std::filesystem::path screen;
  std::filesystem::path camera;
  std::filesystem::path audio;
};

enum class StartAs { afterCountdown, cold };

// What the take did, from the recorders' own counts.
struct RecordingTakeResult {
  double recordedSeconds = 0;
  double takeWallSeconds = 0;              // from the recorders' start until the last file is closed
  double takeCpuSeconds = 0;               // the process's, over the same time
  double countdownWallSeconds = 0;         // from the previews' start until the recorders' (none cold)
  double countdownCpuSeconds = 0;          // the process's, over the same time
  std::int64_t screenCapturesSkipped = 0;  // every pooled buffer held
  VideoWriterStatistics screenWriter;
  RecordedFrameCounts screenFrames;  // the screen file's intervals, as the take records them
  double screenFinishSeconds = 0;    // from the take's stop until the screen's file is closed
  VideoWriterStatistics cameraWriter;
  std::int64_t cameraFramesReceived = 0;  // by the session, over its whole life
  // What the recorders reported during the take, each with the seconds into the take it came
  // at ("screen: ...", "camera: ...", "microphone: ..."): in the application, each ends the take.
  std::vector<std::string> interruptions;
  std::int64_t livePicturesScreen = 0;
  std::int64_t livePicturesCamera = 0;
  std::int64_t largestLivePicturePixels = 0;
  // What the countdown measured for the display's size (none cold, or not measured in time).
  std::optional<RecordingPresetCalibration::Result> presetMeasurement;
};

// Where the canvas of a 720 pixel high window draws both pictures in the two-source layout:
// the screen fitted into the upper slot (405 x 540), the camera filling the lower (405 x 180).
inline constexpr LivePictureSize kDrawnLivePictureSize{405, 228};

// Runs the main thread's event loop until `done` holds, asking every 10 ms. The loop sleeps
// between events and checks, as the application's does: a loop that polls with short sleeps
// would add its own wake-ups to the take's CPU.
template <class Done>
void runUntil(Done done) {
  if (done()) return;
  QEventLoop loop;
  QTimer check;
  check.setInterval(10);
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start();
  loop.exec();
}

inline void await(QFuture<void> future) {
  runUntil([&] { return future.isFinished(); });
}

// The process's CPU time so far, user and system.
inline double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Starts `previewer` and runs the event loop until its start has completed; throws its failure.
inline void startPreview(SourcePreviewer& previewer) {
  bool started = false;
  std::optional<std::string> failure;
  previewer.start([&](std::optional<std::string> outcome) {
    failure = std::move(outcome);
    started = true;
  });
  runUntil([&] { return started; });
  if (failure) throw std::runtime_error("a preview did not start: " + *failure);
}

inline void stopPreview(SourcePreviewer& previewer) {
  bool stopped = false;
  previewer.stop([&] { stopped = true; });
  runUntil([&] { return stopped; });
}

// Records one take of `seconds` into `files`; throws `std::runtime_error` without an X display.
// Needs a QCoreApplication.
inline RecordingTakeResult recordTake(const RecordingTakeFiles& files, int seconds, bool tellDrawnSizes,
                                      StartAs startAs = StartAs::afterCountdown) {
  auto drawnSizes = std::make_shared<LivePictureSizes>();
  // Measured on the display's preview during the countdown, as the application's capture
  // services measure it; a cold start has none, and codes with the size's own preset.
  auto encoderPresets = std::make_shared<RecordingPresetCalibration>();
  if (tellDrawnSizes) {
    drawnSizes->setDrawnSize(&files, SourceID::source1, kDrawnLivePictureSize);
    drawnSizes->setDrawnSize(&files, SourceID::source2, kDrawnLivePictureSize);
  }
  LinuxCapturePermissionService service;
  PrivacySettingsPanes panes;
  CapturePermissions permissions(service, panes);
  x11::X11ShareableContentProvider content;
  x11::X11ScreenCaptureStreamFactory screens;
  LavfiCamera cameraBackend;
  SharedCameraSessionRegistry cameras(cameraBackend, drawnSizes);
  pulse::PulseMicrophoneBackend microphones;

  const auto displays = content.currentContent();
  if (!displays || displays->displays.empty()) throw std::runtime_error("no X display");
  SourceDefinition display = SourceDefinition::placeholder(SourceID::source1);
  display.kind = SourceKind::displayCapture;
  display.displayName = "Display 1";
  display.displayID = displays->displays.front().displayID;
  SourceDefinition camera = SourceDefinition::placeholder(SourceID::source2);
  camera.kind = SourceKind::cameraCapture;
  camera.displayName = "Test Camera";
  camera.deviceID = "lavfi";

  RecordingTakeResult result;
  QImage drawn;
  const auto onFrame = [&](SourceID slot, const QImage& picture) {
    ++(slot == SourceID::source1 ? result.livePicturesScreen : result.livePicturesCamera);
    result.largestLivePicturePixels =
        std::max<std::int64_t>(result.largestLivePicturePixels, std::int64_t{picture.width()} * picture.height());
    const QSize size(kDrawnLivePictureSize.width, kDrawnLivePictureSize.height);
    drawn = picture.width() > size.width() || picture.height() > size.height()
                ? picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : picture;
  };

  // The countdown: both live previews, drawn as the canvas draws them, and the microphone held.
  const auto onPreview = [&drawn](SourceID, const QImage& picture) {
    const QSize size(kDrawnLivePictureSize.width, kDrawnLivePictureSize.height);
    drawn = picture.width() > size.width() || picture.height() > size.height()
                ? picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                : picture;
  };
  std::unique_ptr<ScreenSourcePreviewer> displayPreview;
  std::unique_ptr<CameraSourcePreviewer> cameraPreview;
  std::unique_ptr<MicrophoneHold> microphoneHold;
  if (startAs == StartAs::afterCountdown) {
    displayPreview = std::make_unique<ScreenSourcePreviewer>(
        display, ScreenPreviewServices{permissions, content, screens, drawnSizes, encoderPresets}, onPreview, nullptr);
    cameraPreview = std::make_unique<CameraSourcePreviewer>(camera, cameras, onPreview);
    const double countdownCpuBefore = processCpuSeconds();
    QElapsedTimer countdownWall;
    countdownWall.start();
    microphoneHold = microphones.keepReady("vorna_test_sine");
    startPreview(*displayPreview);
    startPreview(*cameraPreview);
    QElapsedTimer countdown;
    countdown.start();
    const QFuture<void> delivering = microphoneHold->delivering();
    runUntil([&] { return countdown.elapsed() >= 3000 && delivering.isFinished(); });
    stopPreview(*displayPreview);
    result.countdownWallSeconds = static_cast<double>(countdownWall.nsecsElapsed()) / 1e9;
    result.countdownCpuSeconds = processCpuSeconds() - countdownCpuBefore;
  }

  std::shared_ptr<SampleBufferAssetWriter> cameraWriter;
  {
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    // Every file follows the take's timeline, as the application's recording manager makes it.
    const auto take = std::make_shared<TakeTimeline>(MediaClock::nowMicroseconds());
    const auto reported = [&result, &wall](const char* who) {
      return [&result, &wall, who](const std::string& message) {
        result.interruptions.push_back(std::to_string(static_cast<double>(wall.elapsed()) / 1000.0) + " s " + who +
                                       ": " + message);
      };
    };
    const auto reportedBySlot = [reported](const char* who) {
      return [report = reported(who)](SourceID, const std::string& message) { report(message); };
    };
    auto microphone =
        AudioAssetRecorder::create(microphones, {"vorna_test_sine", "Sine"}, files.audio, reported("microphone"), take);
    ScreenSourceAssetRecorder screen(display, files.screen, {permissions, content, screens, drawnSizes, encoderPresets},
                                     onFrame, reportedBySlot("screen"), take);
    CameraSourceAssetRecorder cameraRecorder(
        files.camera,
        SharedCameraCaptureSession::acquireLease(cameras, camera, onFrame, /*forPreview=*/false,
                                                 reportedBySlot("camera")),
        take);
    const auto session = cameraRecorder.lease().session();

    await(microphone->start());
    await(screen.start());
    await(cameraRecorder.start());
    cameraWriter = session->recordingWriter(SourceID::source2);
    QElapsedTimer clock;
    clock.start();
    runUntil([&] { return clock.elapsed() >= std::int64_t{seconds} * 1000; });
    take->markStopped(MediaClock::nowMicroseconds());
    QElapsedTimer finishing;
    finishing.start();
    await(screen.finish());
    result.screenFinishSeconds = static_cast<double>(finishing.nsecsElapsed()) / 1e9;
    result.recordedSeconds = static_cast<double>(clock.elapsed()) / 1000.0;
    await(cameraRecorder.finish());
    await(microphone->finish());
    result.takeWallSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    result.takeCpuSeconds = processCpuSeconds() - cpuBefore;

    result.screenCapturesSkipped = screen.capturedFramesDropped();
    result.screenWriter = screen.writerStatistics();
    result.screenFrames = screen.frameCounts().value_or(RecordedFrameCounts{});
    result.presetMeasurement = encoderPresets->latest();
    if (cameraWriter) result.cameraWriter = cameraWriter->statistics();
    result.cameraFramesReceived = session->statistics().framesReceived;
  }
  if (cameraPreview) stopPreview(*cameraPreview);
  displayPreview.reset();
  cameraPreview.reset();
  microphoneHold.reset();
  // Let the camera session stop and leave the registry before the registry goes.
  runUntil([&] { return cameras.size() == 0; });
  return result;
}

}  // namespace vorna::bench

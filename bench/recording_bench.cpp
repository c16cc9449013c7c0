// links: vorna_capture vorna_media
//
// One take as the application records it: the whole 1920 x 1080 display of the X server
// (Xvfb under `make bench`) and a 1280 x 720 lavfi camera, both at 30 frames per second, with
// the test microphone, for 20 s. Reports the process's CPU time over the take (as a share of
// one core), the time the screen writer's thread spent converting and encoding, and per
// stream the frames written and the frames lost: the screen stream's captures skipped because
// every pooled buffer was held, the screen writer's refusals (queue full), and the camera
// frames that arrived but did not reach the file. A screen stream that falls behind its
// 1/30 s ticks (a slow grab) writes fewer frames than are due without skipping any.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <string>

#include "capture/AudioAssetRecorder.hpp"
#include "capture/CameraSourceAssetRecorder.hpp"
#include "capture/CapturePermissions.hpp"
#include "capture/LinuxCapturePermissionService.hpp"
#include "capture/ScreenSourceAssetRecorder.hpp"
#include "capture/SharedCameraCaptureSession.hpp"
#include "capture/SharedCameraSessionRegistry.hpp"
#include "capture/pulse/PulseMicrophoneBackend.hpp"
#include "capture/v4l2/LibavCameraStream.hpp"
#include "capture/x11/X11ScreenCaptureStream.hpp"
#include "capture/x11/X11ShareableContentProvider.hpp"
#include "media/LiveVideoInput.hpp"
#include "media/MediaClock.hpp"

namespace {

using namespace vorna;

constexpr int kSeconds = 20;

// The test camera: a moving test picture delivered as YUYV in real time, as a webcam would.
class LavfiCamera final : public CameraCaptureBackend {
 public:
  std::unique_ptr<CameraStream> makeStream(const std::string&) override {
    return std::make_unique<v4l2::LibavCameraStream>(LiveVideoInputSettings{
        .format = "lavfi", .url = "testsrc2=size=1280x720:rate=30,format=yuyv422,realtime", .options = {}});
  }
};

// Runs the main thread's event loop until `done` holds.
template <class Done>
void runUntil(Done done) {
  while (!done()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
}

void await(QFuture<void> future) {
  runUntil([&] { return future.isFinished(); });
}

// Decoded frames of a written video file.
std::int64_t framesInFile(const std::filesystem::path& file) {
  if (!std::filesystem::exists(file)) return 0;
  LiveVideoInput input({.format = "mov", .url = file.string(), .options = {}});
  std::int64_t count = 0;
  while (true) {
    const LiveVideoRead read = input.read();
    if (read.status == LiveVideoRead::Status::frame) ++count;
    if (read.status == LiveVideoRead::Status::ended || read.status == LiveVideoRead::Status::failed) return count;
  }
}

void BM_TakeWithDisplayCameraAndMicrophone(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "recording_bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);

  const auto folder = std::filesystem::temp_directory_path() /
                      ("vorna-recording-bench-" + std::to_string(MediaClock::nowMicroseconds()));
  std::filesystem::create_directories(folder);

  LinuxCapturePermissionService service;
  PrivacySettingsPanes panes;
  CapturePermissions permissions(service, panes);
  x11::X11ShareableContentProvider content;
  x11::X11ScreenCaptureStreamFactory screens;
  LavfiCamera cameraBackend;
  SharedCameraSessionRegistry cameras(cameraBackend);
  pulse::PulseMicrophoneBackend microphones;

  const auto displays = content.currentContent();
  if (!displays || displays->displays.empty()) {
    state.SkipWithError("no X display");
    return;
  }
  SourceDefinition display = SourceDefinition::placeholder(SourceID::source1);
  display.kind = SourceKind::displayCapture;
  display.displayName = "Display 1";
  display.displayID = displays->displays.front().displayID;
  SourceDefinition camera = SourceDefinition::placeholder(SourceID::source2);
  camera.kind = SourceKind::cameraCapture;
  camera.displayName = "Test Camera";
  camera.deviceID = "lavfi";

  std::int64_t liveScreenPictures = 0;
  std::int64_t liveCameraPictures = 0;
  const auto onFrame = [&](SourceID slot, const QImage&) {
    ++(slot == SourceID::source1 ? liveScreenPictures : liveCameraPictures);
  };

  int run = 0;
  for (auto _ : state) {
    const std::string suffix = std::to_string(run++);
    const auto screenFile = folder / ("screen-" + suffix + ".mp4");
    const auto cameraFile = folder / ("camera-" + suffix + ".mov");
    const auto audioFile = folder / ("audio-" + suffix + ".m4a");

    auto microphone = AudioAssetRecorder::create(microphones, {"vorna_test_sine", "Sine"}, audioFile, {});
    ScreenSourceAssetRecorder screen(display, screenFile, {permissions, content, screens}, onFrame, {});
    CameraSourceAssetRecorder cameraRecorder(
        cameraFile, SharedCameraCaptureSession::acquireLease(cameras, camera, onFrame, /*forPreview=*/false, {}));
    const auto session = cameraRecorder.lease().session();

    await(microphone->start());
    await(screen.start());
    await(cameraRecorder.start());
    QElapsedTimer clock;
    clock.start();
    runUntil([&] { return clock.elapsed() >= kSeconds * 1000; });
    await(screen.finish());
    const double recordedSeconds = static_cast<double>(clock.elapsed()) / 1000.0;
    await(cameraRecorder.finish());
    await(microphone->finish());

    state.PauseTiming();
    const VideoWriterStatistics screenWriter = screen.writerStatistics();
    state.counters["frames_due_at_30_fps"] = recordedSeconds * 30.0;
    state.counters["screen_frames_written"] = static_cast<double>(framesInFile(screenFile));
    state.counters["screen_captures_skipped"] = static_cast<double>(screen.capturedFramesDropped());
    state.counters["screen_writer_dropped"] = static_cast<double>(screenWriter.droppedFrames);
    state.counters["screen_encode_ms_per_frame"] = screenWriter.encodedFrames > 0
                                                       ? static_cast<double>(screenWriter.encodeMicroseconds) / 1000.0 /
                                                             static_cast<double>(screenWriter.encodedFrames)
                                                       : 0.0;
    const std::int64_t cameraWritten = framesInFile(cameraFile);
    state.counters["camera_frames_received"] = static_cast<double>(session->statistics().framesReceived);
    state.counters["camera_frames_written"] = static_cast<double>(cameraWritten);
    state.counters["camera_frames_lost"] =
        static_cast<double>(std::max<std::int64_t>(0, session->statistics().framesReceived - cameraWritten));
    state.counters["audio_file_kilobytes"] =
        std::filesystem::exists(audioFile) ? static_cast<double>(std::filesystem::file_size(audioFile)) / 1024.0 : 0.0;
    state.counters["live_pictures_screen"] = static_cast<double>(liveScreenPictures);
    state.counters["live_pictures_camera"] = static_cast<double>(liveCameraPictures);
    state.ResumeTiming();
  }
  // Let the camera session stop and leave the registry before the registry goes.
  runUntil([&] { return cameras.size() == 0; });
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_TakeWithDisplayCameraAndMicrophone)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

#pragma once

// The recording manager's test bench: the real Linux recorders (lavfi cameras, the test
// PulseAudio daemon, the X server) behind a factory that logs every start and finish, scripted
// permissions, and a project package in a temporary folder.

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RecordingTestSupport.hpp"
#include "XTestWindows.hpp"
#include "capture/CaptureRecordingManager.hpp"
#include "capture/LinuxCaptureRecorderFactory.hpp"
#include "capture/SharedCameraSessionRegistry.hpp"
#include "capture/pulse/PulseMicrophoneBackend.hpp"
#include "capture/x11/X11ScreenCaptureStream.hpp"
#include "capture/x11/X11ShareableContentProvider.hpp"
#include "concurrency/Promises.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "support/TempDir.hpp"

namespace vorna::test {

// Permissions as the test scripts them: granted unless told otherwise; camera answers may be
// queued to change from one request to the next.
struct ScriptedCapturePermissions : CapturePermissionService {
  std::deque<CaptureAuthorization> cameraAnswers;  // taken one per request; then `camera`
  CaptureAuthorization camera = CaptureAuthorization::granted;
  CaptureAuthorization microphone = CaptureAuthorization::granted;
  int cameraQueries = 0;
  int microphoneQueries = 0;

  CaptureAuthorization cameraAuthorization() override {
    ++cameraQueries;
    if (cameraAnswers.empty()) return camera;
    const CaptureAuthorization answer = cameraAnswers.front();
    cameraAnswers.pop_front();
    return answer;
  }
  CaptureAuthorization microphoneAuthorization() override {
    ++microphoneQueries;
    return microphone;
  }
  bool screenCaptureAccessGranted() override { return true; }
  bool requestScreenCaptureAccess() override { return true; }
};

// "start microphone", "finish source1", "finished source1", ... in the order they happened.
using RecorderLog = std::vector<std::string>;

// Called with a recorder's name ("microphone", "source1") once its start was asked for, while
// that start is still under way; on the main thread.
using RecorderStarted = std::function<void(const std::string& name)>;

// A recorder that logs its calls and the end of its finish.
class LoggedRecorder final : public SourceAssetRecorder {
 public:
  LoggedRecorder(std::shared_ptr<SourceAssetRecorder> inner, std::string name, std::shared_ptr<RecorderLog> log,
                 std::shared_ptr<RecorderStarted> started)
      : inner_(std::move(inner)), name_(std::move(name)), log_(std::move(log)), started_(std::move(started)) {}

  QFuture<void> start() override {
    log_->push_back("start " + name_);
    QFuture<void> starting = inner_->start();
    if (*started_) (*started_)(name_);
    return starting;
  }
  std::optional<WriterFinishStatus> fileStatus() const override { return inner_->fileStatus(); }
  QFuture<void> finish() override {
    log_->push_back("finish " + name_);
    return toFuture(logFinish(inner_->finish(), log_, name_));
  }

 private:
  static QCoro::Task<void> logFinish(QFuture<void> finishing, std::shared_ptr<RecorderLog> log, std::string name) {
    try {
      co_await settled(finishing);
    } catch (const std::exception&) {
    }
    log->push_back("finished " + name);
  }

  std::shared_ptr<SourceAssetRecorder> inner_;
  std::string name_;
  std::shared_ptr<RecorderLog> log_;
  std::shared_ptr<RecorderStarted> started_;
};

class LoggingRecorderFactory final : public CaptureRecorderFactory {
 public:
  explicit LoggingRecorderFactory(CaptureRecorderFactory& inner) : inner_(inner) {}

  std::shared_ptr<RecorderLog> log = std::make_shared<RecorderLog>();
  // Told of every recorder's start while it is under way (nothing by default).
  std::shared_ptr<RecorderStarted> started = std::make_shared<RecorderStarted>();
  // The timeline of the last take a recorder was made for.
  std::shared_ptr<const TakeTimeline> lastTake;

  std::shared_ptr<SourceAssetRecorder> makeMicrophoneRecorder(const AudioInputDefinition& input,
                                                              const std::filesystem::path& outputURL,
                                                              AudioInterruptionCallback onInterruption,
                                                              std::shared_ptr<const TakeTimeline> take) override {
    lastTake = take;
    return wrap(inner_.makeMicrophoneRecorder(input, outputURL, std::move(onInterruption), std::move(take)),
                "microphone");
  }
  std::shared_ptr<SourceAssetRecorder> makeCameraRecorder(const SourceDefinition& source,
                                                          const std::filesystem::path& outputURL,
                                                          RecordingFrameCallback onFrame,
                                                          RecordingInterruptionCallback onInterruption,
                                                          std::shared_ptr<const TakeTimeline> take) override {
    return wrap(
        inner_.makeCameraRecorder(source, outputURL, std::move(onFrame), std::move(onInterruption), std::move(take)),
        slotName(source.id));
  }
  std::shared_ptr<SourceAssetRecorder> makeScreenRecorder(const SourceDefinition& source,
                                                          const std::filesystem::path& outputURL,
                                                          RecordingFrameCallback onFrame,
                                                          RecordingInterruptionCallback onInterruption,
                                                          std::shared_ptr<const TakeTimeline> take) override {
    return wrap(
        inner_.makeScreenRecorder(source, outputURL, std::move(onFrame), std::move(onInterruption), std::move(take)),
        slotName(source.id));
  }

 private:
  static std::string slotName(SourceID slot) { return slot == SourceID::source1 ? "source1" : "source2"; }
  std::shared_ptr<SourceAssetRecorder> wrap(std::shared_ptr<SourceAssetRecorder> recorder, const std::string& name) {
    return std::make_shared<LoggedRecorder>(std::move(recorder), name, log, started);
  }
  CaptureRecorderFactory& inner_;
};

class RecordingManagerTest : public TempDirTest {
 protected:
  // Declared in the order they must outlive each other: the manager goes first.
  FrameLog frames;
  ReportLog reports;
  AudioReportLog audioReports;
  ScriptedCapturePermissions service;
  PrivacySettingsPanes panes;
  CapturePermissions permissions{service, panes};
  LavfiCameraBackend cameras;
  std::unique_ptr<SharedCameraSessionRegistry> registry = std::make_unique<SharedCameraSessionRegistry>(cameras);
  pulse::PulseMicrophoneBackend microphones;
  x11::X11ShareableContentProvider content;
  x11::X11ScreenCaptureStreamFactory screens;
  LinuxCaptureRecorderFactory platform{{permissions, *registry, microphones, content, screens}};
  LoggingRecorderFactory recorders{platform};
  CaptureRecordingManager manager{permissions, recorders};
  ProjectStorageManager store{dir / "Take.vorna", std::make_shared<PosixFileSystem>()};

  void TearDown() override {
    awaitResult(manager.stopAll());
    // Let the camera sessions stop and leave the registry before it goes.
    waitUntil([&] { return registry->size() == 0; }, 5000);
  }

  const RecorderLog& log() const { return *recorders.log; }
  std::filesystem::path assets() const { return store.paths().assetsDirectory; }

  // A request with the test's callbacks and store and nothing bound.
  CaptureRecordingRequest request() {
    CaptureRecordingRequest r;
    r.projectStore = &store;
    r.onFrame = frames.callback();
    r.onInterruption = reports.handler();
    r.onAudioInterruption = audioReports.handler();
    return r;
  }

  // Cameras: a solid picture of `colour` (an FFmpeg colour name), delivered as a webcam does.
  SourceDefinition camera(SourceID slot, const std::string& deviceID, const std::string& colour = "red") {
    cameras.add(deviceID, "color=c=" + colour + ":size=320x240:rate=30,format=yuyv422,realtime");
    return cameraSource(slot, deviceID, "Camera " + deviceID);
  }

  // The first display of the X server.
  SourceDefinition display(SourceID slot) {
    SourceDefinition source = SourceDefinition::placeholder(slot);
    source.kind = SourceKind::displayCapture;
    source.displayName = "Display 1";
    const auto now = content.currentContent();
    if (now && !now->displays.empty()) source.displayID = now->displays.front().displayID;
    return source;
  }

  // A window of the test's own, painted in `colour` (0xRRGGBB) by the server.
  SourceDefinition window(SourceID slot, XTestWindows& windows, std::uint32_t colour, const std::string& title) {
    TestWindowSpec spec;
    spec.x = 40;
    spec.y = 60;
    spec.width = 300;
    spec.height = 200;
    spec.netWmName = title;
    spec.backgroundPixel = colour;
    const xcb_window_t id = windows.create(spec);
    windows.sync();
    SourceDefinition source = SourceDefinition::placeholder(slot);
    source.kind = SourceKind::windowCapture;
    source.displayName = title;
    source.windowID = id;
    return source;
  }

  static AudioInputDefinition microphone() { return {kTestMicrophone, "Test Sine"}; }

  // The files now in "Assets", by name.
  std::vector<std::string> assetFiles() const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(assets())) return names;
    for (const auto& entry : std::filesystem::directory_iterator(assets())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // The error the start fails with (a failed `expect` otherwise).
  template <class Error>
  Error startFailure(CaptureRecordingRequest r) {
    try {
      awaitResult(manager.startRecording(std::move(r)));
    } catch (const Error& error) {
      return error;
    } catch (const std::exception& other) {
      ADD_FAILURE() << "another error: " << other.what();
      throw;
    }
    ADD_FAILURE() << "the start succeeded";
    throw std::runtime_error("the start succeeded");
  }
};

}  // namespace vorna::test

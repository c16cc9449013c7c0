#pragma once

// The bench of the recording take tests: a package file system that logs the recovery flag of
// every save (and can refuse to delete the package), a microphone whose start the test holds
// open, and a count of the sound server's recording streams.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SourcesTestSupport.hpp"
#include "capture/MicrophoneCaptureBackend.hpp"
#include "capture/RecordingTestSupport.hpp"
#include "capture/pulse/PulseMicrophoneBackend.hpp"
#include "document/ForwardingFileSystem.hpp"
#include "media/AudioDecoder.hpp"
#include "support/MediaProbe.hpp"

namespace vorna::test {

// The real file system; every write of a package's recovery record is logged with its flag.
class SaveLoggingFileSystem final : public ForwardingFileSystem {
 public:
  // The recovery flag of each save, in order.
  std::vector<bool> saves;
  // Deleting the package fails with EIO.
  bool failPackageDeletion = false;
  // A slow disk: each recovery record takes this long to be put in place.
  std::atomic<int> recoveryRecordMilliseconds = 0;

  void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to) override {
    if (to.filename() == "recovery.json" && recoveryRecordMilliseconds > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(recoveryRecordMilliseconds));
    real_.replaceFile(from, to);
    if (to.filename() == "recovery.json") saves.push_back(readsNeedsRecovery(real_.readFile(to)));
  }
  void moveItem(const std::filesystem::path& from, const std::filesystem::path& to) override {
    real_.moveItem(from, to);
    if (to.filename() == "recovery.json") saves.push_back(readsNeedsRecovery(real_.readFile(to)));
  }
  void removeAll(const std::filesystem::path& p) override {
    if (failPackageDeletion && p.extension() == ".vorna") {
      throw std::filesystem::filesystem_error("remove", p, std::make_error_code(std::errc::io_error));
    }
    real_.removeAll(p);
  }

  // The flag of a recovery record's text.
  static bool readsNeedsRecovery(const std::string& text) {
    const auto key = text.find("\"needsRecovery\"");
    if (key == std::string::npos) return false;
    const auto value = text.find_first_not_of(" :\t\n", key + 15);
    return value != std::string::npos && text.compare(value, 4, "true") == 0;
  }
};

// The test sound server's microphones, whose streams wait in `start` (on the recorder's own
// thread) while the gate is shut; a stream may also report a failure first.
class GatedMicrophones final : public MicrophoneCaptureBackend {
 public:
  struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool open = true;
    int waiting = 0;                         // streams held in `start` now
    std::optional<std::string> failOnStart;  // reported by each stream as it starts
  };

  std::shared_ptr<Gate> gate = std::make_shared<Gate>();

  void shut() {
    std::lock_guard held(gate->lock);
    gate->open = false;
  }
  void open() {
    {
      std::lock_guard held(gate->lock);
      gate->open = true;
    }
    gate->changed.notify_all();
  }
  int waiting() const {
    std::lock_guard held(gate->lock);
    return gate->waiting;
  }

  std::unique_ptr<MicrophoneStream> open(const std::string& microphoneID, MicrophoneStreamHandlers handlers) override {
    auto onFailed = handlers.onFailed;
    return std::make_unique<Stream>(real_.open(microphoneID, std::move(handlers)), gate, std::move(onFailed));
  }

 private:
  class Stream final : public MicrophoneStream {
   public:
    Stream(std::unique_ptr<MicrophoneStream> inner, std::shared_ptr<Gate> gate,
           std::function<void(std::optional<std::string>)> onFailed)
        : inner_(std::move(inner)), gate_(std::move(gate)), onFailed_(std::move(onFailed)) {}
    void start() override {
      std::optional<std::string> failure;
      {
        std::unique_lock held(gate_->lock);
        failure = gate_->failOnStart;
        ++gate_->waiting;
        gate_->changed.wait(held, [&] { return gate_->open; });
        --gate_->waiting;
      }
      inner_->start();
      if (failure && onFailed_) onFailed_(failure);
    }
    bool stop() override { return inner_->stop(); }
    std::chrono::microseconds longestHeld() const override { return inner_->longestHeld(); }

   private:
    std::unique_ptr<MicrophoneStream> inner_;
    std::shared_ptr<Gate> gate_;
    std::function<void(std::optional<std::string>)> onFailed_;
  };

  pulse::PulseMicrophoneBackend real_;
};

// How many recording streams of the test sound server read the source `sourceName` now.
inline int recordingStreamsOf(const std::string& sourceName) {
  std::string index;
  std::istringstream sources(pactl("list short sources"));
  for (std::string line; std::getline(sources, line);) {
    std::istringstream fields(line);
    std::string id;
    std::string name;
    fields >> id >> name;
    if (name == sourceName) index = id;
  }
  if (index.empty()) return -1;
  int streams = 0;
  std::istringstream outputs(pactl("list short source-outputs"));
  for (std::string line; std::getline(outputs, line);) {
    std::istringstream fields(line);
    std::string id;
    std::string source;
    fields >> id >> source;
    streams += source == index ? 1 : 0;
  }
  return streams;
}

inline std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where a recorded file stops playing, read as a player reads it: a picture lasts one frame of
// the recorders' 30 a second, the sound as long as its samples; 0 for a file that does not
// decode.
inline double playedLength(const std::filesystem::path& file) {
  try {
    if (file.extension() == ".m4a") {
      AudioDecoder decoder(file, AudioFormat{44100, 1, SampleFormat::f32});
      std::int64_t samples = 0;
      for (AudioSamples run = decoder.read(); run.isValid(); run = decoder.read()) samples += run.frameCount();
      return static_cast<double>(samples) / 44100;
    }
    const std::vector<double> times = playableVideoFrameTimes(file);
    return times.empty() ? 0.0 : times.back() + 1.0 / 30;
  } catch (const std::exception&) {
    return 0;
  }
}

inline std::string upperPrefix(const Uuid& id) { return id.toString().substr(0, 8); }

// The workspace test bench with scripted permission answers and a microphone whose start a
// test can hold; everything else is the real Linux capture of the test run.
struct TakeCapture {
  std::unique_ptr<CaptureServices> services;
  ScriptedPermissionService* permissions = nullptr;
  GatedMicrophones* microphones = nullptr;
  LavfiCameraBackend* cameras = nullptr;  // the test camera's graph may be changed before it opens
};

// With `gatedMicrophones` false, the microphones are the platform's own, as the application
// has them (kept running between takes); `microphones` is then none.
inline TakeCapture makeTakeCapture(bool gatedMicrophones = true) {
  CaptureServices::Platform platform = CaptureServices::linuxPlatform();
  TakeCapture made;
  auto permissions = std::make_unique<ScriptedPermissionService>();
  made.permissions = permissions.get();
  platform.permissions = std::move(permissions);
  if (gatedMicrophones) {
    auto microphones = std::make_unique<GatedMicrophones>();
    made.microphones = microphones.get();
    platform.microphones = std::move(microphones);
  }
  platform.cameraDevices =
      std::make_unique<FixedCameraDevices>(std::vector<CameraDevice>{{kTestCameraID, kTestCameraName}});
  auto cameras = std::make_unique<LavfiCameraBackend>();
  cameras->add(kTestCameraID, testPattern());
  made.cameras = cameras.get();
  platform.cameras = std::move(cameras);
  made.services = std::make_unique<CaptureServices>(std::move(platform));
  return made;
}

class TakeTest : public TempDirTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows.connected()) << "no X server at DISPLAY";
    ASSERT_TRUE(runToEnd(model->sources().refreshSourceOptions()));
  }

  void TearDown() override {
    if (model) {
      EXPECT_TRUE(runToEnd(model->closeWorkspace()));
    }
    model.reset();
  }

  // A model on the package, opened: an interrupted take in it is restored.
  std::unique_ptr<RecordingWorkspaceModel> makeModel(WorkspaceClock& using_) {
    auto opened = std::make_unique<RecordingWorkspaceModel>(
        RecordingWorkspaceModel::Services{*capture.services, using_, folders}, store);
    EXPECT_TRUE(runToEnd(opened->restore().restoreFinished()));
    return opened;
  }

  CaptureSourceOption option(SourceKind kind) {
    const auto found = firstOfKind(model->sources().sourceOptions(), kind);
    EXPECT_TRUE(found);
    return found.value_or(CaptureSourceOption{});
  }
  CaptureSourceOption windowOption(xcb_window_t window) {
    EXPECT_TRUE(runToEnd(model->sources().refreshSourceOptions()));
    const auto found = optionForWindow(model->sources().sourceOptions(), window);
    EXPECT_TRUE(found) << "the test window is listed";
    return found.value_or(CaptureSourceOption{});
  }
  void useMicrophone() { model->setSelectedAudioInput(AudioInputDefinition{microphone.name(), "Test microphone"}); }

  // Record without the countdown, run until the start has ended.
  void record() {
    model->setIsRecordCountdownEnabled(false);
    ASSERT_TRUE(runToEnd(model->take().startRecording()));
  }
  void pause() { ASSERT_TRUE(runToEnd(model->take().pauseRecording())); }

  std::filesystem::path packageFile(const std::string& relativePath) const {
    return store->packageURL() / relativePath;
  }
  bool savedNeedsRecovery() const {
    return SaveLoggingFileSystem::readsNeedsRecovery(fileBytes(store->packageURL() / "recovery.json"));
  }

  // Declared in the order they must outlive each other: the model goes first.
  std::shared_ptr<SaveLoggingFileSystem> files = std::make_shared<SaveLoggingFileSystem>();
  TakeCapture capture = makeTakeCapture();
  ManualWorkspaceClock clock;
  FixedStandardFolders folders{dir / "Movies"};
  std::shared_ptr<ProjectStorageManager> store = std::make_shared<ProjectStorageManager>(dir / "Take.vorna", files);
  PulseTestSource microphone;
  PaintedWindows windows;
  std::unique_ptr<RecordingWorkspaceModel> model = makeModel(clock);
};

}  // namespace vorna::test

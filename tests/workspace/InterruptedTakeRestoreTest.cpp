// A take whose process is killed mid-recording: a helper process records a display, a window
// and a microphone through the real workspace and recorders until it is killed with SIGKILL;
// the package it leaves is then opened by a new workspace, whose restore keeps the take as far
// as all of its files play, or discards it with its files when one of them is damaged.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "TakeTestSupport.hpp"
#include "capture/HelperProcess.hpp"
#include "media/AudioDecoder.hpp"
#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"
#include "support/MediaProbe.hpp"
#include "workspace/RecordedVideoProbe.hpp"
#include "workspace/WorkspaceRecovery.hpp"

namespace vorna {
namespace {

using test::runToEnd;

constexpr const char* kPackageVariable = "VORNA_INTERRUPTED_TAKE_PACKAGE";
constexpr const char* kMicrophoneVariable = "VORNA_INTERRUPTED_TAKE_MICROPHONE";
constexpr double kFrame = 1.0 / 30;  // the recorders' frame rate

// A workspace on a package, with the real capture services of the test run.
struct Workspace {
  explicit Workspace(const std::filesystem::path& package)
      : store(std::make_shared<ProjectStorageManager>(package, std::make_shared<PosixFileSystem>())),
        folders(package.parent_path() / "Movies"),
        model(std::make_unique<RecordingWorkspaceModel>(
            RecordingWorkspaceModel::Services{*capture.services, clock, folders}, store)) {}
  ~Workspace() {
    EXPECT_TRUE(runToEnd(model->closeWorkspace()));
    model.reset();
  }

  test::TakeCapture capture = test::makeTakeCapture();
  test::ManualWorkspaceClock clock;
  std::shared_ptr<ProjectStorageManager> store;
  test::FixedStandardFolders folders;
  std::unique_ptr<RecordingWorkspaceModel> model;
};

// The helper process of the test below: records a take of the first display, a painted window
// and the microphone named in the environment into the package named there, its clock
// ticking in real time (and saving every eleventh tick), until it is killed. Skipped when run
// as an ordinary test.
TEST(InterruptedTakeHelper, RecordsUntilKilled) {
  const char* package = std::getenv(kPackageVariable);
  const char* microphone = std::getenv(kMicrophoneVariable);
  if (package == nullptr || microphone == nullptr) GTEST_SKIP() << "runs only as the helper of a killed-take test";
  test::PaintedWindows windows;
  ASSERT_TRUE(windows.connected());
  const xcb_window_t window = windows.create(test::uniqueTitle("Killed Take"), 1250, 80, 240, 180);
  Workspace workspace{package};
  RecordingWorkspaceModel& model = *workspace.model;
  ASSERT_TRUE(runToEnd(model.refreshSourceOptions()));
  const auto display = test::firstOfKind(model.sourceOptions(), SourceKind::displayCapture);
  const auto painted = test::optionForWindow(model.sourceOptions(), window);
  ASSERT_TRUE(display && painted);
  model.selectSource(*display, SourceID::source1);
  model.selectSource(*painted, SourceID::source2);
  model.setSelectedAudioInput(AudioInputDefinition{microphone, "Test microphone"});
  model.setIsRecordCountdownEnabled(false);
  ASSERT_TRUE(runToEnd(model.startRecording()));
  ASSERT_EQ(model.recordingState(), RecordingState::recording);
  for (int tick = 0; tick < 600; ++tick) {
    test::runEventLoopFor(100);
    workspace.clock.advance(std::chrono::milliseconds(100));
  }
}

// Where each file of the take stops playing, read as a player reads it: a picture lasts one
// frame, the sound as long as its samples.
double playedLength(const std::filesystem::path& file) {
  if (file.extension() == ".m4a") {
    AudioDecoder decoder(file, AudioFormat{44100, 1, SampleFormat::f32});
    std::int64_t samples = 0;
    for (AudioSamples run = decoder.read(); run.isValid(); run = decoder.read()) samples += run.frameCount();
    return static_cast<double>(samples) / 44100;
  }
  const auto frames = test::decodeVideoFrames(file);
  return frames.empty() ? 0.0 : frames.back().time + kFrame;
}

bool playsSound(const std::filesystem::path& file) {
  try {
    const std::optional<double> seconds = MediaDemuxer(file).duration();
    return seconds && *seconds > 0.05;
  } catch (const MediaError&) {
    return false;
  }
}

bool hasMediaFiles(const std::filesystem::path& folder) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    const auto extension = entry.path().extension();
    if (extension == ".mp4" || extension == ".m4a") return true;
  }
  return false;
}

class InterruptedTakeRestoreTest : public test::TempDirTest {
 protected:
  // Runs the helper until its files have played for `seconds`, then kills it with SIGKILL.
  void recordAndKill(double seconds) {
    test::HelperProcess helper("InterruptedTakeHelper.RecordsUntilKilled",
                               {std::string(kPackageVariable) + "=" + package.string(),
                                std::string(kMicrophoneVariable) + "=" + microphone.name()});
    ASSERT_TRUE(helper.started());

    // Each of the three files holds a first whole fragment of media (a loaded machine's
    // encoders may lag behind the take).
    const auto assets = package / "Assets";
    const auto recorded = [&] {
      int files = 0;
      std::error_code error;
      for (const auto& entry : std::filesystem::directory_iterator(assets, error)) {
        const auto extension = entry.path().extension();
        if (extension == ".mp4") files += hasPlayableVideo(entry.path()) ? 1 : 0;
        if (extension == ".m4a") files += playsSound(entry.path()) ? 1 : 0;
      }
      return files == 3;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!recorded() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(recorded()) << "the helper's take wrote its three files";
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
    helper.kill();
  }

  test::PulseTestSource microphone;
  std::filesystem::path package = dir / "Killed.vorna";
};

TEST_F(InterruptedTakeRestoreTest, AKilledTakeIsKeptAsFarAsAllItsFilesPlayAndDroppedWithItsFilesWhenOneIsDamaged) {
  ASSERT_NO_FATAL_FAILURE(recordAndKill(3.5));
  const std::filesystem::path damaged = dir / "Damaged.vorna";
  std::filesystem::copy(package, damaged, std::filesystem::copy_options::recursive);

  {
    Workspace workspace{package};
    const RecordingWorkspaceModel& model = *workspace.model;
    ASSERT_EQ(model.timeline().segments.size(), 1U);
    const RecordingSegment& segment = model.timeline().segments[0];
    ASSERT_FALSE(segment.isOpen()) << "the take is kept as a closed chunk";
    EXPECT_EQ(segment.startTime, 0);
    ASSERT_EQ(model.rawAssets().size(), 2U);
    ASSERT_EQ(model.audioAssets().size(), 1U);
    std::vector<std::filesystem::path> files;
    for (const RawRecordingAsset& asset : model.rawAssets()) files.push_back(package / asset.relativePath);
    files.push_back(package / model.audioAssets()[0].relativePath);
    double shortest = 1e9;
    for (const auto& file : files) {
      const double length = playedLength(file);
      EXPECT_GT(length, 1.0) << file;
      shortest = std::min(shortest, length);
    }
    // The chunk ends where the shortest file stops playing, within a frame.
    EXPECT_NEAR(*segment.endTime, shortest, kFrame);
    EXPECT_DOUBLE_EQ(model.timeline().duration, *segment.endTime);
    EXPECT_DOUBLE_EQ(model.playbackTime(), *segment.endTime);
    EXPECT_EQ(model.recordingState(), RecordingState::paused);
    EXPECT_FALSE(model.timeline().actions.empty()) << "the take's opening layout stays";
    EXPECT_EQ(model.missingRecoveredAssetCount(), 0);
    EXPECT_EQ(model.autosaveStatus(), "Recovered autosave");
    EXPECT_EQ(model.recoveryDialogTitle(), "Recover Interrupted Session");
    EXPECT_EQ(model.recoveryDialogMessage(),
              "Vorna found an interrupted autosave for " + model.projectMetadata().projectName +
                  ". It was restored as a paused/editable session so you can continue without losing timeline "
                  "work. The interrupted chunk was recovered up to " +
                  minutesAndSecondsText(*segment.endTime) + ".");
    // The media check that follows the restore finds each kept video usable.
    for (const RawRecordingAsset& asset : model.rawAssets()) {
      EXPECT_TRUE(hasPlayableVideo(package / asset.relativePath)) << asset.relativePath;
    }
  }

  // The same package with one file that cannot be read: the take goes, with all its files.
  std::vector<std::filesystem::path> takeFiles;
  for (const auto& entry : std::filesystem::directory_iterator(damaged / "Assets")) {
    if (entry.path().extension() == ".mp4" || entry.path().extension() == ".m4a") takeFiles.push_back(entry.path());
  }
  ASSERT_EQ(takeFiles.size(), 3U);
  const auto window = std::find_if(takeFiles.begin(), takeFiles.end(), [](const std::filesystem::path& file) {
    return file.filename().string().find("windowCapture") != std::string::npos;
  });
  ASSERT_NE(window, takeFiles.end());
  {
    const auto size = std::filesystem::file_size(*window);
    std::ofstream(*window, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
  }
  {
    Workspace workspace{damaged};
    const RecordingWorkspaceModel& model = *workspace.model;
    EXPECT_TRUE(model.timeline().segments.empty());
    EXPECT_EQ(model.timeline().duration, 0);
    EXPECT_TRUE(model.rawAssets().empty());
    EXPECT_TRUE(model.audioAssets().empty());
    EXPECT_EQ(model.missingRecoveredAssetCount(), 2);
    EXPECT_EQ(model.recoveryDialogTitle(), "Recover Interrupted Session");
    EXPECT_EQ(model.recoveryDialogMessage(),
              "Vorna found an interrupted autosave for " + model.projectMetadata().projectName +
                  ". It was restored as a paused/editable session so you can continue without losing timeline "
                  "work. 2 raw media files were unfinished and the interrupted chunk was discarded.");
    EXPECT_FALSE(hasMediaFiles(damaged / "Assets")) << "no file of the dropped take is left in the package";
  }
}

}  // namespace
}  // namespace vorna

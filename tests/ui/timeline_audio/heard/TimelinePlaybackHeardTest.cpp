// Playback of a project's timeline as the user starts it: the workspace model on the real
// clock, the timeline view bound to it, and the view's audio player on a null sink of the
// test's own, whose monitor is recorded at the server's default latency (which leaves the sink
// at the latency its players ask for). One playback is one output on the sound server: an
// output torn down and made again loses what the server held of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "TimelineAudioTestSupport.hpp"
#include "capture/CaptureServices.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "support/TempDir.hpp"
#include "ui/timeline/TimelineAudioPlaybackView.hpp"
#include "ui/timeline/TimelineModelBinding.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/StandardFolders.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::firstSoundAfter;
using test::waitUntil;

class TimelinePlaybackHeardTest : public test::TempDirTest {
 protected:
  // A paused project of one three-second chunk whose audio is 440 Hz over [0, 0.3), silence
  // over [0.3, 0.35) and 440 Hz again up to 3 s: where the short gap is heard tells from which
  // time of the timeline on the sound was heard.
  std::unique_ptr<RecordingWorkspaceModel> pausedProject() {
    std::filesystem::create_directories(store->paths().assetsDirectory);
    test::writeToneFile(
        store->packageURL() / "Assets/audio.m4a",
        {{.frequency = 440, .seconds = 0.3}, {.frequency = 0, .seconds = 0.05}, {.frequency = 440, .seconds = 2.65}});
    TimelineProject timeline = TimelineProject::empty();
    timeline.duration = 3;
    timeline.segments = {{Uuid::random(), std::nullopt, 0, 3.0, 0}};
    AudioRecordingAsset audio;
    audio.id = Uuid::random();
    audio.segmentID = timeline.segments[0].id;
    audio.relativePath = "Assets/audio.m4a";
    audio.duration = 3;
    auto model =
        std::make_unique<RecordingWorkspaceModel>(RecordingWorkspaceModel::Services{*capture, steady, folders}, store);
    model->setTimeline(timeline);
    model->setRecordingState(RecordingState::paused);
    model->setAudioAssets({audio});
    return model;
  }

  // Declared in the order they must outlive each other: the model goes first.
  std::unique_ptr<CaptureServices> capture = std::make_unique<CaptureServices>(CaptureServices::linuxPlatform());
  SteadyWorkspaceClock steady;
  QtStandardFolders folders;
  std::shared_ptr<ProjectStorageManager> store =
      std::make_shared<ProjectStorageManager>(dir / "Project.vorna", std::make_shared<PosixFileSystem>());
  test::NullSinkMonitor sink;
};

TEST_F(TimelinePlaybackHeardTest, APlaybackSoundsOnOneOutput) {
  auto model = pausedProject();
  TimelinePlaceholderView view;
  TimelineModelBinding binding(*model, view);
  TimelineAudioPlaybackView* player = nullptr;
  view.setAudioPlayerFactory([&] {
    auto made = std::make_unique<TimelineAudioPlaybackView>(steady, TimelineAudioOutput::Settings{sink.deviceID()});
    player = made.get();
    return made;
  });
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(waitUntil([&] { return player->installCount() == 1; }));
  // The output is made ready while paused, before the play.
  ASSERT_TRUE(waitUntil([&] { return player->player().soundStartCount() == 1; }));

  test::SinkInputWatch outputs(sink.name());
  sink.startRecording(test::NullSinkMonitor::Latency::serverDefault);
  // The monitor gives its first sound a while after it is opened: playback starts once it does.
  ASSERT_TRUE(waitUntil([&] { return sink.recordedSeconds() >= 0.3; }));
  model->togglePlayback();
  ASSERT_TRUE(model->isPlaybackPlaying());
  // Up to just before the end: once it has ended, the next playback's output is made ready.
  ASSERT_TRUE(waitUntil([&] { return model->playbackTime() >= 2.8 || !model->isPlaybackPlaying(); }));
  EXPECT_EQ(outputs.created(), 0) << "the output made ready serves the whole playback";
  EXPECT_EQ(player->player().soundStartCount(), 1);
  ASSERT_TRUE(waitUntil([&] { return !model->isPlaybackPlaying(); }));
  ASSERT_TRUE(waitUntil([&] { return sink.recordedSeconds() >= 4.0; }, 15s));
  const std::vector<float> heard = sink.stopRecording();

  // The monitor's own start at this latency drops a varying stretch of what the sink played,
  // so the recording shows that the playback sounded, not from which instant on.
  const double start = firstSoundAfter(heard, 0);
  ASSERT_GE(start, 0) << "something is heard";
  // 0.4 s after the first sound heard lies past the short gap however much of the start was
  // dropped.
  EXPECT_GT(test::toneAmplitude(heard, 440, start + 0.4, start + 0.6), 0.3);
  std::fprintf(stderr, "DEBUG start %.3f silence at %.3f\n", start, test::firstSilenceAfter(heard, start));
}

}  // namespace
}  // namespace vorna

// Playback of a project's timeline as the user starts it: the workspace model on the real
// clock, the timeline view bound to it, and the view's audio player on a null sink of the
// test's own, whose monitor is recorded at the server's default latency (which leaves the sink
// at the latency its players ask for). One playback is one output on the sound server: an
// output torn down and made again loses what the server held of it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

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
  // A paused project of one chunk whose audio is the sections, as long as they are. The
  // default: 440 Hz over [0, 0.3), silence over [0.3, 0.35) and 440 Hz again up to 3 s, where
  // the short gap heard tells from which time of the timeline on the sound was heard.
  std::unique_ptr<RecordingWorkspaceModel> pausedProject(const std::vector<test::ToneSection>& sections = {
                                                             {.frequency = 440, .seconds = 0.3},
                                                             {.frequency = 0, .seconds = 0.05},
                                                             {.frequency = 440, .seconds = 2.65}}) {
    double duration = 0;
    for (const test::ToneSection& section : sections) duration += section.seconds;
    std::filesystem::create_directories(store->paths().assetsDirectory);
    test::writeToneFile(store->packageURL() / "Assets/audio.m4a", sections);
    TimelineProject timeline = TimelineProject::empty();
    timeline.duration = duration;
    timeline.segments = {{Uuid::random(), std::nullopt, 0, duration, 0}};
    AudioRecordingAsset audio;
    audio.id = Uuid::random();
    audio.segmentID = timeline.segments[0].id;
    audio.relativePath = "Assets/audio.m4a";
    audio.duration = duration;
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
  model->playback().togglePlayback();
  ASSERT_TRUE(model->playback().isPlaybackPlaying());
  // Up to just before the end: once it has ended, the next playback's output is made ready.
  ASSERT_TRUE(
      waitUntil([&] { return model->playback().playbackTime() >= 2.8 || !model->playback().isPlaybackPlaying(); }));
  EXPECT_EQ(outputs.created(), 0) << "the output made ready serves the whole playback";
  EXPECT_EQ(player->player().soundStartCount(), 1);
  ASSERT_TRUE(waitUntil([&] { return !model->playback().isPlaybackPlaying(); }));
  ASSERT_TRUE(waitUntil([&] { return sink.recordedSeconds() >= 4.0; }, 15s));
  const std::vector<float> heard = sink.stopRecording();

  // The monitor's own start at this latency drops a varying stretch of what the sink played,
  // so the recording shows that the playback sounded, not from which instant on.
  const double start = firstSoundAfter(heard, 0);
  ASSERT_GE(start, 0) << "something is heard";
  // 0.4 s after the first sound heard lies past the short gap however much of the start was
  // dropped.
  EXPECT_GT(test::toneAmplitude(heard, 440, start + 0.4, start + 0.6), 0.3);
}

// The start of a playback as the user hears it after a take, beside a plain client on the same
// sink in the same recording: Space moves the cursor from the end to the start and plays, on
// the output made ready while paused, heard as soon after Space as the plain client's sound is
// after it connects, from the timeline's first sample on (880 Hz over the first 0.3 s, 440 Hz
// after), and without a gap.
TEST_F(TimelinePlaybackHeardTest, APlayIsHeardFromItsFirstSampleAsSoonAsAPlainClientIs) {
  auto model = pausedProject({{.frequency = 880, .seconds = 0.3}, {.frequency = 440, .seconds = 1.7}});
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
  // The cursor at the end, as a take leaves it: Space plays from the start.
  model->playback().seek(model->timeline().duration);
  ASSERT_TRUE(waitUntil([&] { return player->player().soundStartCount() == 1; }));
  test::processEventsFor(300ms);

  sink.startRecording(test::NullSinkMonitor::Latency::serverDefault);
  ASSERT_TRUE(waitUntil([&] { return sink.recordedSeconds() >= 0.3; }));
  const auto control = test::playPlainly(sink.name(), {{.frequency = 880, .seconds = 0.3}});
  test::processEventsFor(400ms);
  test::SinkInputWatch outputs(sink.name());
  const auto space = std::chrono::steady_clock::now();
  model->playback().togglePlayback();
  ASSERT_TRUE(model->playback().isPlaybackPlaying());
  // Up to just before the end: once it has ended, the next playback's output is made ready.
  ASSERT_TRUE(
      waitUntil([&] { return model->playback().playbackTime() >= 1.8 || !model->playback().isPlaybackPlaying(); }, 5s));
  const int outputsMade = outputs.created();
  ASSERT_TRUE(waitUntil([&] { return !model->playback().isPlaybackPlaying(); }, 5s));
  ASSERT_TRUE(waitUntil([&] { return sink.recordedSeconds() >= 5.0; }, 15s));
  const std::vector<float> heard = sink.stopRecording();

  const double controlHeard = test::firstSoundAfter(heard, 0);
  ASSERT_GE(controlHeard, 0) << "the plain client is heard";
  const double controlEnd = test::firstSilenceAfter(heard, controlHeard, 0.02, 0.1);
  ASSERT_GE(controlEnd, 0);
  const double ours = test::firstSoundAfter(heard, controlEnd);
  ASSERT_GE(ours, 0) << "the playback is heard";
  const double apart = std::chrono::duration<double>(space - control).count();
  // How much later after Space the playback is heard than the plain client after its start.
  const double later = (ours - controlHeard) - apart;
  const double gap = test::longestSilence(heard, ours, ours + 1.9);
  std::fprintf(stderr,
               "[ figures  ] the playback is heard %+.3f s after Space against the plain client after its "
               "start; longest gap %.0f ms; outputs made at the play: %d\n",
               later, gap * 1000, outputsMade);
  EXPECT_LT(later, 0.1) << "heard later after Space than a plain client after its start";
  EXPECT_GT(test::toneAmplitude(heard, 880, ours + 0.02, ours + 0.2), 0.2) << "the timeline's first 0.3 s are heard";
  // 0 to 15 ms on a quiet machine, 26 to 56 ms beside a whole test run in the sanitizer build
  // (before: 373 to 1155 ms, an output torn down and made again). This sink takes back what it
  // had mixed ahead when the play starts, and its monitor keeps both: the silence taken back
  // shows as a gap the listener never hears, as long as the sink had mixed ahead, which grows
  // with the machine's load. On a sink that does not take it back the same playback shows none,
  // and that is where a real gap is bounded tightly (ThePlayheadSetsOffWhenTheFirstSampleIsHeard).
  EXPECT_LT(gap, 0.1) << "a gap in the playback";
  EXPECT_EQ(outputsMade, 0) << "the output made ready plays";
}

// The playhead as the user sees it against the sound as it is heard: the timeline's first
// sample, played from the output made ready while paused, is heard while the playhead still
// stands at the start of the play, and the playhead then moves on with the sound. The sink
// plays what it holds before a sound that starts (as many outputs do, Bluetooth ones among
// them): one that takes it back leaves both in its monitor, whose recording is then no clock.
// The recording is set on the steady clock by a plain client on the same sink in the same
// recording, played before the play, whose first sample's instant the server tells.
TEST_F(TimelinePlaybackHeardTest, ThePlayheadSetsOffWhenTheFirstSampleIsHeard) {
  test::NullSinkMonitor output(test::NullSinkMonitor::Rewinds::refused);
  auto model = pausedProject({{.frequency = 880, .seconds = 0.3}, {.frequency = 440, .seconds = 1.5}});
  TimelinePlaceholderView view;
  TimelineModelBinding binding(*model, view);
  TimelineAudioPlaybackView* player = nullptr;
  view.setAudioPlayerFactory([&] {
    auto made = std::make_unique<TimelineAudioPlaybackView>(steady, TimelineAudioOutput::Settings{output.deviceID()});
    player = made.get();
    return made;
  });
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(waitUntil([&] { return player->installCount() == 1; }));
  constexpr double kStart = 0.5;
  model->playback().seek(kStart);
  ASSERT_TRUE(waitUntil([&] { return player->player().soundStartCount() == 1; }));
  test::processEventsFor(300ms);

  output.startRecording(test::NullSinkMonitor::Latency::serverDefault);
  ASSERT_TRUE(waitUntil([&] { return output.recordedSeconds() >= 0.3; }));
  const auto control = test::playTimed(output.name(), {{.frequency = 880, .seconds = 0.1}});
  test::processEventsFor(400ms);
  // The playhead on the steady clock, as often as the events are processed.
  std::vector<std::pair<std::chrono::steady_clock::time_point, double>> playhead;
  const auto space = std::chrono::steady_clock::now();
  model->playback().togglePlayback();
  ASSERT_TRUE(model->playback().isPlaybackPlaying());
  ASSERT_TRUE(waitUntil(
      [&] {
        playhead.emplace_back(std::chrono::steady_clock::now(), model->playback().playbackTime());
        return model->playback().playbackTime() >= 1.5 || !model->playback().isPlaybackPlaying();
      },
      5s));
  model->playback().togglePlayback();
  ASSERT_TRUE(waitUntil([&] { return output.recordedSeconds() >= 3.5; }, 15s));
  const std::vector<float> heard = output.stopRecording();

  const double controlHeard = test::firstSoundAfter(heard, 0);
  ASSERT_GE(controlHeard, 0) << "the plain client is heard";
  const double controlEnd = test::firstSilenceAfter(heard, controlHeard, 0.02, 0.1);
  ASSERT_GE(controlEnd, 0);
  const double ours = test::firstSoundAfter(heard, controlEnd);
  ASSERT_GE(ours, 0) << "the playback is heard";
  // The playhead, from the start of the play, when the recording was at `recorded`: the last
  // position seen up to that instant.
  const auto playheadAt = [&](double recorded) {
    const auto instant = control + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(recorded - controlHeard));
    double time = kStart;
    for (const auto& [seen, position] : playhead) {
      if (seen > instant) break;
      time = position;
    }
    return time - kStart;
  };
  const double atFirstSample = playheadAt(ours);
  const double later = playheadAt(ours + 0.8);
  const double gap = test::longestSilence(heard, ours, ours + 0.9);
  std::fprintf(stderr,
               "[ figures  ] the first sample is heard %.3f s after Space, with the playhead %+.3f s from the "
               "start; 0.8 s of sound later at %+.3f s; longest gap %.0f ms\n",
               ours - controlHeard - std::chrono::duration<double>(space - control).count(), atFirstSample, later,
               gap * 1000);
  // Set off together: the playhead is seen at the instant it stood at then, which the
  // playback's ticks (1/30 s) and the control's timing leave a few milliseconds apart. (Before,
  // the playhead set off at Space, and was 36 to 38 ms on when the first sample was heard 47 to
  // 50 ms after Space.)
  EXPECT_LT(std::abs(atFirstSample), 0.025) << "the playhead and the sound set off apart";
  EXPECT_NEAR(later, 0.8, 0.1) << "the playhead does not move on with the sound";
  EXPECT_GT(test::toneAmplitude(heard, 440, ours + 0.02, ours + 0.2), 0.2) << "heard from the start of the play";
  // 0 ms, on a quiet machine and beside four busy loops and a build alike.
  EXPECT_LT(gap, 0.02) << "a gap in the playback";
}

}  // namespace
}  // namespace vorna

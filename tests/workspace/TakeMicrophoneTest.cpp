// The selected microphone is open only while a take is near, on the real workspace with the
// test PulseAudio daemon: the streams the sound server lists in each phase of a project, and
// the sound of takes whose microphone was not open before the Record press.
#include <gtest/gtest.h>

#include <QObject>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "SourcesTestSupport.hpp"
#include "TakeTestSupport.hpp"
#include "capture/RecordingTestSupport.hpp"
#include "support/MediaProbe.hpp"
#include "workspace/TakeMicrophoneHold.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::runEventsUntil;
using test::runToEnd;

class TakeMicrophoneTest : public test::WorkspaceModelTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(windows.connected()) << "no X server at DISPLAY";
    const xcb_window_t window = windows.create(test::uniqueTitle("Near Takes"), 1250, 650, 240, 180);
    ASSERT_TRUE(runToEnd(model->sources().refreshSourceOptions()));
    const auto option = test::optionForWindow(model->sources().sourceOptions(), window);
    ASSERT_TRUE(option);
    model->sources().selectSource(*option, SourceID::source1);
    model->setSelectedAudioInput(AudioInputDefinition{tone.source(), "Test microphone"});
  }
  void TearDown() override {
    if (model) {
      EXPECT_TRUE(runToEnd(model->closeWorkspace()));
    }
    model.reset();
  }

  int streams() const { return test::recordingStreamsOf(tone.source()); }
  // The streams once a stream that should not be there had the time to show (the standby
  // opens it on a thread of its own within a few milliseconds).
  int streamsAfterAWhile() {
    runEventsUntil([&] { return streams() > 0; }, 800ms);
    return streams();
  }
  // Moves the workspace's clock on (the countdown, the while the microphone outlasts a take).
  void advance(std::chrono::milliseconds step) {
    clock.advance(step);
    test::runEventLoopFor(20);
  }

  const test::PulseRealTimeTone tone;
  test::PaintedWindows windows;
  std::unique_ptr<RecordingWorkspaceModel> model = makeModel();
};

// The sound server's recording streams of the selected microphone in each phase: none while
// the project is idle, edited, played or exported; one from the Record press (the countdown
// warms it) through the take and for a minute after it, so that the next take joins.
TEST_F(TakeMicrophoneTest, TheMicrophoneIsOpenFromTheRecordPressToAMinuteAfterTheTakeOnly) {
  struct Phase {
    std::string what;
    int streams;
    int expected;
  };
  std::vector<Phase> phases;
  const auto note = [&](const std::string& what, int found, int expected) {
    phases.push_back({what, found, expected});
  };

  note("idle, a microphone selected", streamsAfterAWhile(), 0);

  model->setIsRecordCountdownEnabled(true);
  bool started = false;
  test::detail::markDone(model->take().startRecording(), started);
  ASSERT_TRUE(runEventsUntil([&] { return model->recordingState() == RecordingState::countdown; }));
  runEventsUntil([&] { return streams() > 0; }, 5s);
  note("the countdown", streams(), 1);
  for (int second = 0; second < 3; ++second) advance(1s);
  ASSERT_TRUE(runEventsUntil([&] { return started; }));
  ASSERT_EQ(model->recordingState(), RecordingState::recording);
  note("the take", streams(), 1);
  test::runEventLoopFor(500);
  advance(500ms);
  ASSERT_TRUE(runToEnd(model->take().pauseRecording()));
  note("just after the take", streamsAfterAWhile(), 1);
  advance(TakeMicrophoneHold::kKeptAfterTake - 1s);
  note("59 s after the take", streamsAfterAWhile(), 1);
  advance(1s);
  runEventsUntil([&] { return streams() == 0; }, 5s);
  note("a minute after the take", streams(), 0);

  model->playback().seek(0.2);
  model->laneEditing().addShape();
  note("editing", streamsAfterAWhile(), 0);
  model->playback().start();
  ASSERT_TRUE(model->playback().isPlaybackPlaying());
  advance(100ms);
  note("playing", streamsAfterAWhile(), 0);
  model->playback().togglePlayback();
  ASSERT_FALSE(model->playback().isPlaybackPlaying());
  model->exports().presentForm();
  model->exports().setExportDraftDirectory(dir.path());
  bool exported = false;
  test::detail::markDone(model->exports().start(), exported);
  ASSERT_TRUE(model->exports().isExporting());
  note("exporting", streamsAfterAWhile(), 0);
  ASSERT_TRUE(runToEnd(model->exports().stopForClosing()));
  model->setIsRecordCountdownEnabled(false);
  ASSERT_TRUE(runToEnd(model->take().startRecording()));
  ASSERT_EQ(model->recordingState(), RecordingState::recording);
  note("the next take, without the countdown", streams(), 1);

  std::string figures;
  for (const Phase& phase : phases) figures += "\n             " + phase.what + ": " + std::to_string(phase.streams);
  std::fprintf(stderr, "[ figures  ] recording streams of the microphone%s\n", figures.c_str());
  for (const Phase& phase : phases) EXPECT_EQ(phase.streams, phase.expected) << phase.what;
}

// The longest stretch of [from, to) seconds of `mono` that stays below `threshold`.
double longestSilence(const test::DecodedAudio& audio, double from, double to, float threshold = 0.01F) {
  const auto first = static_cast<std::size_t>(std::max(0.0, from) * audio.sampleRate);
  const auto last = std::min(audio.mono.size(), static_cast<std::size_t>(std::max(0.0, to) * audio.sampleRate));
  std::size_t longest = 0;
  std::size_t run = 0;
  for (std::size_t i = first; i < last; ++i) {
    run = std::abs(audio.mono[i]) < threshold ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return static_cast<double>(longest) / audio.sampleRate;
}

// A take whose microphone was not open before the Record press (the project just opened, or
// the last take more than a minute ago), without the countdown to warm it: the start waits for
// the microphone's sound, and the take's sound begins with its first instant.
TEST_F(TakeMicrophoneTest, ATakeAfterALongPauseBeginsWithSoundAlsoWithoutTheCountdown) {
  model->setIsRecordCountdownEnabled(false);
  std::string figures;
  for (const char* take : {"the first take", "a take two minutes after the last"}) {
    SCOPED_TRACE(take);
    EXPECT_EQ(streams(), 0) << "not open before the Record press";
    ASSERT_TRUE(runToEnd(model->take().startRecording()));
    ASSERT_EQ(model->recordingState(), RecordingState::recording);
    test::runEventLoopFor(600);
    ASSERT_TRUE(runToEnd(model->take().pauseRecording()));
    const auto file = store->packageURL() / model->audioAssets().back().relativePath;
    const test::DecodedAudio audio = test::decodeAudio(file);
    const double length = static_cast<double>(audio.mono.size()) / audio.sampleRate;
    const double atStart = longestSilence(audio, 0, 0.3);
    figures += std::string("\n             ") + take + ": " + std::to_string(atStart * 1000) +
               " ms of silence in its first 0.3 s, " + std::to_string(length) + " s long";
    EXPECT_LE(atStart, 0.005) << "at the start of the take";
    advance(2min);
    EXPECT_TRUE(runEventsUntil([&] { return streams() == 0; }, 5s));
  }
  std::fprintf(stderr, "[ figures  ] %s\n", figures.c_str());
}

}  // namespace
}  // namespace vorna

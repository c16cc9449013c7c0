// The microphone recorder on the test PulseAudio daemon: a recorded file with the source's
// tone, the creation errors, and the reports of a suspended or vanished source.
#include <gtest/gtest.h>
#include <pulse/def.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "BusyCores.hpp"
#include "PrivatePulseDaemon.hpp"
#include "RecordingTestSupport.hpp"
#include "capture/AudioAssetRecorder.hpp"
#include "capture/AudioTimelinePlacement.hpp"
#include "capture/CaptureRecordingError.hpp"
#include "capture/CaptureRuntimeErrorMessage.hpp"
#include "capture/pulse/PulseFailureText.hpp"
#include "capture/pulse/PulseMicrophoneBackend.hpp"
#include "export/ExportAudioMix.hpp"
#include "media/MediaClock.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

class AudioAssetRecorderTest : public test::TempDirTest {
 protected:
  test::AudioReportLog reports;
  pulse::PulseMicrophoneBackend backend;

  std::shared_ptr<AudioAssetRecorder> recorder(const std::string& microphone, const std::string& file = "audio.m4a") {
    return AudioAssetRecorder::create(backend, {microphone, "Microphone"}, dir / file, reports.handler());
  }
};

TEST_F(AudioAssetRecorderTest, RecordsTheMicrophoneIntoAnM4aFile) {
  const auto microphone = recorder(test::kTestMicrophone);
  EXPECT_FALSE(std::filesystem::exists(dir / "audio.m4a"));  // nothing before the start
  test::await(microphone->start());
  // The test daemon's sine source may hold its first block back for a while after it idled.
  ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(dir / "audio.m4a"); }));
  test::runEventLoopFor(1000);
  test::await(microphone->finish());
  for (const auto& report : reports.reports) ADD_FAILURE() << report.message;

  const test::MediaInfo info = test::probeMedia(dir / "audio.m4a");
  ASSERT_TRUE(info.audio);
  EXPECT_FALSE(info.video);
  EXPECT_EQ(info.audio->codec, "aac");
  EXPECT_EQ(info.audio->sampleRate, 44100);
  EXPECT_EQ(info.audio->channels, 2);
  EXPECT_GT(info.audio->duration, 0.5);
  const test::DecodedAudio audio = test::decodeAudio(dir / "audio.m4a");
  EXPECT_GT(audio.rms(0.1, info.audio->duration), 0.05);  // the sine source's tone, not silence
  EXPECT_TRUE(reports.reports.empty());
}

TEST_F(AudioAssetRecorderTest, UnknownMicrophoneIsRejectedAndAMissingServerIsNotRespondingAtCreation) {
  try {
    recorder("no_such_microphone");
    FAIL() << "created";
  } catch (const CaptureRecordingError& error) {
    EXPECT_EQ(error.code(), CaptureRecordingError::Code::audioInputRejected);
    EXPECT_EQ(error.errorDescription(), "Audio input could not be attached.");
  }
  pulse::PulseMicrophoneBackend noServer("unix:" + (dir / "no-such-socket").string());
  try {
    AudioAssetRecorder::create(noServer, {test::kTestMicrophone, "Sine"}, dir / "a.m4a", {});
    FAIL() << "created";
  } catch (const CaptureRecordingError& error) {
    EXPECT_EQ(error.errorDescription(), "The sound server is not responding.");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "audio.m4a"));
}

TEST_F(AudioAssetRecorderTest, SuspendedMicrophoneReportsAnInterruptionOnTheMainThread) {
  test::PulseTestSource source;
  const auto microphone = recorder(source.name());
  test::await(microphone->start());
  ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(dir / "audio.m4a"); }));
  source.suspend();
  ASSERT_TRUE(test::waitUntil([&] { return !reports.reports.empty(); }));
  EXPECT_EQ(reports.reports[0].message, "Audio capture was interrupted.");
  EXPECT_TRUE(reports.reports[0].onMainThread);
  test::await(microphone->finish());
  EXPECT_NO_THROW(test::probeMedia(dir / "audio.m4a"));  // what came before is kept
}

TEST_F(AudioAssetRecorderTest, VanishedMicrophoneReportsItsDisconnectionAndTheFileStaysComplete) {
  test::PulseTestSource source;
  const auto microphone = recorder(source.name());
  test::await(microphone->start());
  ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(dir / "audio.m4a"); }));
  source.unload();
  ASSERT_TRUE(test::waitUntil([&] { return !reports.reports.empty(); }));
  EXPECT_EQ(reports.reports[0].message, "The microphone was disconnected.");
  EXPECT_TRUE(reports.reports[0].onMainThread);
  test::await(microphone->finish());
  const test::MediaInfo info = test::probeMedia(dir / "audio.m4a");
  ASSERT_TRUE(info.audio);
  EXPECT_GT(info.audio->duration, 0.0);
  EXPECT_EQ(reports.reports.size(), 1u);
}

TEST_F(AudioAssetRecorderTest, ReleasedRecorderReportsNothing) {
  test::PulseTestSource source;
  auto microphone = recorder(source.name());
  test::await(microphone->start());
  source.suspend();
  microphone.reset();  // released on the main thread before the report is delivered
  test::runEventLoopFor(300);
  EXPECT_TRUE(reports.reports.empty());
}

// The sound server stands still (stopped with SIGSTOP) for three seconds mid-take, as a starved
// one can on a busy machine: the sound it held comes late, each run where it belongs, and
// nothing is reported. One that stands still for longer than it can hold sound
// (`MicrophoneStream::longestHeld`) is reported, once; one that is killed has "stopped".
TEST_F(AudioAssetRecorderTest, AServerThatStandsStillIsLateUntilItCannotHoldTheSoundAndAKilledOneHasStopped) {
  test::PrivatePulseDaemon daemon(dir.path());
  ASSERT_TRUE(daemon.ready());
  pulse::PulseMicrophoneBackend privateBackend(daemon.server());
  const auto take = std::make_shared<TakeTimeline>(MediaClock::nowMicroseconds());
  auto microphone = AudioAssetRecorder::create(privateBackend, {test::PrivatePulseDaemon::kToneSourceName, "Tone"},
                                               dir / "stalled.m4a", reports.handler(), take);
  test::await(microphone->start());
  ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(dir / "stalled.m4a"); }, 10000));
  test::runEventLoopFor(1000);
  daemon.stall();
  test::runEventLoopFor(3000);
  daemon.resume();
  test::runEventLoopFor(2500);
  EXPECT_TRUE(reports.reports.empty()) << "sound that comes late is no interruption";
  // The tone's sink renders the time it missed once it runs again: nothing of it is missing.
  // (A stream's first sound may come a while after its start.)
  for (const SoundGap& gap : microphone->soundGaps()) {
    EXPECT_EQ(gap.start, 0) << gap.duration << " s of silence at " << gap.start << " s";
  }

  // What the server can hold of the stream's sound, as a stream of the same source says.
  const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(
      privateBackend.open(test::PrivatePulseDaemon::kToneSourceName, {})->longestHeld());
  daemon.stall();
  const auto stalledAt = std::chrono::steady_clock::now();
  ASSERT_TRUE(test::waitUntil([&] { return !reports.reports.empty(); },
                              static_cast<int>((held + AudioAssetRecorder::kInterruptionTimeout).count()) + 4000));
  const auto after =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stalledAt);
  EXPECT_GE(after, held + AudioAssetRecorder::kInterruptionTimeout - std::chrono::milliseconds(300));
  EXPECT_EQ(reports.reports[0].message, "Audio capture was interrupted.");
  EXPECT_TRUE(reports.reports[0].onMainThread);
  test::runEventLoopFor(1000);
  EXPECT_EQ(reports.reports.size(), 1U);  // once per stall

  daemon.resume();
  test::runEventLoopFor(300);
  daemon.kill();
  ASSERT_TRUE(test::waitUntil([&] { return reports.reports.size() >= 2; }, 4000));
  EXPECT_EQ(reports.reports[1].message, "The sound server stopped.");
  take->markStopped(MediaClock::nowMicroseconds());
  test::await(microphone->finish());
}

// A microphone's stream whose thread is held up twice for 0.4 s, as a starved one is on a busy
// machine: what the server kept meanwhile comes afterwards a fragment at a time, late, and each
// fragment is stamped where it was captured, so the sound runs on without a break and the
// writer puts no silence in its place.
TEST_F(AudioAssetRecorderTest, SoundReadLateByAHeldUpStreamKeepsItsPlaceWithoutSilence) {
  const test::PulseRealTimeTone tone;
  AudioSampleBufferAssetWriter writer(dir / "late.m4a");
  struct Run {
    std::int64_t start;
    std::int64_t end;
  };
  std::vector<Run> runs;  // the stream's thread only, until it is stopped
  std::int64_t firstAt = 0;
  int heldUp = 0;
  MicrophoneStreamHandlers handlers{
      .onSamples =
          [&](const AudioSamples& samples) {
            const std::int64_t start = samples.timestamp();
            runs.push_back({start, start + samples.frameCount() * 1'000'000LL / samples.format().sampleRate});
            writer.append(samples);
            if (firstAt == 0) firstAt = start;
            if (heldUp < 2 && start - firstAt > (heldUp + 1) * 1'000'000) {
              ++heldUp;
              std::this_thread::sleep_for(std::chrono::milliseconds(400));
            }
          },
      .onFailed = {},
      .onSuspended = {}};
  const std::unique_ptr<MicrophoneStream> stream = backend.open(tone.source(), handlers);
  stream->start();
  // A stream's first sound comes a while after it starts.
  ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(dir / "late.m4a"); }, 10000));
  std::this_thread::sleep_for(std::chrono::milliseconds(3000));
  stream->stop();
  writer.finish().wait();
  ASSERT_EQ(heldUp, 2);

  int breaks = 0;
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const std::int64_t jump = runs[i].start - runs[i - 1].end;
    if (jump > AudioTimelinePlacement::kToleranceMicroseconds) {
      ADD_FAILURE() << "run " << i << " stamped " << jump / 1000 << " ms after the end of the one before";
      ++breaks;
    }
  }
  std::fprintf(stderr, "[ figures  ] %zu runs, %d stamped after a break\n", runs.size(), breaks);
  EXPECT_TRUE(writer.soundGaps().empty());
  const test::DecodedAudio audio = test::decodeAudio(dir / "late.m4a");
  const double length = static_cast<double>(audio.mono.size()) / audio.sampleRate;
  double captured = 0;
  for (const Run& run : runs) captured += static_cast<double>(run.end - run.start) / 1e6;
  EXPECT_NEAR(length, captured, 0.1) << "the file holds what was captured, no more";
}

// The longest stretch of [from, to) seconds of `left` (44,100 Hz) that stays below `threshold`.
double longestSilence(const std::vector<float>& left, double from, double to, float threshold = 0.01F) {
  const auto first = static_cast<std::size_t>(std::max(0.0, from) * 44100);
  const auto last = std::min(left.size(), static_cast<std::size_t>(std::max(0.0, to) * 44100));
  std::size_t longest = 0;
  std::size_t run = 0;
  for (std::size_t i = first; i < last; ++i) {
    run = std::abs(left[i]) < threshold ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return static_cast<double>(longest) / 44100;
}

// How long `left` (44,100 Hz) stays below `threshold` right up to `to` seconds.
double silenceUpTo(const std::vector<float>& left, double to, float threshold = 0.01F) {
  std::size_t i = std::min(left.size(), static_cast<std::size_t>(std::max(0.0, to) * 44100));
  const std::size_t end = i;
  while (i > 0 && std::abs(left[i - 1]) < threshold) --i;
  return static_cast<double>(end - i) / 44100;
}

// Two takes in a row of a tone that never stops, with the microphone kept running between them
// as the workspace keeps its selected one: each file begins and ends with the tone, so the two
// placed one after the other, as the export places them, join without a silence.
TEST_F(AudioAssetRecorderTest, TwoTakesInARowOfAContinuousToneJoinWithoutSilence) {
  const test::PulseRealTimeTone tone;
  const std::unique_ptr<MicrophoneHold> hold = backend.keepReady(tone.source());
  ASSERT_NE(hold, nullptr);
  // A stream's first sound comes a while after it starts: the kept one has given it before the take.
  ASSERT_TRUE(test::waitUntil([&] { return backend.standby().isDelivering(tone.source()); }, 10000));
  test::runEventLoopFor(500);
  std::vector<ExportAudioClip> pieces;
  double at = 0;
  for (const char* file : {"take1.m4a", "take2.m4a"}) {
    const auto take = std::make_shared<TakeTimeline>(MediaClock::nowMicroseconds());
    const auto microphone =
        AudioAssetRecorder::create(backend, {tone.source(), "Tone"}, dir / file, reports.handler(), take);
    test::await(microphone->start());
    test::runEventLoopFor(600);
    take->markStopped(MediaClock::nowMicroseconds());
    test::await(microphone->finish());
    const double length = static_cast<double>(*take->stop() - take->start()) / 1e6;
    pieces.push_back({.url = dir / file, .startTime = at, .duration = length, .mediaStartTime = 0});
    at += length;
  }
  for (const auto& report : reports.reports) ADD_FAILURE() << report.message;

  ExportAudioMix mix(pieces, AudioGainEnvelope{}, at);
  std::vector<float> left;
  for (AudioSamples run = mix.next(); run.isValid(); run = mix.next()) {
    for (int i = 0; i < run.frameCount(); ++i) left.push_back(run.floats()[static_cast<std::size_t>(i) * 2]);
  }
  const double join = pieces[1].startTime;
  const double atJoin = longestSilence(left, join - 0.2, join + 0.2);
  const double atStart = longestSilence(left, 0, 0.2);
  const double atEnd = longestSilence(left, at - 0.2, at);
  std::fprintf(stderr,
               "[ figures  ] silence at the join %.1f ms, at the first take's start %.1f ms, at the end %.1f ms\n",
               atJoin * 1000, atStart * 1000, atEnd * 1000);
  EXPECT_LE(atJoin, 0.005) << "at the join of the two takes, " << join << " s in";
  EXPECT_LE(atStart, 0.005) << "at the start of the first take";
  EXPECT_LT(longestSilence(left, 0, at, 0.05F), 0.005) << "the tone sounds throughout";
}

// A take through a stream of its own (no microphone kept running, as when keeping it failed)
// of a tone that never stops: its stop waits for the sound captured up to it, so the file ends
// with the tone, not with the silence of what was still on its way.
TEST_F(AudioAssetRecorderTest, ATakeThroughAStreamOfItsOwnEndsWithSound) {
  const test::PulseRealTimeTone tone;
  const auto take = std::make_shared<TakeTimeline>(MediaClock::nowMicroseconds());
  const auto microphone =
      AudioAssetRecorder::create(backend, {tone.source(), "Tone"}, dir / "own.m4a", reports.handler(), take);
  test::await(microphone->start());
  // A stream's first sound comes a while after it starts.
  ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(dir / "own.m4a"); }, 10000));
  test::runEventLoopFor(600);
  take->markStopped(MediaClock::nowMicroseconds());
  test::await(microphone->finish());
  for (const auto& report : reports.reports) ADD_FAILURE() << report.message;

  const double length = static_cast<double>(*take->stop() - take->start()) / 1e6;
  ExportAudioMix mix({{.url = dir / "own.m4a", .startTime = 0, .duration = length, .mediaStartTime = 0}},
                     AudioGainEnvelope{}, length);
  std::vector<float> left;
  for (AudioSamples run = mix.next(); run.isValid(); run = mix.next()) {
    for (int i = 0; i < run.frameCount(); ++i) left.push_back(run.floats()[static_cast<std::size_t>(i) * 2]);
  }
  // The fault is a file that ends in silence where the sound was still on its way: what runs
  // silent up to the end. A gap before it is what the source gave: the test tone's own player
  // can fall behind on a loaded machine, and the source records that as it was played.
  const double atEnd = silenceUpTo(left, length);
  std::fprintf(stderr, "[ figures  ] silence at the take's end: %.1f ms; longest in its last 200 ms: %.1f ms\n",
               atEnd * 1000, longestSilence(left, length - 0.2, length) * 1000);
  EXPECT_LE(atEnd, 0.005) << "at the end of a take of " << length << " s";
}

// Takes of the test daemon's sine source, whose sound the server hands on two seconds at a time
// (so the sound of a take's last second comes up to two seconds after its stop), on a busy
// machine: the stop waits for all of it, through a stream of the take's own and through the
// kept one, and the file's last 100 ms are the tone, not silence put in its place.
TEST_F(AudioAssetRecorderTest, ATakeOnABusyMachineEndsWithTheSoundCapturedUpToItsStop) {
  struct Case {
    const char* what;
    bool kept;
  };
  for (const Case& row : {Case{"through a stream of its own", false}, Case{"through the kept stream", true}}) {
    SCOPED_TRACE(row.what);
    std::unique_ptr<MicrophoneHold> hold;
    if (row.kept) {
      hold = backend.keepReady(test::kTestMicrophone);
      ASSERT_TRUE(test::waitUntil([&] { return backend.standby().isDelivering(test::kTestMicrophone); }, 10000));
    }
    const std::string file = std::string(row.kept ? "kept" : "own") + ".m4a";
    double length = 0;
    {
      const test::BusyCores busy(2, 8);
      const auto take = std::make_shared<TakeTimeline>(MediaClock::nowMicroseconds());
      const auto microphone =
          AudioAssetRecorder::create(backend, {test::kTestMicrophone, "Sine"}, dir / file, reports.handler(), take);
      test::await(microphone->start());
      ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(dir / file); }, 10000));
      test::runEventLoopFor(1000);
      take->markStopped(MediaClock::nowMicroseconds());
      test::await(microphone->finish());
      length = static_cast<double>(*take->stop() - take->start()) / 1e6;
      EXPECT_EQ(microphone->soundMissingAtEnd(), 0) << "the sound came, late";
    }
    for (const auto& report : reports.reports) ADD_FAILURE() << report.message;

    ExportAudioMix mix({{.url = dir / file, .startTime = 0, .duration = length, .mediaStartTime = 0}},
                       AudioGainEnvelope{}, length);
    std::vector<float> left;
    for (AudioSamples run = mix.next(); run.isValid(); run = mix.next()) {
      for (int i = 0; i < run.frameCount(); ++i) left.push_back(run.floats()[static_cast<std::size_t>(i) * 2]);
    }
    const double atEnd = longestSilence(left, length - 0.1, length);
    const double longest = longestSilence(left, 0, length);
    std::fprintf(stderr, "[ figures  ] %s: a take of %.2f s, silence in its last 100 ms %.1f ms, at most %.1f ms\n",
                 row.what, length, atEnd * 1000, longest * 1000);
    EXPECT_LE(atEnd, 0.005) << "at the end of a take of " << length << " s";
  }
}

// Takes of a private daemon's tone on a busy machine, whose sound server stands still (SIGSTOP)
// for a while: sound that comes late, however late, is in the file up to the stop and nothing
// is missing; sound that never comes leaves silence at the file's end, told as missing.
TEST_F(AudioAssetRecorderTest, ATakeWhoseLastSoundNeverCameTellsHowMuchIsMissingAndOneWhoseSoundCameLateDoesNot) {
  test::PrivatePulseDaemon daemon(dir.path());
  ASSERT_TRUE(daemon.ready());
  pulse::PulseMicrophoneBackend privateBackend(daemon.server());
  struct Case {
    const char* what;
    int stalledBeforeStopMs;  // negative: never stalled
    int stalledAfterStopMs;   // how long after the stop it resumes; negative: once the take has ended
    bool missing;
  };
  // A server that resumes after standing still renders the time it missed at once, which
  // starts the next take's sound ahead of its capture times: the take whose sound never comes
  // goes before the one whose sound comes late. Its stall is longer than what the tone's sink
  // renders ahead of the clock (a few tenths of a second at most), short of the stall report.
  const Case cases[] = {
      {"the sound came up to the stop", -1, 0, false},
      {"the server stood still from before the stop until the take had ended", 800, -1, true},
      {"the server stood still across the stop for a second", 0, 1000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = std::string("stall") + std::to_string(&c - cases) + ".m4a";
    double missing = 0;
    double length = 0;
    {
      const test::BusyCores busy(2, 8);
      const auto take = std::make_shared<TakeTimeline>(MediaClock::nowMicroseconds());
      const auto microphone = AudioAssetRecorder::create(
          privateBackend, {test::PrivatePulseDaemon::kToneSourceName, "Tone"}, dir / file, reports.handler(), take);
      test::await(microphone->start());
      ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(dir / file); }, 10000));
      test::runEventLoopFor(800);
      if (c.stalledBeforeStopMs >= 0) {
        daemon.stall();
        test::runEventLoopFor(c.stalledBeforeStopMs);
      }
      take->markStopped(MediaClock::nowMicroseconds());
      std::jthread resuming;
      if (c.stalledAfterStopMs >= 0) {
        resuming = std::jthread([&daemon, ms = c.stalledAfterStopMs] {
          std::this_thread::sleep_for(std::chrono::milliseconds(ms));
          daemon.resume();
        });
      }
      test::await(microphone->finish());
      daemon.resume();
      missing = microphone->soundMissingAtEnd();
      length = static_cast<double>(*take->stop() - take->start()) / 1e6;
    }
    std::fprintf(stderr, "[ figures  ] %s: a take of %.2f s, %.3f s of it missing at its end\n", c.what, length,
                 missing);
    if (c.missing) {
      EXPECT_GT(missing, 0.2);
      EXPECT_LT(missing, 1.0);
    } else {
      EXPECT_EQ(missing, 0);
    }
    const test::DecodedAudio audio = test::decodeAudio(dir / file);
    EXPECT_NEAR(static_cast<double>(audio.mono.size()) / audio.sampleRate, length, 0.05) << "the file runs to the stop";
  }
  reports.reports.clear();  // a stall may be reported while it lasts
}

TEST(PulseFailureText, MapsARemovedSourceAndALostServerAndKeepsOtherTexts) {
  struct Case {
    const char* what;
    int code;
    bool connectionLost;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"source removed", PA_ERR_KILLED, false, "The microphone was disconnected."},
      {"no such source", PA_ERR_NOENTITY, false, "The microphone was disconnected."},
      {"daemon gone", PA_ERR_CONNECTIONTERMINATED, false, "The sound server stopped."},
      {"daemon refuses", PA_ERR_CONNECTIONREFUSED, true, "The sound server stopped."},
      {"daemon silent", PA_ERR_TIMEOUT, false, "The sound server stopped."},
      {"connection failed otherwise", PA_ERR_PROTOCOL, true, "The sound server stopped."},
      {"other stream failure", PA_ERR_NOTSUPPORTED, false, "Not supported"},
      {"no error", PA_OK, false, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(pulse::pulseFailureText(c.code, c.connectionLost), c.text) << c.what;
}

TEST(MicrophoneRuntimeErrorMessage, ServerTextOrTheAudioFallback) {
  EXPECT_EQ(microphoneRuntimeErrorMessage("Connection terminated"), "Connection terminated");
  EXPECT_EQ(microphoneRuntimeErrorMessage(std::string()), "Audio capture stopped unexpectedly.");
  EXPECT_EQ(microphoneRuntimeErrorMessage(std::nullopt), "Audio capture stopped unexpectedly.");
}

}  // namespace
}  // namespace vorna

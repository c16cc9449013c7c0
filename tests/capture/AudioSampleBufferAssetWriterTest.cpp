#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "WriterTestSupport.hpp"
#include "capture/AudioSampleBufferAssetWriter.hpp"
#include "capture/TakeTimeline.hpp"
#include "media/MediaClock.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kStart = 7'000'000;

class AudioSampleBufferAssetWriterTest : public test::TempDirTest {
 protected:
  test::FailureLog failures;
};

// Writes `seconds` of a tone in runs of `runFrames`, stamped as a microphone would.
void feed(AudioSampleBufferAssetWriter& writer, const AudioFormat& format, double seconds, int runFrames) {
  const auto total = static_cast<std::int64_t>(seconds * format.sampleRate);
  for (std::int64_t first = 0; first < total; first += runFrames)
    writer.append(test::toneRun(format, runFrames, first, kStart + first * 1'000'000 / format.sampleRate));
}

TEST_F(AudioSampleBufferAssetWriterTest, WritesAacStereoAt44100FromAnyInput) {
  struct Case {
    AudioFormat input;
    double monoMixRms;  // of the tone read back mixed to mono
  };
  const Case cases[] = {
      {{44100, 2, SampleFormat::f32}, 0.4},                   // both channels mixed at -3 dB each
      {{48000, 1, SampleFormat::f32}, 0.4 / std::sqrt(2.0)},  // resampled; upmixed at -3 dB per channel
  };
  for (const auto& [input, monoMixRms] : cases) {
    const auto path = dir / ("mic-" + std::to_string(input.sampleRate) + ".m4a");
    test::FailureLog log;
    AudioSampleBufferAssetWriter writer(path, log.handler());
    feed(writer, input, 3.0, 441);
    EXPECT_EQ(writer.finish().get(), WriterFinishStatus::complete);
    EXPECT_EQ(writer.startTimestamp(), kStart);
    EXPECT_TRUE(log.errors().empty());

    const test::MediaInfo info = test::probeMedia(path);
    EXPECT_EQ(test::majorBrand(path), "M4A ");
    EXPECT_FALSE(info.video);
    ASSERT_TRUE(info.audio);
    EXPECT_EQ(info.audio->codec, "aac");
    EXPECT_EQ(info.audio->sampleRate, 44100);
    EXPECT_EQ(info.audio->channels, 2);
    EXPECT_NEAR(static_cast<double>(info.audio->bitRate), 128000, 16000);
    EXPECT_NEAR(info.audio->duration, 3.0, 0.03);
    // Only the encoder's priming samples lie before the first sample, hidden by the edit list.
    EXPECT_NEAR(info.audio->startTime, -1024.0 / 44100, 1e-6);
    EXPECT_NEAR(test::decodeAudio(path).rms(0.5, 2.5), monoMixRms, 0.04);
  }
}

TEST_F(AudioSampleBufferAssetWriterTest, NothingValidMeansNoFile) {
  const auto path = dir / "silent.m4a";
  AudioSampleBufferAssetWriter writer(path, failures.handler());
  writer.append(AudioSamples(AudioFormat{44100, 2, SampleFormat::f32}, 0, kStart));  // no frames
  writer.append(AudioSamples(AudioFormat{0, 2, SampleFormat::f32}, 10, kStart));     // no rate
  const auto result = writer.finish();
  ASSERT_EQ(result.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(result.get(), WriterFinishStatus::noFile);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_TRUE(failures.errors().empty());
}

TEST_F(AudioSampleBufferAssetWriterTest, SamplesAfterFinishAreDroppedAndASecondFinishReturnsAtOnce) {
  const auto path = dir / "mic.m4a";
  const AudioFormat format{44100, 2, SampleFormat::f32};
  AudioSampleBufferAssetWriter writer(path, failures.handler());
  feed(writer, format, 1.0, 1024);
  EXPECT_EQ(writer.finish().get(), WriterFinishStatus::complete);
  feed(writer, format, 1.0, 1024);
  const auto again = writer.finish();
  ASSERT_EQ(again.wait_for(0s), std::future_status::ready);
  EXPECT_EQ(again.get(), WriterFinishStatus::complete);
  // What plays is the first second; a fragmented file's stated duration also counts the
  // encoder's priming, which the edit list hides.
  const test::DecodedAudio audio = test::decodeAudio(path);
  EXPECT_NEAR(static_cast<double>(audio.mono.size()) / audio.sampleRate, 1.0, 0.03);
  EXPECT_NEAR(test::probeMedia(path).audio->duration, 1.0 + 1024.0 / 44100, 0.03);
}

// The fragments (top-level "moof" boxes) in the MP4 file at `path`.
int fragmentCount(const std::filesystem::path& path) {
  const std::vector<test::Mp4Box> boxes = test::topLevelBoxes(path);
  return static_cast<int>(
      std::count_if(boxes.begin(), boxes.end(), [](const test::Mp4Box& box) { return box.type == "moof"; }));
}

double secondsOf(const test::DecodedAudio& audio) { return static_cast<double>(audio.mono.size()) / audio.sampleRate; }

// A source that delivers seconds of sound at once, the newest a moment before the clock: what
// the writer has when the burst ends is in the file then, not once the next burst closes its
// fragment, so a crash before the next burst loses none of it. While it writes the burst, the
// fragments keep their length (`kFragmentDuration`), longer than the burst's runs.
TEST_F(AudioSampleBufferAssetWriterTest, TheEndOfABurstIsInTheFileBeforeTheNextBurst) {
  struct Case {
    const char* what;
    double takeSecondsAtBurst;  // how far the take's clock is when the burst comes
  };
  const Case cases[] = {
      {"a burst shorter than a fragment: the first fragment, with the index", 0.8},
      {"a burst of seconds: whole fragments, and what came after the last one", 2.4},
  };
  const AudioFormat format{44100, 2, SampleFormat::f32};
  for (const auto& [what, takeSecondsAtBurst] : cases) {
    SCOPED_TRACE(what);
    const auto path = dir / ("burst-" + std::to_string(takeSecondsAtBurst) + ".m4a");
    const auto take = std::make_shared<TakeTimeline>(MediaClock::nowMicroseconds() -
                                                     static_cast<std::int64_t>((takeSecondsAtBurst - 0.3) * 1e6));
    AudioSampleBufferAssetWriter writer(path, failures.handler(), take);
    // The stream's first run, then (once it has settled) the burst, up to shortly before now.
    // A burst's runs are all there at once: they are made before the first is handed over, so
    // that a slow machine's time making them does not space them out.
    writer.append(test::toneRun(format, 441, 0, take->start()));
    std::this_thread::sleep_for(300ms);
    const std::int64_t burstEnd = (MediaClock::nowMicroseconds() - 50'000 - take->start()) * 44100 / 1'000'000;
    std::vector<AudioSamples> burst;
    for (std::int64_t first = 441; first < burstEnd; first += 4410) {
      const auto frames = static_cast<int>(std::min<std::int64_t>(4410, burstEnd - first));
      burst.push_back(test::toneRun(format, frames, first, take->start() + first * 1'000'000 / 44100));
    }
    for (const AudioSamples& run : burst) writer.append(run);

    // On disk once the writer has handled the burst, with no later sound to close a fragment:
    // the burst but for the encoder's last blocks and what came after the run with which the
    // writer counted itself caught up (a quarter second off the clock).
    const double burstSeconds = static_cast<double>(burstEnd) / 44100;
    double onDisk = 0;
    for (const auto until = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < until;) {
      try {
        onDisk = secondsOf(test::decodeAudio(path));
      } catch (const std::exception&) {
        onDisk = 0;  // nothing whole in the file yet
      }
      if (onDisk > burstSeconds - 0.3) break;
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_GT(onDisk, burstSeconds - 0.3);
    EXPECT_GE(fragmentCount(path), 1);
    const double fragmentSeconds =
        std::chrono::duration<double>(AudioSampleBufferAssetWriter::kFragmentDuration).count();
    EXPECT_LE(fragmentCount(path), std::ceil(burstSeconds / fragmentSeconds));

    EXPECT_EQ(writer.finish().get(), WriterFinishStatus::complete);
    EXPECT_NEAR(secondsOf(test::decodeAudio(path)), burstSeconds, 0.03);
    EXPECT_NEAR(test::probeMedia(path).audio->duration, burstSeconds + 1024.0 / 44100, 0.03);
  }
  EXPECT_TRUE(failures.errors().empty());
}

// A file cut short (a crash, a killed process) keeps its whole fragments: from a source that
// hands its sound on as it captures it, the first runs wait a quarter of a second to settle
// where they start and then go to the disk at once, the first fragment with the file's index;
// from then on fragments reach the disk 0.12 s of sound apart at most, so at no run does the
// file on disk lag behind the sound given by more than that, the encoder's delay (46 ms) and a
// run: a quarter of a second.
TEST_F(AudioSampleBufferAssetWriterTest, TheFileOnDiskLagsASteadySourceByLittleMoreThanAFragment) {
  const AudioFormat format{44100, 2, SampleFormat::f32};
  const auto path = dir / "steady.m4a";
  const auto take = std::make_shared<TakeTimeline>(MediaClock::nowMicroseconds());
  AudioSampleBufferAssetWriter writer(path, failures.handler(), take);
  double longest = 0;
  double onDisk = 0;
  double firstOnDisk = 0;     // the sound given when the file first played
  std::uintmax_t readAt = 0;  // the file's size when it was last read: it grows by whole fragments
  constexpr int kRun = 882;   // 20 ms
  for (std::int64_t first = 0; first < 2 * 44100; first += kRun) {
    // Handed over once captured whole.
    const std::int64_t capturedAt = take->start() + first * 1'000'000 / 44100;
    const std::int64_t wait = capturedAt + 20'000 - MediaClock::nowMicroseconds();
    if (wait > 0) std::this_thread::sleep_for(std::chrono::microseconds(wait));
    writer.append(test::toneRun(format, kRun, first, capturedAt));
    std::error_code error;
    if (const std::uintmax_t size = std::filesystem::file_size(path, error); !error && size != readAt) {
      readAt = size;
      onDisk = secondsOf(test::decodeAudio(path));
    }
    const double given = static_cast<double>(first + kRun) / 44100;
    if (onDisk == 0) continue;
    if (firstOnDisk == 0) firstOnDisk = given;
    longest = std::max(longest, given - onDisk);
  }
  std::fprintf(stderr,
               "[ figures  ] the file first played when %.3f s were given, then lagged at most %.3f s behind the "
               "sound given\n",
               firstOnDisk, longest);
  EXPECT_GT(firstOnDisk, 0);
  EXPECT_LE(firstOnDisk, 0.4);
  EXPECT_LE(longest, 0.25);
  EXPECT_EQ(writer.finish().get(), WriterFinishStatus::complete);
  EXPECT_TRUE(failures.errors().empty());
}

TEST_F(AudioSampleBufferAssetWriterTest, ASetUpFailureIsReportedOnceAndEveryLaterRunDropped) {
  const auto blocker = dir / "not-a-folder";
  test::writeFile(blocker, "x");
  AudioSampleBufferAssetWriter writer(blocker / "mic.m4a", failures.handler());
  feed(writer, AudioFormat{44100, 2, SampleFormat::f32}, 0.5, 1024);
  EXPECT_EQ(writer.finish().get(), WriterFinishStatus::failed);
  ASSERT_EQ(failures.errors().size(), 1u);
  EXPECT_EQ(failures.errors()[0], CaptureRecordingError::audioOutputRejected());
}

}  // namespace
}  // namespace vorna

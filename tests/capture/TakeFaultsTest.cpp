// Takes that meet a fault: a disk that fills mid-take is reported on the main thread while the
// take runs and leaves files that play up to the fault (through the real recorders); a process
// killed mid-take leaves files that play and seek up to about a second before the kill.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "FillableDisk.hpp"
#include "HelperProcess.hpp"
#include "RecordingManagerTestSupport.hpp"
#include "WriterTestSupport.hpp"
#include "capture/AudioSampleBufferAssetWriter.hpp"
#include "capture/SampleBufferAssetWriter.hpp"
#include "media/MediaClock.hpp"
#include "media/VideoDecoder.hpp"
#include "support/MediaProbe.hpp"

namespace vorna {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

class TakeFaultsTest : public test::RecordingManagerTest {
 protected:
  test::XTestWindows windows;
};

TEST_F(TakeFaultsTest, AFullDiskIsReportedWhileTheTakeRunsAndTheFilesPlayUpToIt) {
  test::FillableDisk disk(assets());
  // A microphone that delivers as it hears (the daemon's sine source hands on two seconds at a
  // time), so that what the sound file lacks at the fill is the writer's lag alone.
  test::PulseRealTimeTone tone;
  auto r = request();
  r.audioInput = AudioInputDefinition{tone.source(), "Tone"};
  r.source1 = window(SourceID::source1, windows, 0x3060c0, "Full Disk");
  const auto started = Clock::now();
  const CaptureRecordingResult result = test::awaitResult(manager.startRecording(r));
  ASSERT_EQ(result.rawAssets.size(), 1U);
  ASSERT_TRUE(result.audioAsset);
  const auto video = store.packageURL() / result.rawAssets[0].relativePath;
  const auto audio = store.packageURL() / result.audioAsset->relativePath;
  ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(video) && std::filesystem::exists(audio); }));
  test::runEventLoopFor(2000);
  ASSERT_TRUE(reports.reports.empty());
  ASSERT_TRUE(audioReports.reports.empty());

  disk.fill(std::filesystem::file_size(audio) + 8 * 1024);
  const auto filledAt = Clock::now();
  const double takeAtFill = secondsSince(started);
  // The next fragment of each file fails (at most a second of media later) and is reported
  // within a second of failing; slack for a loaded machine, where the encoders run behind.
  ASSERT_TRUE(test::waitUntil([&] { return !reports.reports.empty() && !audioReports.reports.empty(); }, 6000));
  EXPECT_LT(secondsSince(filledAt), 5.0);
  EXPECT_EQ(reports.reports[0].slot, SourceID::source1);
  // In the system's words (a tmpfs that is full, or a file-size limit where mounting is refused).
  const std::string reason = disk.mounted() ? "No space left on device" : "File too large";
  EXPECT_EQ(reports.reports[0].message, reason);
  EXPECT_TRUE(reports.reports[0].onMainThread);
  EXPECT_EQ(audioReports.reports[0].message, reason);
  EXPECT_TRUE(audioReports.reports[0].onMainThread);
  EXPECT_TRUE(manager.isRecording());  // reported while the take still runs

  // The take's result tells which files did not make it to their end.
  const CaptureStopResult stopped = test::awaitResult(manager.stopAll());
  ASSERT_EQ(stopped.files.size(), 2U);
  EXPECT_EQ(stopped.files[0].slot, SourceID::source1);
  EXPECT_EQ(stopped.files[0].relativePath, result.rawAssets[0].relativePath);
  EXPECT_FALSE(stopped.files[0].isComplete());
  EXPECT_EQ(stopped.files[1].relativePath, result.audioAsset->relativePath);
  EXPECT_FALSE(stopped.files[1].isComplete());
  // What was written before the disk filled plays: all but the last fragment of each file.
  const auto frames = test::decodeVideoFrames(video);
  ASSERT_FALSE(frames.empty());
  EXPECT_GT(frames.back().time, takeAtFill - 1.8);
  // The sound plays up to within about a second of the fill: its last fragment (at most a
  // second) and the encoder's last blocks were not written yet.
  const test::DecodedAudio sound = test::decodeAudio(audio);
  EXPECT_GT(static_cast<double>(sound.mono.size()) / sound.sampleRate, takeAtFill - 1.5);
}

// On a disk that is full before the take, the start fails with the system's reason before any
// recorder runs, whatever is bound, and leaves no file behind (the writers alone would create
// their files at the first picture and fail a second later, inside a take already begun).
TEST_F(TakeFaultsTest, AStartOnAFullDiskFailsWithTheSystemsReasonAndLeavesNoFile) {
  test::FillableDisk disk(assets());
  disk.fill(0);
  const std::error_code full(disk.mounted() ? ENOSPC : EFBIG, std::generic_category());
  struct Case {
    const char* what;
    bool microphone;
  };
  for (const Case& c : {Case{"a window", false}, Case{"a microphone and a window", true}}) {
    recorders.log->clear();
    auto r = request();
    if (c.microphone) r.audioInput = microphone();
    r.source1 = window(SourceID::source1, windows, 0x3060c0, "Full Disk");
    const auto error = startFailure<std::system_error>(r);
    EXPECT_EQ(error.code(), full) << c.what << ": " << error.what();
    EXPECT_TRUE(log().empty()) << c.what << ": no recorder was made";
    EXPECT_FALSE(manager.isRecording()) << c.what;
    std::vector<std::string> left = assetFiles();
    std::erase(left, "filler");
    EXPECT_TRUE(left.empty()) << c.what << ": " << left.front();
  }
}

// The helper process of the next test: records a take of numbered pictures at 30 frames per
// second and a tone into the folder named by VORNA_TAKE_HELPER_FOLDER, in real time, until it
// is killed. Skipped when run as an ordinary test.
TEST(TakeFaultsHelper, RecordsUntilKilled) {
  const char* folder = std::getenv("VORNA_TAKE_HELPER_FOLDER");
  if (folder == nullptr) GTEST_SKIP() << "runs only as the helper process of a take-fault test";
  const auto take = std::make_shared<TakeTimeline>(MediaClock::nowMicroseconds());
  SampleBufferAssetWriter video(std::filesystem::path(folder) / "take.mp4", AssetFileType::mpeg4, {}, 64, take);
  AudioSampleBufferAssetWriter audio(std::filesystem::path(folder) / "take.m4a", {}, take);
  const AudioFormat format{44100, 2, SampleFormat::f32};
  std::int64_t samples = 0;
  for (int frame = 0; frame < 30 * 30; ++frame) {
    const std::int64_t at = take->start() + frame * 1'000'000LL / 30;
    while (MediaClock::nowMicroseconds() < at) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    video.append(test::indexFrame(64, 48, frame, at));
    for (; samples * 30 < (frame + 1) * 44100LL; samples += 1470) {
      audio.append(test::toneRun(format, 1470, samples, take->start() + samples * 1'000'000 / 44100));
    }
  }
}

TEST(TakeFaultsKilled, AProcessKilledMidTakeLeavesFilesThatPlayAndSeekUpToAboutASecondBeforeTheKill) {
  test::TempDir dir;
  test::HelperProcess helper("TakeFaultsHelper.RecordsUntilKilled",
                             {"VORNA_TAKE_HELPER_FOLDER=" + dir.path().string()});
  ASSERT_TRUE(helper.started());

  const auto video = dir / "take.mp4";
  const auto audio = dir / "take.m4a";
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!(std::filesystem::exists(video) && std::filesystem::exists(audio)) && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(std::filesystem::exists(video) && std::filesystem::exists(audio));
  const auto appeared = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(3200));
  const double recorded = std::chrono::duration<double>(Clock::now() - appeared).count();
  helper.kill();

  // Every fragment written before the kill plays, in order, up to about a second before it.
  const auto frames = test::decodeVideoFrames(video);
  ASSERT_FALSE(frames.empty());
  for (std::size_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(test::readFrameIndex(frames[i].luma.data(), 64, 48, 64), static_cast<int>(i));
  }
  EXPECT_GT(frames.back().time, recorded - 1.4);
  const test::DecodedAudio sound = test::decodeAudio(audio);
  EXPECT_GT(static_cast<double>(sound.mono.size()) / sound.sampleRate, recorded - 1.4);
  EXPECT_GT(sound.rms(0.1, 1.0), 0.2);

  // And it seeks: a key frame at or before the time, then the pictures in order.
  VideoDecoder decoder(video);
  const double target = frames.back().time - 0.5;
  decoder.seek(target);
  const auto first = decoder.next();
  ASSERT_TRUE(first);
  EXPECT_LE(first->presentationSecond(), target + 1e-6);
  EXPECT_GT(first->presentationSecond(), target - 1.05);
}

}  // namespace
}  // namespace vorna

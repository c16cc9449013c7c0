#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "WriterTestSupport.hpp"
#include "capture/RecordingPresetCalibration.hpp"
#include "capture/RecordingPresetChoice.hpp"
#include "capture/SampleBufferAssetWriter.hpp"
#include "media/VideoEncoder.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;

TEST(RecordingPresetChoice, TakesTheBestQualityPresetThatHoldsTheBudget) {
  const double budget = 0.020;
  struct Case {
    const char* what;
    std::vector<PresetSpeed> measured;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"the best preset holds", {{"veryfast", 0.012, 0}}, "veryfast"},
      {"exactly at the budget", {{"veryfast", 0.020, 0}}, "veryfast"},
      {"measured from the fastest, all hold",
       {{"ultrafast", 0.005, 0}, {"superfast", 0.009, 0}, {"veryfast", 0.014, 0}},
       "veryfast"},
      {"measured from the fastest, the best misses",
       {{"ultrafast", 0.008, 0}, {"superfast", 0.016, 0}, {"veryfast", 0.031, 0}},
       "superfast"},
      {"only the fastest holds", {{"ultrafast", 0.015, 0}, {"superfast", 0.090, 0}}, "ultrafast"},
      {"none holds: the fastest",
       {{"veryfast", 0.150, 0}, {"superfast", 0.090, 0}, {"ultrafast", 0.050, 0}},
       "ultrafast"},
      {"cut short after the fastest, which misses", {{"ultrafast", 0.050, 0}}, "ultrafast"},
      {"cut short, two measured and both hold", {{"ultrafast", 0.004, 0}, {"superfast", 0.010, 0}}, "superfast"},
      {"a figure that is no time is passed over",
       {{"veryfast", std::numeric_limits<double>::quiet_NaN(), 0}, {"superfast", 0.018, 0}},
       "superfast"},
      {"a preset that is no candidate is passed over", {{"placebo", 0.001, 0}, {"superfast", 0.030, 0}}, "superfast"},
      {"nothing measured", {}, std::nullopt},
      {"nothing but figures that are no time",
       {{"veryfast", 0, 0}, {"superfast", -1, 0}, {"ultrafast", std::numeric_limits<double>::infinity(), 0}},
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(chooseRecordingPreset(c.measured, budget), c.expected) << c.what;
}

// Of the codings that hold the budget, a slower one is taken only for the bytes it saves.
TEST(RecordingPresetChoice, WeighsTheBytesOfTheCodingsThatHoldTheBudget) {
  const double budget = 0.020;
  struct Case {
    const char* what;
    std::vector<PresetSpeed> measured;
    std::string expected;
  };
  const Case cases[] = {
      {"the slowest saves most",
       {{"ultrafast", 0.006, 10'000}, {"superfast", 0.010, 8'000}, {"veryfast", 0.014, 7'000}},
       "veryfast"},
      {"a slower one that saves too little is not worth its time",
       {{"ultrafast", 0.006, 10'000}, {"superfast", 0.010, 9'800}, {"veryfast", 0.014, 9'700}},
       "ultrafast"},
      {"the middle one saves most",
       {{"ultrafast", 0.006, 10'000}, {"superfast", 0.010, 8'000}, {"veryfast", 0.014, 8'100}},
       "superfast"},
      {"each step weighed against the one chosen so far",
       {{"ultrafast", 0.006, 10'000}, {"superfast", 0.010, 9'800}, {"veryfast", 0.014, 9'000}},
       "veryfast"},
      {"the one that saves most misses the budget",
       {{"ultrafast", 0.006, 10'000}, {"superfast", 0.016, 9'000}, {"veryfast", 0.030, 6'000}},
       "superfast"},
      {"no bytes measured: the candidates' order",
       {{"ultrafast", 0.006, 10'000}, {"superfast", 0.010, 0}, {"veryfast", 0.014, 9'900}},
       "veryfast"},
      {"none holds, one nearly as fast saves bytes",
       {{"ultrafast", 0.030, 10'000}, {"ultrafast-cabac", 0.033, 8'000}},
       "ultrafast-cabac"},
      {"none holds, the one that saves bytes is much slower",
       {{"ultrafast", 0.030, 10'000}, {"ultrafast-cabac", 0.045, 8'000}},
       "ultrafast"},
      {"none holds, one nearly as fast saves too little",
       {{"ultrafast", 0.030, 10'000}, {"ultrafast-cabac", 0.031, 9'800}},
       "ultrafast"},
  };
  for (const Case& c : cases) EXPECT_EQ(chooseRecordingPreset(c.measured, budget), c.expected) << c.what;
}

// What x264 states of its settings in the stream it writes ("... subme=2 ... crf=24.0 ..."),
// with a space after each.
std::string statedSettings(const std::vector<EncodedPacket>& packets) {
  std::string bytes;
  for (const EncodedPacket& packet : packets)
    bytes.append(reinterpret_cast<const char*>(packet.data()), static_cast<std::size_t>(packet.size()));
  const std::size_t at = bytes.find("options: ");
  if (at == std::string::npos) return {};
  return bytes.substr(at, bytes.find('\0', at) - at) + " ";
}

// Each coding opens the encoder with its own quality and tools over its preset, and the
// stream states them: the fastest but one turns CABAC, the deblocking filter and adaptive
// quantisation back on over ultrafast.
TEST(RecordingPresetChoice, EachCodingCodesWithItsQualityAndToolsOverItsPreset) {
  struct Case {
    std::string coding;
    std::vector<std::string> stated;
  };
  const Case cases[] = {
      {"veryfast", {"subme=2", "cabac=1", "deblock=1:0:0", "aq=1:1.00", "crf=24.0", "qcomp=0.90", "bframes=0"}},
      {"superfast", {"subme=1", "cabac=1", "deblock=1:0:0", "aq=1:1.00", "crf=24.0", "qcomp=0.90"}},
      {"ultrafast-cabac", {"subme=0", "cabac=1", "deblock=1:0:0", "aq=1:1.00", "crf=23.5", "qcomp=0.90"}},
      {"ultrafast", {"subme=0", "cabac=0", "deblock=0:0:0", "aq=0", "crf=25.0", "qcomp=0.90"}},
  };
  ASSERT_EQ(std::size(cases), recordingCodings().size());
  for (const Case& c : cases) {
    VideoEncoderSettings settings = recordingVideoSettings(recordingCanvas(64, 48));
    ASSERT_TRUE(useRecordingCoding(settings, c.coding)) << c.coding;
    VideoEncoder encoder(settings);
    VideoFrame frame(PixelFormat::yuv420p, 64, 48);
    frame.fillBlack();
    std::vector<EncodedPacket> packets = encoder.encode(frame, 0);
    for (EncodedPacket& packet : encoder.flush()) packets.push_back(std::move(packet));
    const std::string stated = statedSettings(packets);
    for (const std::string& setting : c.stated)
      EXPECT_NE(stated.find(" " + setting + " "), std::string::npos) << c.coding << ": " << setting << " in " << stated;
  }
  VideoEncoderSettings settings = recordingVideoSettings(recordingCanvas(64, 48));
  EXPECT_FALSE(useRecordingCoding(settings, "placebo"));
  EXPECT_EQ(settings.preset, "veryfast");
}

// A screen-like picture: a light page with rows of dark glyph-sized marks, as text shows. A
// band of rows is drawn and repeated down the page with a shift, which is cheap to make.
VideoFrame pagePicture(int width, int height) {
  constexpr int kBand = 180;
  VideoFrame frame(PixelFormat::bgra, width, height, 0);
  std::uint32_t seed = 12345;
  for (int y = 0; y < std::min(kBand, height); ++y) {
    std::uint8_t* row = frame.plane(0) + static_cast<std::ptrdiff_t>(y) * frame.stride(0);
    const bool textRow = (y % 18) < 12;
    for (int x = 0; x < width; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const bool ink = textRow && (x % 9) < 6 && (seed >> 28) < 7;
      const std::uint8_t v = ink ? static_cast<std::uint8_t>(20 + (seed >> 26)) : 236;
      row[x * 4] = v;
      row[x * 4 + 1] = v;
      row[x * 4 + 2] = static_cast<std::uint8_t>(ink ? v : 240);
      row[x * 4 + 3] = 255;
    }
  }
  for (int y = kBand; y < height; ++y) {
    const int shift = (y / kBand * 37 % width) * 4;
    const std::uint8_t* from = frame.plane(0) + static_cast<std::ptrdiff_t>(y % kBand) * frame.stride(0);
    std::uint8_t* to = frame.plane(0) + static_cast<std::ptrdiff_t>(y) * frame.stride(0);
    std::memcpy(to, from + shift, static_cast<std::size_t>(width) * 4 - shift);
    std::memcpy(to + static_cast<std::size_t>(width) * 4 - shift, from, shift);
  }
  return frame;
}

// The x264 settings a file's coder wrote into its stream ("... subme=2 ..."), read from the file.
std::string encoderOptionsIn(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t at = bytes.find("options: ");
  if (at == std::string::npos) return {};
  return bytes.substr(at, bytes.find('\0', at) - at);
}

// A machine that codes slowly: the measurement runs on one core only (its threads inherit the
// core of the thread that starts it), where a 2560 x 1440 picture codes well below 30 a second
// at veryfast, the size's own coding. The take is given a faster one.
TEST(RecordingPresetCalibration, AnEncoderOnOneCoreIsGivenAFasterPreset) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int core = 0;
  while (core < CPU_SETSIZE && !CPU_ISSET(core, &allowed)) ++core;
  ASSERT_LT(core, CPU_SETSIZE);

  RecordingPresetCalibration calibration(RecordingPresetCalibration::Options{.framesPerPreset = 1});
  const VideoFrame picture = pagePicture(2560, 1440);
  std::thread([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(core, &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    calibration.offer(picture);
  }).join();
  const RecordingCanvas canvas = recordingCanvas(2560, 1440);
  const std::optional<RecordingPresetCalibration::Result> result = calibration.waitForMeasurement(canvas, 120s);
  ASSERT_TRUE(result) << "no preset was chosen";
  const std::string sizeOwn = recordingVideoSettings(canvas).preset;
  EXPECT_EQ(sizeOwn, "veryfast");
  EXPECT_NE(result->preset, sizeOwn);
  EXPECT_NE(recordingCoding(result->preset), nullptr) << result->preset;
  // Measured from the fastest, up to the first over the budget: veryfast never needed measuring.
  ASSERT_FALSE(result->measured.empty());
  EXPECT_EQ(result->measured.front().preset, "ultrafast");
  for (const PresetSpeed& speed : result->measured) {
    EXPECT_NE(speed.preset, "veryfast");
    EXPECT_GT(speed.bytesPerFrame, 0) << speed.preset;
  }
  EXPECT_GT(result->measured.back().secondsPerFrame, recordingEncodeBudgetSeconds(30));
  EXPECT_EQ(calibration.presetFor(canvas), result->preset);
}

// A take's file is coded with the coding measured for its size: with a budget no coding holds,
// one of the two fastest (both are measured), whose preset, quality and tools the file's own
// stream states; without a measurement of that size, the size's own coding.
TEST(RecordingPresetCalibration, TheTakesFileIsCodedWithTheMeasuredPreset) {
  test::TempDir dir;
  auto calibration = std::make_shared<RecordingPresetCalibration>(
      RecordingPresetCalibration::Options{.framesPerPreset = 2, .budgetSeconds = 0});
  calibration->offer(test::indexFrame(96, 64, 0, 0));
  const std::optional<RecordingPresetCalibration::Result> result =
      calibration->waitForMeasurement(recordingCanvas(96, 64), 60s);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->measured.size(), 2U);
  EXPECT_EQ(result->measured[0].preset, "ultrafast");
  EXPECT_EQ(result->measured[1].preset, "ultrafast-cabac");
  const bool withCabac = result->preset == "ultrafast-cabac";
  EXPECT_TRUE(withCabac || result->preset == "ultrafast") << result->preset;

  struct Case {
    const char* what;
    int width, height;
    std::string preset;
    // What x264 states of its settings: the preset's subpixel refinement (0 at ultrafast, 2 at
    // veryfast), and the coding's own tools and quality over it.
    std::vector<std::string> stated;
  };
  const Case cases[] = {
      {"a measured size", 96, 64, result->preset,
       withCabac ? std::vector<std::string>{"subme=0", "cabac=1", "deblock=1:0:0", "crf=23.5", "qcomp=0.90"}
                 : std::vector<std::string>{"subme=0", "cabac=0", "deblock=0:0:0", "crf=25.0", "qcomp=0.90"}},
      {"a size not measured", 64, 48, "veryfast", {"subme=2", "cabac=1", "crf=24.0", "qcomp=0.90"}},
  };
  for (const Case& c : cases) {
    const auto path = dir.path() / (std::to_string(c.width) + ".mp4");
    SampleBufferAssetWriter writer(path, AssetFileType::mpeg4, {}, 64);
    writer.useMeasuredPresets(calibration);
    for (int i = 0; i < 5; ++i) writer.append(test::indexFrame(c.width, c.height, i, 1'000'000 + i * 33'333));
    ASSERT_EQ(writer.finish().get(), WriterFinishStatus::complete) << c.what;
    EXPECT_EQ(writer.statistics().encoderPreset, c.preset) << c.what;
    const std::string options = encoderOptionsIn(path) + " ";
    for (const std::string& setting : c.stated)
      EXPECT_NE(options.find(" " + setting + " "), std::string::npos) << c.what << ": " << setting << " in " << options;
  }
}

// A measurement may still be running on its thread as the process ends: its owner was held past
// the event loop's end (a preview whose start was under way when its workspace went). The
// process ends cleanly: what the measurement reads is still there while the statics go.
TEST(RecordingPresetCalibration, AMeasurementRunningAsTheProcessEndsReadsNothingThatWent) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The candidates are read once before, as a take's writer does.
        static_cast<void>(recordingPresetCandidates());
        static auto* const held = new RecordingPresetCalibration(
            RecordingPresetCalibration::Options{.framesPerPreset = 1, .budgetSeconds = 10});
        held->offer(pagePicture(640, 360));
        std::this_thread::sleep_for(50ms);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace vorna

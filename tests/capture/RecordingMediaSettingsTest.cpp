/*
 * Pins the choices a take's raw files are coded with, and how the bounded queue behaves when full.
 * A picture's size becomes a canvas, the canvas becomes encoder settings, and one test runs those
 * settings through a real encoder to count the frames it holds back. The other settings tests
 * compare plain values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "capture/BoundedQueue.hpp"
#include "capture/RecordingMediaSettings.hpp"
#include "capture/RecordingPresetChoice.hpp"
#include "media/VideoEncoder.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {
namespace {

// The first two numbers are the size raised to at least 2, the last two that size padded to even,
// which yuv420p needs because its chroma planes are halved both ways. For example 0x7 is raised to
// 2x7 and padded to 2x8.
TEST(RecordingCanvas, RaisesToTwoAndPadsOddSizesByOne) {
  struct Case {
    int width, height;
    RecordingCanvas expected;
  };
  const Case cases[] = {
      {1920, 1080, {1920, 1080, 1920, 1080}},
      {1919, 1079, {1919, 1079, 1920, 1080}},
      {1, 0, {2, 2, 2, 2}},
      {0, 7, {2, 7, 2, 8}},
      {3, 2, {3, 2, 4, 2}},
  };
  for (const Case& c : cases) EXPECT_EQ(recordingCanvas(c.width, c.height), c.expected) << c.width << "x" << c.height;
}

TEST(RecordingMediaSettings, RawFilesUseTheRecordingProfile) {
  // An odd width on purpose: the encoder must be given the padded 1280, not 1279.
  const VideoEncoderSettings video = recordingVideoSettings(recordingCanvas(1279, 720));
  EXPECT_EQ(video.codec, "libx264");
  EXPECT_EQ(video.width, 1280);
  EXPECT_EQ(video.height, 720);
  EXPECT_EQ(video.pixelFormat, PixelFormat::yuv420p);
  EXPECT_EQ(video.preset, "veryfast");
  // Pictures larger than 1440p code faster, so that a 4K take keeps up on a laptop's cores.
  EXPECT_EQ(recordingVideoSettings(recordingCanvas(2560, 1440)).preset, "veryfast");
  EXPECT_EQ(recordingVideoSettings(recordingCanvas(3840, 2160)).preset, "superfast");
  // Quality and options are compared with the coding's own entry, so retuning that entry does not
  // break this test.
  EXPECT_EQ(video.crf, recordingCoding("veryfast")->crf);
  EXPECT_EQ(video.x264Options, recordingCoding("veryfast")->x264Options);
  EXPECT_EQ(video.maxKeyFrameSpacing, 1.0);
  EXPECT_EQ(video.timeBase, kMicrosecondTimeBase);

  const AudioEncoderSettings audio = recordingAudioSettings();
  EXPECT_EQ(audio.codec, "aac");
  EXPECT_EQ(audio.channels, 2);
  EXPECT_EQ(audio.sampleRate, 44100);
  EXPECT_EQ(audio.bitRate, 128000);

  EXPECT_EQ(containerName(AssetFileType::mpeg4), "mp4");
  EXPECT_EQ(containerName(AssetFileType::quickTimeMovie), "mov");
  // FFmpeg's name for its M4A muxer.
  EXPECT_EQ(containerName(AssetFileType::appleM4A), "ipod");
}

// Up to 1280x720 the size asks for 4 threads, above it for 6, and the machine's own count caps
// that: 1080p on 2 threads gets 2. A count of 0 means unknown and sets no cap.
TEST(RecordingMediaSettings, EncoderThreadsFollowThePictureSizeAndTheMachine) {
  struct Case {
    const char* what;
    int width, height;
    unsigned hardwareThreads;
    int expected;
  };
  const Case cases[] = {
      {"1080p on 8 cores", 1920, 1080, 8, 6},   {"720p on 8 cores", 1280, 720, 8, 4},
      {"a small window", 640, 480, 8, 4},       {"just above 720p", 1282, 720, 8, 6},
      {"1080p on 2 threads", 1920, 1080, 2, 2}, {"a machine that does not say", 1920, 1080, 0, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(recordingEncoderThreads(c.width, c.height, c.hardwareThreads), c.expected) << c.what;
  }
  // This count depends on the machine running the test, so only its range can be checked.
  const int threads = recordingVideoSettings(recordingCanvas(1920, 1080)).threadCount;
  EXPECT_GE(threads, 1);
  EXPECT_LE(threads, 6);
}

// What a take's file still waits for after the stop is the frames its encoder holds back:
// one at most (the one being coded), whatever threads the picture's size takes, and every frame
// is in the output.
TEST(RecordingMediaSettings, TheEncoderHoldsBackOneFrameAtMost) {
  for (const auto& [width, height] : {std::pair{640, 360}, std::pair{1920, 1080}}) {
    const VideoEncoderSettings settings = recordingVideoSettings(recordingCanvas(width, height));
    VideoEncoder encoder(settings);
    VideoFrame frame(PixelFormat::yuv420p, settings.width, settings.height);
    frame.fillBlack();
    std::size_t sent = 0;
    std::size_t received = 0;
    std::size_t mostHeld = 0;
    for (int i = 0; i < 24; ++i) {
      received += encoder.encode(frame, i * 33'333).size();
      ++sent;
      // Taken after every frame and before the flush, which would hide any delay.
      mostHeld = std::max(mostHeld, sent - received);
    }
    received += encoder.flush().size();
    EXPECT_EQ(received, sent) << width << "x" << height;
    EXPECT_LE(mostHeld, 1u) << width << "x" << height << " with " << settings.threadCount << " threads";
  }
}

TEST(BoundedQueue, RefusesAndCountsWhatArrivesWhileFull) {
  BoundedQueue<int> queue(2);
  EXPECT_TRUE(queue.tryPush(1));
  EXPECT_TRUE(queue.tryPush(2));
  EXPECT_FALSE(queue.tryPush(3));
  EXPECT_FALSE(queue.tryPush(4));
  EXPECT_EQ(queue.droppedCount(), 2);
  EXPECT_EQ(queue.pop(), 1);
  EXPECT_TRUE(queue.tryPush(5));
  EXPECT_EQ(queue.pop(), 2);
  EXPECT_EQ(queue.pop(), 5);  // the oldest frames are kept, the newest dropped
  EXPECT_EQ(queue.pop(), std::nullopt);
  // Clearing a waiting item is not a drop: the count stays at the 2 refused pushes and is not
  // reset either.
  queue.tryPush(6);
  queue.clear();
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.droppedCount(), 2);
}

}  // namespace
}  // namespace vorna

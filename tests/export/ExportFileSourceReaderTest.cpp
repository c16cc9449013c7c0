#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "export/ExportFileSourceReader.hpp"
#include "media/DecodedVideoFrame.hpp"
#include "media/MediaError.hpp"
#include "support/MediaFixtures.hpp"
#include "support/TempDir.hpp"
#include "support/TwoColourVideo.hpp"

namespace vorna {
namespace {

// A 2 s recording at 30 fps (frame i at i / 30 s, key frames every 30 frames) whose frames
// show their index.
class ExportFileSourceReaderTest : public test::TempDirTest {
 protected:
  std::filesystem::path video(const std::string& name, test::VideoSpec spec = {}) {
    const auto path = dir / name;
    spec.width = 96;
    spec.height = 64;
    spec.seconds = 2;
    test::writeTestVideo(path, spec);
    return path;
  }

  static ExportSourceClip clip(const std::filesystem::path& url, double start, double duration, double mediaStart = 0) {
    return ExportSourceClip{url, start, duration, mediaStart, std::nullopt};
  }

  // The index shown by the reader's picture at `t`; -1 without a picture.
  static int indexAt(ExportFileSourceReader& reader, double t) {
    const auto frame = reader.decodedFrame(t);
    if (!frame) return -1;
    DecodedFrameScaler scaler;
    const VideoFrame grey =
        scaler.scale(frame->picture, PixelFormat::gray8, frame->picture.width(), frame->picture.height());
    return test::readFrameIndex(grey.plane(0), grey.width(), grey.height(), grey.stride(0));
  }
};

TEST_F(ExportFileSourceReaderTest, ServesTheLatestFrameAtOrBeforeEachTime) {
  ExportFileSourceReader reader({clip(video("a.mp4"), 0, 2)});
  struct Case {
    double t;
    int index;
  };
  // Forward, including times between frames: a frame counts from 1/120 s before its time.
  const Case cases[] = {
      {0.0, 0},  {1.0 / 30, 1}, {10.0 / 30 + 0.02, 10}, {11.0 / 30 - 0.005, 11}, {29.0 / 30, 29},
      {1.0, 30}, {1.5, 45},     {59.0 / 30, 59},
  };
  for (const Case& c : cases) EXPECT_EQ(indexAt(reader, c.t), c.index) << "t = " << c.t;
  EXPECT_EQ(reader.stats().decoderStarts, 1) << "forward requests never restart decoding";
}

// A 16:9 source filled into a 50/50 slot of a 1080 x 1920 canvas is drawn 1707 px wide; a
// transition changes the draw size every frame. Every frame keeps the recorded colours.
TEST_F(ExportFileSourceReaderTest, PicturesKeepTheirColoursAtOddAndChangingDrawSizes) {
  const auto path = dir / "colours.mp4";
  test::writeTwoColourVideo(path, 60);
  ExportFileSourceReader reader({clip(path, 0, 2)});
  for (int i = 0; i < 60; ++i) {
    const QSize size = i < 30 ? QSize(1707, 960) : QSize(101 + 2 * i, 61 + i);
    const auto frame = reader.frame(i / 30.0, [&](double) { return size; });
    ASSERT_TRUE(frame) << "frame " << i;
    const QImage& image = frame->image;
    for (const auto& [x, expected] : {std::pair{image.width() / 4, test::kTwoColourLeft},
                                      std::pair{image.width() * 3 / 4, test::kTwoColourRight}}) {
      const QColor got = image.pixelColor(x, image.height() / 2);
      EXPECT_NEAR(got.red(), expected.r, 6) << "frame " << i << ", x " << x;
      EXPECT_NEAR(got.green(), expected.g, 6) << "frame " << i << ", x " << x;
      EXPECT_NEAR(got.blue(), expected.b, 6) << "frame " << i << ", x " << x;
    }
  }
}

TEST_F(ExportFileSourceReaderTest, EveryOutputFrameOfARunDecodesEachSourceFrameOnce) {
  ExportFileSourceReader reader({clip(video("a.mp4"), 0, 2)});
  for (int i = 0; i < 60; ++i) ASSERT_EQ(indexAt(reader, i / 30.0), i);
  EXPECT_EQ(reader.stats().framesDecoded, 60);
  EXPECT_EQ(indexAt(reader, 59 / 30.0), 59);
  EXPECT_EQ(reader.stats().framesDecoded, 60) << "a repeated time decodes nothing";
}

// A frame decoded ahead of its scaling: `prepare` does all the decoding, `frame` then only
// scales what it decoded.
TEST_F(ExportFileSourceReaderTest, AfterPrepareTheFrameOfTheSameTimeDecodesNothingMore) {
  ExportFileSourceReader reader({clip(video("a.mp4"), 0, 2)});
  const ExportDrawSize drawSize = [](double) { return QSize(48, 32); };
  for (int i = 0; i < 12; ++i) {
    reader.prepare(i / 30.0);
    const int decoded = reader.stats().framesDecoded;
    EXPECT_EQ(decoded, i + 2) << "frame " << i << " and the one read ahead";
    const std::optional<ExportSourceFrame> frame = reader.frame(i / 30.0, drawSize);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->image.size(), QSize(48, 32));
    EXPECT_EQ(reader.stats().framesDecoded, decoded) << "frame " << i;
    EXPECT_EQ(indexAt(reader, i / 30.0), i);
  }
}

TEST_F(ExportFileSourceReaderTest, BackJumpsOverOneMillisecondRestartDecoding) {
  ExportFileSourceReader reader({clip(video("a.mp4"), 0, 2)});
  EXPECT_EQ(indexAt(reader, 1.0), 30);
  EXPECT_EQ(indexAt(reader, 1.0 - 0.0005), 30);
  EXPECT_EQ(reader.stats().decoderStarts, 1) << "0.5 ms back keeps the decoder's place";
  EXPECT_EQ(indexAt(reader, 1.0 - 0.002), 30);
  EXPECT_EQ(reader.stats().decoderStarts, 2) << "2 ms back restarts";
  EXPECT_EQ(indexAt(reader, 0.5), 15);
  EXPECT_EQ(indexAt(reader, 14.0 / 30 + 0.01), 14);
  EXPECT_EQ(indexAt(reader, 1.9), 57);
  EXPECT_EQ(indexAt(reader, 0.0), 0);
  EXPECT_EQ(reader.stats().decoderStarts, 6) << "1.9 s lies past the key frame at 1 s: decoding restarts there";
}

TEST_F(ExportFileSourceReaderTest, DecodingStartsOneThirtiethOfASecondBeforeTheFirstRequest) {
  // At frame 31 the pre-roll reaches back to the key frame 30: frames 30, 31 and the one read
  // ahead are decoded.
  ExportFileSourceReader fromKey({clip(video("a.mp4"), 0, 2)});
  EXPECT_EQ(indexAt(fromKey, 31.0 / 30), 31);
  EXPECT_EQ(fromKey.stats().framesDecoded, 3);
  // Just after the key frame the pre-roll reaches into the previous group of pictures, which
  // is decoded from its own key frame; the answer is still the exact frame.
  ExportFileSourceReader beforeKey({clip(video("a.mp4"), 0, 2)});
  EXPECT_EQ(indexAt(beforeKey, 1.0 + 0.01), 30);
  EXPECT_EQ(beforeKey.stats().framesDecoded, 32);
}

// A seek forward past a key frame (a paused canvas sent to a later time) decodes from that key
// frame instead of every frame up to it; a step that stays before the next key frame decodes
// on.
TEST_F(ExportFileSourceReaderTest, AJumpPastAKeyFrameDecodesFromThatKeyFrame) {
  ExportFileSourceReader reader({clip(video("a.mp4"), 0, 2)});
  EXPECT_EQ(indexAt(reader, 0.1), 3);
  EXPECT_EQ(reader.stats().framesDecoded, 5);
  EXPECT_EQ(indexAt(reader, 0.5), 15);
  EXPECT_EQ(reader.stats().decoderStarts, 1) << "no key frame between: decoding goes on";
  EXPECT_EQ(reader.stats().framesDecoded, 17);
  EXPECT_EQ(indexAt(reader, 1.5), 45);
  EXPECT_EQ(reader.stats().decoderStarts, 2);
  EXPECT_EQ(reader.stats().framesDecoded, 17 + 17) << "frames 30 to 46, not 17 to 46";
  EXPECT_EQ(indexAt(reader, 1.5 + 1.0 / 30), 46) << "the next frame still comes from the decoder's place";
  EXPECT_EQ(reader.stats().decoderStarts, 2);
}

TEST_F(ExportFileSourceReaderTest, AGapInTheRecordingHoldsTheFrameBeforeIt) {
  test::VideoSpec spec;
  for (int i = 40; i < 45; ++i) spec.skipIndices.push_back(i);  // nothing from 1.333 s to 1.5 s
  const auto path = video("gap.mp4", spec);
  ExportFileSourceReader sequential({clip(path, 0, 2)});
  for (int i = 35; i < 50; ++i) {
    const int expected = i >= 40 && i < 45 ? 39 : i;
    EXPECT_EQ(indexAt(sequential, i / 30.0), expected) << "frame time " << i;
  }
  // A first request inside the gap (further back than the pre-roll) finds the same frame.
  ExportFileSourceReader random({clip(path, 0, 2)});
  EXPECT_EQ(indexAt(random, 1.45), 39);
  EXPECT_EQ(indexAt(random, 1.5), 45);
}

TEST_F(ExportFileSourceReaderTest, TimesPastTheFileRepeatItsLastFrame) {
  ExportFileSourceReader reader({clip(video("a.mp4"), 0, 3)});
  EXPECT_EQ(indexAt(reader, 2.5), 59);
  EXPECT_EQ(indexAt(reader, 3.0), 59) << "the end of the last clip belongs to it";
  EXPECT_EQ(indexAt(reader, 3.01), -1);
  EXPECT_EQ(indexAt(reader, 2.0), 59) << "after the end, earlier requests still find the last frame";
}

TEST_F(ExportFileSourceReaderTest, ClipsMapTimelineTimeToMediaTime) {
  const auto path = video("a.mp4");
  // [1, 2) plays media 0 to 1; [2, 2.5] plays media 0.5 to 1; nothing before 1 or in [2.5, 3).
  ExportFileSourceReader reader({clip(path, 1, 1), clip(path, 2, 0.5, 0.5), clip(path, 3, 0.5, 1.0)});
  EXPECT_EQ(reader.clipCount(), 3u);
  struct Case {
    double t;
    int index;
  };
  const Case cases[] = {
      {0.5, -1},  {1.0, 0},  {1.5, 15}, {2.0, 15}, {2.25, 22},
      {2.75, -1}, {3.0, 30}, {3.5, 45}, {1.25, 7}};  // back in the first clip, whose decoder was released
  for (const Case& c : cases) EXPECT_EQ(indexAt(reader, c.t), c.index) << "t = " << c.t;
}

TEST_F(ExportFileSourceReaderTest, ClipsThatCannotShowAnythingAreLeftOut) {
  const auto path = video("a.mp4");
  const auto tone = dir / "tone.m4a";
  test::writeTestTone(tone, {});
  ExportFileSourceReader reader({clip(path, 0, 0.0005), clip(tone, 0, 1), clip(path, 1, 0.002)});
  EXPECT_EQ(reader.clipCount(), 1u) << "a clip that rounds to no time and a file without video are skipped";
  EXPECT_EQ(indexAt(reader, 1.001), 0);
  EXPECT_EQ(indexAt(reader, 0.0), -1);
  EXPECT_THROW(ExportFileSourceReader({clip(dir / "missing.mp4", 0, 1)}), MediaError);
  test::writeFile(dir / "garbage.mp4", "not a movie");
  EXPECT_THROW(ExportFileSourceReader({clip(dir / "garbage.mp4", 0, 1)}), MediaError);
}

TEST_F(ExportFileSourceReaderTest, PicturesAreScaledToTheSizeTheyAreDrawnAt) {
  ExportFileSourceReader reader({ExportSourceClip{video("a.mp4"), 0, 2, 0, 1.5}});
  const auto frame = reader.decodedFrame(1.0);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->sourceAspectRatio, 1.5);
  EXPECT_EQ(frame->picture.width(), 96);
  const VideoFrame drawn = reader.scaled(*frame, 48, 30);
  EXPECT_EQ(drawn.format(), PixelFormat::bgra);
  EXPECT_EQ(drawn.width(), 48);
  EXPECT_EQ(drawn.height(), 30);
  // Frame 30 = 0b000000011110: the first cell is black, the ninth white; alpha is opaque.
  const std::uint8_t* row = drawn.plane(0) + 2 * drawn.stride(0);
  EXPECT_LT(row[(48 / 24) * 4 + 1], 40);
  EXPECT_GT(row[(17 * 48 / 24) * 4 + 1], 215);
  EXPECT_EQ(row[3], 255);
}

// A player sleeps until the answer may change: the frame read ahead falls due (1/120 s early),
// the answering clip ends, or the next clip begins.
TEST_F(ExportFileSourceReaderTest, NextChangeTimeIsWhenTheAnswerMayChange) {
  const auto a = video("a.mp4");
  ExportFileSourceReader reader({clip(a, 0, 1, 0.5), clip(a, 2, 0.5)});
  struct Case {
    double t;
    double next;
  };
  const Case cases[] = {
      {0.0, 1.0 / 30 - 1.0 / 120},                     // frame 16 after frame 15
      {0.5, 16.0 / 30 - 1.0 / 120},                    // frame 31 at media 31 / 30
      {0.995, 1.0},                                    // the clip ends before its next frame
      {1.5, 2.0},                                      // a gap: the next clip begins
      {2.0, 2.0 + 1.0 / 30 - 1.0 / 120},               // frame 1 of the second clip
      {2.6, std::numeric_limits<double>::infinity()},  // after the last clip nothing changes
  };
  for (const Case& c : cases) {
    reader.decodedFrame(c.t);
    const double next = reader.nextChangeTime(c.t);
    if (std::isinf(c.next)) {
      EXPECT_TRUE(std::isinf(next)) << "t = " << c.t;
    } else {
      EXPECT_NEAR(next, c.next, 1e-6) << "t = " << c.t;
    }
  }
}

}  // namespace
}  // namespace vorna

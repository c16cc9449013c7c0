// Live sources read through libavdevice: the lavfi test source stands in for a camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "media/LiveVideoInput.hpp"
#include "media/MediaError.hpp"
#include "media/Scaler.hpp"

namespace vorna {
namespace {

LiveVideoInputSettings lavfi(const std::string& graph) { return {.format = "lavfi", .url = graph, .options = {}}; }

// Reads until `count` frames came or the source ended.
std::vector<VideoFrame> readFrames(LiveVideoInput& input, int count, LiveVideoRead::Status* last = nullptr) {
  // Any status other than a frame, an end or a failure just leads to another read, so the result
  // is shorter than `count` only when the source ended or failed.
  std::vector<VideoFrame> frames;
  while (static_cast<int>(frames.size()) < count) {
    LiveVideoRead read = input.read();
    // Written on every read, so the caller finds the status that stopped the loop: `frame` when
    // the count was reached, otherwise `ended` or `failed`.
    if (last) *last = read.status;
    if (read.status == LiveVideoRead::Status::frame) frames.push_back(std::move(read.frame));
    if (read.status == LiveVideoRead::Status::ended || read.status == LiveVideoRead::Status::failed) break;
  }
  return frames;
}

// One pixel format and what must become of it. The matrix is empty for the RGB layouts, which need
// no YUV matrix to be read.
struct LayoutCase {
  const char* pixelFormat;  // what the graph delivers
  PixelFormat layout;       // what the frames carry
  std::optional<ColorMatrix> matrix;
};

TEST(LiveVideoInput, KeepsCameraLayoutsAndTagsTheirMatrix) {
  const std::vector<LayoutCase> cases = {
      {"yuyv422", PixelFormat::yuyv422, ColorMatrix::bt601},
      {"yuv420p", PixelFormat::yuv420p, ColorMatrix::bt601},
      {"yuvj422p", PixelFormat::yuv422p, ColorMatrix::bt601},  // brought to video range
      {"rgb24", PixelFormat::rgb24, std::nullopt},
      {"yuv444p", PixelFormat::bgra, std::nullopt},  // no layout of ours: converted
  };
  for (const auto& c : cases) {
    LiveVideoInput input(lavfi(std::string("color=c=0xC04020:size=64x48:rate=30,format=") + c.pixelFormat));
    const auto frames = readFrames(input, 3);
    // Has to stop the test on failure, because the checks below index frames 0 to 2.
    ASSERT_EQ(frames.size(), 3u) << c.pixelFormat;
    EXPECT_EQ(frames[0].format(), c.layout) << c.pixelFormat;
    EXPECT_EQ(frames[0].colorMatrix(), c.matrix) << c.pixelFormat;
    EXPECT_EQ(frames[0].width(), 64);
    EXPECT_EQ(frames[0].height(), 48);
    EXPECT_LT(frames[0].timestamp(), frames[1].timestamp());
    EXPECT_LT(frames[1].timestamp(), frames[2].timestamp());

    // Whatever the layout, the picture converts back to the source colour.
    Scaler toRgb(ScalerSettings{.format = PixelFormat::bgra,
                                .width = 64,
                                .height = 48,
                                .contentArea = std::nullopt,
                                .fit = ScaleFit::stretch,
                                .matrix = ColorMatrix::bt709});
    const VideoFrame rgb = toRgb.convert(frames[2]);
    // Row 20, column 30 at four bytes a pixel. The source is one flat colour, so the choice of
    // pixel does not matter; bgra stores blue first, which is why red is compared at index 2.
    const std::uint8_t* pixel = rgb.plane(0) + 20 * rgb.stride(0) + 30 * 4;
    EXPECT_NEAR(pixel[2], 0xC0, 4) << c.pixelFormat;
    EXPECT_NEAR(pixel[1], 0x40, 4) << c.pixelFormat;
    EXPECT_NEAR(pixel[0], 0x20, 4) << c.pixelFormat;
  }
}

TEST(LiveVideoInput, AFiniteSourceEnds) {
  // 0.2 s at 30 frames per second makes 6 frames. The 100 asked for below lie far beyond that, so
  // the loop can only stop on the source's own status.
  LiveVideoInput input(lavfi("testsrc2=size=32x32:rate=30:duration=0.2"));
  LiveVideoRead::Status last{};
  const auto frames = readFrames(input, 100, &last);
  EXPECT_EQ(frames.size(), 6u);
  EXPECT_EQ(last, LiveVideoRead::Status::ended);
}

// Frames serve again only once nobody holds them: a held frame keeps its pixels while later
// frames (of a picture that changes every frame) are read and released.
TEST(LiveVideoInput, AHeldFrameKeepsItsPixelsWhileLaterFramesAreRead) {
  LiveVideoInput input(lavfi("testsrc2=size=64x48:rate=30,format=yuyv422"));
  // Kept alive to the end of the test, so these six buffers stay in use during all the reads
  // below.
  const std::vector<VideoFrame> held = readFrames(input, 6);
  ASSERT_EQ(held.size(), 6u);
  std::vector<std::vector<std::uint8_t>> copies;
  for (const VideoFrame& frame : held) {
    // yuyv422 is packed into one plane, so stride times height covers the whole picture, including
    // any padding at the row ends.
    copies.emplace_back(frame.plane(0), frame.plane(0) + static_cast<std::ptrdiff_t>(frame.stride(0)) * frame.height());
  }
  // Without a changing picture, a buffer that was written over could still hold equal bytes and
  // the comparison further down would prove nothing.
  EXPECT_NE(copies[0], copies[5]) << "the picture changes from frame to frame";

  std::set<const std::uint8_t*> released;
  // `next` goes out of scope on each pass, which releases its frame before the following read and
  // gives the input a chance to use that buffer again. Only the address is remembered.
  for (int i = 0; i < 12; ++i) {
    std::vector<VideoFrame> next = readFrames(input, 1);
    ASSERT_EQ(next.size(), 1u);
    released.insert(next[0].plane(0));
  }
  for (std::size_t i = 0; i < held.size(); ++i) {
    const VideoFrame& frame = held[i];
    EXPECT_TRUE(std::equal(copies[i].begin(), copies[i].end(), frame.plane(0))) << "frame " << i;
    // Complements the byte comparison: a held buffer must not even have been handed out again,
    // whatever pixels it has now.
    EXPECT_EQ(released.count(frame.plane(0)), 0u) << "frame " << i << " was written over";
  }
}

TEST(LiveVideoInput, SourcesThatCannotOpenThrow) {
  // Three different causes, all thrown by the constructor as the same type: a graph naming an
  // unknown filter, a device path that does not exist, and an unknown input format.
  EXPECT_THROW(LiveVideoInput(lavfi("nosuchsource")), MediaError);
  EXPECT_THROW(LiveVideoInput({.format = "video4linux2", .url = "/nonexistent/video0", .options = {}}), MediaError);
  EXPECT_THROW(LiveVideoInput({.format = "no-such-format", .url = "x", .options = {}}), MediaError);
}

}  // namespace
}  // namespace vorna

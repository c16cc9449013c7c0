#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "media/DecodedVideoFrame.hpp"
#include "media/MediaDemuxer.hpp"
#include "media/VideoDecoder.hpp"
#include "media/VideoDecoderSpares.hpp"
#include "media/VideoFrame.hpp"
#include "support/MediaFixtures.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

namespace fs = std::filesystem;

class VideoDecoderSparesTest : public test::TempDirTest {
 protected:
  fs::path video(const char* name, int firstIndex, int width = 320, int height = 240) {
    test::VideoSpec spec;
    spec.seconds = 2;
    spec.firstIndex = firstIndex;
    spec.width = width;
    spec.height = height;
    test::writeTestVideo(dir / name, spec);
    return dir / name;
  }

  static std::unique_ptr<MediaDemuxer> opened(const fs::path& path) {
    return std::make_unique<MediaDemuxer>(path, MediaDemuxer::Reading::indexOnly);
  }

  // Each picture from `from` on: its time and the index it shows.
  static std::vector<std::pair<double, int>> pictures(VideoDecoder& decoder, double from) {
    decoder.seek(from);
    DecodedFrameScaler scaler;
    std::vector<std::pair<double, int>> seen;
    while (const auto frame = decoder.next()) {
      const VideoFrame grey = scaler.scale(*frame, PixelFormat::gray8, frame->width(), frame->height());
      seen.emplace_back(frame->presentationSecond(),
                        test::readFrameIndex(grey.plane(0), grey.width(), grey.height(), grey.stride(0)));
    }
    return seen;
  }

  // A decoder that has decoded all of `path`, as a player leaves it.
  static std::unique_ptr<VideoDecoder> used(const fs::path& path) {
    auto decoder = std::make_unique<VideoDecoder>(opened(path), 1);
    pictures(*decoder, 0);
    return decoder;
  }
};

// A take recorded with the settings of the one before it: the decoder the first take's player
// left shows the new take exactly as a decoder opened on it does, from any time.
TEST_F(VideoDecoderSparesTest, AKeptDecoderShowsTheNextTakeAsANewDecoderWould) {
  const fs::path first = video("take-1.mp4", 0);
  const fs::path second = video("take-2.mp4", 1000);
  for (const double from : {0.0, 1.2}) {
    SCOPED_TRACE(from);
    VideoDecoderSpares spares;
    spares.setAside(used(first));
    ASSERT_EQ(spares.size(), 1u);

    auto demuxer = opened(second);
    std::unique_ptr<VideoDecoder> kept = spares.takeFor(demuxer);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(demuxer, nullptr) << "the decoder took the opened file";
    EXPECT_EQ(spares.size(), 0u);

    VideoDecoder fresh(opened(second), 1);
    const auto expected = pictures(fresh, from);
    ASSERT_GE(expected.size(), from == 0 ? 60u : 20u);
    EXPECT_GE(expected.front().second, 1000);
    EXPECT_EQ(pictures(*kept, from), expected);
  }
}

// Another size, another container: the kept decoders are not used, and the file is left to a
// new decoder. One decoder of each format is kept, the latest; the oldest goes past the capacity.
TEST_F(VideoDecoderSparesTest, OnlyADecoderOfTheSameFormatIsTakenAndOneOfEachIsKept) {
  const fs::path small = video("small.mp4", 0);
  const fs::path small2 = video("small-2.mp4", 500);
  const fs::path large = video("large.mp4", 0, 640, 360);
  const fs::path camera = video("camera.mov", 0, 160, 120);

  VideoDecoderSpares spares(2);
  spares.setAside(used(large));
  auto demuxer = opened(small);
  EXPECT_EQ(spares.takeFor(demuxer), nullptr);
  ASSERT_NE(demuxer, nullptr) << "the file stays with the caller";
  EXPECT_EQ(spares.size(), 1u);

  spares.setAside(used(small));
  spares.setAside(used(small2));
  EXPECT_EQ(spares.size(), 2u) << "one small decoder and one large";
  spares.setAside(used(camera));
  EXPECT_EQ(spares.size(), 2u);
  auto large2 = opened(large);
  EXPECT_EQ(spares.takeFor(large2), nullptr) << "the oldest, the large one, went";
  auto small3 = opened(small2);
  const auto kept = spares.takeFor(small3);
  ASSERT_NE(kept, nullptr);
  const auto seen = pictures(*kept, 0);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().second, 500);
}

}  // namespace
}  // namespace vorna

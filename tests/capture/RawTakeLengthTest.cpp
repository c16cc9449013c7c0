// The length a raw take's video file declares: short takes of a display, a window and a lavfi
// camera through the real recorders, each file's stated length (the container's, as any other
// tool reads it) against the end of its last picture.
#include <gtest/gtest.h>

#include "RecordingManagerTestSupport.hpp"
#include "media/MediaDemuxer.hpp"
#include "support/MediaProbe.hpp"

namespace vorna {
namespace {

constexpr double kFrame = 1.0 / 30;  // the recorders' frame rate

class RawTakeLengthTest : public test::RecordingManagerTest {
 protected:
  // Records a take of the two slots until each has shown `pictures` live pictures, then stops
  // it; the take's raw video files.
  std::vector<std::filesystem::path> record(SourceDefinition source1, std::optional<SourceDefinition> source2,
                                            int pictures) {
    auto r = request();
    r.segmentID = Uuid::random();
    r.source1 = std::move(source1);
    if (source2) r.source2 = std::move(*source2);
    const CaptureRecordingResult result = test::awaitResult(manager.startRecording(r));
    const int before1 = frames.count(SourceID::source1);
    const int before2 = frames.count(SourceID::source2);
    EXPECT_TRUE(test::waitUntil([&] {
      return frames.count(SourceID::source1) >= before1 + pictures &&
             (!source2 || frames.count(SourceID::source2) >= before2 + pictures);
    }));
    test::awaitResult(manager.stopAll());
    std::vector<std::filesystem::path> files;
    for (const RawRecordingAsset& asset : result.rawAssets) files.push_back(store.packageURL() / asset.relativePath);
    return files;
  }

  test::XTestWindows windows;
};

TEST_F(RawTakeLengthTest, EachRawVideoDeclaresTheEndOfItsLastPicture) {
  std::vector<std::filesystem::path> files =
      record(display(SourceID::source1), window(SourceID::source2, windows, 0x20a060, "Declared Length"), 30);
  const auto camera = record(this->camera(SourceID::source1, "declared-length", "green"), std::nullopt, 30);
  files.insert(files.end(), camera.begin(), camera.end());
  ASSERT_EQ(files.size(), 3U);

  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<double> pictures = test::decodeVideoFrameTimes(file);
    ASSERT_GT(pictures.size(), 10U);
    EXPECT_NEAR(pictures.front(), 0.0, 1e-6) << "the first picture opens the file";
    const double lastPictureEnd = pictures.back() + kFrame;
    const std::optional<double> declared = MediaDemuxer(file).duration();
    ASSERT_TRUE(declared);
    EXPECT_NEAR(*declared, lastPictureEnd, kFrame);
  }
}

}  // namespace
}  // namespace vorna

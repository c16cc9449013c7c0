// The names of a take's raw files and the check that keeps an earlier take's media.
#include <gtest/gtest.h>

#include "document/AssetFileReferences.hpp"
#include "document/PosixFileSystem.hpp"
#include "document/ProjectStorageManager.hpp"
#include "document/RecordingFileNames.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

// The file names below carry only the first group of this id, in upper case: 3f2504e0 becomes
// 3F2504E0.
const Uuid kSegment = *Uuid::parse("3f2504e0-4f89-11d3-9a0c-0305e82c3301");

// A name joins segment, slot and kind with hyphens. The kind also picks the extension, mov for a
// camera and mp4 for a display or window, and a take without a segment gets the word "unsegmented"
// in place of the id.
TEST(RecordingFileNames, SegmentSlotAndKind) {
  struct Case {
    std::optional<Uuid> segment;
    SourceID slot;
    SourceKind kind;
    const char* name;
  };
  for (const Case& c : {
           Case{kSegment, SourceID::source2, SourceKind::cameraCapture, "3F2504E0-source2-cameraCapture.mov"},
           Case{std::nullopt, SourceID::source1, SourceKind::displayCapture, "unsegmented-source1-displayCapture.mp4"},
           Case{std::nullopt, SourceID::source2, SourceKind::displayCapture, "unsegmented-source2-displayCapture.mp4"},
           Case{kSegment, SourceID::source1, SourceKind::windowCapture, "3F2504E0-source1-windowCapture.mp4"},
       }) {
    EXPECT_EQ(rawRecordingFileName(c.segment, c.slot, c.kind), c.name);
  }
}

class AssetFileReferencesTest : public test::TempDirTest {};

// The storage and the name function are compared with each other, with and without a segment, so a
// change to the name on one side alone fails here.
TEST_F(AssetFileReferencesTest, MicrophoneNameIsTheOneThePackageStoragePrepares) {
  ProjectStorageManager store(dir / "P.vorna", std::make_shared<PosixFileSystem>());
  for (const std::optional<Uuid>& segment : {std::optional<Uuid>(kSegment), std::optional<Uuid>()}) {
    const AudioRecordingLocation location = store.audioRecordingURL(segment, {{}, {}});
    EXPECT_EQ(location.url, store.paths().assetsDirectory / audioRecordingFileName(segment));
    EXPECT_EQ(location.relativePath, std::string(kAssetsRelativePrefix) + audioRecordingFileName(segment));
  }
}

TEST_F(AssetFileReferencesTest, ARecordNamesTheFileItsPathResolvesTo) {
  const ProjectPackagePaths paths(dir / "P.vorna");
  std::filesystem::create_directories(paths.assetsDirectory);
  const auto file = paths.assetsDirectory / "unsegmented-source1-displayCapture.mp4";
  // The file really exists, so a false answer below comes from the record's path and not from a
  // missing file.
  test::writeFile(file, "media");
  // Each helper makes a list of one record with nothing but its path set, as the path alone is
  // under test.
  const auto raw = [](std::string path) {
    RawRecordingAsset asset;
    asset.relativePath = std::move(path);
    return std::vector<RawRecordingAsset>{asset};
  };
  const auto audio = [](std::string path) {
    AudioRecordingAsset asset;
    asset.relativePath = std::move(path);
    return std::vector<AudioRecordingAsset>{asset};
  };
  EXPECT_TRUE(isReferencedByAssets(file, paths, raw("Assets/unsegmented-source1-displayCapture.mp4"), {}));
  EXPECT_TRUE(isReferencedByAssets(file, paths, {}, audio("Assets/unsegmented-source1-displayCapture.mp4")));
  // The "./" step shows that paths are resolved before they are compared, not matched as text.
  EXPECT_TRUE(isReferencedByAssets(file, paths, raw("Assets/./unsegmented-source1-displayCapture.mp4"), {}));
  EXPECT_FALSE(isReferencedByAssets(file, paths, raw("Assets/unsegmented-source2-displayCapture.mp4"), {}));
  // Followed step by step this path reaches the same file, but it climbs out of the package first,
  // so it does not count as a reference.
  EXPECT_FALSE(isReferencedByAssets(file, paths, raw("../P.vorna/Assets/unsegmented-source1-displayCapture.mp4"), {}));
  EXPECT_FALSE(isReferencedByAssets(file, paths, {}, {}));
}

}  // namespace
}  // namespace vorna

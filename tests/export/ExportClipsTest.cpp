/*
 * Checks how a recording timeline becomes the lists of source and audio clips for an export. The
 * fixture writes real media files into a temporary package and builds one timeline whose segments
 * reach recorded, deleted, escaping and duplicate assets. Its tests take the same two steps: asset
 * paths are resolved to a map of URLs keyed by asset id, then that map is passed with the timeline
 * to the clip builders. The results are compared with exact lists, so both the order and the times
 * of the clips count.
 */
#include <gtest/gtest.h>

#include "export/ExportClips.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

// A package with a few recorded files, and a timeline whose segments name them in every way
// the clip lists must handle.
class ExportClipsTest : public test::TempDirTest {
 protected:
  ExportClipsTest() : package(dir / "Project.vorna") {
    for (const char* name : {"Assets/s1-a.mov", "Assets/s1-b.mov", "Assets/s2-a.mov", "Assets/s1-open.mov",
                             "Assets/audio-a.m4a", "Assets/audio-open.m4a"})
      test::writeFile(package.packageURL / name, "media");
    // This file really exists, so a lookup that tested only for existence would accept
    // "../outside.mov". Its absence from the URL map therefore shows that the package boundary is
    // checked.
    test::writeFile(dir / "outside.mov", "media");

    timeline.duration = 9;
    timeline.segments = {
        {a, std::nullopt, 0, 2, 0},  // recorded
        {b, a, 2, 3, 1.5},           // cut off segment a: plays a's media from 1.5 s
        {missing, std::nullopt, 3, 4, 0},
        {escaping, std::nullopt, 4, 5, 0},
        {shadowed, std::nullopt, 5, 6, 0},
        {empty, std::nullopt, 6, 6, 0},
        {open, std::nullopt, 7, std::nullopt, 0.25},  // still open: ends at the duration
    };
    // The order matters: the tests address entries 1 and 4 by index, and the source2 asset stands
    // first so that a lookup by segment alone would pick the wrong file for source1.
    rawAssets = {
        raw(SourceID::source2, a, "Assets/s2-a.mov", 1.0),
        raw(SourceID::source1, a, "Assets/s1-a.mov", 16.0 / 9),
        raw(SourceID::source1, a, "Assets/s1-b.mov", 1.0),  // a later asset of the same key is never used
        raw(SourceID::source1, missing, "Assets/deleted.mov", std::nullopt),
        raw(SourceID::source1, escaping, "../outside.mov", std::nullopt),
        raw(SourceID::source1, shadowed, "Assets/deleted-too.mov", std::nullopt),
        raw(SourceID::source1, shadowed, "Assets/s1-b.mov", std::nullopt),
        raw(SourceID::source1, empty, "Assets/s1-b.mov", std::nullopt),
        raw(SourceID::source1, open, "Assets/s1-open.mov", std::nullopt),
    };
    audioAssets = {
        audio(a, "Assets/audio-a.m4a"),
        audio(missing, "Assets/audio-deleted.m4a"),
        audio(open, "Assets/audio-open.m4a"),
    };
  }

  static RawRecordingAsset raw(SourceID source, const Uuid& segment, std::string path, std::optional<double> aspect) {
    RawRecordingAsset asset;
    // Ids must differ even for assets that share a segment or a file, because the URL map is keyed
    // by them.
    asset.id = Uuid::random();
    asset.sourceID = source;
    asset.segmentID = segment;
    asset.relativePath = std::move(path);
    asset.sourceAspectRatio = aspect;
    return asset;
  }

  static AudioRecordingAsset audio(const Uuid& segment, std::string path) {
    AudioRecordingAsset asset;
    asset.id = Uuid::random();
    asset.segmentID = segment;
    asset.relativePath = std::move(path);
    return asset;
  }

  std::filesystem::path file(const char* relative) const { return package.packageURL / relative; }

  ProjectPackagePaths package;
  Uuid a = Uuid::random(), b = Uuid::random(), missing = Uuid::random(), escaping = Uuid::random(),
       shadowed = Uuid::random(), empty = Uuid::random(), open = Uuid::random();
  TimelineProject timeline;
  std::vector<RawRecordingAsset> rawAssets;
  std::vector<AudioRecordingAsset> audioAssets;
};

TEST_F(ExportClipsTest, AssetFilesAreFoundOnlyInsideThePackage) {
  const ExportAssetURLs urls = exportAssetURLs(package, rawAssets);
  // Nine assets give eight URLs. The deleted files keep their entries, so a missing file is only
  // dropped later, when clips are made.
  EXPECT_EQ(urls.size(), rawAssets.size() - 1) << "the path leaving the package has no file";
  EXPECT_FALSE(urls.contains(rawAssets[4].id));
  EXPECT_EQ(urls.at(rawAssets[1].id), file("Assets/s1-a.mov"));
}

TEST_F(ExportClipsTest, SourceClipsFollowTheSegmentsAndTheirMediaKeys) {
  const auto clips = makeSourceClips(SourceID::source1, timeline, rawAssets, exportAssetURLs(package, rawAssets));
  // The missing file, the escaping path, the shadowed key whose first asset is gone and the
  // empty segment give no clip.
  const std::vector<ExportSourceClip> expected = {
      {file("Assets/s1-a.mov"), 0, 2, 0, 16.0 / 9},
      {file("Assets/s1-a.mov"), 2, 1, 1.5, 16.0 / 9},
      {file("Assets/s1-open.mov"), 7, 2, 0.25, std::nullopt},
  };
  EXPECT_EQ(clips, expected);

  // Only segment a has a source2 asset, and b borrows it, hence two clips.
  const auto second = makeSourceClips(SourceID::source2, timeline, rawAssets, exportAssetURLs(package, rawAssets));
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].url, file("Assets/s2-a.mov"));
  EXPECT_EQ(second[1].mediaStartTime, 1.5);
}

TEST_F(ExportClipsTest, AudioClipsSkipMissingFilesAndMutedAudio) {
  const ExportAssetURLs urls = exportAssetURLs(package, audioAssets);
  const std::vector<ExportAudioClip> expected = {
      {file("Assets/audio-a.m4a"), 0, 2, 0},
      {file("Assets/audio-a.m4a"), 2, 1, 1.5},
      {file("Assets/audio-open.m4a"), 7, 2, 0.25},
  };
  // Clips hold a duration, not an end: b runs from 2 to 3 and gives 1, while the open segment runs
  // from 7 to the timeline's 9 and gives 2.
  EXPECT_EQ(makeAudioClips(timeline, audioAssets, urls, false), expected);
  EXPECT_TRUE(makeAudioClips(timeline, audioAssets, urls, true).empty());
  EXPECT_FALSE(makeAudioClip(timeline.segments[2], audioAssets, urls, timeline.duration)) << "its file was deleted";
}

}  // namespace
}  // namespace vorna

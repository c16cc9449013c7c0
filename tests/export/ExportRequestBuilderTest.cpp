/*
 * Checks how a full export request is built from an autosave snapshot and how export settings are
 * built from a preset. The snapshot's timeline, assets and mute flag must arrive unchanged, while
 * relative paths become absolute ones under the package folder.
 */
#include <gtest/gtest.h>

#include "export/ExportRequestBuilder.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

using test::TempDirTest;

TEST_F(TempDirTest, FullExportRequestLocatesFilesOnlyInsideThePackage) {
  const ProjectPackagePaths paths(dir.path());
  WorkspaceAutosaveSnapshot snapshot;
  snapshot.timeline.duration = 4;
  snapshot.isAudioMuted = true;
  RawRecordingAsset inside;
  inside.id = Uuid::random();
  inside.relativePath = "Assets/screen.mov";
  RawRecordingAsset escaping;
  escaping.id = Uuid::random();
  // Climbs one level above the package root, so it must get no location.
  escaping.relativePath = "../elsewhere.mov";
  snapshot.rawAssets = {inside, escaping};
  AudioRecordingAsset audio;
  audio.id = Uuid::random();
  audio.relativePath = "Assets/audio-unsegmented.m4a";
  snapshot.audioAssets = {audio};
  snapshot.metadata.watermarkSettings.customImageRelativePath = "Assets/Watermarks/custom-watermark-A.png";

  ExportRenderRequest request = makeFullExportRequest(snapshot, paths, dir / "out.mp4");
  EXPECT_EQ(request.timeline, snapshot.timeline);
  EXPECT_EQ(request.rawAssets, snapshot.rawAssets);
  EXPECT_TRUE(request.isAudioMuted);
  // The escaping asset stays in rawAssets but has no entry here. No screen.mov was ever written,
  // so a location does not depend on the file existing.
  EXPECT_EQ(request.rawAssetURLs,
            (std::unordered_map<Uuid, std::filesystem::path>{{inside.id, dir / "Assets/screen.mov"}}));
  EXPECT_EQ(request.audioAssetURLs.at(audio.id), dir / "Assets/audio-unsegmented.m4a");
  EXPECT_FALSE(request.customWatermarkURL);  // no file yet
  EXPECT_EQ(request.outputURL, dir / "out.mp4");

  // Unlike the assets, the watermark is located only once its file exists, so the same snapshot
  // now gives a different request.
  test::writeFile(dir / "Assets/Watermarks/custom-watermark-A.png", "image bytes");
  request = makeFullExportRequest(snapshot, paths, dir / "out.mp4");
  EXPECT_EQ(request.customWatermarkURL, dir / "Assets/Watermarks/custom-watermark-A.png");
}

TEST(ExportRequestBuilder, CommittedSettingsTakeThePresetSize) {
  const ExportSettings settings = committedExportSettings(ExportPreset::proQuality, "Take");
  // Portrait 9:16: 1440 / 9 = 160 and 160 * 16 = 2560.
  EXPECT_EQ(settings.resolutionWidth, 1440);
  EXPECT_EQ(settings.resolutionHeight, 2560);
  EXPECT_EQ(settings.framesPerSecond, 30);
  EXPECT_EQ(settings.codec, "H.264");
  EXPECT_EQ(settings.lastExportBaseName, "Take");
}

}  // namespace
}  // namespace vorna

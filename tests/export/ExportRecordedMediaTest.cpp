/*
 * Exports recorded media from disk and inspects the resulting MP4 files. The fixture writes a
 * short video and a tone into a package folder, then builds a request whose one segment ties both
 * recordings to the timeline by a shared id. The tests decode or probe the output for frame order,
 * loudness, track presence and length, and compare it with a separately muxed file. They also
 * check that an unusable input ends the export with its reason and leaves no files behind.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "export/ExportAudioMux.hpp"
#include "export/ExportClips.hpp"
#include "export/ExportFileSourceReaderFactory.hpp"
#include "export/ExportRenderer.hpp"
#include "export/ExportTestSupport.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

// A package with one recorded 9:16 screen file whose frames show their index, and a
// microphone tone, rendered through the real readers and the audio step.
class ExportRecordedMediaTest : public test::TempDirTest {
 protected:
  // Also called again from a test body to restore both recordings, so it has to work when the
  // folder and the files already exist.
  void SetUp() override {
    test::VideoSpec screen;
    screen.width = 72;
    screen.height = 128;
    screen.seconds = 2;
    std::filesystem::create_directories(package.assetsDirectory);
    test::writeTestVideo(package.assetsDirectory / "screen.mp4", screen);
    test::writeTestTone(package.assetsDirectory / "mic.m4a", {.frequency = 440, .seconds = 2, .amplitude = 0.25});
  }

  // Draws fresh ids at each call, so two calls give requests that share no segment. A test that
  // needs two related exports copies one request instead.
  ExportRenderRequest request(const std::filesystem::path& out) {
    ExportRenderRequest r = test::makeRequest(out, 2.0);
    const Uuid segment = Uuid::random();
    r.timeline.segments = {{segment, std::nullopt, 0, 2, 0}};
    // Gives the whole canvas to source1; the frame index is later read across the full output
    // picture.
    r.metadata.compositionState.setPercent(SplitValue::hundred, SourceID::source1);
    RawRecordingAsset raw;
    raw.id = Uuid::random();
    raw.segmentID = segment;
    raw.relativePath = "Assets/screen.mp4";
    r.rawAssets = {raw};
    AudioRecordingAsset mic;
    mic.id = Uuid::random();
    mic.segmentID = segment;
    mic.relativePath = "Assets/mic.m4a";
    r.audioAssets = {mic};
    r.rawAssetURLs = exportAssetURLs(package, r.rawAssets);
    r.audioAssetURLs = exportAssetURLs(package, r.audioAssets);
    r.isAudioMuted = false;
    return r;
  }

  // The base class owns `dir`, so it is already set when this initialiser uses it.
  ProjectPackagePaths package{dir / "Project.vorna"};
  ExportRenderer renderer{std::make_shared<ExportFileSourceReaderFactory>()};
};

TEST_F(ExportRecordedMediaTest, EveryOutputFrameShowsTheRecordedFrameOfItsTime) {
  ExportRenderRequest r = request(dir / "out.mp4");
  // The volume block covers only the second half, from 1 s to 2 s, at 50 percent; the first half
  // keeps its level and serves as the comparison.
  r.timeline.audioVolumeBlocks = {{Uuid::random(), r.timeline.segments[0].id, 1, 2, 50}};
  EXPECT_EQ(renderer.render(r, nullptr, {}), dir / "out.mp4");

  const auto frames = test::decodeVideoFrames(dir / "out.mp4");
  // 2 s at 10 frames a second make 20 frames. The recorded index moves on by three per output
  // frame, so output frame 7 has to show recorded frame 21.
  ASSERT_EQ(frames.size(), 20u);
  for (std::size_t i = 0; i < frames.size(); ++i)
    EXPECT_EQ(test::readFrameIndex(frames[i].luma.data(), frames[i].width, frames[i].height, frames[i].width),
              static_cast<int>(3 * i))
        << "output frame " << i;

  const auto mic = test::decodeAudio(package.assetsDirectory / "mic.m4a").rms(0.1, 1.9);
  const auto audio = test::decodeAudio(dir / "out.mp4");
  // Both spans stay 0.1 s clear of the block's edges and of the ends of the file, so a transition
  // there cannot shift the mean level. The tolerance is 5 percent of the expected level in each
  // half.
  EXPECT_NEAR(audio.rms(0.1, 0.9), mic, 0.05 * mic);
  EXPECT_NEAR(audio.rms(1.1, 1.9), 0.5 * mic, 0.025 * mic);
}

// The sound is written beside the pictures while they render, and the last step copies it:
// the export is byte for byte the file that the last step writes on its own from the silent
// video and the microphone clips.
TEST_F(ExportRecordedMediaTest, TheSoundWrittenBesideThePicturesGivesTheFileOfTheLastStepAlone) {
  ExportRenderRequest r = request(dir / "out.mp4");
  r.timeline.audioVolumeBlocks = {{Uuid::random(), r.timeline.segments[0].id, 0.5, 1.5, 150}};
  renderer.render(r, nullptr, {});

  // Copied rather than built anew, so that the segment ids, and with them the clips and the volume
  // block, stay the same for both ways of writing the file.
  ExportRenderRequest muted = r;
  muted.outputURL = dir / "silent.mp4";
  muted.isAudioMuted = true;
  renderer.render(muted, nullptr, {});
  ExportAudioMuxRequest alone;
  alone.renderedFile = dir / "rendered.mp4";
  std::filesystem::copy_file(dir / "silent.mp4", alone.renderedFile);
  alone.audioClips = makeAudioClips(r.timeline, r.audioAssets, r.audioAssetURLs, false);
  alone.volumeBlocks = r.timeline.audioVolumeBlocks;
  alone.duration = r.timeline.duration;
  alone.framesPerSecond = static_cast<int>(r.metadata.exportSettings.framesPerSecond);
  alone.outputURL = dir / "alone.mp4";
  ASSERT_EQ(muxExportAudio(alone), dir / "alone.mp4");

  EXPECT_TRUE(test::probeMedia(dir / "out.mp4").audio);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both whole files on a mismatch.
  EXPECT_TRUE(test::readFile(dir / "out.mp4") == test::readFile(dir / "alone.mp4")) << "the files differ";
}

TEST_F(ExportRecordedMediaTest, AFifoInPlaceOfARecordedFileFailsTheExportWithItsReason) {
  for (const char* name : {"screen.mp4", "mic.m4a"}) {
    SCOPED_TRACE(name);
    // The round before removed one of the recordings; this writes both again, so that only the
    // file named in this round is unusable.
    SetUp();
    const std::filesystem::path file = package.assetsDirectory / name;
    std::filesystem::remove(file);
    // Opening a FIFO for plain reading blocks until a writer appears, and none does here. The
    // export has to look at the file's type first, or this test would hang instead of failing.
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    try {
      renderer.render(request(dir / "out.mp4"), nullptr, {});
      // Does not return from the test, unlike FAIL, so the checks below and the second file still
      // get their turn.
      ADD_FAILURE() << "the export went through";
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find("It is not a regular file"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.mp4"));
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      EXPECT_NE(entry.path().filename().string().front(), '.') << "a hidden file is left: " << entry.path();
    std::filesystem::remove(file);
  }
}

TEST_F(ExportRecordedMediaTest, AMutedExportHasNoAudioTrack) {
  ExportRenderRequest r = request(dir / "muted.mp4");
  r.isAudioMuted = true;
  renderer.render(r, nullptr, {});
  const auto info = test::probeMedia(dir / "muted.mp4");
  EXPECT_TRUE(info.video);
  EXPECT_FALSE(info.audio);
}

TEST_F(ExportRecordedMediaTest, TheVideoTrackLastsItsFrameCountWithAudioAndWithout) {
  const struct {
    int fps;
    bool muted;
  } cases[] = {{10, false}, {30, false}, {24, false}, {30, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fps << " fps, " << (c.muted ? "muted" : "with audio"));
    // A name of its own for each case: an output that already exists would send the export to
    // another name, and the probe would read the earlier file.
    const auto out = dir / ("fps" + std::to_string(c.fps) + (c.muted ? "-muted" : "") + ".mp4");
    ExportRenderRequest r = request(out);
    r.metadata.exportSettings.framesPerSecond = c.fps;
    r.isAudioMuted = c.muted;
    renderer.render(r, nullptr, {});
    const auto info = test::probeMedia(out);
    ASSERT_TRUE(info.video);
    EXPECT_EQ(info.audio.has_value(), !c.muted);
    // The three rates divide the 1/600 s time base evenly: a frame lasts 60 ticks at 10 fps, 25 at
    // 24 fps and 20 at 30 fps. So 48 frames at 24 fps come to exactly 1200 ticks, or 2 s.
    EXPECT_EQ(info.video->frameCount, 2 * c.fps);
    EXPECT_NEAR(info.video->duration, 2.0, 1e-3);  // every frame, the last one too, lasts 1 / fps
    EXPECT_NEAR(info.video->frameRate, c.fps, 1e-3);
  }
}

}  // namespace
}  // namespace vorna

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "export/ExportAudioMux.hpp"
#include "export/ExportFileMove.hpp"
#include "export/ExportRendererError.hpp"
#include "export/ExportSoundFeed.hpp"
#include "export/ExportTemporaryFile.hpp"
#include "export/ExportVideoWriter.hpp"
#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"
#include "support/MediaFixtures.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

constexpr double kAmplitude = 0.25;

std::string bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The video packets of a file: payload and timing, in file order.
std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> videoPackets(const std::filesystem::path& path) {
  MediaDemuxer demuxer(path);
  const int stream = demuxer.firstStream(MediaStreamKind::video).value();
  std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> packets;
  while (auto packet = demuxer.readPacket(stream)) {
    const double tick = packet->timeBase().toDouble();
    packets.emplace_back(std::string(reinterpret_cast<const char*>(packet->data()), packet->size()),
                         std::llround(packet->pts() * tick * 1e6), std::llround(packet->duration() * tick * 1e6));
  }
  return packets;
}

// Files in `folder` whose names start with a dot: the export's work files.
std::vector<std::string> hiddenFiles(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().starts_with(".")) names.push_back(entry.path().filename().string());
  return names;
}

// A 3 s timeline at 30 fps: a silent rendered video and a microphone tone.
class ExportAudioMuxTest : public test::TempDirTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(out);
    test::VideoSpec spec;
    spec.width = 64;
    spec.height = 48;
    spec.seconds = 3;
    test::writeTestVideo(dir / "rendered-master.mp4", spec);
    test::writeTestTone(dir / "mic.m4a", {.frequency = 440, .seconds = 3, .amplitude = kAmplitude});
    kToneRms = test::decodeAudio(dir / "mic.m4a").rms(0.2, 2.8);
  }

  // A fresh copy of the rendered video, as the renderer leaves it beside the output.
  std::filesystem::path rendered() {
    const auto path = exportTemporaryURL(out / "export.mp4", "-rendering");
    std::filesystem::copy_file(dir / "rendered-master.mp4", path);
    return path;
  }

  ExportAudioMuxRequest request(std::vector<AudioVolumeBlock> blocks = {}) {
    ExportAudioMuxRequest r;
    r.renderedFile = rendered();
    r.audioClips = {{dir / "mic.m4a", 0, 3, 0}};
    r.volumeBlocks = std::move(blocks);
    r.duration = 3;
    r.outputURL = out / "export.mp4";
    return r;
  }

  static AudioVolumeBlock block(double start, double end, double percent) {
    return AudioVolumeBlock{Uuid::random(), Uuid::random(), start, end, percent};
  }

  std::filesystem::path out = dir / "out";
  double kToneRms = 0;  // the microphone's own loudness, as measured on its decoded file
};

TEST_F(ExportAudioMuxTest, LoudnessFollowsTheVolumeBlocks) {
  const auto exported = muxExportAudio(request({block(0, 1, 50), block(1, 2, 200)}));
  EXPECT_EQ(exported, out / "export.mp4");
  const auto audio = test::decodeAudio(exported);
  struct Window {
    double from, to, level;
  };
  for (const Window w : {Window{0.15, 0.85, 0.5}, Window{1.15, 1.85, 2.0}, Window{2.15, 2.85, 1.0}})
    EXPECT_NEAR(audio.rms(w.from, w.to) / kToneRms, w.level, 0.05 * w.level) << "window from " << w.from;

  const auto info = test::probeMedia(exported);
  ASSERT_TRUE(info.audio);
  EXPECT_EQ(info.audio->codec, "aac");
  EXPECT_EQ(info.audio->sampleRate, 44100);
  EXPECT_EQ(info.audio->channels, 2);
  EXPECT_TRUE(info.faststart);
  ASSERT_TRUE(info.video);
  EXPECT_EQ(info.video->frameCount, 90);
  EXPECT_TRUE(hiddenFiles(out).empty()) << "the rendering and muxing files are gone";
}

TEST_F(ExportAudioMuxTest, TheVideoIsCopiedUnchangedWithAndWithoutVolumeBlocks) {
  const auto master = videoPackets(dir / "rendered-master.mp4");
  ExportAudioMuxRequest plain = request();
  plain.outputURL = out / "plain.mp4";
  ExportAudioMuxRequest ramped = request({block(0.5, 2.5, 150)});
  ramped.outputURL = out / "ramped.mp4";
  EXPECT_EQ(videoPackets(muxExportAudio(plain)), master);
  EXPECT_EQ(videoPackets(muxExportAudio(ramped)), master);
}

TEST_F(ExportAudioMuxTest, MutedOrSoundlessExportsAreTheRenderedFileMovedIntoPlace) {
  ExportAudioMuxRequest muted = request({block(0, 1, 50)});
  muted.audioClips.clear();  // what a muted export asks for
  const auto exported = muxExportAudio(muted);
  EXPECT_FALSE(test::probeMedia(exported).audio);
  EXPECT_EQ(bytesOf(exported), bytesOf(dir / "rendered-master.mp4"));

  // Microphone clips whose files hold no audio stream: no audio track either.
  ExportAudioMuxRequest soundless = request();
  soundless.audioClips = {{dir / "rendered-master.mp4", 0, 3, 0}};
  soundless.outputURL = out / "soundless.mp4";
  EXPECT_FALSE(test::probeMedia(muxExportAudio(soundless)).audio);
  EXPECT_TRUE(hiddenFiles(out).empty());
}

TEST_F(ExportAudioMuxTest, ClipsArePlacedAtTheirTimelinePositionWithSilenceAround) {
  test::writeTestTone(dir / "short.m4a", {.frequency = 440, .seconds = 1, .amplitude = kAmplitude});
  ExportAudioMuxRequest r = request();
  // Media 0.5 s to 1.5 s at timeline 1 s, but the file ends at 1 s: sound from 1 to 1.5 s only.
  r.audioClips = {{dir / "short.m4a", 1, 1, 0.5}};
  const auto audio = test::decodeAudio(muxExportAudio(r));
  EXPECT_LT(audio.rms(0.1, 0.9), 0.01 * kToneRms);
  EXPECT_NEAR(audio.rms(1.05, 1.45), kToneRms, 0.05 * kToneRms);
  EXPECT_LT(audio.rms(1.55, 2.9), 0.01 * kToneRms);
  EXPECT_NEAR(static_cast<double>(audio.mono.size()) / audio.sampleRate, 3.0, 0.05) << "the audio spans the timeline";
}

TEST_F(ExportAudioMuxTest, AFileThatAppearedAtTheOutputIsNeverReplaced) {
  test::writeFile(out / "export.mp4", "someone else's file");
  std::filesystem::create_directory(out / "export_01.mp4");
  const auto exported = muxExportAudio(request());
  EXPECT_EQ(exported, out / "export_02.mp4");
  EXPECT_EQ(test::readFile(out / "export.mp4"), "someone else's file");
  EXPECT_TRUE(test::probeMedia(exported).audio);
}

TEST_F(ExportAudioMuxTest, FailuresAndCancellationRemoveTheWorkFiles) {
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(muxExportAudio(request(), stop.get_token()), ExportCancelledError);
  EXPECT_TRUE(hiddenFiles(out).empty());

  // A rendered file without a video stream.
  ExportAudioMuxRequest noVideo = request();
  std::filesystem::copy_file(dir / "mic.m4a", noVideo.renderedFile, std::filesystem::copy_options::overwrite_existing);
  try {
    muxExportAudio(noVideo);
    ADD_FAILURE() << "expected a failure";
  } catch (const ExportRendererError& error) {
    EXPECT_EQ(error.code(), ExportRendererError::couldNotCreateCompositionTrack);
    EXPECT_STREQ(error.what(), "The export composition track could not be created.");
  }
  EXPECT_TRUE(hiddenFiles(out).empty());

  // An unreadable microphone file.
  test::writeFile(dir / "broken.m4a", "not audio");
  ExportAudioMuxRequest broken = request();
  broken.audioClips = {{dir / "broken.m4a", 0, 3, 0}};
  EXPECT_THROW(muxExportAudio(broken), MediaError);
  EXPECT_TRUE(hiddenFiles(out).empty());

  // The output's folder is a regular file: the muxing file cannot be made, or the move of the
  // rendered file fails.
  test::writeFile(dir / "not-a-folder", "x");
  ExportAudioMuxRequest withAudio = request();
  withAudio.outputURL = dir / "not-a-folder" / "export.mp4";
  EXPECT_THROW(muxExportAudio(withAudio), MediaError);
  ExportAudioMuxRequest withoutAudio = request();
  withoutAudio.audioClips.clear();
  withoutAudio.outputURL = dir / "not-a-folder" / "export.mp4";
  EXPECT_THROW(muxExportAudio(withoutAudio), std::filesystem::filesystem_error);
  EXPECT_TRUE(hiddenFiles(out).empty());
  EXPECT_FALSE(std::filesystem::exists(out / "export.mp4"));
}

// The renderer spools the sound it makes beside the pictures, each packet marked with the video
// packet it goes before, and its own file holds the pictures alone: the last step writes the
// sound from the spool into the very file it writes when it mixes the clips itself, and removes
// the spool.
TEST_F(ExportAudioMuxTest, SpooledSoundIsWrittenAsTheClipsMixedInTheLastStep) {
  ExportAudioMuxRequest spooled = request({block(0.5, 2.5, 150)});
  const auto spool = exportTemporaryURL(out / "export.mp4", "-sound", ".spool");
  {
    ExportSoundFeed feed(spooled);
    VideoEncoderSettings settings;
    settings.width = 64;
    settings.height = 48;
    settings.timeBase = MediaRational{1, 30};
    settings.preset = "ultrafast";
    ExportVideoWriter writer(spooled.renderedFile, settings, &feed, spool);
    ASSERT_TRUE(writer.spoolsSound());
    for (int i = 0; i < 90; ++i) {
      VideoFrame frame(PixelFormat::yuv420p, 64, 48);
      for (int p = 0; p < 3; ++p)
        std::fill_n(frame.plane(p), frame.stride(p) * (p == 0 ? 48 : 24), static_cast<std::uint8_t>(16 + i * 2 + p));
      writer.append(frame, i);
    }
    writer.finish();
    spooled.renderedSound = ExportAudioMuxRequest::SpooledSound{feed.streamParameters(), spool};
  }
  EXPECT_FALSE(MediaDemuxer(spooled.renderedFile).firstStream(MediaStreamKind::audio).has_value());
  EXPECT_GT(std::filesystem::file_size(spool), 20'000U);

  ExportAudioMuxRequest mixed = request({block(0.5, 2.5, 150)});
  std::filesystem::copy_file(spooled.renderedFile, mixed.renderedFile,
                             std::filesystem::copy_options::overwrite_existing);
  mixed.outputURL = out / "mixed.mp4";
  const auto expected = muxExportAudio(mixed);
  spooled.outputURL = out / "spooled.mp4";
  const auto written = muxExportAudio(spooled);
  EXPECT_TRUE(bytesOf(written) == bytesOf(expected)) << "the files differ";
  EXPECT_NEAR(test::decodeAudio(written).rms(1.0, 2.0), kToneRms * 1.5, kToneRms * 0.1);
  EXPECT_EQ(hiddenFiles(out), std::vector<std::string>{});
}

// A spool that cannot be read fails the last step with its reason, and every work file goes.
TEST_F(ExportAudioMuxTest, ACutSpoolFailsTheLastStepAndLeavesNoWorkFile) {
  ExportAudioMuxRequest cut = request();
  cut.renderedSound = ExportAudioMuxRequest::SpooledSound{ExportSoundFeed(cut).streamParameters(),
                                                          exportTemporaryURL(out / "export.mp4", "-sound", ".spool")};
  std::ofstream(cut.renderedSound->spool) << std::string(30, 'x');
  EXPECT_THROW(muxExportAudio(cut), MediaError);
  EXPECT_EQ(hiddenFiles(out), std::vector<std::string>{});
  EXPECT_FALSE(std::filesystem::exists(out / "export.mp4"));
}

}  // namespace
}  // namespace vorna

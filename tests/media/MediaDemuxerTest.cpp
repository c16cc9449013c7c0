/*
 * Checks which paths MediaDemuxer agrees to open, what it reports about a file, and that opening
 * only the index leaves decoding unchanged. Refusals are compared by their exact cause and
 * message. Files that open are generated videos, read either packet by packet or through a
 * VideoDecoder that takes over the demuxer. A demuxer handed over this way is gone for the caller,
 * so each decoding run opens its own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"
#include "media/VideoDecoder.hpp"
#include "support/MediaFixtures.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

namespace fs = std::filesystem;

class MediaDemuxerTest : public test::TempDirTest {};

// A recorded file's place can hold anything: only a regular file is handed to FFmpeg, so
// that a FIFO never holds its reader (an export, a probe) for ever and a device is never read.
TEST_F(MediaDemuxerTest, OnlyARegularFileIsOpened) {
  struct Case {
    const char* what;
    // Creates the entry only when its case runs and returns the path to open, so the table itself
    // touches nothing on disk.
    std::function<fs::path()> make;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"a FIFO without a writer",
       [&] {
         // Opening a FIFO for reading normally blocks until a writer appears, so a demuxer that
         // tried it would hang the test rather than fail it.
         EXPECT_EQ(::mkfifo((dir / "fifo.mp4").c_str(), 0644), 0);
         return dir / "fifo.mp4";
       },
       "It is not a regular file"},
      {"a device", [] { return fs::path("/dev/zero"); }, "It is not a regular file"},
      {"a link to a device",
       [&] {
         fs::create_symlink("/dev/urandom", dir / "random.mov");
         return dir / "random.mov";
       },
       "It is not a regular file"},
      {"a folder",
       [&] {
         fs::create_directory(dir / "folder.mp4");
         return dir / "folder.mp4";
       },
       "It is a folder"},
      {"nothing", [&] { return dir / "missing.mp4"; }, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = c.make();
    try {
      MediaDemuxer demuxer(path);
      // Reached only if the constructor did not throw. The try block stands in for EXPECT_THROW
      // because the caught error's cause and message are both examined.
      ADD_FAILURE() << "opened";
    } catch (const MediaError& error) {
      EXPECT_EQ(error.cause(), c.cause);
      EXPECT_EQ(std::string(error.what()), "open " + path.string() + ": " + c.cause);
    }
  }
}

TEST_F(MediaDemuxerTest, ARegularFileOpensAlsoThroughALink) {
  test::VideoSpec video;
  video.width = 64;
  video.height = 48;
  video.seconds = 1;
  test::writeTestVideo(dir / "take.mp4", video);
  fs::create_symlink(dir / "take.mp4", dir / "linked.mp4");
  for (const char* name : {"take.mp4", "linked.mp4"}) {
    SCOPED_TRACE(name);
    MediaDemuxer demuxer(dir / name);
    // The path stays as it was given: for the link it is the link's own name, not the target's.
    EXPECT_EQ(demuxer.path(), dir / name);
    // The optional is dereferenced in the read loop below, so an empty one must end the test here.
    ASSERT_TRUE(demuxer.firstStream(MediaStreamKind::video));
    ASSERT_TRUE(demuxer.duration());
    EXPECT_NEAR(*demuxer.duration(), 1.0, 0.05);
    int packets = 0;
    while (demuxer.readPacket(*demuxer.firstStream(MediaStreamKind::video))) ++packets;
    // One second of video gives 30 packets, one for each frame.
    EXPECT_EQ(packets, 30);
  }
}

// Opening only the index (as playback does for a new recording) decodes nothing, and the
// decoder it is handed to still gives every frame in order at the same times.
TEST_F(MediaDemuxerTest, AnIndexOnlyOpeningDecodesTheSameFrames) {
  for (const char* name : {"display.mp4", "camera.mov"}) {
    SCOPED_TRACE(name);
    test::VideoSpec video;
    video.seconds = 2;
    test::writeTestVideo(dir / name, video);
    // Takes ownership of the demuxer, seeks before the first read and returns the time of each
    // frame until the decoder has no more.
    const auto frames = [](std::unique_ptr<MediaDemuxer> demuxer, double from) {
      VideoDecoder decoder(std::move(demuxer), 1);
      decoder.seek(from);
      std::vector<double> times;
      while (const auto frame = decoder.next()) times.push_back(frame->presentationSecond());
      return times;
    };
    // These two serve only to compare stream and duration; the decoding below uses fresh demuxers,
    // whose read position nothing has moved.
    auto full = std::make_unique<MediaDemuxer>(dir / name);
    auto indexOnly = std::make_unique<MediaDemuxer>(dir / name, MediaDemuxer::Reading::indexOnly);
    EXPECT_EQ(indexOnly->firstStream(MediaStreamKind::video), full->firstStream(MediaStreamKind::video));
    ASSERT_TRUE(indexOnly->duration());
    EXPECT_NEAR(*indexOnly->duration(), *full->duration(), 1e-3);
    for (const double from : {0.0, 1.2}) {
      SCOPED_TRACE(from);
      const std::vector<double> expected = frames(std::make_unique<MediaDemuxer>(dir / name), from);
      // From 1.2 s about 0.8 s remain, roughly 24 frames at 30 per second, so 20 leaves some slack
      // while still catching a run that stops early.
      EXPECT_GE(expected.size(), from == 0 ? 60u : 20u);
      EXPECT_TRUE(std::is_sorted(expected.begin(), expected.end()));
      // Compared without tolerance: both ways of opening must give the same number of frames with
      // identical times.
      EXPECT_EQ(frames(std::make_unique<MediaDemuxer>(dir / name, MediaDemuxer::Reading::indexOnly), from), expected);
    }
  }
}

}  // namespace
}  // namespace vorna

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"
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
    std::function<fs::path()> make;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"a FIFO without a writer",
       [&] {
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
    EXPECT_EQ(demuxer.path(), dir / name);
    ASSERT_TRUE(demuxer.firstStream(MediaStreamKind::video));
    ASSERT_TRUE(demuxer.duration());
    EXPECT_NEAR(*demuxer.duration(), 1.0, 0.05);
    int packets = 0;
    while (demuxer.readPacket(*demuxer.firstStream(MediaStreamKind::video))) ++packets;
    EXPECT_EQ(packets, 30);
  }
}

}  // namespace
}  // namespace vorna

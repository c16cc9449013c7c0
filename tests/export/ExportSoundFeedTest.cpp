#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "export/ExportSoundFeed.hpp"
#include "media/MediaError.hpp"
#include "support/MediaFixtures.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

// A run of the mix: what the feed's thread makes at once beyond the lead.
constexpr double kRunSeconds = 8192.0 / 44100.0;

// Payload and presentation time of each packet, in order.
using PacketList = std::vector<std::tuple<std::string, std::int64_t>>;

void append(PacketList& list, std::vector<EncodedPacket> packets) {
  for (const EncodedPacket& packet : packets)
    list.emplace_back(std::string(reinterpret_cast<const char*>(packet.data()), packet.size()), packet.pts());
}

// A 5 s microphone tone, half as loud from 2 s to 3 s.
class ExportSoundFeedTest : public test::TempDirTest {
 protected:
  void SetUp() override { test::writeTestTone(dir / "mic.m4a", {.frequency = 440, .seconds = 5, .amplitude = 0.25}); }

  ExportAudioMuxRequest request() const {
    ExportAudioMuxRequest r;
    r.audioClips = {{dir / "mic.m4a", 0, 5, 0}};
    r.volumeBlocks = {{Uuid::random(), Uuid::random(), 2, 3, 50}};
    r.duration = 5;
    return r;
  }
};

// The muxer asks for the sound bit by bit, as it writes the video beside it: the feed never
// holds more than its lead (and the run under way) beyond what was asked, however long the
// sound, and what it hands out is the whole mix encoded in one go, nothing lost or repeated.
TEST_F(ExportSoundFeedTest, TheSoundIsMadeOnlyItsLeadAheadOfWhatTheMuxerAskedFor) {
  PacketList whole;
  {
    ExportSoundFeed feed(request());
    ASSERT_TRUE(feed.hasAudio());
    append(whole, feed.takeRest());
  }
  ASSERT_GT(whole.size(), 200u);

  for (const double lead : {ExportSoundFeed::kLeadSeconds, 0.0}) {
    SCOPED_TRACE(testing::Message() << "lead " << lead);
    ExportSoundFeed feed(request(), lead);
    PacketList fed;
    for (double asked = 0; asked < 5.5; asked += 0.5) {
      append(fed, feed.takeBefore(asked));
      EXPECT_GE(feed.madeSeconds(), std::min(asked, 5.0));
      EXPECT_LE(feed.madeSeconds(), asked + lead + kRunSeconds + 1e-9) << "asked for " << asked;
    }
    append(fed, feed.takeRest());
    EXPECT_LE(feed.mostAheadSeconds(), lead + kRunSeconds + 1e-9);
    EXPECT_EQ(fed, whole);
    EXPECT_TRUE(feed.takeRest().empty()) << "nothing after the end";
  }
}

TEST_F(ExportSoundFeedTest, ClipsWithoutSoundGiveNoneAndAFailingClipFailsEveryCall) {
  ExportAudioMuxRequest silent = request();
  test::VideoSpec video;
  video.width = 32;
  video.height = 32;
  test::writeTestVideo(dir / "video.mp4", video);
  silent.audioClips = {{dir / "video.mp4", 0, 1, 0}};
  EXPECT_FALSE(ExportSoundFeed(silent).hasAudio());
  ExportAudioMuxRequest none = request();
  none.audioClips.clear();
  EXPECT_FALSE(ExportSoundFeed(none).hasAudio());

  test::writeFile(dir / "broken.m4a", "not audio");
  ExportAudioMuxRequest broken = request();
  broken.audioClips = {{dir / "broken.m4a", 0, 5, 0}};
  ExportSoundFeed feed(broken);
  EXPECT_THROW(feed.hasAudio(), MediaError);
  EXPECT_THROW(feed.takeBefore(1), MediaError);
  EXPECT_THROW(feed.rethrowFailure(), MediaError);
}

}  // namespace
}  // namespace vorna

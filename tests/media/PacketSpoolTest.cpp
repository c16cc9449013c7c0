#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "capture/FillableDisk.hpp"
#include "media/MediaDemuxer.hpp"
#include "media/MediaError.hpp"
#include "media/PacketSpool.hpp"
#include "support/MediaFixtures.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

struct Seen {
  std::string payload;
  std::int64_t pts;
  std::int64_t dts;
  std::int64_t duration;
  MediaRational timeBase;
  bool key;
  std::int64_t mark;
  bool operator==(const Seen&) const = default;
};

Seen seen(const EncodedPacket& packet, std::int64_t mark) {
  return {std::string(reinterpret_cast<const char*>(packet.data()), static_cast<std::size_t>(packet.size())),
          packet.pts(),
          packet.dts(),
          packet.duration(),
          packet.timeBase(),
          packet.isKeyFrame(),
          mark};
}

using PacketSpoolTest = test::TempDirTest;

// Real packets (a video with reordered frames and an AAC tone) come back as they went in, marks
// and all, in their order; the reader then says the spool has ended.
TEST_F(PacketSpoolTest, PacketsComeBackAsTheyWereSpooled) {
  test::VideoSpec video;
  video.width = 64;
  video.height = 48;
  test::writeTestVideo(dir / "video.mp4", video);
  test::writeTestTone(dir / "tone.m4a", {.frequency = 440, .seconds = 1});

  std::vector<Seen> written;
  {
    PacketSpoolWriter writer(dir / "packets.spool");
    std::int64_t mark = 0;
    for (const auto& file : {dir / "video.mp4", dir / "tone.m4a"}) {
      MediaDemuxer demuxer(file);
      while (std::optional<MediaDemuxer::StreamPacket> read = demuxer.readNextPacket()) {
        written.push_back(seen(read->packet, mark));
        writer.write(read->packet, mark);
        mark += 3;
      }
    }
    writer.finish();
  }
  ASSERT_GT(written.size(), 60U);

  PacketSpoolReader reader(dir / "packets.spool");
  std::vector<Seen> read;
  while (std::optional<SpooledPacket> packet = reader.next()) read.push_back(seen(packet->packet, packet->mark));
  EXPECT_TRUE(read == written) << read.size() << " packets read of " << written.size();
  EXPECT_FALSE(reader.next().has_value());
}

// The descriptors of whatever is written or read are this process's own: a program it starts
// meanwhile (a settings pane opened during an export) does not inherit them.
TEST_F(PacketSpoolTest, AProgramStartedMeanwhileDoesNotInheritTheSpool) {
  const auto descriptorsOfAChild = [] {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> child(::popen("ls -l /proc/self/fd/", "r"), ::pclose);
    std::string listing;
    char buffer[4096];
    while (std::size_t read = std::fread(buffer, 1, sizeof buffer, child.get())) listing.append(buffer, read);
    return listing;
  };
  const std::filesystem::path written = dir / "written.spool";
  PacketSpoolWriter writer(written);
  std::string listing = descriptorsOfAChild();
  ASSERT_NE(listing.find(" -> "), std::string::npos) << "the child lists its descriptors: " << listing;
  EXPECT_EQ(listing.find(written.string()), std::string::npos) << "the writer's spool: " << listing;
  writer.finish();

  const PacketSpoolReader reader(written);
  listing = descriptorsOfAChild();
  EXPECT_EQ(listing.find(written.string()), std::string::npos) << "the reader's spool: " << listing;
}

// A spool cut inside a packet, or a file that is no spool, fails with a reason instead of
// handing out what it does not hold; a full disk fails the writer with the system's reason.
TEST_F(PacketSpoolTest, ACutSpoolAndAFullDiskFailWithTheirReasons) {
  test::writeTestTone(dir / "tone.m4a", {.frequency = 440, .seconds = 1});
  {
    PacketSpoolWriter writer(dir / "whole.spool");
    MediaDemuxer demuxer(dir / "tone.m4a");
    while (std::optional<MediaDemuxer::StreamPacket> read = demuxer.readNextPacket()) writer.write(read->packet);
    writer.finish();
  }
  const auto size = std::filesystem::file_size(dir / "whole.spool");
  std::filesystem::copy_file(dir / "whole.spool", dir / "cut.spool");
  std::filesystem::resize_file(dir / "cut.spool", size - 5);
  PacketSpoolReader cut(dir / "cut.spool");
  try {
    while (cut.next()) {
    }
    ADD_FAILURE() << "a cut spool read to its end";
  } catch (const MediaError& error) {
    EXPECT_NE(std::string(error.what()).find("ends inside a packet"), std::string::npos) << error.what();
  }

  std::ofstream(dir / "text.spool") << std::string(200, 'x');
  EXPECT_THROW(PacketSpoolReader(dir / "text.spool").next(), MediaError);
  EXPECT_THROW(PacketSpoolReader(dir / "missing.spool"), MediaError);

  test::FillableDisk disk(dir / "disk", 1u << 20);
  PacketSpoolWriter writer(dir / "disk" / "full.spool");
  disk.fill(0);
  try {
    for (int round = 0; round < 200; ++round) {
      MediaDemuxer demuxer(dir / "tone.m4a");
      while (std::optional<MediaDemuxer::StreamPacket> read = demuxer.readNextPacket()) writer.write(read->packet);
    }
    writer.finish();
    ADD_FAILURE() << "a full disk took the spool";
  } catch (const MediaError& error) {
    // Where no disk could be mounted, a file-size limit stands in for it.
    const std::errc expected = disk.mounted() ? std::errc::no_space_on_device : std::errc::file_too_large;
    EXPECT_EQ(error.systemError(), expected) << error.what();
  }
}

}  // namespace
}  // namespace vorna

// What reading a take's files finds, how much of the take plays, and the one rule for its
// records and its place on the timeline: on real files for the reading, on values for the
// rules.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>

#include "capture/RecordingMediaSettings.hpp"
#include "media/Muxer.hpp"
#include "media/VideoFileWriter.hpp"
#include "media/VideoFrame.hpp"
#include "support/FilePermissionsEnforced.hpp"
#include "support/MediaFixtures.hpp"
#include "support/TempDir.hpp"
#include "workspace/InterruptedTake.hpp"
#include "workspace/WorkspaceRecovery.hpp"

namespace vorna {
namespace {

using Outcome = TakeFileReading::Outcome;

// Makes real files in a temporary directory, reads them back through readTakeFile, and then checks
// on plain values what follows from the readings. Readings pass through playableTake, which sorts
// a take's files and finds its length; the resulting PlayableTake then decides which records
// dropTakeRecords removes and how timelineRestoringTake closes or drops the open segment. The file
// tests need a fixture that can write a sound fragmented take and break chosen bytes in it; the
// rule tests need no disk. Throughout, a file that could not be read counts differently from one
// that was read and holds nothing.
class ReadTakeFileTest : public test::TempDirTest {
 protected:
  // A take of a second and a half as the recorders write it (fragmented, a fragment about
  // every 0.4 s), damaged by `damage` (given the file's bytes and the offsets of its top-level
  // boxes by type).
  void writeDamagedTake(
      const std::string& name,
      const std::function<void(std::string&, const std::multimap<std::string, std::size_t>&)>& damage) const {
    const VideoEncoderSettings settings = recordingVideoSettings(recordingCanvas(16, 16));
    {
      // The inner scope destroys the writer before the file is read back. Fragmented output
      // matters because the damage is aimed at single "moof" boxes, which a plain movie does not
      // have.
      VideoFileWriter writer(MuxerSettings{.path = dir / name, .container = "mp4", .fragmented = true}, settings);
      VideoFrame frame(PixelFormat::yuv420p, settings.width, settings.height, 0);
      // 45 frames 33,333 µs apart put the last one at 1,466,652 µs, so with a fragment about every
      // 0.4 s the count of at least three checked below is met.
      for (int i = 0; i < 45; ++i) {
        // In yuv420p the two chroma planes have half the luma height, so filling them to the full
        // height would run past their memory. The value shifts by 5 per frame and wraps at 256:
        // frame 44, plane 2 gives 220 + 80 = 300, stored as 44.
        for (int plane = 0; plane < 3; ++plane)
          std::memset(frame.plane(plane), (i * 5 + plane * 40) & 0xff,
                      static_cast<std::size_t>(frame.stride(plane)) *
                          static_cast<std::size_t>(plane == 0 ? settings.height : settings.height / 2));
        writer.write(frame, static_cast<std::int64_t>(i) * 33'333);
      }
      writer.finish();
    }
    std::string bytes = test::readFile(dir / name);
    std::multimap<std::string, std::size_t> boxes;
    // Walks the top-level boxes only: each starts with a 32-bit big-endian size that counts its
    // own 8-byte header, then a 4-letter type. The loop condition keeps the header read inside the
    // buffer.
    for (std::size_t offset = 0; offset + 8 <= bytes.size();) {
      const auto* header = reinterpret_cast<const unsigned char*>(bytes.data() + offset);
      // Each byte is widened before the shift; as a plain int, a first byte of 0x80 or more would
      // overflow when shifted by 24.
      const std::size_t size = std::size_t{header[0]} << 24 | std::size_t{header[1]} << 16 |
                               std::size_t{header[2]} << 8 | std::size_t{header[3]};
      boxes.emplace(bytes.substr(offset + 4, 4), offset);
      // The format uses sizes 0 and 1 for special cases, and a size of 0 would leave the offset
      // where it is and loop forever. The box is already in the map when the walk stops.
      if (size < 8) break;
      offset += size;
    }
    // A failed ASSERT leaves only the function it stands in: here the helper, in a damage callback
    // just that callback, after which the bytes are still written back. The test is marked as
    // failed either way.
    ASSERT_GE(boxes.count("moof"), 3U) << "a fragmented take";
    damage(bytes, boxes);
    test::writeFile(dir / name, bytes);
  }
};

TEST_F(ReadTakeFileTest, TellsAFileThatHoldsNoMediaFromOneThatCouldNotBeRead) {
  test::VideoSpec spec;
  spec.width = 32;
  spec.height = 32;
  spec.fps = 25;
  spec.seconds = 0.4;
  test::writeTestVideo(dir / "plays.mp4", spec);
  test::writeTestVideo(dir / "refused.mp4", spec);
  // The content is the same as that of plays.mp4, so only the permission bits can make the two
  // outcomes differ.
  std::filesystem::permissions(dir / "refused.mp4", std::filesystem::perms::none);
  test::writeFile(dir / "text.mp4", "not a movie");
  std::ofstream(dir / "empty.m4a");
  test::writeFile(dir / "zeroed.mp4", std::string(4096, '\0'));
  std::filesystem::create_directories(dir / "folder.mp4");
  // Opening a FIFO for reading normally blocks until a writer appears, so a reading that opened it
  // without looking at its type first would hang here.
  ASSERT_EQ(::mkfifo((dir / "fifo.mp4").c_str(), 0600), 0);
  // Its index's sample descriptions overwritten; the fragments after it are whole.
  writeDamagedTake("damaged-index.mp4", [](std::string& bytes, const std::multimap<std::string, std::size_t>& boxes) {
    const std::size_t moov = boxes.find("moov")->second;
    const std::size_t stsd = bytes.find("stsd", moov);
    ASSERT_NE(stsd, std::string::npos);
    // The match points at the box type, not at the box start: 4 bytes of type and 4 of version and
    // flags are skipped, so the box keeps its size and name while its entry count and first entry
    // are overwritten.
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(stsd) + 8, 40, '\xff');
  });
  // Its last fragment names a track the file does not have.
  writeDamagedTake("damaged-last-fragment.mp4",
                   [](std::string& bytes, const std::multimap<std::string, std::size_t>& boxes) {
                     // Equal keys in a multimap keep their order of insertion, and the boxes were
                     // added by rising offset, so the element before upper_bound is the last
                     // "moof".
                     const std::size_t lastFragment = std::prev(boxes.upper_bound("moof"))->second;
                     const std::size_t tfhd = bytes.find("tfhd", lastFragment);
                     ASSERT_NE(tfhd, std::string::npos);
                     // Counted from the type: bytes 0 to 3 are "tfhd", 4 to 7 version and flags, 8
                     // to 11 the big-endian track id.
                     bytes[tfhd + 11] = '\x4d';  // the track id's low byte
                   });
  // Rows without a third value expect an empty failure text: only an unreadable file comes with a
  // reason.
  const struct {
    const char* name;
    Outcome outcome;
    const char* failure = "";
  } cases[] = {
      {"plays.mp4", Outcome::plays},
      {"text.mp4", Outcome::holdsNoMedia},
      {"empty.m4a", Outcome::holdsNoMedia},
      {"zeroed.mp4", Outcome::holdsNoMedia},
      {"missing.mp4", Outcome::missing},
      {"refused.mp4", Outcome::unreadable, "Permission denied"},
      {"folder.mp4", Outcome::unreadable, "It is a folder"},
      {"fifo.mp4", Outcome::unreadable, "It is not a regular file"},
      // Damaged, not empty: their earlier fragments may still play, so they are kept.
      {"damaged-index.mp4", Outcome::unreadable, "It is damaged"},
      {"damaged-last-fragment.mp4", Outcome::unreadable, "It is damaged"},
  };
  const test::FilePermissionsEnforced enforced;
  // A user whom permission bits do not bind, such as root, could open refused.mp4 and its row
  // would fail for the wrong reason, so the test stops here first.
  ASSERT_TRUE(enforced.holds());
  for (const auto& c : cases) {
    const TakeFileReading reading = readTakeFile(dir / c.name);
    EXPECT_EQ(reading.outcome, c.outcome) << c.name;
    EXPECT_EQ(reading.failure, c.failure) << c.name;
  }
  // The tolerance is one frame at 25 fps, so anything from 0.36 to 0.44 s passes.
  EXPECT_NEAR(readTakeFile(dir / "plays.mp4").length, 0.4, 1.0 / 25);
  EXPECT_EQ(readTakeFile(std::nullopt).outcome, Outcome::missing) << "a path that leads out of the package";
}

TEST(PlayableTakeTest, SortsTheFilesByWhatReadingThemFound) {
  const std::vector<std::string> paths = {"Assets/s1.mp4",    "Assets/s2.mp4",      "Assets/gone.mp4",
                                          "Assets/brief.mp4", "Assets/refused.mp4", "Assets/audio.m4a"};
  // Readings belong to paths by position: the 0.02 s one is for brief.mp4, the error for
  // refused.mp4. brief.mp4 ends up in none of the lists below, though it is too short to set the
  // length.
  const PlayableTake take =
      playableTake(paths, {TakeFileReading::plays(3.5), TakeFileReading::plays(2.25), TakeFileReading::missing(),
                           TakeFileReading::plays(0.02), TakeFileReading::unreadable("Input/output error"),
                           TakeFileReading::holdsNoMedia()});
  EXPECT_EQ(take.length, 2.25) << "the shortest that plays; a brief file and an unread one bound nothing";
  EXPECT_EQ(take.unplayable, std::vector<std::string>{"Assets/audio.m4a"});
  EXPECT_EQ(take.missing, std::vector<std::string>{"Assets/gone.mp4"});
  EXPECT_EQ(take.unreadable, (std::vector<UnreadableTakeFile>{{"Assets/refused.mp4", "Input/output error"}}));
  EXPECT_TRUE(take.keepsTake());

  // Two paths but one reading: s2.mp4 has no counterpart and must land among the unreadable files,
  // not the missing or unplayable ones, as that alone keeps this take.
  const PlayableTake unread = playableTake({"Assets/s1.mp4", "Assets/s2.mp4"}, {TakeFileReading::holdsNoMedia()});
  EXPECT_FALSE(unread.length);
  EXPECT_EQ(unread.unreadable.size(), 1U) << "a file without a reading was not read";
  EXPECT_TRUE(unread.keepsTake()) << "nothing says that it does not play";
  // With no length and nothing unreadable, no reason to keep the take is left.
  EXPECT_FALSE(playableTake({"Assets/s1.mp4"}, {TakeFileReading::holdsNoMedia()}).keepsTake());
}

// A sound file shorter than the pictures (its writer gathers longer before a fragment goes to
// disk) does not cut the picture that plays: the sound ends where it ends. Only a take whose
// pictures do not play is bounded by its sound.
TEST(PlayableTakeTest, TheSoundBoundsTheTakeOnlyWhereNoPicturePlays) {
  const std::vector<std::string> paths = {"Assets/s1.mp4", "Assets/s2.mp4", "Assets/audio.m4a"};
  // The third argument names which of the paths are sound; without it, as in the test above, no
  // file is marked as such.
  const std::vector<std::string> sound = {"Assets/audio.m4a"};
  const struct {
    const char* what;
    std::vector<TakeFileReading> readings;
    std::optional<double> length;
  } cases[] = {
      {"the sound is shorter than the pictures",
       {TakeFileReading::plays(2.5), TakeFileReading::plays(2.4), TakeFileReading::plays(1.67)},
       2.4},
      {"the sound is longer than the pictures",
       {TakeFileReading::plays(2.5), TakeFileReading::plays(2.4), TakeFileReading::plays(3.0)},
       2.4},
      {"the sound holds nothing yet",
       {TakeFileReading::plays(1.03), TakeFileReading::missing(), TakeFileReading::holdsNoMedia()},
       1.03},
      {"only the sound plays",
       {TakeFileReading::holdsNoMedia(), TakeFileReading::missing(), TakeFileReading::plays(1.5)},
       1.5},
      {"the pictures play too briefly to count",
       {TakeFileReading::plays(0.01), TakeFileReading::holdsNoMedia(), TakeFileReading::plays(1.5)},
       1.5},
  };
  // The length is the minimum over the pictures long enough to count, and the sound is consulted
  // only if there are none: 2.5, 2.4 and 1.67 give 2.4, while a picture of 0.01 s is passed over
  // and the sound's 1.5 is used.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(playableTake(paths, c.readings, sound).length, c.length);
  }
}

TEST(DropTakeRecordsTest, LeavesOutOnlyWhatWasReadOrFoundMissing) {
  const Uuid take = Uuid::random(), other = Uuid::random();
  const auto raw = [](Uuid segment, std::string path) {
    RawRecordingAsset asset;
    asset.id = Uuid::random();
    asset.segmentID = segment;
    asset.relativePath = std::move(path);
    return asset;
  };
  // The first record belongs to another segment and must survive each row, even the one where the
  // whole take goes.
  const std::vector<RawRecordingAsset> rawAssets = {raw(other, "Assets/other.mp4"), raw(take, "Assets/plays.mp4"),
                                                    raw(take, "Assets/text.mp4"), raw(take, "Assets/gone.mp4"),
                                                    raw(take, "Assets/refused.mp4")};
  AudioRecordingAsset sound;
  sound.id = Uuid::random();
  sound.segmentID = take;
  sound.relativePath = "Assets/audio.m4a";
  // The values of PlayableTake are, in order, length, unplayable, missing and unreadable. In the
  // second row gone.mp4 is not listed as missing, so its record stays; in the third nothing keeps
  // the take, so even records that no list names are dropped.
  const struct {
    const char* what;
    PlayableTake read;
    std::vector<std::string> rawKept;
    bool soundKept;
  } cases[] = {
      {"kept: the files that do not play and the missing ones go",
       {2.0, {"Assets/text.mp4"}, {"Assets/gone.mp4"}, {{"Assets/refused.mp4", "Permission denied"}}},
       {"Assets/other.mp4", "Assets/plays.mp4", "Assets/refused.mp4"},
       true},
      {"kept for a file that could not be read alone",
       {std::nullopt, {"Assets/plays.mp4", "Assets/text.mp4", "Assets/audio.m4a"}, {}, {{"Assets/refused.mp4", "x"}}},
       {"Assets/other.mp4", "Assets/gone.mp4", "Assets/refused.mp4"},
       false},
      {"the take goes: all its records go", {std::nullopt, {"Assets/text.mp4"}, {}, {}}, {"Assets/other.mp4"}, false},
  };
  for (const auto& c : cases) {
    // Fresh copies for each row, since dropTakeRecords edits both vectors in place.
    std::vector<RawRecordingAsset> kept = rawAssets;
    std::vector<AudioRecordingAsset> audio = {sound};
    const std::size_t dropped = dropTakeRecords(kept, audio, take, c.read);
    std::vector<std::string> paths;
    for (const RawRecordingAsset& asset : kept) paths.push_back(asset.relativePath);
    EXPECT_EQ(paths, c.rawKept) << c.what;
    // The returned count covers the raw records alone: the second row drops two of five and
    // returns 2, although the sound record goes as well.
    EXPECT_EQ(dropped, rawAssets.size() - kept.size()) << c.what;
    EXPECT_EQ(audio.size(), c.soundKept ? 1U : 0U) << c.what;
  }
}

TEST(TimelineRestoringTakeTest, KeepsATakeWhoseFilesCouldNotBeReadAsSaved) {
  const Uuid earlier = Uuid::random(), open = Uuid::random();
  TimelineProject t = TimelineProject::empty();
  t.duration = 6;
  // The earlier segment runs from 0 to 2 s; the open one starts at 2 s and has no end yet, while
  // the saved duration is 6 s.
  t.segments = {{earlier, std::nullopt, 0, 2.0, 0}, {open, std::nullopt, 2.0, std::nullopt, 0}};
  const struct {
    const char* what;
    PlayableTake take;
    std::size_t segments;
    double duration;
  } cases[] = {
      {"its media end at 1.5 s", {1.5, {}, {}, {}}, 2, 3.5},
      {"nothing plays, one file could not be read: as saved", {std::nullopt, {"a"}, {}, {{"b", "x"}}}, 2, 6.0},
      {"nothing plays: it goes", {std::nullopt, {"a"}, {"b"}, {}}, 1, 2.0},
  };
  // The open segment ends at its start plus the playable length, 2.0 + 1.5 = 3.5. With no length
  // but an unreadable file it is closed at the saved 6.0; if the take goes, the duration falls
  // back to 2.0, where the earlier segment ends.
  for (const auto& c : cases) {
    const TimelineProject restored = timelineRestoringTake(t, c.take, Date(3));
    // Must stop on a wrong count, because back() below needs at least one segment.
    ASSERT_EQ(restored.segments.size(), c.segments) << c.what;
    EXPECT_EQ(restored.duration, c.duration) << c.what;
    EXPECT_FALSE(restored.segments.back().isOpen()) << c.what;
    EXPECT_EQ(restored.segments.back().endTime, c.duration) << c.what;
  }
}

}  // namespace
}  // namespace vorna

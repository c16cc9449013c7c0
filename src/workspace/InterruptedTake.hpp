#pragma once

// What a take whose end was not written whole left in its package: the files of the take, what
// reading each of them found, how much of the take can still be played, and which of its
// records stay. Both the restore of a take cut off mid-recording and the end of a take one of
// whose files could not be written go by these rules.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "document/AudioRecordingAsset.hpp"
#include "document/RawRecordingAsset.hpp"
#include "document/Uuid.hpp"
#include "document/WorkspaceAutosaveSnapshot.hpp"

namespace vorna {

// The package-relative paths of the raw and audio files recorded under `segmentID`, raw files
// first, each path once, in list order.
std::vector<std::string> takeFilePaths(const std::vector<RawRecordingAsset>& rawAssets,
                                       const std::vector<AudioRecordingAsset>& audioAssets, const Uuid& segmentID);
std::vector<std::string> takeFilePaths(const WorkspaceAutosaveSnapshot& snapshot, const Uuid& segmentID);
// Of those, the take's sound files (its audio records' paths).
std::vector<std::string> takeSoundPaths(const std::vector<AudioRecordingAsset>& audioAssets, const Uuid& segmentID);

// What reading one file of a take found.
struct TakeFileReading {
  enum class Outcome {
    // `length` seconds of its media decode.
    plays,
    // It was read and holds no playable media: it does not open as MP4 or QuickTime, has no
    // picture or sound, or nothing of it decodes (empty, zeroed, cut off before its first
    // fragment).
    holdsNoMedia,
    // There is no file there (or its path leads out of the package).
    missing,
    // It could not be read (the system refused or failed: EACCES, EIO; something other than a
    // regular file is there; the read was given up): what it holds is not known. `failure`
    // says why, in the system's words ("Permission denied").
    unreadable,
  };

  Outcome outcome = Outcome::unreadable;
  double length = 0;    // seconds; `plays` only
  std::string failure;  // `unreadable` only

  static TakeFileReading plays(double seconds) { return {Outcome::plays, seconds, {}}; }
  static TakeFileReading holdsNoMedia() { return {Outcome::holdsNoMedia, 0, {}}; }
  static TakeFileReading missing() { return {Outcome::missing, 0, {}}; }
  static TakeFileReading unreadable(std::string why) { return {Outcome::unreadable, 0, std::move(why)}; }

  friend bool operator==(const TakeFileReading&, const TakeFileReading&) = default;
};

// A take's file that could not be read, and why.
struct UnreadableTakeFile {
  std::string relativePath;
  std::string failure;

  friend bool operator==(const UnreadableTakeFile&, const UnreadableTakeFile&) = default;
};

// How much of a take plays, from what reading each of its files found.
struct PlayableTake {
  // Where the take's media end, in seconds of its media: the shortest of the picture files that
  // play at least the shortest span of the timeline. A sound file bounds nothing while a
  // picture file plays that long (the picture it has is kept, and the sound ends where it
  // ends: silence follows); without one, the shortest sound file bounds the take. None when
  // no file plays that long.
  std::optional<double> length;
  // The files that were read and hold no playable media, as given: the take goes on without
  // them (a take without sound is still a take), and they are the only files of the take that
  // may be deleted.
  std::vector<std::string> unplayable;
  // The files that are not there: the take goes on without them.
  std::vector<std::string> missing;
  // The files that could not be read: they stay, with their records, and bound nothing. A file
  // that plays less than the shortest span is in no list: it stays with a kept take, and
  // bounds nothing either.
  std::vector<UnreadableTakeFile> unreadable;

  // Whether the take keeps a place on the timeline: a file of it plays, or one could not be
  // read (nothing then says that its media are shorter than the take was when it was saved).
  bool keepsTake() const { return length.has_value() || !unreadable.empty(); }

  friend bool operator==(const PlayableTake&, const PlayableTake&) = default;
};

// How much of the take of the files at `relativePaths` plays, from what reading each found
// (`readings[i]` for `relativePaths[i]`; a path without a reading counts as unreadable). The
// paths in `soundPaths` are sound files; the others hold pictures.
PlayableTake playableTake(const std::vector<std::string>& relativePaths, const std::vector<TakeFileReading>& readings,
                          const std::vector<std::string>& soundPaths = {});

// The records of the take recorded under `segmentID` once its files have been read as `take`
// says. While the take keeps its place (`keepsTake`), the records of its files that hold no
// playable media or are missing go, and the others stay (files that play, however briefly,
// and files that could not be read); a take that goes takes all its records with it. Records
// of other takes stay; no file is touched. Returns how many raw records went.
std::size_t dropTakeRecords(std::vector<RawRecordingAsset>& rawAssets, std::vector<AudioRecordingAsset>& audioAssets,
                            const Uuid& segmentID, const PlayableTake& take);

// Reads how long the file at `file` plays as a recorded take's file (`decodedMediaLength`, a
// picture lasting one frame of the recorders' rate). Never throws: every failure is a reading.
// Blocking, any thread: reads the index of every fragment of the file and decodes its last
// key-frame interval (about 50 ms for ten minutes of a small picture; the workspace reads it on
// its probe thread).
TakeFileReading readTakeFile(const std::optional<std::filesystem::path>& file);

}  // namespace vorna

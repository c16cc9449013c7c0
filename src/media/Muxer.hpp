#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "media/EncodedPacket.hpp"
#include "media/StreamParameters.hpp"

namespace vorna {

struct MuxerSettings {
  std::filesystem::path path;
  // libavformat's muxer name: "mp4", "mov" (QuickTime), "ipod" (M4A).
  std::string container = "mp4";
  // When false, a file already at `path` makes `start` fail and is left untouched: the file is
  // created exclusively, so one that appears there at any moment is never overwritten.
  bool replaceExisting = false;
  // Writes the index before the media data (a second pass over the file at `finish`).
  bool fastStart = false;
  // Writes the file as fragments ("mp4", "mov" and "ipod" only): a fragment at every key frame
  // of a video file and at most `fragmentDuration` of media in any, each of them in the file
  // as soon as it is complete (the first one of a file of sound alone with the index; a video
  // file's with the cut after it). A file cut short (a full disk, a crash, a killed process)
  // still plays and seeks up to its last whole fragment, and a failing write surfaces at the
  // fragment that hits it. Excludes `fastStart`.
  bool fragmented = false;
  std::chrono::microseconds fragmentDuration{400'000};
};

// Writes packets of one or more streams into a container file (libavformat). Not thread-safe.
//
// Order: `addStream` for each stream, `start` (creates the file, writes the header), `write`
// any number of times, then `finish` (trailer and close). Until `finish` has returned the file
// is incomplete. A muxer that is destroyed (or `discard`ed) before `finish` closes the file and,
// when it never wrote more than the header, removes it again. Only the file the muxer created
// is ever removed, never one that took its place at the path.
class Muxer {
 public:
  // Throws MediaError when the container is unknown.
  explicit Muxer(MuxerSettings settings);
  ~Muxer();
  Muxer(const Muxer&) = delete;
  Muxer& operator=(const Muxer&) = delete;

  const MuxerSettings& settings() const { return settings_; }

  // The new stream's index. Only before `start`.
  int addStream(const StreamParameters& parameters);
  // Throws MediaError when the file exists (and may not be replaced), cannot be created, or the
  // header cannot be written; then no file is left behind.
  void start();
  // Rescales the packet's times to the stream's time base and writes it. Throws MediaError; a
  // fragmented file is then closed and cut back to its last whole fragment (nothing more is
  // written).
  void write(int stream, EncodedPacket packet);
  // Fragmented files: ends the fragment gathered so far and writes it to the file now, without
  // waiting for the packet that would close it (a fragment is otherwise cut when a packet comes
  // that belongs to the next one). Does nothing when every packet written is in the file or
  // the file is not fragmented. Throws MediaError as `write` does.
  void flushFragment();
  // Writes the trailer and closes the file. Throws MediaError when either fails (a fragmented
  // file keeps its whole fragments, as above).
  void finish();
  // Closes an unfinished file and removes it when it holds no media yet.
  void discard();

 private:
  // Closes the file and cuts off what a failed write left of a fragment.
  void keepWholeFragments();

  struct State;
  MuxerSettings settings_;
  std::unique_ptr<State> state_;
};

}  // namespace vorna

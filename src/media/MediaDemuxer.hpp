#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "media/EncodedPacket.hpp"
#include "media/StreamParameters.hpp"

struct AVCodecContext;

namespace vorna {

enum class MediaStreamKind { video, audio };

// Reads the packets of an MP4 or QuickTime file (libavformat's mov demuxer). Not thread-safe:
// one thread uses a demuxer.
//
// The file is opened with the mov demuxer only and with local file access only: whatever the
// path or the file's contents say, no other container reader or protocol is started.
class MediaDemuxer {
 public:
  struct Native;  // the FFmpeg input inside; reachable only from within the media library

  // How much of the file opening reads.
  enum class Reading {
    // The header, the index and the first packets, which are decoded to learn every stream
    // parameter (for a 1080p video that decoding is most of the opening's time).
    streamInfo,
    // The header and the index only. What only decoding tells (a video's pixel format and
    // reordering delay) stays unset: enough for `VideoDecoder`, which learns it from the
    // stream itself, and for the streams, their kinds and lengths; not for copying the
    // streams' parameters into another file.
    indexOnly,
  };

  // Opens the file and reads its index. Throws MediaError when it cannot be opened or read.
  explicit MediaDemuxer(const std::filesystem::path& path, Reading reading = Reading::streamInfo);
  ~MediaDemuxer();
  MediaDemuxer(const MediaDemuxer&) = delete;
  MediaDemuxer& operator=(const MediaDemuxer&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // The index of the first stream of that kind, or none.
  std::optional<int> firstStream(MediaStreamKind kind) const;
  StreamParameters streamParameters(int stream) const;
  // The length of the file in seconds (its longest stream), when the file states it.
  std::optional<double> duration() const;

  // The next packet of `stream` in file order, skipping every other stream's packets; none at
  // the end of the file. Throws MediaError on a read failure.
  std::optional<EncodedPacket> readPacket(int stream);
  // The next packet of any stream in file order, with the index of its stream; none at the end
  // of the file. Throws MediaError on a read failure.
  struct StreamPacket {
    int stream = 0;
    EncodedPacket packet;
  };
  std::optional<StreamPacket> readNextPacket();
  // Moves to the last key frame of `stream` at or before `seconds` (the first key frame when
  // there is none before). Throws MediaError when the file cannot be repositioned.
  void seek(int stream, double seconds);
  // The time of the last key frame of `stream` at or before `seconds` in the file's index
  // (decoding time, which is never later than the frame's presentation time); none when the
  // index holds no key frame that early.
  std::optional<double> keyFrameAtOrBefore(int stream, double seconds) const;
  // Sends the next packet of `stream` to `decoder` (see `ff::DecodeLoop`): 0, AVERROR_EOF at
  // the end of the file, or the decoder's error. A damaged packet the decoder refuses is
  // dropped (the decoder recovers at the next key frame). Throws MediaError on a read failure.
  int sendNextPacket(int stream, AVCodecContext* decoder);

  Native& native() { return *native_; }

 private:
  std::filesystem::path path_;
  std::unique_ptr<Native> native_;
};

}  // namespace vorna

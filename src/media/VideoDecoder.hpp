#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "media/DecodedVideoFrame.hpp"

namespace vorna {

class MediaDemuxer;

// Decodes the first video stream of an MP4 or QuickTime file (see `MediaDemuxer`) in
// presentation order, with frame threads. The one video decoder of the application: export
// and playback both read recordings through it. Not thread-safe: one thread uses a decoder
// (its own decoding threads are internal).
//
// `seek` positions the decoder exactly: it goes back to the key frame at or before the time
// and decoding restarts there, so the frames that follow are the file's frames from that key
// frame on, in order; callers skip forward to the frame they need.
class VideoDecoder {
 public:
  // Decodes with `threadCount` frame threads (0: one per core; fewer threads hold fewer
  // pictures in memory). Throws MediaError when the file cannot be opened, has no video
  // stream or its codec cannot be opened.
  explicit VideoDecoder(const std::filesystem::path& path, int threadCount = 0);
  // Decodes the file `demuxer` has open (its index already read), so that a caller that has
  // just opened the file to look at it does not open and read it again. Throws as above.
  explicit VideoDecoder(std::unique_ptr<MediaDemuxer> demuxer, int threadCount = 0);
  ~VideoDecoder();
  VideoDecoder(const VideoDecoder&) = delete;
  VideoDecoder& operator=(const VideoDecoder&) = delete;

  // Whether this decoder decodes the first video stream of `demuxer` exactly as a decoder
  // opened on it would: the same codec with the same picture size, layout, colour tags, time
  // base and header data (a take recorded with the same settings as this decoder's file).
  bool canContinueWith(const MediaDemuxer& demuxer) const;
  // Whether the two decoders were opened on streams of the same format (as above).
  bool decodesLike(const VideoDecoder& other) const;
  // Goes on with `demuxer`'s file in place of its own, as if opened on it (only where
  // `canContinueWith`): the codec is flushed as a seek flushes it and keeps its threads and
  // picture buffers, so the new file's first pictures cost no setting up. Call `seek` before
  // the next picture. Throws MediaError when the file has no video stream.
  void continueWith(std::unique_ptr<MediaDemuxer> demuxer);
  // Closes the file and drops the pictures in flight, keeping the codec for `continueWith`,
  // the only call allowed until then: for a decoder kept aside, which must not hold a file
  // that may be deleted meanwhile.
  void closeFile();

  // Restarts decoding at the last key frame at or before `seconds`. Throws MediaError.
  void seek(double seconds);
  // The decoding time of the last key frame at or before `seconds` (see
  // `MediaDemuxer::keyFrameAtOrBefore`); none when the file's index has none.
  std::optional<double> keyFrameAtOrBefore(double seconds) const;
  // The next picture; none once the stream has ended. A packet the decoder refuses is
  // skipped. Throws MediaError when the file cannot be read.
  std::optional<DecodedVideoFrame> next();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace vorna

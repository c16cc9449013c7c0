#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "export/ExportSourceClip.hpp"
#include "media/DecodedVideoFrame.hpp"
#include "media/MediaDemuxer.hpp"
#include "media/VideoDecoder.hpp"
#include "media/VideoDecoderSpares.hpp"

namespace vorna {

// What a source reader has done so far; for tests and diagnostics.
struct ExportSourceReaderStats {
  int decoderStarts = 0;  // seeks that restarted decoding (the first request of a clip included)
  int framesDecoded = 0;
  int filesOpened = 0;  // files the clips' decoders opened themselves (not handed an open one)
};

// The decoding state of one clip of a source reader: the clip's decoder, the last frame shown
// and the one frame read ahead. Used from one thread at a time.
//
// A request for media time m answers with the latest frame whose presentation time is at or
// before m + 1/120 s (the tolerance absorbs the jitter of captured timestamps). Decoding moves
// forward only as far as needed to know that frame: one frame is read ahead and kept for the
// next request, never shown early. Where the recording has a gap, the frame before the gap
// stays on screen. A request more than 1 ms earlier than the previous one restarts decoding
// 1/30 s before it (from the key frame at or before that), and so does a later request whose
// key frame lies past the frame read ahead (a seek forward decodes from that key frame, not
// every frame up to it); any other later, equal or slightly earlier request continues where
// decoding stands. Requests that step forward frame by frame never restart.
class ExportSourceReaderClip {
 public:
  // How far ahead of the asked time a frame counts as shown (seconds).
  static constexpr double frameTolerance = 1.0 / 120.0;

  // Reads the file's index. None when the clip cannot show anything: the file has no video
  // stream, or the clip or the file lasts no time (rounded to 1/600 s). A file whose length
  // is not stated is read with the clip's duration standing in. Throws MediaError when the
  // file cannot be opened or its index cannot be read.
  static std::unique_ptr<ExportSourceReaderClip> open(const ExportSourceClip& clip);

  // What `open` reads of the file itself, so that a caller that opens the same file again
  // (the canvas, for every new list of segments) may keep it.
  struct FileInfo {
    bool hasVideo = false;
    std::optional<double> duration;  // the length the file states
  };
  // Throws MediaError as `open` does.
  static FileInfo probe(const std::filesystem::path& url);
  static FileInfo probe(const MediaDemuxer& demuxer);
  // `open` with the file's information already read. `opened`, when given, is the file open
  // with its index read (the one `probe` looked at): the clip's decoder starts from it instead
  // of opening the file again, and it is held until then. `spares`, when given, is where the
  // clip looks for its decoder first, and where its decoder goes when the clip does.
  static std::unique_ptr<ExportSourceReaderClip> open(const ExportSourceClip& clip, const FileInfo& file,
                                                      std::unique_ptr<MediaDemuxer> opened = nullptr,
                                                      std::shared_ptr<VideoDecoderSpares> spares = nullptr);
  ~ExportSourceReaderClip();
  ExportSourceReaderClip(const ExportSourceReaderClip&) = delete;
  ExportSourceReaderClip& operator=(const ExportSourceReaderClip&) = delete;

  double startTime() const { return clip_.startTime; }
  double duration() const { return clip_.duration; }
  double mediaStartTime() const { return clip_.mediaStartTime; }
  double assetDuration() const { return assetDuration_; }
  const std::optional<double>& sourceAspectRatio() const { return clip_.sourceAspectRatio; }
  // The presentation time of the frame read ahead, which the next later request may show;
  // none when none is held (not started, or the file has ended).
  std::optional<double> aheadSecond() const {
    return ahead_ ? std::optional<double>(ahead_->presentationSecond()) : std::nullopt;
  }

  // The frame for media time m, or none when nothing could be decoded. Decoder failures are
  // not thrown: the clip then keeps answering with the last good frame, and a later request
  // tries to start decoding again.
  // `abandon`, when given, is asked before each frame is decoded; once it answers true the
  // request ends early with the frame reached so far (not the asked one), and the decoder stays
  // where it stands for the next request.
  std::optional<DecodedVideoFrame> nextFrame(double m, ExportSourceReaderStats& stats,
                                             const std::function<bool()>& abandon = {});
  // Drops the decoding position and the frames held (the decoder itself is kept).
  void resetReader();
  // Drops the decoder too, with its threads and buffers: for a clip the export has moved past.
  // A later request opens it again.
  void release();

 private:
  ExportSourceReaderClip(const ExportSourceClip& clip, double assetDuration, std::unique_ptr<MediaDemuxer> opened,
                         std::shared_ptr<VideoDecoderSpares> spares);
  bool makeReader(double m, ExportSourceReaderStats& stats);
  // Whether a request for `m` is better served from its own key frame than by decoding on.
  bool passesKeyFrame(double m) const;

  ExportSourceClip clip_;
  double assetDuration_ = 0;
  std::unique_ptr<MediaDemuxer> opened_;  // handed to the decoder when it is made
  std::unique_ptr<VideoDecoder> decoder_;
  std::shared_ptr<VideoDecoderSpares> spares_;
  bool reading_ = false;  // the decoder is positioned for the current run of requests
  bool ended_ = false;    // the decoder has delivered its last frame
  std::optional<DecodedVideoFrame> current_;
  std::optional<DecodedVideoFrame> ahead_;
  std::optional<double> lastRequestedSecond_;
};

}  // namespace vorna

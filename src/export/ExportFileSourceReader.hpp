#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "export/ExportSourceClip.hpp"
#include "export/ExportSourceReader.hpp"
#include "export/ExportSourceReaderClip.hpp"
#include "media/DecodedVideoFrame.hpp"
#include "media/VideoFrame.hpp"

namespace vorna {

// The decoded picture of a source slot at one timeline time, with the recorded source's
// aspect ratio (width over height) when the clip knows it.
struct ExportDecodedFrame {
  DecodedVideoFrame picture;
  std::optional<double> sourceAspectRatio;
};

// Supplies the pictures of one source slot during an export: one per slot that has clips,
// built before the frame loop and dropped when the file is done. Decodes each clip strictly
// forward and keeps the last frame, so consecutive output frames decode each source frame
// once (see `ExportSourceReaderClip` for which frame a time gets). Only the clip that answered
// last keeps its decoder open, so a timeline of many segments holds one decoder per slot. Not
// thread-safe: one thread at a time asks a reader.
class ExportFileSourceReader : public ExportSourceReader {
 public:
  // Opens every clip's file in order and leaves out those that cannot show anything (no video
  // stream, no length). Throws MediaError when a file cannot be opened or its index cannot be
  // read; the export then fails with it.
  explicit ExportFileSourceReader(const std::vector<ExportSourceClip>& clips);
  // A reader of clips opened by the caller (in timeline order), for callers with their own
  // rule for files that cannot be opened.
  explicit ExportFileSourceReader(std::vector<std::unique_ptr<ExportSourceReaderClip>> clips);
  ~ExportFileSourceReader() override;
  ExportFileSourceReader(const ExportFileSourceReader&) = delete;
  ExportFileSourceReader& operator=(const ExportFileSourceReader&) = delete;

  // The picture at timeline time `t`: from the first clip that covers t (a clip covers
  // [start, start + duration); the last clip also its end, so at a boundary shared by two
  // clips the later one answers). The media time is the clip's `mediaStartTime` plus the time
  // into the clip, held at most 1 ms before the file's end. None when no clip covers t or
  // nothing could be decoded.
  // `abandon` as in `ExportSourceReaderClip::nextFrame`: a caller with a newer time to show
  // stops decoding for this one (the answer is then not `t`'s).
  std::optional<ExportDecodedFrame> decodedFrame(double t, const std::function<bool()>& abandon = {});

  // The renderer's view: `decodedFrame` scaled straight to the size `drawSize` gives for the
  // source's aspect ratio (the clip's recorded ratio, else the picture's own). Never throws: a
  // picture that cannot be converted is none.
  std::optional<ExportSourceFrame> frame(double t, const ExportDrawSize& drawSize) override;
  // `decodedFrame(t)`, its picture kept by the clip for `frame(t, …)`.
  void prepare(double t) override;
  // `frame`'s second step: a decoded picture scaled to the size `drawSize` gives for its
  // ratio. Never throws: a picture that cannot be converted is none.
  std::optional<ExportSourceFrame> scaledFrame(const ExportDecodedFrame& decoded, const ExportDrawSize& drawSize);

  // After a request for `t`: the earliest later timeline time at which `decodedFrame` may
  // answer with another picture (the frame read ahead falls due, the answering clip ends or
  // another clip begins); infinity when nothing changes after `t`. A player sleeps until then.
  double nextChangeTime(double t) const;

  // `frame`'s picture converted to BGRA at `width` x `height`, the size it is drawn at, in a
  // frame of its own or one handed out before and since let go of. Throws MediaError for a
  // size that is not positive.
  VideoFrame scaled(const ExportDecodedFrame& frame, int width, int height);

  // Hands this reader's scaler and picture buffers to `next`, a reader that takes over from it
  // on the same thread (a new segment list), which then does not set them up again; this
  // reader sets up its own if it scales again.
  void passScalingTo(ExportFileSourceReader& next);

  std::size_t clipCount() const { return clips_.size(); }
  // The timeline time at which the last clip starts; none without clips.
  std::optional<double> lastClipStartTime() const;
  const ExportSourceReaderStats& stats() const { return stats_; }

 private:
  std::vector<std::unique_ptr<ExportSourceReaderClip>> clips_;
  // The clip that answered last; only it keeps a decoder open.
  ExportSourceReaderClip* activeClip_ = nullptr;
  DecodedFrameScaler scaler_;
  // The frames handed out and still held, and at most one free one: a free one is scaled
  // into again instead of a new one (allocating each anew costs more than converting it).
  std::vector<VideoFrame> handedOut_;
  ExportSourceReaderStats stats_;
};

}  // namespace vorna

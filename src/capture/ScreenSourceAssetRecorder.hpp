#pragma once

#include <QImage>
#include <filesystem>
#include <memory>
#include <optional>

#include "capture/CapturePermissions.hpp"
#include "capture/LatestFrameMailbox.hpp"
#include "capture/LivePictureMaker.hpp"
#include "capture/SampleBufferAssetWriter.hpp"
#include "capture/ScreenCaptureStream.hpp"
#include "capture/ScreenStreamSetup.hpp"
#include "capture/ShareableContent.hpp"
#include "capture/SourceAssetRecorder.hpp"
#include "concurrency/MainThreadQueue.hpp"
#include "concurrency/SerialTaskQueue.hpp"
#include "document/SourceDefinition.hpp"

namespace vorna {

// What a screen recorder needs from the platform. Each must outlive the recorders made with it.
struct ScreenRecorderServices {
  CapturePermissions& permissions;
  ShareableContentProvider& content;
  ScreenCaptureStreamFactory& streams;
  // The sizes the slots' live pictures are drawn at (none: full size).
  std::shared_ptr<const LivePictureSizes> livePictureSizes = nullptr;
  // The encoder presets measured on a screen's live pictures, which a take's file is coded with
  // (none: each file takes its size's own preset).
  std::shared_ptr<RecordingPresetCalibration> encoderPresets = nullptr;
};

// Records a display or window slot into an MPEG-4 file: a screen stream of its own at up to
// 30 frames per second with 6 pooled buffers, at the content's own pixel size (fixed at
// creation: a window resized during the take is scaled into that size by the writer).
//
// The file has a frame every interval from the take's start: the stream's frames fall on the
// take's intervals (`frameTimeOrigin`), and the writer shows the last picture again at any
// interval that got no new picture (the stream's thread held up, a frame refused), or lets the
// frame before last through it while it is behind (see `SampleBufferAssetWriter`). A frame the
// stream repeats itself (its source sent nothing new) goes to the writer as a picture that
// stood still, without its pixels.
//
// Each frame, on the stream's thread, is cropped to its content rectangle (as the preview
// does), handed to the writer (whose queue takes or drops it without waiting) and to the
// slot's live picture - the same pixels, or a copy scaled down to the size the slot is drawn
// at (`LivePictureSizes`) when that is smaller: a one-picture mailbox to the main thread, so a
// picture the main thread has not taken yet is replaced, never queued up.
//
// Reports to `onInterruption`, on the main thread, while the recorder exists: a stream that
// stopped by itself (its text, or "Screen capture stopped unexpectedly."), and a file that
// cannot be written ("Screen recording output could not be attached."). Nothing is stopped
// by a report; the file stays open until `finish`.
//
// Main thread only, apart from the stream's handlers.
class ScreenSourceAssetRecorder final : public SourceAssetRecorder {
 public:
  static constexpr std::int64_t kFrameIntervalMicroseconds = 1'000'000 / 30;
  // The stream's buffers go on to the writer as they are (no copy): a writer that lags by
  // this many frames makes the stream skip its next grabs (counted), never lose a grabbed one.
  static constexpr std::size_t kQueueDepth = 6;

  // Checks screen capture access (opening the privacy pane and throwing
  // `CapturePermissionError::screenRecordingDenied` when refused), reads the shareable content
  // (`ScreenCaptureStreamError` when it cannot be had) and sets the stream up. Throws
  // `CaptureRecordingError::missingSourceKind` for a slot that is neither a display nor a
  // window, `sourceUnavailable` when the display or window is gone. Captures nothing yet.
  // The file follows `take`'s timeline (none: it starts at the first frame).
  ScreenSourceAssetRecorder(const SourceDefinition& source, std::filesystem::path outputURL,
                            ScreenRecorderServices services, RecordingFrameCallback onFrame,
                            RecordingInterruptionCallback onInterruption,
                            std::shared_ptr<const TakeTimeline> take = nullptr);
  ~ScreenSourceAssetRecorder() override;
  ScreenSourceAssetRecorder(const ScreenSourceAssetRecorder&) = delete;
  ScreenSourceAssetRecorder& operator=(const ScreenSourceAssetRecorder&) = delete;

  // Starts the stream; fails with the stream's `ScreenCaptureStreamError` (nothing running).
  QFuture<void> start() override;
  // Stops the stream and closes the file (at once when no frame ever came).
  QFuture<void> finish() override;
  std::optional<WriterFinishStatus> fileStatus() const override { return assetWriter_->finishStatus(); }
  // The writer's intervals with the stream's skipped grabs and late ticks.
  std::optional<RecordedFrameCounts> frameCounts() const override;

  const ScreenStreamSetup& setup() const { return setup_; }
  // Frames the stream could not capture (every pooled buffer held) and frames the writer refused.
  std::int64_t capturedFramesDropped() const;
  VideoWriterStatistics writerStatistics() const { return assetWriter_->statistics(); }

 private:
  void handleFrame(ScreenFrame frame);  // on the stream's thread

  const SourceID sourceID_;
  const ScreenRecorderServices services_;
  const RecordingFrameCallback onFrame_;
  const RecordingInterruptionCallback onInterruption_;
  ScreenStreamSetup setup_;
  bool isFinished_ = false;
  std::int64_t droppedBeforeStop_ = 0;
  std::int64_t lateBeforeStop_ = 0;

  MainThreadQueue reports_;
  std::shared_ptr<SampleBufferAssetWriter> assetWriter_;
  LatestFrameMailbox<QImage> liveFrames_;
  LivePictureMaker livePictures_;  // the stream's thread only
  // The last live picture made, shown again while the source stands still; none until the
  // writer was handed a picture (the stream's thread only).
  std::optional<QImage> lastLivePicture_;
  std::unique_ptr<SerialTaskQueue> finishQueue_;
  // Declared last: destroyed (stopped and joined) first, before anything its handlers use.
  std::unique_ptr<ScreenCaptureStream> stream_;
};

}  // namespace vorna

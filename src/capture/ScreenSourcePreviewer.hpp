#pragma once

#include <QImage>
#include <memory>
#include <string>

#include "capture/CapturePermissions.hpp"
#include "capture/LatestFrameMailbox.hpp"
#include "capture/LivePictureMaker.hpp"
#include "capture/LiveSourcePreviewFrame.hpp"
#include "capture/RecordingPresetCalibration.hpp"
#include "capture/ScreenCaptureStream.hpp"
#include "capture/ScreenStreamSetup.hpp"
#include "capture/ShareableContent.hpp"
#include "capture/SourcePreviewer.hpp"
#include "concurrency/MainThreadQueue.hpp"

class QTimer;

namespace vorna {

// What a screen preview needs from the platform. Each must outlive the previewers made with it.
struct ScreenPreviewServices {
  CapturePermissions& permissions;
  ShareableContentProvider& content;
  ScreenCaptureStreamFactory& streams;
  // The sizes the slots' live pictures are drawn at (none: full size).
  std::shared_ptr<const LivePictureSizes> livePictureSizes = nullptr;
  // The encoder presets measured on a screen's live pictures, which a take's file is coded with
  // (none: each file takes its size's own preset).
  std::shared_ptr<RecordingPresetCalibration> encoderPresets = nullptr;
};

// The live picture of a display or window slot: a screen stream of its own at up to 15 frames
// per second with 3 pooled buffers, at the content's own pixel size. Each frame is cropped to
// its content rectangle on the stream's thread - and scaled down there to the size the slot is
// drawn at (`LivePictureSizes`) when that is smaller - and reaches the main thread through a
// one-picture mailbox. A window preview checks the window's size every 0.45 s and, when it
// changed by more than 2 points in either direction, points the running stream at the new
// size without restarting it.
//
// Main thread only, apart from the stream's handlers.
class ScreenSourcePreviewer final : public SourcePreviewer {
 public:
  static constexpr std::int64_t kFrameIntervalMicroseconds = 1'000'000 / 15;
  static constexpr std::size_t kQueueDepth = 3;
  static constexpr int kWindowMonitorIntervalMilliseconds = 450;
  static constexpr double kResizeThresholdPoints = 2.0;

  // Checks screen capture access (opening the privacy pane and throwing
  // `CapturePermissionError` when refused), reads the shareable content and sets the stream
  // up; throws `CapturePreviewError::sourceUnavailable` when the display or window is not
  // there and `ScreenCaptureStreamError` when the content cannot be read. Starts nothing.
  // `onNotice` is told what the stream says while it waits for its source (`onWaiting`).
  ScreenSourcePreviewer(const SourceDefinition& source, ScreenPreviewServices services, PreviewFrameHandler onFrame,
                        PreviewFailureHandler onFailure, PreviewNoticeHandler onNotice = {});
  ~ScreenSourcePreviewer() override;

  const std::string& signature() const override { return signature_; }
  void start(StartCompletion completion) override;
  void stop(std::function<void()> completion) override;

  // The content size (points) the stream was last configured for.
  Size currentContentSize() const { return currentContentSize_; }
  // Frames the stream could not capture because every buffer was still held.
  std::int64_t droppedFrameCount() const;
  // Cycles the window monitor has run so far (each one a size check).
  int windowMonitorCycleCount() const { return windowMonitorCycles_; }

 private:
  // One cycle of the window monitor.
  void refreshWindowSize();
  void handleStreamStopped(const std::string& message);
  // Crops a frame and hands it to the mailbox; on the stream's thread.
  void handleFrame(ScreenFrame frame);

  const std::string signature_;
  const SourceDefinition source_;
  const SourceID sourceID_;
  const ScreenPreviewServices services_;
  const PreviewFrameHandler onFrame_;
  const PreviewFailureHandler onFailure_;
  const PreviewNoticeHandler onNotice_;

  ScreenStreamSetup setup_;
  Size currentContentSize_;
  bool isStopped_ = false;
  int windowMonitorCycles_ = 0;
  std::unique_ptr<QTimer> windowFrameMonitor_;

  MainThreadQueue queue_;
  LatestFrameMailbox<QImage> mailbox_;
  LivePictureMaker pictures_;  // the stream's thread only
  // Declared last: destroyed (stopped and joined) first, before anything its handlers use.
  std::unique_ptr<ScreenCaptureStream> stream_;
};

}  // namespace vorna

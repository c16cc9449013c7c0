#pragma once

#include <QFuture>
#include <QImage>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "capture/WriterFinishStatus.hpp"
#include "document/RecordedFrameCounts.hpp"
#include "document/SoundGap.hpp"
#include "document/SourceID.hpp"

namespace vorna {

// A slot's live picture while it records: (slot, picture), on the main thread.
using RecordingFrameCallback = std::function<void(SourceID, const QImage&)>;
// A slot's capture stopped or was interrupted: (slot, message), on the main thread.
using RecordingInterruptionCallback = std::function<void(SourceID, const std::string&)>;
// The microphone's capture stopped or was interrupted: (message), on the main thread.
using AudioInterruptionCallback = std::function<void(const std::string&)>;

// One recorder of a take: it writes one raw media file (a slot's video or the microphone's
// audio). The recording manager starts and finishes every recorder through this shape.
//
// Calling order: creation, `start()`, then `finish()`, all on the main thread; a recorder
// serves one take. The futures may finish on any thread, or already be finished on return:
// await them from a task (`settled`), never wait for them on the main thread.
//
// Reports: an interruption or a stopped capture is only reported (through the callback the
// recorder was made with, on the main thread); the recorder keeps recording, or holding its
// open file, until it is finished. A released recorder reports nothing more.
class SourceAssetRecorder {
 public:
  virtual ~SourceAssetRecorder() = default;

  // Starts capturing into the file; may fail with the capture's error, having started nothing.
  virtual QFuture<void> start() = 0;
  // Stops capturing and closes the file; finishes once the file is closed. Never fails.
  virtual QFuture<void> finish() = 0;
  // How the recorder's file ended: known once `finish` has finished (earlier when writing
  // failed mid-take); empty while the file is still being written. `complete` only when every
  // frame or sample taken is in a closed, readable file.
  virtual std::optional<WriterFinishStatus> fileStatus() const = 0;
  // How the file's intervals were filled so far (final once `finish` has finished), for a
  // recorder whose file has a frame every interval; none for the others.
  virtual std::optional<RecordedFrameCounts> frameCounts() const { return std::nullopt; }
  // For a recorder of sound: how many seconds its file ends with silence in place of sound
  // captured up to the take's stop that never came (final once `finish` has finished); 0 when
  // that sound came, however late, and for the others.
  virtual double soundMissingAtEnd() const { return 0; }
  // For a recorder of sound: every stretch of its file so far that holds silence in place of
  // sound that never came (final once `finish` has finished); none for the others. Main thread.
  virtual std::vector<SoundGap> soundGaps() const { return {}; }
};

}  // namespace vorna

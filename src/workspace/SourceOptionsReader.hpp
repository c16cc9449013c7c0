#pragma once

#include <QFuture>
#include <memory>
#include <stop_token>
#include <vector>

#include "capture/CaptureSourceCatalog.hpp"

namespace vorna {

class SerialTaskQueue;

// Reads the source catalogue's lists off the main thread. Listing waits on the display server,
// the camera devices and the sound server; a server that does not answer (a stalled sound
// server waits out its timeout) must hold back neither the window nor the other lists. The
// displays, windows and cameras are read on one thread, the microphones on another; on each
// thread the reads run one after the other, in the order asked.
//
// Main thread: the calls are made there and return at once; the futures finish on a reader
// thread with the list (empty when the listing threw) and are awaited by a coroutine on the
// main thread (`settled`). Each catalogue backend is therefore called from one reader thread
// at a time. Going away gives up the reads not begun (their lists come back empty), stops the
// microphone listing under way at its next look at the sound server (a stalled server is not
// waited out) and joins both threads, which then wait at most for the screen or camera read
// under way; the catalogue must outlive the reader.
class SourceOptionsReader {
 public:
  explicit SourceOptionsReader(const CaptureSourceCatalog& catalog);
  ~SourceOptionsReader();
  SourceOptionsReader(const SourceOptionsReader&) = delete;
  SourceOptionsReader& operator=(const SourceOptionsReader&) = delete;

  // The displays, then the windows, then the cameras.
  QFuture<std::vector<CaptureSourceOption>> sourceOptions();
  QFuture<std::vector<AudioInputDefinition>> audioInputOptions();

 private:
  const CaptureSourceCatalog& catalog_;
  // Requested when the reader goes; the reads look at it.
  std::stop_source stop_;
  std::unique_ptr<SerialTaskQueue> screens_;
  std::unique_ptr<SerialTaskQueue> microphones_;
};

}  // namespace vorna

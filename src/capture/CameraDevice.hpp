#pragma once

#include <string>
#include <vector>

namespace vorna {

// One camera that can capture video.
struct CameraDevice {
  std::string uniqueID;       // stable across reconnects where the platform allows it
  std::string localizedName;  // the name the device gives itself

  friend bool operator==(const CameraDevice&, const CameraDevice&) = default;
};

// Lists the cameras that are present now. The real implementation is
// `V4l2CameraEnumerator`. Any thread (the source lists are read on a thread of their own);
// an implementation that keeps state between calls guards it. Never throws.
class CameraDeviceEnumerator {
 public:
  virtual ~CameraDeviceEnumerator() = default;
  virtual std::vector<CameraDevice> cameras() = 0;
};

}  // namespace vorna

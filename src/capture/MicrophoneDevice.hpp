#pragma once

#include <string>
#include <vector>

namespace vorna {

// One audio input that can be recorded.
struct MicrophoneDevice {
  std::string uniqueID;
  std::string localizedName;

  friend bool operator==(const MicrophoneDevice&, const MicrophoneDevice&) = default;
};

// Lists the microphones that are present now, monitors of outputs left out. The real
// implementation is `PulseMicrophoneEnumerator`. Any thread (the source lists are read on a
// thread of their own); an implementation that keeps state between calls guards it. Never
// throws.
class MicrophoneEnumerator {
 public:
  virtual ~MicrophoneEnumerator() = default;
  virtual std::vector<MicrophoneDevice> microphones() = 0;
};

}  // namespace vorna

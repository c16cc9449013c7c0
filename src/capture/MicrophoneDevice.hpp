#pragma once

#include <stop_token>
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
// throws. A listing whose `stop` is requested gives up at once (with what it has, or nothing),
// so that its owner never waits out the sound server's timeout when it goes away.
class MicrophoneEnumerator {
 public:
  virtual ~MicrophoneEnumerator() = default;
  virtual std::vector<MicrophoneDevice> microphones(std::stop_token stop = {}) = 0;
};

}  // namespace vorna

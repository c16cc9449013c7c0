#include "capture/pulse/PulseMicrophoneBackend.hpp"

#include "capture/pulse/PulseRecordStream.hpp"

namespace vorna::pulse {

std::unique_ptr<MicrophoneStream> PulseMicrophoneBackend::open(const std::string& microphoneID,
                                                               MicrophoneStreamHandlers handlers) {
  return PulseRecordStream::open(server_, microphoneID, std::move(handlers));
}

}  // namespace vorna::pulse

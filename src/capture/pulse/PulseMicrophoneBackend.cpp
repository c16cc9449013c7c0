/*
 * Both ways to a stream end in `PulseRecordStream::open` with the same server: the standby goes
 * through the lambda, `open` calls it directly when there is no lease.
 */
#include "capture/pulse/PulseMicrophoneBackend.hpp"

#include "capture/pulse/PulseRecordStream.hpp"

namespace vorna::pulse {

// The lambda copies `server_`, not the moved-from parameter; this needs `server_` declared before
// `standby_`.
PulseMicrophoneBackend::PulseMicrophoneBackend(std::optional<std::string> server)
    : server_(std::move(server)),
      standby_([server = server_](const std::string& microphoneID, MicrophoneStreamHandlers handlers) {
        return std::unique_ptr<MicrophoneStream>(PulseRecordStream::open(server, microphoneID, std::move(handlers)));
      }) {}

std::unique_ptr<MicrophoneHold> PulseMicrophoneBackend::keepReady(const std::string& microphoneID) {
  return standby_.hold(microphoneID);
}

std::unique_ptr<MicrophoneStream> PulseMicrophoneBackend::open(const std::string& microphoneID,
                                                               MicrophoneStreamHandlers handlers) {
  // Not moved here: without a lease, the handlers are still needed below.
  if (std::unique_ptr<MicrophoneStream> leased = standby_.lease(microphoneID, handlers)) return leased;
  return PulseRecordStream::open(server_, microphoneID, std::move(handlers));
}

}  // namespace vorna::pulse

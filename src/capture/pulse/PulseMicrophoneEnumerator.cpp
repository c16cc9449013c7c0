/*
 * Lists the microphones in one blocking call: a session is connected for this listing alone and
 * run until the callback marks the shared `SourceListing` done or the wait ends early.
 */
#include "capture/pulse/PulseMicrophoneEnumerator.hpp"

#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/introspect.h>
#include <pulse/operation.h>

#include <utility>

#include "capture/pulse/PulseSession.hpp"

namespace vorna::pulse {

namespace {

struct SourceListing {
  std::vector<MicrophoneDevice> microphones;
  bool done = false;
};

void collectSource(pa_context*, const pa_source_info* info, int eol, void* userdata) {
  auto* listing = static_cast<SourceListing*>(userdata);
  // PulseAudio passes a positive `eol` after the last source and a negative one on failure; both
  // end the wait, so a failure keeps what was gathered before it.
  if (eol != 0 || info == nullptr) {
    listing->done = true;
    return;
  }
  // A monitor carries its sink's index, such as 0; a real input has PA_INVALID_INDEX.
  if (info->monitor_of_sink != PA_INVALID_INDEX) return;
  listing->microphones.push_back(
      {info->name != nullptr ? info->name : "", info->description != nullptr ? info->description : ""});
}

}  // namespace

PulseMicrophoneEnumerator::PulseMicrophoneEnumerator(std::optional<std::string> server) : server_(std::move(server)) {}

std::vector<MicrophoneDevice> PulseMicrophoneEnumerator::microphones(std::stop_token stop) {
  const auto session = PulseSession::connect(server_, nullptr, stop);
  if (!session) return {};
  SourceListing listing;
  pa_operation* operation = pa_context_get_source_info_list(session->context(), collectSource, &listing);
  if (operation == nullptr) return {};
  const bool finished = session->runUntil([&listing] { return listing.done; }, stop);
  // A listing cut short must not call back into `listing` after it is gone.
  if (!finished) pa_operation_cancel(operation);
  // Cancelling does not drop this reference, so both outcomes need it.
  pa_operation_unref(operation);
  if (!finished) return {};
  return std::move(listing.microphones);
}

}  // namespace vorna::pulse

/*
 * Turns PulseAudio's asynchronous client API into blocking calls on a main loop of its own.
 * `connect` starts the connection and then relies on `runUntil`, which pumps the loop on the
 * calling thread until a condition holds, the wait is given up or the context fails. The
 * connection makes no progress between such calls.
 */
#include "capture/pulse/PulseSession.hpp"

#include <pulse/context.h>
#include <pulse/mainloop.h>

#include <algorithm>

namespace vorna::pulse {

namespace {
constexpr const char* kClientName = "Vorna";
}

std::unique_ptr<PulseSession> PulseSession::connect(const std::optional<std::string>& server, int* errorCode,
                                                    std::stop_token stop) {
  // Set before anything can fail, so the early returns below report an error too. It is not
  // cleared on success: callers must go by the returned pointer.
  if (errorCode != nullptr) *errorCode = PA_ERR_CONNECTIONREFUSED;
  pa_mainloop* mainloop = pa_mainloop_new();
  if (mainloop == nullptr) return nullptr;
  pa_context* context = pa_context_new(pa_mainloop_get_api(mainloop), kClientName);
  if (context == nullptr) {
    pa_mainloop_free(mainloop);
    return nullptr;
  }
  // From here the session owns both and releases them on every path.
  std::unique_ptr<PulseSession> session(new PulseSession(mainloop, context));
  if (pa_context_connect(context, server ? server->c_str() : nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
    if (errorCode != nullptr) *errorCode = pa_context_errno(context);
    return nullptr;
  }
  const bool settled = session->runUntil(
      [context] {
        const pa_context_state_t state = pa_context_get_state(context);
        return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
      },
      stop);
  // The predicate also accepts a failed context, so a refused connection settles the wait and
  // reports its own error; the timeout code covers every wait given up unsettled, a requested stop
  // included.
  if (!settled || pa_context_get_state(context) != PA_CONTEXT_READY) {
    if (errorCode != nullptr) *errorCode = settled ? pa_context_errno(context) : PA_ERR_TIMEOUT;
    return nullptr;
  }
  return session;
}

PulseSession::~PulseSession() {
  // The context works through the loop's API, so the loop must be freed last.
  pa_context_disconnect(context_);
  pa_context_unref(context_);
  pa_mainloop_free(mainloop_);
}

bool PulseSession::runUntil(const std::function<bool()>& done, std::stop_token stop) const {
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  while (!done()) {
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context_)) || stop.stop_requested()) return false;
    const auto remaining =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0) return false;
    // A wait that can be stopped looks at its token between short polls.
    const auto poll = stop.stop_possible() ? std::min<std::chrono::microseconds>(remaining, kStopCheck) : remaining;
    // The timeout is in microseconds; the longest, 5,000,000, fits an int.
    if (pa_mainloop_prepare(mainloop_, static_cast<int>(poll.count())) < 0) return false;
    if (pa_mainloop_poll(mainloop_) < 0) return false;
    if (pa_mainloop_dispatch(mainloop_) < 0) return false;
  }
  return true;
}

}  // namespace vorna::pulse

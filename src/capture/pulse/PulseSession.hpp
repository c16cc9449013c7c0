#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

struct pa_mainloop;
struct pa_context;

namespace vorna::pulse {

// A connected PulseAudio context on a private main loop, driven by the calling thread only
// while one of its calls runs (nothing runs in the background). Works against PipeWire's
// pulse server too. Owned by one thread at a time.
class PulseSession {
 public:
  // How long connecting, or one query, may take before it is given up.
  static constexpr std::chrono::milliseconds kTimeout{5000};

  // Connects to `server` (nothing: the default server of the environment, PULSE_SERVER
  // included). Never starts a server. Nothing when no server accepts the connection in time
  // or `stop` is requested first; then `errorCode`, when given, holds PulseAudio's error code
  // (PA_ERR_TIMEOUT for no answer).
  static std::unique_ptr<PulseSession> connect(const std::optional<std::string>& server = std::nullopt,
                                               int* errorCode = nullptr, std::stop_token stop = {});

  ~PulseSession();
  PulseSession(const PulseSession&) = delete;
  PulseSession& operator=(const PulseSession&) = delete;

  pa_context* context() const { return context_; }

  // Runs the main loop until `done` holds. False when the context failed, the time ran out or
  // `stop` was requested (seen within kStopCheck).
  bool runUntil(const std::function<bool()>& done, std::stop_token stop = {}) const;
  static constexpr std::chrono::milliseconds kStopCheck{20};

 private:
  PulseSession(pa_mainloop* mainloop, pa_context* context) : mainloop_(mainloop), context_(context) {}

  pa_mainloop* mainloop_;
  pa_context* context_;
};

}  // namespace vorna::pulse

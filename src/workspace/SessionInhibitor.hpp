#pragma once

// Keeping the desktop session awake while Vorna works: no screen blanking, no screen lock and
// no suspend while a take records or an export renders. The workspace model says what it is
// doing; `DBusSessionInhibitor` (ui/workspace) is the real one, on the desktop's services.
//
// Contract: called on the main thread; returns at once, the desktop is asked asynchronously.
// `hold` replaces whatever was held with an inhibition for `activity`, whose reason the
// desktop shows ("Recording", "Exporting"); `hold(std::nullopt)` releases it. Holding the same
// activity again changes nothing. A desktop that offers no way to inhibit leaves the session as
// it was, and nothing is reported. An inhibition never outlives the process: the mechanisms
// used end with its bus connection or file descriptor, so a killed Vorna holds nothing.

#include <optional>
#include <string_view>

namespace vorna {

class SessionInhibitor {
 public:
  enum class Activity { recording, exporting };

  virtual ~SessionInhibitor() = default;

  virtual void hold(std::optional<Activity> activity) = 0;

  // The reason the desktop shows for `activity`.
  static constexpr std::string_view reason(Activity activity) {
    return activity == Activity::recording ? "Recording" : "Exporting";
  }
};

}  // namespace vorna

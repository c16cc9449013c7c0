#pragma once

// Keeping the desktop session awake while Vorna works: no screen blanking, no screen lock and
// no suspend while a take records or an export renders. The workspace model says what it is
// doing; one implementation per platform API: `DBusSessionInhibitor` (ui/workspace) on the
// desktop's services over D-Bus, `WaylandSessionInhibitor` (ui/workspace) on the Wayland
// compositor's idle-inhibit protocol; `SessionInhibitorGroup` holds several together.
//
// Contract: called on the main thread; returns at once, the desktop is asked asynchronously.
// `hold` replaces whatever was held with an inhibition for `activity`, whose reason the
// desktop shows ("Recording", "Exporting"); `hold(std::nullopt)` releases it. Holding the same
// activity again changes nothing. A desktop that offers no way to inhibit leaves the session as
// it was, and nothing is reported. An inhibition never outlives the process: the mechanisms
// used end with its bus connection or file descriptor, so a killed Vorna holds nothing.

#include <optional>
#include <string_view>
#include <vector>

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

// Holds and releases every one of `members` together (each desktop API that applies). The
// members outlive the group.
class SessionInhibitorGroup final : public SessionInhibitor {
 public:
  explicit SessionInhibitorGroup(std::vector<SessionInhibitor*> members) : members_(std::move(members)) {}

  void hold(std::optional<Activity> activity) override {
    for (SessionInhibitor* member : members_) member->hold(activity);
  }

 private:
  std::vector<SessionInhibitor*> members_;
};

}  // namespace vorna

#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace vorna {

// The privacy settings a capture permission belongs to. The accessibility pane is the one
// that window staging sends the user to.
enum class PrivacyPane { screenRecording, camera, microphone, accessibility };

// Where the application sends the user when a permission is missing. Linux desktops have no
// per-application privacy panes to open, so this records which pane was asked for (for the
// interface to show, and for tests) and opens nothing; above all it never runs a shell or an
// external program. Main thread only; owned by whoever owns the capture managers.
class PrivacySettingsPanes {
 public:
  void open(PrivacyPane pane);

  // The pane of the latest request, if any.
  std::optional<PrivacyPane> lastRequested() const { return last_; }
  // How often `pane` was asked for since construction.
  std::size_t requestCount(PrivacyPane pane) const { return counts_[static_cast<std::size_t>(pane)]; }

 private:
  std::optional<PrivacyPane> last_;
  std::array<std::size_t, 4> counts_{};
};

}  // namespace vorna

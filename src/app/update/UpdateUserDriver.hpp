#pragma once

#include <QString>
#include <functional>

#include "app/update/UpdateFeed.hpp"

namespace vorna {

// What the user decided about an offered update.
enum class UpdateChoice {
  skip,     // "Skip This Version": not offered again
  install,  // "Open Download Page": the release page is opened
  dismiss,  // "Remind Me Later" or the window closed: nothing changes
};

// The windows of an interactive update check. The update manager calls these on the main
// thread; each `show...` replaces whatever update window is open. Callbacks run on the main
// thread, at most once each, and never after the driver is gone.
class UpdateUserDriver {
 public:
  virtual ~UpdateUserDriver() = default;

  // "Checking for updates…" until `closeCheckInProgress`; `onCancel` runs if the user cancels.
  virtual void showCheckInProgress(std::function<void()> onCancel) = 0;
  virtual void closeCheckInProgress() = 0;
  // The feed was read and holds nothing newer.
  virtual void showUpToDate() = 0;
  // The feed could not be fetched or trusted.
  virtual void showCheckFailed() = 0;
  // Offers `item` to a user running `runningVersion`; `onChoice` gets the decision.
  virtual void showUpdateFound(const UpdateItem& item, const QString& runningVersion,
                               std::function<void(UpdateChoice)> onChoice) = 0;
};

}  // namespace vorna

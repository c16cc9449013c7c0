/*
 * Queues one refresh on the owner's event loop and drops further requests while it waits.
 */
#include "ui/controls/NextTurnRefresh.hpp"

namespace vorna {

void NextTurnRefresh::schedule() {
  if (isScheduled_) return;
  isScheduled_ = true;
  QMetaObject::invokeMethod(
      &owner_,
      [this] {
        // Cleared first, so that a request made during refresh_ queues another run.
        isScheduled_ = false;
        refresh_();
      },
      Qt::QueuedConnection);
}

}  // namespace vorna

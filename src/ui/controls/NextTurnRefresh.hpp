#pragma once

// A view's refresh on the next turn of the event loop: however many changes ask for it before
// then, it runs once. The call is queued on the owner, so nothing runs once the owner is gone.
//
// Main thread only; a member of its owner.

#include <QObject>
#include <functional>
#include <utility>

namespace vorna {

class NextTurnRefresh {
 public:
  NextTurnRefresh(QObject& owner, std::function<void()> refresh) : owner_(owner), refresh_(std::move(refresh)) {}
  NextTurnRefresh(const NextTurnRefresh&) = delete;
  NextTurnRefresh& operator=(const NextTurnRefresh&) = delete;

  // Asks for the refresh; more asks before it runs add nothing.
  void schedule();
  bool isScheduled() const { return isScheduled_; }

 private:
  QObject& owner_;
  std::function<void()> refresh_;
  bool isScheduled_ = false;
};

}  // namespace vorna

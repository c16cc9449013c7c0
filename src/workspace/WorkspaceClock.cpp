#include "workspace/WorkspaceClock.hpp"

#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace vorna {

namespace {

// Owns one QTimer, a child of the timer's owner. On destruction the timer is stopped and cut
// off from its function at once, and deleted later: the handle may be destroyed from inside
// the timer's own timeout, where deleting the timer itself is not safe. Should the event loop
// not run again, the owner deletes it.
class QtWorkspaceTimer final : public WorkspaceTimer {
 public:
  QtWorkspaceTimer(QObject& owner, std::chrono::milliseconds interval, bool singleShot, std::function<void()> function)
      : timer_(new QTimer(&owner)) {
    timer_->setTimerType(Qt::PreciseTimer);
    timer_->setSingleShot(singleShot);
    timer_->setInterval(std::max(interval, std::chrono::milliseconds(1)));
    QObject::connect(timer_, &QTimer::timeout, timer_, std::move(function));
    timer_->start();
  }

  ~QtWorkspaceTimer() override {
    if (!timer_) return;
    timer_->stop();
    timer_->disconnect();
    timer_->deleteLater();
  }

  QtWorkspaceTimer(const QtWorkspaceTimer&) = delete;
  QtWorkspaceTimer& operator=(const QtWorkspaceTimer&) = delete;

 private:
  QPointer<QTimer> timer_;
};

}  // namespace

WorkspaceClock::TimePoint SteadyWorkspaceClock::now() const { return std::chrono::steady_clock::now(); }

std::unique_ptr<WorkspaceTimer> SteadyWorkspaceClock::startRepeating(QObject& owner, std::chrono::milliseconds interval,
                                                                     std::function<void()> tick) {
  return std::make_unique<QtWorkspaceTimer>(owner, interval, false, std::move(tick));
}

std::unique_ptr<WorkspaceTimer> SteadyWorkspaceClock::startOneShot(QObject& owner, std::chrono::milliseconds delay,
                                                                   std::function<void()> fire) {
  return std::make_unique<QtWorkspaceTimer>(owner, delay, true, std::move(fire));
}

}  // namespace vorna

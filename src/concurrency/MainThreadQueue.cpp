#include "concurrency/MainThreadQueue.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <mutex>

namespace vorna {

struct MainThreadQueue::Handle::Inbox {
  std::mutex lock;
  // Guarded by lock; null once the queue has gone. Events posted to it are delivered on the
  // main thread, where it lives.
  QObject* context = nullptr;
  // Main thread only: whether the queue exists, and how many of its functions are running.
  bool open = true;
  int delivering = 0;

  void deliver(const std::function<void()>& function) {
    if (!open) return;
    ++delivering;
    struct Leave {
      Inbox& inbox;
      ~Leave() { --inbox.delivering; }
    } leave{*this};
    function();
  }
};

void MainThreadQueue::Handle::post(std::function<void()> function) const {
  std::lock_guard guard(inbox_->lock);
  if (inbox_->context == nullptr) return;
  QMetaObject::invokeMethod(
      inbox_->context, [inbox = inbox_, function = std::move(function)] { inbox->deliver(function); },
      Qt::QueuedConnection);
}

MainThreadQueue::MainThreadQueue() : handle_(std::make_shared<Handle::Inbox>()) {
  auto* context = new QObject();
  // The context lives on the main thread, so queued functions run there.
  if (QCoreApplication* app = QCoreApplication::instance()) context->moveToThread(app->thread());
  handle_.inbox_->context = context;
}

MainThreadQueue::~MainThreadQueue() {
  Handle::Inbox& inbox = *handle_.inbox_;
  QObject* context = nullptr;
  {
    std::lock_guard guard(inbox.lock);
    context = std::exchange(inbox.context, nullptr);
  }
  inbox.open = false;
  // Deleting the context drops what is still posted to it (and its future watchers). From
  // within one of its own deliveries it is deleted by the event loop instead; what is delivered
  // before then finds the queue closed.
  if (inbox.delivering > 0 && QCoreApplication::instance() != nullptr) {
    context->deleteLater();
  } else {
    delete context;
  }
}

QObject* MainThreadQueue::context() const { return handle_.inbox_->context; }

void MainThreadQueue::Handle::deliver(const std::function<void()>& function) const { inbox_->deliver(function); }

}  // namespace vorna

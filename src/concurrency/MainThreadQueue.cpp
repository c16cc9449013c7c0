#include "concurrency/MainThreadQueue.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <mutex>
#include <set>
#include <vector>

namespace vorna {

namespace {

// The contexts of the queues, until each is deleted.
std::mutex contextsLock;
std::set<QObject*>& liveContexts() {
  static std::set<QObject*> contexts;
  return contexts;
}

// The application that `dropUndeliveredFunctions` is registered with.
const QCoreApplication* routineFor = nullptr;

// Run as the application ends (a post routine), before it deletes the events still posted.
// It deletes them holding the lock that posting takes, so a function whose destruction posts
// (a promise dropped unfinished tells its future's watchers) would wait for that lock for
// ever, and the process would never end. A function posted after the event loop stopped - a
// camera closing as the window went - is therefore destroyed here, where posting works. What
// it holds may hold a queue, which then goes with it.
void dropUndeliveredFunctions() {
  routineFor = nullptr;
  for (int pass = 0; pass < 3; ++pass) {
    std::vector<QPointer<QObject>> contexts;
    {
      std::lock_guard guard(contextsLock);
      contexts.assign(liveContexts().begin(), liveContexts().end());
    }
    for (const QPointer<QObject>& context : contexts) {
      if (context) QCoreApplication::removePostedEvents(context);
    }
  }
}

}  // namespace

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
  if (QCoreApplication* app = QCoreApplication::instance()) {
    context->moveToThread(app->thread());
    if (routineFor != app) {
      qAddPostRoutine(dropUndeliveredFunctions);
      routineFor = app;
    }
  }
  {
    std::lock_guard guard(contextsLock);
    liveContexts().insert(context);
  }
  QObject::connect(context, &QObject::destroyed, [context] {
    std::lock_guard guard(contextsLock);
    liveContexts().erase(context);
  });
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

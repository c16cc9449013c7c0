#include "capture/MainThreadQueue.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>

namespace vorna {

MainThreadQueue::MainThreadQueue() : context_(std::make_unique<QObject>()) {
  // The context lives on the main thread, so queued functions run there.
  if (QCoreApplication* app = QCoreApplication::instance()) context_->moveToThread(app->thread());
}

// Destroying the context drops the functions still posted to it.
MainThreadQueue::~MainThreadQueue() = default;

void MainThreadQueue::post(std::function<void()> function) const {
  QMetaObject::invokeMethod(context_.get(), std::move(function), Qt::QueuedConnection);
}

}  // namespace vorna

#include "export/ExportRenderTask.hpp"

#include <QMetaObject>
#include <QObject>
#include <coroutine>
#include <exception>
#include <thread>

namespace vorna {

namespace {

// The awaitable of one render on its own thread. The worker posts every progress report and
// finally the resumption of the awaiting coroutine to `context`, which lives on the awaiting
// thread: Qt delivers queued calls to one object in the order they were posted.
struct WorkerRender {
  const ExportRenderer& renderer;
  ExportRenderRequest request;
  ExportProgress progress;
  std::stop_token stop;
  QObject* context;
  std::exception_ptr failure;      // written by the worker before it posts the resumption
  std::filesystem::path exported;  // likewise
  std::thread worker;

  bool await_ready() const noexcept { return false; }

  void await_suspend(std::coroutine_handle<> awaiting) {
    worker = std::thread([this, awaiting] {
      const ExportProgress report = [this](std::int64_t completed, std::int64_t total) {
        if (!progress) return;
        QMetaObject::invokeMethod(
            context, [callback = progress, completed, total] { callback(completed, total); }, Qt::QueuedConnection);
      };
      try {
        exported = renderer.render(request, report, stop);
      } catch (...) {
        failure = std::current_exception();
      }
      QMetaObject::invokeMethod(
          context, [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
    });
  }

  std::filesystem::path await_resume() {
    worker.join();
    if (failure) std::rethrow_exception(failure);
    return exported;
  }
};

// What the coroutine awaits: a handle on the render, which stays in the coroutine's frame.
struct WorkerRenderAwaiter {
  WorkerRender* render;
  bool await_ready() const noexcept { return false; }
  void await_suspend(std::coroutine_handle<> awaiting) { render->await_suspend(awaiting); }
  std::filesystem::path await_resume() { return render->await_resume(); }
};

}  // namespace

QCoro::Task<std::filesystem::path> renderOnWorkerThread(const ExportRenderer& renderer, ExportRenderRequest request,
                                                        ExportProgress progress, std::stop_token stop) {
  QObject context;
  WorkerRender render{renderer, std::move(request), std::move(progress), std::move(stop), &context, {}, {}, {}};
  co_return co_await WorkerRenderAwaiter{&render};
}

}  // namespace vorna

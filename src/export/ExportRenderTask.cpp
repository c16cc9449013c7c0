#include "export/ExportRenderTask.hpp"

#include <coroutine>
#include <exception>
#include <thread>

#include "concurrency/MainThreadQueue.hpp"

namespace vorna {

namespace {

// The awaitable of one render on its own thread. The worker posts every progress report and
// finally the resumption of the awaiting coroutine into the task's own main-thread queue,
// which delivers them in the order they were posted.
struct WorkerRender {
  const ExportRenderer& renderer;
  ExportRenderRequest request;
  ExportProgress progress;
  std::stop_token stop;
  const MainThreadQueue& mainThread;
  std::exception_ptr failure;      // written by the worker before it posts the resumption
  std::filesystem::path exported;  // likewise
  std::thread worker;

  bool await_ready() const noexcept { return false; }

  void await_suspend(std::coroutine_handle<> awaiting) {
    worker = std::thread([this, awaiting] {
      const ExportProgress report = [this](std::int64_t completed, std::int64_t total) {
        if (!progress) return;
        mainThread.post([callback = progress, completed, total] { callback(completed, total); });
      };
      try {
        exported = renderer.render(request, report, stop);
      } catch (...) {
        failure = std::current_exception();
      }
      mainThread.post([awaiting] { awaiting.resume(); });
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
  const MainThreadQueue mainThread;
  WorkerRender render{renderer, std::move(request), std::move(progress), std::move(stop), mainThread, {}, {}, {}};
  co_return co_await WorkerRenderAwaiter{&render};
}

}  // namespace vorna

#include "capture/x11/X11ScreenCaptureStream.hpp"

#include <chrono>
#include <utility>
#include <variant>

#include "capture/FrameBufferPool.hpp"
#include "capture/x11/ScreenGrabber.hpp"
#include "concurrency/ThreadPriority.hpp"

namespace vorna::x11 {

X11ScreenCaptureStream::X11ScreenCaptureStream(const std::optional<std::string>& displayName,
                                               const ScreenContentFilter& filter,
                                               const ScreenStreamConfiguration& configuration,
                                               ScreenStreamHandlers handlers)
    : handlers_(std::move(handlers)), initial_{filter, configuration} {
  // Set up on the caller's thread, so that a start failure is the caller's exception; the
  // grabber then belongs to the stream's thread alone.
  grabber_ = std::make_unique<ScreenGrabber>(displayName);
  grabber_->setTarget(filter);
  thread_ = std::jthread([this](std::stop_token stopToken) { run(std::move(stopToken)); });
}

X11ScreenCaptureStream::~X11ScreenCaptureStream() { stop(); }

void X11ScreenCaptureStream::update(const ScreenContentFilter& filter, const ScreenStreamConfiguration& configuration) {
  {
    std::lock_guard lock(lock_);
    pending_ = Settings{filter, configuration};
  }
  wake_.notify_all();
}

void X11ScreenCaptureStream::stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  wake_.notify_all();
  thread_.join();
}

void X11ScreenCaptureStream::run(std::stop_token stopToken) {
  using Clock = std::chrono::steady_clock;
  // A grab that waits for a processor behind other work misses its tick, and the frame is lost.
  nameCurrentThread("screen-grab");
  raiseThreadPriority(ThreadPriority::capture);
  Settings current = initial_;
  auto pool = std::make_unique<FrameBufferPool>(current.configuration.queueDepth);
  // The tick being grabbed: on the intervals from the frame time origin (the take's start), so
  // that every frame is stamped near the interval it fills; the first one at once.
  const auto intervalOf = [](const Settings& settings) {
    return std::chrono::microseconds(
        std::max<std::int64_t>(1, settings.configuration.minimumFrameIntervalMicroseconds));
  };
  auto deadline = Clock::now();
  if (const auto origin = current.configuration.frameTimeOrigin) {
    // MediaClock and the steady clock are both the monotonic clock.
    const auto interval = intervalOf(current);
    const auto start = Clock::time_point(std::chrono::microseconds(*origin));
    if (deadline > start) deadline = start + ((deadline - start) / interval) * interval;
  }
  const auto stopWith = [&](const std::string& message) {
    if (handlers_.onStopped) handlers_.onStopped(message.empty() ? "Screen capture stopped unexpectedly." : message);
  };

  while (!stopToken.stop_requested()) {
    std::optional<Settings> next;
    {
      std::lock_guard lock(lock_);
      next.swap(pending_);
    }
    if (next) {
      if (!(next->filter == current.filter)) {
        try {
          grabber_->setTarget(next->filter);
        } catch (const ScreenCaptureStreamError& error) {
          stopWith(error.message());
          return;
        }
      }
      if (next->configuration.queueDepth != current.configuration.queueDepth) {
        pool = std::make_unique<FrameBufferPool>(next->configuration.queueDepth);
      }
      current = *next;
    }

    const std::int64_t droppedBefore = pool->droppedCount();
    ScreenGrabber::Result result = grabber_->grab(*pool, current.configuration);
    dropped_ += pool->droppedCount() - droppedBefore;
    if (auto* stopped = std::get_if<ScreenGrabber::Stopped>(&result)) {
      stopWith(stopped->message);
      return;
    }
    if (auto* frame = std::get_if<ScreenFrame>(&result)) {
      if (handlers_.onFrame) handlers_.onFrame(std::move(*frame));
    }

    // A tick whose time is more than half an interval gone when the grab before it ends is
    // passed over and counted: grabbed now, it would be stamped in the next one's interval.
    // The next tick that can still be grabbed in time runs, at once when its time has come.
    const auto interval = intervalOf(current);
    deadline += interval;
    const auto now = Clock::now();
    if (now >= deadline + interval / 2) {
      const auto passed = (now - deadline + interval / 2) / interval;
      late_ += passed;
      deadline += passed * interval;
    }
    std::unique_lock lock(lock_);
    wake_.wait_until(lock, stopToken, deadline, [&] { return pending_.has_value(); });
  }
}

std::unique_ptr<ScreenCaptureStream> X11ScreenCaptureStreamFactory::start(
    const ScreenContentFilter& filter, const ScreenStreamConfiguration& configuration, ScreenStreamHandlers handlers) {
  return std::make_unique<X11ScreenCaptureStream>(displayName_, filter, configuration, std::move(handlers));
}

}  // namespace vorna::x11

#include "capture/x11/X11ScreenCaptureStream.hpp"

#include <chrono>
#include <utility>
#include <variant>

#include "capture/FrameBufferPool.hpp"
#include "capture/x11/GrabTicks.hpp"
#include "capture/x11/ScreenGrabber.hpp"
#include "capture/x11/ScreenGrabberReserve.hpp"
#include "concurrency/ThreadPriority.hpp"

namespace vorna::x11 {

X11ScreenCaptureStream::X11ScreenCaptureStream(const std::optional<std::string>& displayName,
                                               const ScreenContentFilter& filter,
                                               const ScreenStreamConfiguration& configuration,
                                               ScreenStreamHandlers handlers,
                                               std::shared_ptr<ScreenGrabberReserve> reserve)
    : handlers_(std::move(handlers)), reserve_(std::move(reserve)), initial_{filter, configuration} {
  // Set up on the caller's thread, so that a start failure is the caller's exception; the
  // grabber then belongs to the stream's thread alone.
  if (reserve_) grabber_ = reserve_->take(filter);
  if (!grabber_) grabber_ = std::make_unique<ScreenGrabber>(displayName);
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
  // The thread is gone: the grabber is this thread's now.
  if (reserve_ && grabber_ && lastTarget_ && !stoppedOnItsOwn_) {
    grabber_->releaseTarget();
    reserve_->keep(std::move(grabber_), *lastTarget_);
  }
}

void X11ScreenCaptureStream::run(std::stop_token stopToken) {
  using Clock = std::chrono::steady_clock;
  // A grab that waits for a processor behind other work misses its tick, and the frame is lost.
  nameCurrentThread("screen-grab");
  raiseThreadPriority(ThreadPriority::capture);
  Settings current = initial_;
  auto pool = std::make_unique<FrameBufferPool>(current.configuration.queueDepth);
  // The ticks are on the intervals from the frame time origin (the take's start), so that every
  // frame is stamped in the interval it fills; the first one runs at once.
  const auto intervalOf = [](const Settings& settings) {
    return std::chrono::microseconds(
        std::max<std::int64_t>(1, settings.configuration.minimumFrameIntervalMicroseconds));
  };
  lastTarget_ = current.filter;
  const auto stopWith = [&](const std::string& message) {
    stoppedOnItsOwn_ = true;
    if (handlers_.onStopped) handlers_.onStopped(message.empty() ? "Screen capture stopped unexpectedly." : message);
  };

  // One grab before the first tick, its picture let go: the shared memory, the server's side of
  // it and the first buffer are touched for the first time here, which at a large size takes
  // several intervals, and the ticks after the first picture would be missed instead.
  {
    const ScreenGrabber::Result warmUp = grabber_->grab(*pool, current.configuration);
    if (const auto* stopped = std::get_if<ScreenGrabber::Stopped>(&warmUp)) {
      stopWith(stopped->message);
      return;
    }
  }
  std::optional<GrabTicks::TimePoint> origin;
  if (const auto start = current.configuration.frameTimeOrigin) {
    // MediaClock and the steady clock are both the monotonic clock.
    origin = GrabTicks::TimePoint(std::chrono::microseconds(*start));
  }
  auto tick = GrabTicks::first(Clock::now(), intervalOf(current), origin ? &*origin : nullptr);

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
          lastTarget_ = next->filter;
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
    const auto interval = intervalOf(current);
    if (auto* frame = std::get_if<ScreenFrame>(&result)) {
      const auto micros = [](GrabTicks::TimePoint t) {
        return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
      };
      frame->image.setTimestamp(GrabTicks::stamp(micros(tick), interval.count(), frame->image.timestamp()));
      if (handlers_.onFrame) handlers_.onFrame(std::move(*frame));
    }

    // The newest tick whose time has come runs at once; older ones are passed over and counted.
    const GrabTicks::Next following = GrabTicks::next(tick, interval, Clock::now());
    late_ += following.passedOver;
    tick = following.tick;
    std::unique_lock lock(lock_);
    wake_.wait_until(lock, stopToken, tick, [&] { return pending_.has_value(); });
  }
}

std::unique_ptr<ScreenCaptureStream> X11ScreenCaptureStreamFactory::start(
    const ScreenContentFilter& filter, const ScreenStreamConfiguration& configuration, ScreenStreamHandlers handlers) {
  return std::make_unique<X11ScreenCaptureStream>(displayName_, filter, configuration, std::move(handlers), reserve_);
}

X11ScreenCaptureStreamFactory::X11ScreenCaptureStreamFactory(std::optional<std::string> displayName,
                                                             std::shared_ptr<ScreenGrabberReserve> reserve)
    : displayName_(std::move(displayName)),
      reserve_(reserve ? std::move(reserve) : std::make_shared<ScreenGrabberReserve>()) {}

}  // namespace vorna::x11

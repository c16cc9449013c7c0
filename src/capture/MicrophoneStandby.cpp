#include "capture/MicrophoneStandby.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "concurrency/SerialTaskQueue.hpp"
#include "media/MediaClock.hpp"

namespace vorna {

// One kept stream and what it remembers. `stream` is opened, stopped and released on the
// standby's thread only; the rest is guarded by `lock`, which the stream's thread takes for
// every run it delivers (the leases' handlers run with it held, one call at a time).
struct MicrophoneStandby::Running {
  explicit Running(std::string microphoneID) : id(std::move(microphoneID)) {}

  const std::string id;
  std::mutex lock;
  std::condition_variable changed;
  std::deque<AudioSamples> recent;
  std::int64_t recentFrames = 0;
  std::int64_t capturedUpTo = 0;  // media clock: the end of the last run
  std::vector<const MicrophoneStreamHandlers*> attached;
  int leases = 0;  // leases not released yet
  bool failed = false;
  std::optional<std::string> failureText;
  std::unique_ptr<MicrophoneStream> stream;

  MicrophoneStreamHandlers handlers() {
    return {.onSamples = [this](const AudioSamples& samples) { deliver(samples); },
            .onFailed =
                [this](std::optional<std::string> text) {
                  std::lock_guard guard(lock);
                  failed = true;
                  failureText = text;
                  for (const MicrophoneStreamHandlers* lease : attached)
                    if (lease->onFailed) lease->onFailed(text);
                  changed.notify_all();
                },
            .onSuspended =
                [this] {
                  std::lock_guard guard(lock);
                  for (const MicrophoneStreamHandlers* lease : attached)
                    if (lease->onSuspended) lease->onSuspended();
                }};
  }

  void deliver(const AudioSamples& samples) {
    const int rate = samples.format().sampleRate;
    if (rate <= 0 || samples.frameCount() <= 0) return;
    std::lock_guard guard(lock);
    recent.push_back(samples);
    recentFrames += samples.frameCount();
    const std::int64_t kept = kKept.count() * rate / 1000;
    while (recent.size() > 1 && recentFrames - recent.front().frameCount() >= kept) {
      recentFrames -= recent.front().frameCount();
      recent.pop_front();
    }
    capturedUpTo = samples.timestamp() + static_cast<std::int64_t>(samples.frameCount()) * 1'000'000 / rate;
    for (const MicrophoneStreamHandlers* lease : attached)
      if (lease->onSamples) lease->onSamples(samples);
    changed.notify_all();
  }

  // Stops and releases the stream (the standby's thread).
  void close() {
    if (!stream) return;
    stream->stop();
    stream.reset();
  }
};

struct MicrophoneStandby::State {
  explicit State(Opener opener) : open(std::move(opener)) {}

  const Opener open;
  std::mutex lock;
  // Guarded by lock:
  SerialTaskQueue* queue = nullptr;  // none once the standby goes
  std::optional<std::string> wanted;
  std::uint64_t wantedBy = 0;  // the hold that wants it
  std::uint64_t holds = 0;     // holds made so far
  std::shared_ptr<Running> current;
  std::vector<std::shared_ptr<Running>> retired;  // closed once no lease uses them
};

namespace {

using State = MicrophoneStandby::State;
using Running = MicrophoneStandby::Running;

// Brings the kept streams in step with what is wanted: on the standby's thread.
void apply(const std::shared_ptr<State>& state) {
  std::optional<std::string> wanted;
  std::vector<std::shared_ptr<Running>> closing;
  {
    std::lock_guard guard(state->lock);
    wanted = state->wanted;
    std::shared_ptr<Running>& current = state->current;
    if (current) {
      bool failed = false;
      {
        std::lock_guard running(current->lock);
        failed = current->failed;
      }
      if (failed || current->id != wanted) state->retired.push_back(std::exchange(current, nullptr));
    }
    std::erase_if(state->retired, [&](const std::shared_ptr<Running>& running) {
      std::lock_guard guard(running->lock);
      if (running->leases > 0) return false;
      closing.push_back(running);
      return true;
    });
    if (current) wanted.reset();  // nothing to open
  }
  for (const std::shared_ptr<Running>& running : closing) running->close();
  if (!wanted) return;

  auto running = std::make_shared<Running>(*wanted);
  try {
    running->stream = state->open(*wanted, running->handlers());
    running->stream->start();
  } catch (const std::exception&) {
    // No stream to keep: a take opens one of its own, as without a standby.
    running->close();
    return;
  }
  {
    std::lock_guard guard(state->lock);
    if (state->wanted == running->id && !state->current) {
      state->current = std::move(running);
      return;
    }
  }
  running->close();  // no longer wanted
}

void post(const std::shared_ptr<State>& state) {
  std::lock_guard guard(state->lock);
  if (state->queue) state->queue->run([state] { apply(state); });
}

}  // namespace

class MicrophoneStandby::Hold final : public MicrophoneHold {
 public:
  Hold(std::shared_ptr<State> state, std::uint64_t number) : state_(std::move(state)), number_(number) {}
  ~Hold() override {
    {
      std::lock_guard guard(state_->lock);
      if (state_->wantedBy != number_) return;
      state_->wanted.reset();
    }
    post(state_);
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  const std::shared_ptr<State> state_;
  const std::uint64_t number_;
};

class MicrophoneStandby::Lease final : public MicrophoneStream {
 public:
  Lease(std::shared_ptr<State> state, std::shared_ptr<Running> running, MicrophoneStreamHandlers handlers)
      : state_(std::move(state)), running_(std::move(running)), handlers_(std::move(handlers)) {}
  ~Lease() override {
    {
      std::lock_guard guard(running_->lock);
      detach();
      --running_->leases;
    }
    post(state_);
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  void start() override {
    std::lock_guard guard(running_->lock);
    if (started_) return;
    started_ = true;
    if (running_->failed) {
      if (handlers_.onFailed) handlers_.onFailed(running_->failureText);
      return;
    }
    // What was captured before the start: the writer keeps what lies on the take's timeline.
    if (handlers_.onSamples) {
      for (const AudioSamples& samples : running_->recent) handlers_.onSamples(samples);
    }
    running_->attached.push_back(&handlers_);
  }

  void stop() override {
    std::unique_lock guard(running_->lock);
    if (!attached()) return;
    // What was captured up to now is still on its way from the sound server.
    const std::int64_t asked = MediaClock::nowMicroseconds();
    running_->changed.wait_for(guard, kDrainTimeout,
                               [&] { return running_->failed || running_->capturedUpTo >= asked; });
    detach();
  }

 private:
  bool attached() const {
    return std::find(running_->attached.begin(), running_->attached.end(), &handlers_) != running_->attached.end();
  }
  void detach() { std::erase(running_->attached, &handlers_); }

  const std::shared_ptr<State> state_;
  const std::shared_ptr<Running> running_;
  const MicrophoneStreamHandlers handlers_;
  bool started_ = false;  // guarded by the running stream's lock
};

MicrophoneStandby::MicrophoneStandby(Opener open)
    : state_(std::make_shared<State>(std::move(open))), queue_(std::make_unique<SerialTaskQueue>()) {
  state_->queue = queue_.get();
}

MicrophoneStandby::~MicrophoneStandby() {
  {
    std::lock_guard guard(state_->lock);
    state_->queue = nullptr;
    state_->wanted.reset();
  }
  queue_.reset();  // runs what was asked, then joins
  std::vector<std::shared_ptr<Running>> kept = std::move(state_->retired);
  if (state_->current) kept.push_back(std::move(state_->current));
  for (const std::shared_ptr<Running>& running : kept) running->close();
}

std::unique_ptr<MicrophoneHold> MicrophoneStandby::hold(const std::string& microphoneID) {
  std::uint64_t number = 0;
  {
    std::lock_guard guard(state_->lock);
    number = ++state_->holds;
    state_->wanted = microphoneID;
    state_->wantedBy = number;
  }
  post(state_);
  return std::make_unique<Hold>(state_, number);
}

std::unique_ptr<MicrophoneStream> MicrophoneStandby::lease(const std::string& microphoneID,
                                                           MicrophoneStreamHandlers handlers) {
  std::shared_ptr<Running> running;
  {
    std::lock_guard guard(state_->lock);
    running = state_->current;
  }
  if (!running || running->id != microphoneID) return nullptr;
  {
    std::lock_guard guard(running->lock);
    if (running->failed) {
      running.reset();
    } else {
      ++running->leases;
    }
  }
  if (!running) {
    post(state_);  // opened again for the next take
    return nullptr;
  }
  return std::make_unique<Lease>(state_, std::move(running), std::move(handlers));
}

bool MicrophoneStandby::isDelivering(const std::string& microphoneID) const {
  std::shared_ptr<Running> running;
  {
    std::lock_guard guard(state_->lock);
    running = state_->current;
  }
  if (!running || running->id != microphoneID) return false;
  std::lock_guard guard(running->lock);
  return !running->failed && !running->recent.empty();
}

}  // namespace vorna

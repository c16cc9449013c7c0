#include "capture/MicrophoneStandby.hpp"

#include <QPromise>
#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "capture/AudioTimelinePlacement.hpp"
#include "capture/StopDrain.hpp"
#include "concurrency/Promises.hpp"
#include "concurrency/SerialTaskQueue.hpp"
#include "media/MediaClock.hpp"

namespace vorna {

// One kept stream and what it remembers. `stream` is opened, stopped and released on the
// standby's thread only; the rest is guarded by `lock`, which the stream's thread takes for
// every run it delivers (the attached leases' handlers run with it held, one call at a time).
// `sounded` and `failedOut` are told with the lock released: they take the standby's lock,
// which is always taken before this one.
struct MicrophoneStandby::Running {
  using Told = std::function<void(Running&)>;
  Running(std::string microphoneID, Told onSounded, Told onFailed)
      : id(std::move(microphoneID)), sounded(std::move(onSounded)), failedOut(std::move(onFailed)) {}

  const std::string id;
  const Told sounded;    // after the first run
  const Told failedOut;  // after the failure
  std::mutex lock;
  std::condition_variable changed;
  std::deque<AudioSamples> recent;
  std::int64_t recentFrames = 0;
  std::uint64_t delivered = 0;               // runs delivered so far: the last one's number, counting from 1
  std::int64_t capturedUpTo = 0;             // media clock: the end of the last run
  std::int64_t arrivalDelay = 0;             // microseconds: the longest a run's first sound took to come
  std::chrono::microseconds longestHeld{0};  // the stream's, once it is open
  bool suspended = false;                    // since the last run
  std::vector<const MicrophoneStreamHandlers*> attached;
  int leases = 0;  // leases not released yet
  bool failed = false;
  std::optional<std::string> failureText;
  std::unique_ptr<MicrophoneStream> stream;

  MicrophoneStreamHandlers handlers() {
    return {.onSamples = [this](const AudioSamples& samples) { deliver(samples); },
            .onFailed =
                [this](std::optional<std::string> text) {
                  {
                    std::lock_guard guard(lock);
                    failed = true;
                    failureText = text;
                    for (const MicrophoneStreamHandlers* lease : attached)
                      if (lease->onFailed) lease->onFailed(text);
                    changed.notify_all();
                  }
                  failedOut(*this);
                },
            .onSuspended =
                [this] {
                  std::lock_guard guard(lock);
                  suspended = true;
                  changed.notify_all();
                  for (const MicrophoneStreamHandlers* lease : attached)
                    if (lease->onSuspended) lease->onSuspended();
                }};
  }

  void deliver(const AudioSamples& samples) {
    const int rate = samples.format().sampleRate;
    if (rate <= 0 || samples.frameCount() <= 0) return;
    bool first = false;
    {
      std::lock_guard guard(lock);
      recent.push_back(samples);
      recentFrames += samples.frameCount();
      const std::int64_t kept = kKept.count() * rate / 1000;
      while (recent.size() > 1 && recentFrames - recent.front().frameCount() >= kept) {
        recentFrames -= recent.front().frameCount();
        recent.pop_front();
      }
      first = delivered++ == 0;
      arrivalDelay = std::max(arrivalDelay, MediaClock::nowMicroseconds() - samples.timestamp());
      suspended = false;
      capturedUpTo = samples.timestamp() + static_cast<std::int64_t>(samples.frameCount()) * 1'000'000 / rate;
      for (const MicrophoneStreamHandlers* lease : attached)
        if (lease->onSamples) lease->onSamples(samples);
      changed.notify_all();
    }
    if (first) sounded(*this);
  }

  // Whether it has delivered sound and not failed (its lock held).
  bool isDelivering() const { return !failed && delivered > 0; }

  // The remembered runs numbered `from` and later (its lock held). Runs older than what is
  // remembered are gone.
  std::vector<AudioSamples> runsFrom(std::uint64_t from) const {
    const std::uint64_t firstKept = delivered - recent.size() + 1;
    const std::size_t skip = from > firstKept ? static_cast<std::size_t>(from - firstKept) : 0;
    if (skip >= recent.size()) return {};
    return {recent.begin() + static_cast<std::ptrdiff_t>(skip), recent.end()};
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
  std::condition_variable changed;   // something was posted, or the standby goes
  SerialTaskQueue* queue = nullptr;  // none once the standby goes
  std::uint64_t posts = 0;           // requests posted so far
  std::optional<std::string> wanted;
  std::uint64_t wantedBy = 0;  // the hold that wants it
  std::uint64_t holds = 0;     // holds made so far
  std::shared_ptr<Running> current;
  std::vector<std::shared_ptr<Running>> retired;  // closed once no lease uses them
  // The wanted stream's last opening, and whether that attempt or its stream failed.
  std::optional<std::chrono::steady_clock::time_point> openedAt;
  bool openFailed = false;
  // The wanting hold's `delivering` futures not finished yet.
  std::vector<std::shared_ptr<QPromise<void>>> waiting;
};

namespace {

using State = MicrophoneStandby::State;
using Running = MicrophoneStandby::Running;

// Finishes what waits for the wanted stream's sound (state's lock held): everything when
// `anyway`, else once the current stream is the wanted one and delivers.
void settleWaiting(State& state, bool anyway) {
  if (state.waiting.empty()) return;
  if (!anyway) {
    if (!state.current || state.current->id != state.wanted) return;
    std::lock_guard running(state.current->lock);
    if (!state.current->isDelivering()) return;
  }
  for (const std::shared_ptr<QPromise<void>>& promise : state.waiting) promise->finish();
  state.waiting.clear();
}

void apply(const std::shared_ptr<State>& state);

void post(const std::shared_ptr<State>& state) {
  std::lock_guard guard(state->lock);
  if (!state->queue) return;
  ++state->posts;
  state->changed.notify_all();
  state->queue->run([state] { apply(state); });
}

// Waits on the standby's thread until `until`; false when something was posted meanwhile (its
// own `apply` goes on from there) or the standby goes.
bool waitQuietly(State& state, std::chrono::steady_clock::time_point until) {
  std::unique_lock guard(state.lock);
  const std::uint64_t posted = state.posts;
  return !state.changed.wait_until(guard, until, [&] { return state.posts != posted || state.queue == nullptr; });
}

std::shared_ptr<Running> makeRunning(const std::shared_ptr<State>& state, const std::string& id) {
  const std::weak_ptr<State> owner = state;
  return std::make_shared<Running>(
      id,
      [owner](Running&) {
        if (const auto held = owner.lock()) {
          std::lock_guard guard(held->lock);
          settleWaiting(*held, false);
        }
      },
      [owner](Running& running) {
        const auto held = owner.lock();
        if (!held) return;
        {
          std::lock_guard guard(held->lock);
          if (held->current.get() != &running) return;  // a retired one, or not installed yet
          held->openFailed = true;
          settleWaiting(*held, true);  // no sound from it: a take opens its own
        }
        post(held);  // opened again while it is wanted
      });
}

// Brings the kept streams in step with what is wanted: on the standby's thread.
void apply(const std::shared_ptr<State>& state) {
  while (true) {
    std::optional<std::string> wanted;
    std::optional<std::chrono::steady_clock::time_point> notBefore;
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
      if (wanted && state->openFailed && state->openedAt)
        notBefore = *state->openedAt + MicrophoneStandby::kReopenDelay;
    }
    for (const std::shared_ptr<Running>& running : closing) running->close();
    if (!wanted) return;
    if (notBefore && std::chrono::steady_clock::now() < *notBefore) {
      if (!waitQuietly(*state, *notBefore)) return;
      continue;  // still wanted: tried again
    }

    auto running = makeRunning(state, *wanted);
    bool opened = true;
    {
      std::lock_guard guard(state->lock);
      state->openedAt = std::chrono::steady_clock::now();
      state->openFailed = false;
    }
    try {
      running->stream = state->open(*wanted, running->handlers());
      {
        std::lock_guard held(running->lock);
        running->longestHeld = running->stream->longestHeld();
      }
      running->stream->start();
    } catch (const std::exception&) {
      // No stream to keep for now: a take opens one of its own, as without a standby.
      running->close();
      opened = false;
    }
    {
      std::lock_guard guard(state->lock);
      if (opened) {
        // A stream that failed before it was installed counts as an attempt that failed (one
        // that fails later finds itself installed, and asks for this again).
        std::lock_guard held(running->lock);
        opened = !running->failed;
      }
      if (!opened) {
        state->openFailed = true;
        settleWaiting(*state, true);
      } else if (state->wanted == running->id && !state->current) {
        state->current = std::move(running);
        settleWaiting(*state, false);
        return;
      }
    }
    running->close();  // failed, or no longer wanted
    if (opened) return;
    // Tried again while it is wanted.
  }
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
      state_->waiting.clear();  // cancelled
    }
    post(state_);
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

  QFuture<void> delivering() override {
    std::lock_guard guard(state_->lock);
    if (state_->wantedBy != number_) return finishedFuture();
    auto promise = startedPromise<void>();
    state_->waiting.push_back(promise);
    settleWaiting(*state_, false);
    return promise->future();
  }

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
    {
      std::lock_guard guard(running_->lock);
      if (started_) return;
      started_ = true;
    }
    // What was captured before the start, then what came while that was handed over, each
    // batch without the lock; attached (under the lock) once nothing more is left to hand.
    // The writer keeps what lies on the take's timeline.
    std::uint64_t next = 1;
    std::optional<std::string> failure;
    while (true) {
      std::vector<AudioSamples> batch;
      {
        std::lock_guard guard(running_->lock);
        if (running_->failed) {
          failure = running_->failureText;
          came_ = false;
          break;
        }
        if (handlers_.onSamples) batch = running_->runsFrom(next);
        next = running_->delivered + 1;
        if (batch.empty()) {
          running_->attached.push_back(&handlers_);
          return;
        }
      }
      for (const AudioSamples& samples : batch) handlers_.onSamples(samples);
    }
    if (handlers_.onFailed) handlers_.onFailed(failure);
  }

  bool stop() override {
    std::unique_lock guard(running_->lock);
    if (!attached()) return came_;
    // What was captured up to now is still on its way from the sound server. A take's writer
    // lays the runs end to end, and their stamps may lie up to its tolerance past the sound they
    // carry: sound stamped that much past now is waited for too, so the file ends with sound.
    const std::int64_t asked = MediaClock::nowMicroseconds() + AudioTimelinePlacement::kToleranceMicroseconds;
    came_ = StopDrain::waitUntil(
        guard, running_->changed, asked, std::chrono::microseconds(running_->arrivalDelay),
        [this] { return running_->capturedUpTo; }, [this] { return running_->failed || running_->suspended; });
    detach();
    return came_;
  }

  std::chrono::microseconds longestHeld() const override {
    std::lock_guard guard(running_->lock);
    return running_->longestHeld;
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
  bool came_ = true;      // what the first `stop` returned; guarded by the running stream's lock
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
    state_->waiting.clear();
    state_->changed.notify_all();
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
  return running->isDelivering();
}

}  // namespace vorna

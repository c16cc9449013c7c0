// The microphone kept running between takes, on the test PulseAudio daemon: a lease that
// hands the kept sound to a slow writer, a kept stream that fails while it is held, and what
// a hold's `delivering` tells.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "PrivatePulseDaemon.hpp"
#include "RecordingTestSupport.hpp"
#include "capture/pulse/PulseMicrophoneBackend.hpp"
#include "media/MediaClock.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;

// How many recording streams read `source` on the server `server` (none: the test daemon).
int recordingStreams(const std::string& source, const std::string& server = {}) {
  const std::string on = server.empty() ? "" : "-s " + server + " ";
  std::string index;
  std::istringstream sources(test::pactl(on + "list short sources"));
  for (std::string line; std::getline(sources, line);) {
    std::istringstream fields(line);
    std::string id;
    std::string name;
    fields >> id >> name;
    if (name == source) index = id;
  }
  if (index.empty()) return 0;
  int streams = 0;
  std::istringstream outputs(test::pactl(on + "list short source-outputs"));
  for (std::string line; std::getline(outputs, line);) {
    std::istringstream fields(line);
    std::string id;
    std::string from;
    fields >> id >> from;
    streams += from == index ? 1 : 0;
  }
  return streams;
}

// A microphone that can be plugged out and in again: a null sink of the test's own, with a
// tone played into it in real time, heard through its monitor under the same name each time.
class PluggableTone {
 public:
  PluggableTone() : sink_("vorna_pluggable_" + std::to_string(getpid())) { plugIn(); }
  ~PluggableTone() { plugOut(); }
  PluggableTone(const PluggableTone&) = delete;
  PluggableTone& operator=(const PluggableTone&) = delete;

  std::string source() const { return sink_ + ".monitor"; }
  void plugIn() {
    sinkModule_ = std::stoi(test::pactl("load-module module-null-sink sink_name=" + sink_ + " rate=44100 channels=2"));
    toneModule_ = std::stoi(test::pactl("load-module module-sine sink=" + sink_ + " frequency=440"));
  }
  void plugOut() {
    if (sinkModule_ < 0) return;
    test::pactl("unload-module " + std::to_string(toneModule_));
    test::pactl("unload-module " + std::to_string(sinkModule_));
    sinkModule_ = toneModule_ = -1;
  }

 private:
  std::string sink_;
  int sinkModule_ = -1;
  int toneModule_ = -1;
};

// When each run reached a handler, and the runs themselves.
struct Arrivals {
  std::mutex lock;
  std::vector<std::int64_t> at;  // media clock
  std::vector<AudioSamples> runs;

  MicrophoneStreamHandlers handlers(std::chrono::milliseconds firstRunTakes = 0ms) {
    MicrophoneStreamHandlers handlers;
    handlers.onSamples = [this, firstRunTakes](const AudioSamples& samples) {
      bool first = false;
      {
        std::lock_guard guard(lock);
        first = runs.empty();
      }
      // A writer that creates its file with the first run.
      if (first) std::this_thread::sleep_for(firstRunTakes);
      std::lock_guard guard(lock);
      at.push_back(MediaClock::nowMicroseconds());
      runs.push_back(samples);
    };
    return handlers;
  }
};

// A lease hands the writer of a take what the kept stream remembers (a second and a half)
// when it starts, and a writer is slow with its first run (it creates its file). Meanwhile the
// sound server's thread delivers on to every other lease; the slow one then gets each later
// run once, in order.
TEST(MicrophoneStandby, ALeaseHandsWhatWasKeptWithoutHoldingUpTheSoundServersThread) {
  const test::PulseRealTimeTone tone;
  pulse::PulseMicrophoneBackend backend;
  const std::unique_ptr<MicrophoneHold> hold = backend.keepReady(tone.source());
  ASSERT_TRUE(test::waitUntil([&] { return backend.standby().isDelivering(tone.source()); }, 10000));
  std::this_thread::sleep_for(1600ms);  // a second and a half remembered

  Arrivals steady;
  const std::unique_ptr<MicrophoneStream> attached = backend.open(tone.source(), steady.handlers());
  attached->start();
  Arrivals slow;
  const std::unique_ptr<MicrophoneStream> leased = backend.open(tone.source(), slow.handlers(1000ms));
  const std::int64_t began = MediaClock::nowMicroseconds();
  leased->start();  // this thread drives the lease, as a recorder's queue does
  const std::int64_t started = MediaClock::nowMicroseconds();
  std::this_thread::sleep_for(300ms);
  leased->stop();
  attached->stop();

  // The longest the attached lease went without a run while the slow one started.
  std::int64_t longestGap = 0;
  {
    std::lock_guard guard(steady.lock);
    for (std::size_t i = 1; i < steady.at.size(); ++i) {
      if (steady.at[i] < began || steady.at[i - 1] > started) continue;
      longestGap = std::max(longestGap, steady.at[i] - steady.at[i - 1]);
    }
  }
  // The slow lease got the runs the attached one got from its first one on: none lost, none
  // twice, in the same order.
  std::scoped_lock guard(slow.lock, steady.lock);
  ASSERT_GT(slow.runs.size(), 2U);
  const auto sameRun = [](const AudioSamples& a, const AudioSamples& b) {
    return a.timestamp() == b.timestamp() && a.frameCount() == b.frameCount();
  };
  const auto from = std::find_if(steady.runs.begin(), steady.runs.end(),
                                 [&](const AudioSamples& run) { return sameRun(run, slow.runs.front()); });
  ASSERT_NE(from, steady.runs.end()) << "the attached lease got the slow one's first run too";
  const auto shared = std::min<std::ptrdiff_t>(steady.runs.end() - from, static_cast<std::ptrdiff_t>(slow.runs.size()));
  const bool same = std::equal(slow.runs.begin(), slow.runs.begin() + shared, from, sameRun);
  const double kept = static_cast<double>(began - slow.runs.front().timestamp()) / 1e6;
  std::fprintf(stderr,
               "[ figures  ] the sound server's thread held up %.0f ms while the lease started (its writer took 1000 "
               "ms over the first run); the lease was handed %.2f s from before its start, then %zu runs as the "
               "other lease got them: %s\n",
               static_cast<double>(longestGap) / 1000, kept, slow.runs.size(), same ? "the same" : "not the same");
  EXPECT_LT(longestGap, 400'000) << "the other lease got runs while the slow one was handed what was kept";
  EXPECT_GT(kept, 1.45) << "what the kept stream remembers";
  EXPECT_LT(kept, 2.0);
  EXPECT_TRUE(same);
  EXPECT_EQ(shared, static_cast<std::ptrdiff_t>(slow.runs.size())) << "the slow lease stopped first";
}

// A kept stream that fails while it is held (the sound server restarted, the device plugged
// out and in again) is opened again as soon as it can be, without a take asking for it: the
// next take finds it running.
TEST(MicrophoneStandby, AKeptStreamThatFailsIsOpenedAgainWhileItIsHeld) {
  const test::TempDir dir;
  {
    SCOPED_TRACE("the device is plugged out and in again");
    PluggableTone device;
    pulse::PulseMicrophoneBackend backend;
    const std::unique_ptr<MicrophoneHold> hold = backend.keepReady(device.source());
    ASSERT_TRUE(test::waitUntil([&] { return backend.standby().isDelivering(device.source()); }, 10000));
    device.plugOut();
    ASSERT_TRUE(test::waitUntil([&] { return !backend.standby().isDelivering(device.source()); }, 5000));
    device.plugIn();
    const auto back = std::chrono::steady_clock::now();
    const bool reopened = test::waitUntil([&] { return backend.standby().isDelivering(device.source()); }, 8000);
    std::fprintf(stderr, "[ figures  ] plugged in again: the kept stream %s, %d recording stream(s) of the device\n",
                 reopened ? ("runs again after " +
                             std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - back)
                                                .count()) +
                             " ms")
                                .c_str()
                          : "is not opened again",
                 recordingStreams(device.source()));
    EXPECT_TRUE(reopened);
    EXPECT_EQ(recordingStreams(device.source()), 1);
  }
  {
    SCOPED_TRACE("the sound server restarts");
    test::PrivatePulseDaemon first(dir.path() / "a");
    ASSERT_TRUE(first.ready());
    pulse::PulseMicrophoneBackend backend(first.server());
    const std::string source = test::PrivatePulseDaemon::kSourceName;
    const std::unique_ptr<MicrophoneHold> hold = backend.keepReady(source);
    ASSERT_TRUE(test::waitUntil([&] { return backend.standby().isDelivering(source); }, 10000));
    first.kill();
    ASSERT_TRUE(test::waitUntil([&] { return !backend.standby().isDelivering(source); }, 5000));
    test::PrivatePulseDaemon again(dir.path() / "a");  // the same socket
    ASSERT_TRUE(again.ready());
    const bool reopened = test::waitUntil([&] { return backend.standby().isDelivering(source); }, 10000);
    std::fprintf(stderr, "[ figures  ] after the restart: the kept stream %s, %d recording stream(s) of the source\n",
                 reopened ? "runs again" : "is not opened again", recordingStreams(source, again.server()));
    EXPECT_TRUE(reopened);
    EXPECT_EQ(recordingStreams(source, again.server()), 1);
  }
}

// `delivering` finishes once the kept stream gives sound, at once when it cannot be opened
// (the take opens a stream of its own), and is cancelled when the hold goes first.
TEST(MicrophoneStandby, DeliveringTellsWhenTheKeptStreamGivesSoundOrCannot) {
  const test::PulseRealTimeTone tone;
  pulse::PulseMicrophoneBackend backend;
  {
    const std::unique_ptr<MicrophoneHold> hold = backend.keepReady(tone.source());
    const QFuture<void> delivering = hold->delivering();
    ASSERT_TRUE(test::waitUntil([&] { return delivering.isFinished(); }, 10000));
    EXPECT_FALSE(delivering.isCanceled());
    EXPECT_TRUE(backend.standby().isDelivering(tone.source()));
    EXPECT_TRUE(hold->delivering().isFinished()) << "asked again: at once";
  }
  {
    const std::unique_ptr<MicrophoneHold> hold = backend.keepReady("no_such_microphone");
    const QFuture<void> delivering = hold->delivering();
    ASSERT_TRUE(test::waitUntil([&] { return delivering.isFinished(); }, 10000));
    EXPECT_FALSE(delivering.isCanceled());
  }
  {
    pulse::PulseMicrophoneBackend noServer("unix:/nonexistent/vorna-no-server");
    std::unique_ptr<MicrophoneHold> hold = noServer.keepReady(tone.source());
    const QFuture<void> delivering = hold->delivering();
    ASSERT_TRUE(test::waitUntil([&] { return delivering.isFinished(); }, 10000)) << "no sound server";
    EXPECT_FALSE(delivering.isCanceled());
  }
  {
    const std::unique_ptr<MicrophoneHold> earlier = backend.keepReady(tone.source());
    const std::unique_ptr<MicrophoneHold> later = backend.keepReady("no_such_microphone");
    EXPECT_TRUE(earlier->delivering().isFinished()) << "a hold replaced by a later one waits for nothing";
    std::unique_ptr<MicrophoneHold> going = backend.keepReady(tone.source());
    const QFuture<void> delivering = going->delivering();
    going.reset();
    EXPECT_TRUE(delivering.isCanceled());
  }
}

}  // namespace
}  // namespace vorna

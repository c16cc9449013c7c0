// The threads of a take run ahead of ordinary work where the process may raise them, and stay
// as they are where it may not: the screen grab, the camera read, the microphone, and the
// encoder's thread with the threads the encoder starts from it. Each thread's nice value is
// read back from /proc, as the scheduler sees it. What the process may is set per case on the
// test's thread (capabilities belong to a thread, and a new thread takes its creator's) and in
// RLIMIT_NICE, and put back afterwards.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EventLoopWait.hpp"
#include "capture/SampleBufferAssetWriter.hpp"
#include "capture/pulse/PulseRecordStream.hpp"
#include "capture/v4l2/LibavCameraStream.hpp"
#include "capture/x11/ShareableContentReader.hpp"
#include "capture/x11/X11ScreenCaptureStream.hpp"
#include "capture/x11/XcbConnection.hpp"
#include "concurrency/ThreadPriority.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

// The nice value of every thread of this process, by thread name.
std::map<std::string, std::vector<int>> niceValuesByThreadName() {
  std::map<std::string, std::vector<int>> found;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream file(task.path() / "stat");
    std::string stat;
    if (!std::getline(file, stat)) continue;  // the thread ended meanwhile
    // "tid (name) state ppid ...": the name may hold spaces and parentheses; the nice value is
    // the 17th field after it.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 0; i < 16; ++i) fields >> field;
    int nice = 0;
    fields >> nice;
    found[stat.substr(open + 1, close - open - 1)].push_back(nice);
  }
  return found;
}

int niceOfThisThread() { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); }

// CAP_SYS_NICE in the calling thread's effective set, taken away or left, and RLIMIT_NICE's
// soft limit set, for as long as it exists.
class NicePermission {
 public:
  NicePermission(bool keepCapability, rlim_t limit) {
    ok_ = syscall(SYS_capget, &header_, saved_) == 0 && getrlimit(RLIMIT_NICE, &savedLimit_) == 0;
    if (!ok_) return;
    __user_cap_data_struct changed[2] = {saved_[0], saved_[1]};
    if (!keepCapability) changed[0].effective &= ~(1U << CAP_SYS_NICE);
    const rlimit wanted{limit, savedLimit_.rlim_max};
    ok_ = setrlimit(RLIMIT_NICE, &wanted) == 0 && syscall(SYS_capset, &header_, changed) == 0;
  }
  ~NicePermission() {
    setrlimit(RLIMIT_NICE, &savedLimit_);
    syscall(SYS_capset, &header_, saved_);
  }
  NicePermission(const NicePermission&) = delete;
  NicePermission& operator=(const NicePermission&) = delete;

  bool ok() const { return ok_; }
  static rlim_t hardLimit() {
    rlimit limit{};
    return getrlimit(RLIMIT_NICE, &limit) == 0 ? limit.rlim_max : 0;
  }
  static bool processHoldsCapability() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    return syscall(SYS_capget, &header, data) == 0 && (data[0].effective & (1U << CAP_SYS_NICE)) != 0;
  }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  rlimit savedLimit_{};
  bool ok_ = false;
};

// One take's threads, started from the calling thread: the whole display into an MPEG-4 file
// (its encoder started from the grab thread, as the recorder's is), a lavfi camera and the
// test microphone. Waits until each has delivered and the encoder has written a frame.
class TakeThreads {
 public:
  explicit TakeThreads(const std::filesystem::path& folder)
      : writer_(std::make_shared<SampleBufferAssetWriter>(folder / "screen.mp4", AssetFileType::mpeg4)) {
    auto connection = x11::XcbConnection::open();
    if (!connection) throw std::runtime_error("no X server at DISPLAY");
    const auto content = x11::readShareableContent(*connection, connection->root());
    if (!content || content->displays.empty()) throw std::runtime_error("no display");
    const ShareableDisplay display = content->displays.front();
    ScreenStreamConfiguration configuration;
    configuration.width = static_cast<int>(display.frame.width());
    configuration.height = static_cast<int>(display.frame.height());
    configuration.minimumFrameIntervalMicroseconds = 1'000'000 / 30;
    configuration.queueDepth = 6;
    ScreenStreamHandlers screenHandlers;
    screenHandlers.onFrame = [writer = writer_](ScreenFrame frame) { writer->append(std::move(frame.image)); };
    screen_ = x11::X11ScreenCaptureStreamFactory().start(ScreenContentFilter::display(display.displayID, display.frame),
                                                         configuration, std::move(screenHandlers));

    camera_ = std::make_unique<v4l2::LibavCameraStream>(
        LiveVideoInputSettings{.format = "lavfi", .url = "testsrc2=size=320x240:rate=30,realtime", .options = {}});
    CameraStreamHandlers cameraHandlers;
    cameraHandlers.onFrame = [this](VideoFrame) { cameraFrames_.fetch_add(1); };
    camera_->start(std::move(cameraHandlers));

    MicrophoneStreamHandlers microphoneHandlers;
    microphoneHandlers.onSamples = [this](const AudioSamples&) { microphoneRuns_.fetch_add(1); };
    microphone_ = pulse::PulseRecordStream::open(std::nullopt, "vorna_test_sine", std::move(microphoneHandlers));
    microphone_->start();

    delivered_ = test::runEventsUntil([this] {
      return writer_->statistics().encodedFrames > 0 && cameraFrames_.load() > 0 && microphoneRuns_.load() > 0;
    });
  }
  ~TakeThreads() {
    screen_->stop();
    camera_->stop();
    microphone_->stop();
    writer_->finish().wait();
  }
  TakeThreads(const TakeThreads&) = delete;
  TakeThreads& operator=(const TakeThreads&) = delete;

  bool delivered() const { return delivered_; }
  std::string counts() const {
    return std::to_string(writer_->statistics().encodedFrames) + " encoded, " +
           std::to_string(writer_->statistics().acceptedFrames) + " accepted, " + std::to_string(cameraFrames_.load()) +
           " camera frames, " + std::to_string(microphoneRuns_.load()) + " microphone runs";
  }

 private:
  std::shared_ptr<SampleBufferAssetWriter> writer_;
  std::unique_ptr<ScreenCaptureStream> screen_;
  std::unique_ptr<v4l2::LibavCameraStream> camera_;
  std::unique_ptr<pulse::PulseRecordStream> microphone_;
  std::atomic<int> cameraFrames_{0};
  std::atomic<int> microphoneRuns_{0};
  bool delivered_ = false;
};

class RecordingThreadPriorityTest : public test::TempDirTest {};

TEST_F(RecordingThreadPriorityTest, TakeThreadsRunAsFarAheadAsTheProcessMay) {
  const int unchanged = niceOfThisThread();
  const auto wanted = [](ThreadPriority priority) { return niceValueFor(priority); };
  struct Case {
    const char* what;
    bool keepCapability;
    rlim_t niceLimit;
    int capture;
    int encoding;
    int sound;
  };
  const Case cases[] = {
      {"with CAP_SYS_NICE: each as far as it asks", true, 0, wanted(ThreadPriority::capture),
       wanted(ThreadPriority::encoding), wanted(ThreadPriority::sound)},
      {"RLIMIT_NICE 25 alone: down to nice -5 at most", false, 25, std::max(-5, wanted(ThreadPriority::capture)),
       std::max(-5, wanted(ThreadPriority::encoding)), std::max(-5, wanted(ThreadPriority::sound))},
      {"neither: every thread as it was", false, 0, unchanged, unchanged, unchanged},
  };
  if (!NicePermission::processHoldsCapability()) GTEST_SKIP() << "the test process may not raise threads";
  ASSERT_EQ(unchanged, 0) << "the cases expect a test process at nice 0";

  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.niceLimit > NicePermission::hardLimit()) {
      // Raising the hard limit takes CAP_SYS_RESOURCE, which a container may not grant.
      std::cerr << "left out, RLIMIT_NICE's hard limit being " << NicePermission::hardLimit() << ": " << c.what << "\n";
      continue;
    }
    NicePermission permission(c.keepCapability, c.niceLimit);
    ASSERT_TRUE(permission.ok());
    std::map<std::string, std::vector<int>> nice;
    {
      const std::filesystem::path folder = dir / std::to_string(++round);
      std::filesystem::create_directories(folder);
      TakeThreads take(folder);
      ASSERT_TRUE(take.delivered()) << take.counts();
      nice = niceValuesByThreadName();
    }
    EXPECT_EQ(nice["screen-grab"], std::vector<int>{c.capture});
    EXPECT_EQ(nice["camera-read"], std::vector<int>{c.capture});
    EXPECT_EQ(nice["microphone"], std::vector<int>{c.sound});
    // The writer's thread and the threads x264 started from it, with its name and its nice value.
    const std::vector<int>& encoding = nice["video-encode"];
    EXPECT_GE(encoding.size(), 2U);
    EXPECT_EQ(encoding, std::vector<int>(encoding.size(), c.encoding));
    EXPECT_EQ(niceOfThisThread(), unchanged) << "the test's own thread is left as it was";
  }
}

}  // namespace
}  // namespace vorna

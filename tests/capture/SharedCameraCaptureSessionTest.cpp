// The shared camera session on the real libavdevice stream (lavfi test source): previews and
// recordings sharing one camera, its life in the registry, and its reports.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <vector>

#include "CameraTestSupport.hpp"
#include "RecordingTestSupport.hpp"
#include "WriterTestSupport.hpp"
#include "capture/CaptureRecordingError.hpp"
#include "capture/SharedCameraCaptureSession.hpp"
#include "capture/SharedCameraSessionRegistry.hpp"
#include "concurrency/ThreadScheduling.hpp"
#include "support/MediaProbe.hpp"
#include "support/TempDir.hpp"

namespace vorna {
namespace {

using Session = SharedCameraCaptureSession;
constexpr SourceID kSlot1 = SourceID::source1;
constexpr SourceID kSlot2 = SourceID::source2;

class SharedCameraSessionTest : public test::TempDirTest {
 protected:
  // Declared before the registry: sessions stop before the logs they call go away.
  test::FrameLog frames;
  test::ReportLog reports;
  test::LavfiCameraBackend backend;
  std::unique_ptr<SharedCameraSessionRegistry> registry = std::make_unique<SharedCameraSessionRegistry>(backend);

  SharedCameraCaptureSessionLease preview(SourceID slot, const std::string& camera = "cam") {
    return Session::acquireLease(*registry, test::cameraSource(slot, camera), frames.callback(), true);
  }
  SharedCameraCaptureSessionLease recording(SourceID slot, const std::string& camera = "cam") {
    return Session::acquireLease(*registry, test::cameraSource(slot, camera), frames.callback(), false,
                                 reports.handler());
  }
  // Waits until the session has taken `count` more frames.
  static void waitForFrames(const Session& session, int count) {
    const auto target = session.statistics().framesReceived + count;
    ASSERT_TRUE(test::waitUntil([&] { return session.statistics().framesReceived >= target; }));
  }
};

TEST_F(SharedCameraSessionTest, OneSessionFeedsTwoPreviewsAndARecording) {
  backend.add("cam", test::testPattern(320, 180));
  auto preview1 = preview(kSlot1);
  auto preview2 = preview(kSlot2);
  auto recorder = recording(kSlot1);
  ASSERT_EQ(registry->size(), 1u);
  EXPECT_EQ(preview1.session(), preview2.session());
  EXPECT_EQ(preview1.session(), recorder.session());
  EXPECT_FALSE(recorder.clientID());  // slot 1's preview already carries its live picture
  EXPECT_EQ(preview1.session()->clientCount(), 2u);

  test::await(preview1.startPreview());
  test::await(preview2.startPreview());
  const auto path = dir / "camera.mov";
  test::await(recorder.startRecording(path));
  const Session& session = *recorder.session();
  EXPECT_TRUE(session.isRunning());
  EXPECT_EQ(session.writerCount(), 1u);

  const int before1 = frames.count(kSlot1);
  const int before2 = frames.count(kSlot2);
  ASSERT_TRUE(
      test::waitUntil([&] { return frames.count(kSlot1) >= before1 + 15 && frames.count(kSlot2) >= before2 + 15; }));
  waitForFrames(session, 15);
  test::await(recorder.stopRecording());
  EXPECT_EQ(session.writerCount(), 0u);
  EXPECT_TRUE(session.isRunning());  // the previews still use it
  EXPECT_EQ(registry->size(), 1u);

  EXPECT_TRUE(frames.allOnMainThread);
  for (SourceID slot : {kSlot1, kSlot2}) {
    EXPECT_EQ(frames.last[slot].size(), QSize(320, 180));
    EXPECT_FALSE(frames.last[slot].isNull());
  }

  const test::MediaInfo info = test::probeMedia(path);
  EXPECT_EQ(test::majorBrand(path), "qt  ");
  ASSERT_TRUE(info.video);
  EXPECT_EQ(info.video->codec, "h264");
  EXPECT_EQ(info.video->width, 320);
  EXPECT_EQ(info.video->height, 180);
  EXPECT_GE(info.video->frameCount, 10);
  EXPECT_EQ(info.video->colorSpace, "smpte170m");  // camera pictures stay BT.601

  test::await(preview1.stopPreview());
  EXPECT_TRUE(session.isRunning());
  EXPECT_EQ(registry->size(), 1u);
  test::await(preview2.stopPreview());
  EXPECT_FALSE(session.isRunning());
  EXPECT_EQ(registry->size(), 0u);
  EXPECT_TRUE(reports.reports.empty());
}

TEST_F(SharedCameraSessionTest, BothSlotsRecordOneCameraWithTheirOwnLivePictures) {
  backend.add("cam", test::testPattern());
  auto recorder1 = recording(kSlot1);
  auto recorder2 = recording(kSlot2);
  EXPECT_EQ(recorder1.session(), recorder2.session());
  // No preview served either slot: each recording carries its slot's live picture.
  EXPECT_TRUE(recorder1.clientID());
  EXPECT_TRUE(recorder2.clientID());

  test::await(recorder1.startRecording(dir / "one.mov"));
  test::await(recorder2.startRecording(dir / "two.mov"));
  EXPECT_EQ(recorder1.session()->writerCount(), 2u);
  ASSERT_TRUE(test::waitUntil([&] { return frames.count(kSlot1) >= 10 && frames.count(kSlot2) >= 10; }));

  test::await(recorder1.stopRecording());
  EXPECT_TRUE(recorder2.session()->isRunning());
  EXPECT_EQ(registry->size(), 1u);
  test::await(recorder2.stopRecording());
  EXPECT_FALSE(recorder2.session()->isRunning());
  EXPECT_EQ(registry->size(), 0u);
  EXPECT_EQ(recorder2.session()->clientCount(), 0u);

  for (const char* name : {"one.mov", "two.mov"}) {
    const auto info = test::probeMedia(dir / name);
    ASSERT_TRUE(info.video) << name;
    EXPECT_GE(info.video->frameCount, 5) << name;
  }
  // After it left the registry, the camera gets a new session.
  auto again = preview(kSlot1);
  EXPECT_NE(again.session(), recorder1.session());
  EXPECT_EQ(backend.streamsMade(), 2);
  test::await(again.stopPreview());
}

TEST_F(SharedCameraSessionTest, ALeaseTakenWhileTheCameraStopsKeepsTheSessionRunningAndRegistered) {
  backend.add("cam", test::testPattern());
  auto first = preview(kSlot1);
  test::await(first.startPreview());
  const auto session = first.session();

  // The stop's camera work runs on the session's queue; its check comes back through the event
  // loop, which has not run yet when the next lease is taken.
  QFuture<void> stopping = first.stopPreview();
  auto second = preview(kSlot2);
  EXPECT_EQ(second.session(), session);
  QFuture<void> starting = second.startPreview();
  test::await(stopping);
  test::await(starting);

  EXPECT_EQ(registry->size(), 1u);
  EXPECT_EQ(registry->session("cam"), session);
  EXPECT_TRUE(session->isRunning());
  const int before = frames.count(kSlot2);
  ASSERT_TRUE(test::waitUntil([&] { return frames.count(kSlot2) >= before + 5; }));

  test::await(second.stopPreview());
  EXPECT_EQ(registry->size(), 0u);
  EXPECT_FALSE(session->isRunning());
}

TEST_F(SharedCameraSessionTest, AStoppedPreviewLeavesTheRecordingWithoutLivePictures) {
  backend.add("cam", test::testPattern());
  auto shown = preview(kSlot1);
  auto recorder = recording(kSlot1);
  test::await(shown.startPreview());
  test::await(recorder.startRecording(dir / "camera.mov"));
  test::await(shown.stopPreview());
  const Session& session = *recorder.session();
  EXPECT_TRUE(session.isRunning());  // the writer keeps it going
  EXPECT_EQ(session.clientCount(), 0u);
  test::waitUntil([] { return false; }, 200);  // let deliveries already on their way arrive
  const int shownFrames = frames.count(kSlot1);
  waitForFrames(session, 10);
  test::waitUntil([] { return false; }, 200);
  EXPECT_EQ(frames.count(kSlot1), shownFrames);

  // A lease that added no client has no preview to stop.
  EXPECT_FALSE(recorder.clientID());
  test::await(recorder.stopPreview());
  EXPECT_TRUE(session.isRunning());
  test::await(recorder.stopRecording());
  EXPECT_EQ(registry->size(), 0u);
  EXPECT_GE(test::probeMedia(dir / "camera.mov").video->frameCount, 5);
}

TEST_F(SharedCameraSessionTest, ASecondRecordingOfASlotClosesTheFirstFile) {
  backend.add("cam", test::testPattern());
  auto recorder = recording(kSlot1);
  test::await(recorder.startRecording(dir / "first.mov"));
  waitForFrames(*recorder.session(), 10);
  test::await(recorder.startRecording(dir / "second.mov"));
  EXPECT_EQ(recorder.session()->writerCount(), 1u);
  waitForFrames(*recorder.session(), 10);
  test::await(recorder.stopRecording());
  for (const char* name : {"first.mov", "second.mov"}) {
    const auto decoded = test::decodeVideoFrames(dir / name);
    EXPECT_GE(decoded.size(), 5u) << name;
  }
}

TEST_F(SharedCameraSessionTest, ColoursOfTheCameraReachPreviewsAndFiles) {
  // An orange-red YUYV picture: a wrong colour matrix shifts green by about 20 levels.
  backend.add("cam", "color=c=0xC04020:size=160x120:rate=30,format=yuyv422,realtime");
  auto recorder = recording(kSlot1);
  const auto path = dir / "colour.mov";
  test::await(recorder.startRecording(path));
  ASSERT_TRUE(test::waitUntil([&] { return frames.count(kSlot1) >= 10; }));
  test::await(recorder.stopRecording());

  const QColor shown = frames.last[kSlot1].pixelColor(80, 60);
  EXPECT_NEAR(shown.red(), 0xC0, 6);
  EXPECT_NEAR(shown.green(), 0x40, 6);
  EXPECT_NEAR(shown.blue(), 0x20, 6);
  const auto decoded = test::decodeVideoFrames(path);  // decoded with BT.601, as tagged
  ASSERT_FALSE(decoded.empty());
  const auto& last = decoded.back();
  EXPECT_NEAR(last.r(80, 60), 0xC0, 8);
  EXPECT_NEAR(last.g(80, 60), 0x40, 8);
  EXPECT_NEAR(last.b(80, 60), 0x20, 8);
}

TEST_F(SharedCameraSessionTest, ACameraThatCannotOpenFailsTheStartAndRegistersNoWriter) {
  backend.add("cam", "nosuchsource=size=64x64");
  auto recorder = recording(kSlot1);
  try {
    test::await(recorder.startRecording(dir / "never.mov"));
    FAIL() << "the start succeeded";
  } catch (const CaptureRecordingError& error) {
    EXPECT_EQ(error.errorDescription(), "Camera input could not be attached.");
  }
  EXPECT_EQ(recorder.session()->writerCount(), 0u);
  EXPECT_FALSE(recorder.session()->isRunning());
  test::await(recorder.stopRecording());
  EXPECT_EQ(registry->size(), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "never.mov"));
}

TEST_F(SharedCameraSessionTest, SourcesWithoutACameraAreUnavailable) {
  SourceDefinition noDevice = test::cameraSource(kSlot1, "x", "Studio Camera");
  noDevice.deviceID.reset();
  const SourceDefinition gone = test::cameraSource(kSlot2, "unplugged", "Desk Camera");
  for (const auto& [source, text] :
       {std::pair{noDevice, "Studio Camera is unavailable."}, std::pair{gone, "Desk Camera is unavailable."}}) {
    try {
      Session::acquireLease(*registry, source, frames.callback(), true, reports.handler());
      ADD_FAILURE() << text;
    } catch (const CaptureRecordingError& error) {
      EXPECT_EQ(error.code(), CaptureRecordingError::Code::sourceUnavailable);
      EXPECT_EQ(error.errorDescription(), text);
    }
  }
  EXPECT_EQ(registry->size(), 0u);
}

TEST_F(SharedCameraSessionTest, AStreamThatEndsIsReportedToEveryRecordingSlot) {
  backend.add("cam", "testsrc2=size=64x36:rate=30:duration=0.3,format=yuyv422,realtime");
  auto recorder1 = recording(kSlot1);
  auto recorder2 = recording(kSlot2);
  auto shown = preview(kSlot1);  // previews hear nothing
  test::await(recorder1.startRecording(dir / "one.mov"));
  test::await(recorder2.startRecording(dir / "two.mov"));
  ASSERT_TRUE(test::waitUntil([&] { return reports.reports.size() >= 2; }));
  test::waitUntil([] { return false; }, 300);
  ASSERT_EQ(reports.reports.size(), 2u);  // and no stall report follows the end
  std::set<SourceID> heard;
  for (const auto& report : reports.reports) {
    heard.insert(report.slot);
    EXPECT_EQ(report.message, "Camera capture stopped unexpectedly.");
    EXPECT_TRUE(report.onMainThread);
  }
  EXPECT_EQ(heard, (std::set<SourceID>{kSlot1, kSlot2}));
  EXPECT_FALSE(recorder1.session()->isRunning());
  // The session neither stops nor finishes anything itself: the recordings close their files.
  EXPECT_EQ(recorder1.session()->writerCount(), 2u);
  test::await(recorder1.stopRecording());
  test::await(recorder2.stopRecording());
  test::await(shown.stopPreview());
  EXPECT_EQ(registry->size(), 0u);
}

TEST_F(SharedCameraSessionTest, ACameraWithoutFramesForTwoSecondsIsInterruptedOnce) {
  // From the 10th frame on, every frame comes 3.5 s late: one stall, then frames again.
  backend.add("cam",
              "testsrc2=size=64x36:rate=30,format=yuyv422,setpts='PTS+if(gte(N,10),3.5/TB,0)',realtime=limit=10");
  auto recorder = recording(kSlot1);
  test::await(recorder.startRecording(dir / "stall.mov"));
  ASSERT_TRUE(test::waitUntil([&] { return !reports.reports.empty(); }));
  EXPECT_EQ(reports.reports[0].slot, kSlot1);
  EXPECT_EQ(reports.reports[0].message, "Camera capture was interrupted.");
  EXPECT_TRUE(reports.reports[0].onMainThread);
  const auto received = recorder.session()->statistics().framesReceived;
  waitForFrames(*recorder.session(), 5);  // frames come back
  EXPECT_GT(recorder.session()->statistics().framesReceived, received);
  EXPECT_EQ(reports.reports.size(), 1u);
  test::await(recorder.stopRecording());
}

// A camera that fell silent while only a live picture used it: a recording that starts during
// the stall hears of it, though the stall began (and was reported to no one) before.
TEST_F(SharedCameraSessionTest, ARecordingStartedDuringAStallHearsOfIt) {
  backend.add("cam", "testsrc2=size=64x36:rate=30,format=yuyv422,setpts='PTS+if(gte(N,10),6/TB,0)',realtime=limit=10");
  auto shown = preview(kSlot1);
  test::await(shown.startPreview());
  test::runEventLoopFor(3000);  // past the stall's report, which no recording heard
  auto recorder = recording(kSlot1);
  test::await(recorder.startRecording(dir / "silent.mov"));
  ASSERT_TRUE(test::waitUntil([&] { return !reports.reports.empty(); }, 2000)) << "the recording heard nothing";
  EXPECT_EQ(reports.reports[0].slot, kSlot1);
  EXPECT_EQ(reports.reports[0].message, "Camera capture was interrupted.");
  test::await(recorder.stopRecording());
  test::await(shown.stopPreview());
}

// The id of this process's thread named `name`, 0 when there is none.
int threadNamed(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string text;
    if (std::getline(comm, text) && text == name) return std::stoi(task.path().filename().string());
  }
  return 0;
}

// Keeps one thread from running, as a busy machine does: the thread is moved onto one processor
// beside busy threads that always go first (it is put in the idle scheduling class) until the
// starvation ends. The rest of the process runs on as before.
class Starvation {
 public:
  explicit Starvation(int threadId) : thread_(threadId) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    sched_getaffinity(0, sizeof allowed, &allowed);
    allowed_ = allowed;
    int cpu = 0;
    for (int i = 0; i < CPU_SETSIZE; ++i) {
      if (CPU_ISSET(i, &allowed)) cpu = i;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    for (int i = 0; i < 8; ++i) {
      busy_.emplace_back([this, one] {
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        while (running_.load(std::memory_order_relaxed)) {
        }
      });
    }
    const sched_param idle{};
    EXPECT_EQ(sched_setscheduler(thread_, SCHED_IDLE, &idle), 0);
    EXPECT_EQ(sched_setaffinity(thread_, sizeof one, &one), 0);
  }
  ~Starvation() {
    running_.store(false);
    for (auto& thread : busy_) thread.join();
    sched_setaffinity(thread_, sizeof allowed_, &allowed_);
  }

 private:
  int thread_;
  cpu_set_t allowed_{};
  std::atomic<bool> running_{true};
  std::vector<std::thread> busy_;
};

// The camera delivers on while the reading thread is kept from running for seconds: its
// pictures come late, the camera has not stopped, and a take must not end for it.
TEST_F(SharedCameraSessionTest, ACameraWhoseReadingThreadIsStarvedIsNotInterrupted) {
  backend.add("cam", test::testPattern(64, 36));
  auto recorder = recording(kSlot1);
  test::await(recorder.startRecording(dir / "starved.mov"));
  waitForFrames(*recorder.session(), 10);
  const int reader = threadNamed("camera-read");
  ASSERT_NE(reader, 0);
  const auto before = threadScheduling(reader);
  ASSERT_TRUE(before);
  {
    Starvation starved(reader);
    test::runEventLoopFor(5000);
  }
  waitForFrames(*recorder.session(), 10);  // pictures come again
  const auto waited = threadScheduling(reader)->waitedMicroseconds - before->waitedMicroseconds;
  ASSERT_GT(waited, 2'500'000) << "the reading thread was not kept from running";
  for (const auto& report : reports.reports) ADD_FAILURE() << report.message;
  test::await(recorder.stopRecording());
}

TEST_F(SharedCameraSessionTest, AWriterThatFailsIsReportedToItsOwnSlotOnly) {
  backend.add("cam", test::testPattern());
  test::writeFile(dir / "file", "not a folder");
  auto recorder1 = recording(kSlot1);
  auto recorder2 = recording(kSlot2);
  test::await(recorder1.startRecording(dir / "file" / "camera.mov"));  // cannot be created
  test::await(recorder2.startRecording(dir / "two.mov"));
  ASSERT_TRUE(test::waitUntil([&] { return !reports.reports.empty(); }));
  waitForFrames(*recorder2.session(), 10);
  ASSERT_EQ(reports.reports.size(), 1u);
  EXPECT_EQ(reports.reports[0].slot, kSlot1);
  EXPECT_EQ(reports.reports[0].message, "Not a directory") << "the system's reason";
  EXPECT_TRUE(reports.reports[0].onMainThread);
  test::await(recorder1.stopRecording());
  test::await(recorder2.stopRecording());
  EXPECT_GE(test::probeMedia(dir / "two.mov").video->frameCount, 5);
}

TEST(SharedCameraSessionReports, ReadErrorsReachEachSlotOfThatCameraWithThePlatformText) {
  test::ReportLog reports;
  test::ManualCameraBackend backend;
  SharedCameraSessionRegistry registry(backend);
  const auto ignore = [](SourceID, const QImage&) {};
  auto slot1 = Session::acquireLease(registry, test::cameraSource(kSlot1, "a"), ignore, false, reports.handler());
  auto slot2 = Session::acquireLease(registry, test::cameraSource(kSlot2, "a"), ignore, false, reports.handler());
  test::ReportLog otherReports;
  auto other = Session::acquireLease(registry, test::cameraSource(kSlot1, "b"), ignore, false, otherReports.handler());
  test::await(slot1.startRecording("/nonexistent/a1.mov"));
  test::await(slot2.startRecording("/nonexistent/a2.mov"));
  test::await(other.startRecording("/nonexistent/b.mov"));

  backend.streams.at("a")->failFromDeviceThread(std::string("No such device"));
  ASSERT_TRUE(test::waitUntil([&] { return reports.reports.size() >= 2; }));
  for (const auto& report : reports.reports) {
    EXPECT_EQ(report.message, "No such device");
    EXPECT_TRUE(report.onMainThread);
  }
  EXPECT_EQ(reports.reports[0].slot, kSlot1);
  EXPECT_EQ(reports.reports[1].slot, kSlot2);
  EXPECT_TRUE(otherReports.reports.empty());

  // Once a slot's recording has stopped, it hears nothing more.
  test::await(slot1.stopRecording());
  test::await(slot1.session()->start());
  backend.streams.at("a")->failFromDeviceThread(std::nullopt);
  ASSERT_TRUE(test::waitUntil([&] { return reports.reports.size() >= 3; }));
  EXPECT_EQ(reports.reports[2].slot, kSlot2);
  EXPECT_EQ(reports.reports[2].message, "Camera capture stopped unexpectedly.");

  test::await(slot2.stopRecording());
  test::await(other.stopRecording());
  EXPECT_EQ(registry.size(), 0u);
}

}  // namespace
}  // namespace vorna

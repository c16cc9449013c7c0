// The recording manager on the real recorders: takes that start the microphone and both slots
// and leave complete files, starts that fail and roll back, stopping order, replaced recorders
// and files, and the reports that reach the workspace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "RecordingManagerTestSupport.hpp"
#include "WriterTestSupport.hpp"
#include "capture/CapturePermissionError.hpp"
#include "capture/CaptureRecordingError.hpp"
#include "concurrency/Promises.hpp"
#include "document/EarlierTakeFileError.hpp"
#include "support/MediaProbe.hpp"

namespace vorna {
namespace {

using test::RecorderLog;
constexpr SourceID kSlot1 = SourceID::source1;
constexpr SourceID kSlot2 = SourceID::source2;

const Uuid kSegment = *Uuid::parse("3F2504E0-4F89-11D3-9A0C-0305E82C3301");

struct Colour {
  int r, g, b;
};

// The pixel at (x, y) of the file's middle frame (at its middle when x or y is negative).
Colour colourAt(const std::filesystem::path& file, int x, int y) {
  const std::size_t count = test::decodeVideoFrameTimes(file).size();
  const std::optional<test::DecodedFrame> middle = test::decodeVideoFrame(file, count / 2);
  if (!middle) return {-1, -1, -1};
  const test::DecodedFrame& frame = *middle;
  if (x < 0 || y < 0) {
    x = frame.width / 2;
    y = frame.height / 2;
  }
  return {frame.r(x, y), frame.g(x, y), frame.b(x, y)};
}

bool isColour(const Colour& c, int r, int g, int b) {
  return std::abs(c.r - r) < 60 && std::abs(c.g - g) < 60 && std::abs(c.b - b) < 60;
}

class CaptureRecordingManagerTest : public test::RecordingManagerTest {
 protected:
  // Releases `manager` the moment the microphone's start is asked for (after the access check,
  // which runs off the main thread), while that start is still under way: the start can go on
  // only once it has finished, and finds the manager gone then. Set before the start. (Released
  // from the event loop instead, a start that finished first, on a main thread held up
  // meanwhile, went on to the slots.)
  void releaseWhenTheMicrophoneStarts(std::unique_ptr<CaptureRecordingManager>& manager) {
    *recorders.started = [&manager](const std::string& name) {
      if (name == "microphone") manager.reset();
    };
  }

  void TearDown() override {
    *recorders.started = nullptr;  // it may name a manager of the test's own
    RecordingManagerTest::TearDown();
  }

  test::XTestWindows windows;
};

TEST_F(CaptureRecordingManagerTest, TakeWithMicrophoneAndBothSlotsWritesThreeCompleteFiles) {
  // Something to see on the display: a magenta square far from where other tests put windows.
  test::TestWindowSpec square;
  square.x = 1600;
  square.y = 780;
  square.width = 200;
  square.height = 200;
  square.backgroundPixel = 0xff00ff;
  windows.create(square);
  windows.sync();

  auto r = request();
  r.source1 = display(kSlot1);
  r.source2 = camera(kSlot2, "cam2", "blue");
  r.audioInput = microphone();
  r.segmentID = kSegment;
  const CaptureRecordingResult result = test::awaitResult(manager.startRecording(r));
  EXPECT_TRUE(manager.isRecording());
  EXPECT_EQ(log(), (RecorderLog{"start microphone", "start source1", "start source2"}));

  ASSERT_EQ(result.rawAssets.size(), 2u);
  EXPECT_EQ(result.rawAssets[0].sourceID, kSlot1);
  EXPECT_EQ(result.rawAssets[0].kind, SourceKind::displayCapture);
  EXPECT_EQ(result.rawAssets[0].relativePath, "Assets/3F2504E0-source1-displayCapture.mp4");
  EXPECT_EQ(result.rawAssets[1].sourceID, kSlot2);
  EXPECT_EQ(result.rawAssets[1].kind, SourceKind::cameraCapture);
  EXPECT_EQ(result.rawAssets[1].relativePath, "Assets/3F2504E0-source2-cameraCapture.mov");
  for (const auto& asset : result.rawAssets) {
    EXPECT_EQ(asset.segmentID, kSegment);
    EXPECT_FALSE(asset.duration);
    EXPECT_FALSE(asset.sourceAspectRatio);
  }
  EXPECT_NE(result.rawAssets[0].id, result.rawAssets[1].id);
  ASSERT_TRUE(result.audioAsset);
  EXPECT_EQ(result.audioAsset->relativePath, "Assets/audio-3F2504E0.m4a");
  EXPECT_EQ(result.audioAsset->inputID, test::kTestMicrophone);
  EXPECT_EQ(result.audioAsset->inputName, "Test Sine");
  EXPECT_EQ(result.audioAsset->segmentID, kSegment);

  // Live pictures of both slots reach the main thread while recording.
  const auto audio = assets() / "audio-3F2504E0.m4a";
  ASSERT_TRUE(test::waitUntil(
      [&] { return frames.count(kSlot1) >= 10 && frames.count(kSlot2) >= 10 && std::filesystem::exists(audio); }));
  const int framesBefore = frames.count(kSlot2);
  ASSERT_TRUE(test::waitUntil([&] { return frames.count(kSlot2) >= framesBefore + 15; }));
  EXPECT_TRUE(frames.allOnMainThread);
  EXPECT_EQ(frames.last[kSlot1].size(), QSize(1920, 1080));
  const CaptureStopResult stopped = test::awaitResult(manager.stopAll());
  EXPECT_FALSE(manager.isRecording());
  EXPECT_EQ(stopped.files, (std::vector<CaptureFileOutcome>{
                               {kSlot1, "Assets/3F2504E0-source1-displayCapture.mp4", WriterFinishStatus::complete},
                               {kSlot2, "Assets/3F2504E0-source2-cameraCapture.mov", WriterFinishStatus::complete},
                               {std::nullopt, "Assets/audio-3F2504E0.m4a", WriterFinishStatus::complete}}));

  EXPECT_EQ(assetFiles(), (std::vector<std::string>{"3F2504E0-source1-displayCapture.mp4",
                                                    "3F2504E0-source2-cameraCapture.mov", "audio-3F2504E0.m4a"}));
  const auto screen = assets() / "3F2504E0-source1-displayCapture.mp4";
  EXPECT_EQ(test::majorBrand(screen), "isom");
  const test::MediaInfo screenInfo = test::probeMedia(screen);
  ASSERT_TRUE(screenInfo.video);
  EXPECT_EQ(screenInfo.video->codec, "h264");
  EXPECT_EQ(screenInfo.video->width, 1920);
  EXPECT_EQ(screenInfo.video->height, 1080);
  EXPECT_GT(screenInfo.video->frameCount, 5);
  const Colour seen = colourAt(screen, 1700, 880);
  EXPECT_TRUE(isColour(seen, 255, 0, 255)) << seen.r << " " << seen.g << " " << seen.b;

  const auto cameraFile = assets() / "3F2504E0-source2-cameraCapture.mov";
  EXPECT_EQ(test::majorBrand(cameraFile), "qt  ");
  const test::MediaInfo cameraInfo = test::probeMedia(cameraFile);
  ASSERT_TRUE(cameraInfo.video);
  EXPECT_EQ(cameraInfo.video->width, 320);
  EXPECT_GT(cameraInfo.video->frameCount, 15);
  EXPECT_TRUE(isColour(colourAt(cameraFile, -1, -1), 0, 0, 255));

  EXPECT_EQ(test::majorBrand(audio), "M4A ");
  const test::MediaInfo audioInfo = test::probeMedia(audio);
  ASSERT_TRUE(audioInfo.audio);
  EXPECT_EQ(audioInfo.audio->codec, "aac");
  EXPECT_GT(test::decodeAudio(audio).rms(0.05, audioInfo.audio->duration), 0.05);  // the tone, not silence
  EXPECT_TRUE(reports.reports.empty()) << reports.reports.front().message;
  EXPECT_TRUE(audioReports.reports.empty()) << audioReports.reports.front().message;
}

TEST_F(CaptureRecordingManagerTest, StopAllFinishesSlotsInOrderThenTheMicrophoneOneAtATime) {
  auto r = request();
  r.source1 = camera(kSlot1, "cam1");
  r.source2 = camera(kSlot2, "cam2");
  r.audioInput = microphone();
  test::awaitResult(manager.startRecording(r));
  recorders.log->clear();
  QCoro::Task<CaptureStopResult> stopping = manager.stopAll();
  EXPECT_FALSE(manager.isRecording());  // emptied before the first suspension
  QCoro::Task<CaptureStopResult> second = manager.stopAll();
  EXPECT_TRUE(second.isReady());  // nothing left to stop
  EXPECT_TRUE(test::awaitResult(std::move(second)).files.empty());
  test::awaitResult(std::move(stopping));
  EXPECT_EQ(log(), (RecorderLog{"finish source1", "finished source1", "finish source2", "finished source2",
                                "finish microphone", "finished microphone"}));
}

TEST_F(CaptureRecordingManagerTest, UnavailableWindowFailsTheStartAndLeavesNothingRunningAndNoFile) {
  auto r = request();
  r.audioInput = microphone();
  r.source1 = window(kSlot1, windows, 0x00ff00, "Closed Editor");
  windows.destroy(*r.source1.windowID);
  windows.sync();
  r.source2 = camera(kSlot2, "cam2");
  const auto error = startFailure<CaptureRecordingError>(r);
  EXPECT_EQ(error.code(), CaptureRecordingError::Code::sourceUnavailable);
  EXPECT_EQ(error.errorDescription(), "Closed Editor is unavailable.");
  // The microphone had started and is finished again; slot 2 was never reached.
  EXPECT_EQ(log(), (RecorderLog{"start microphone", "finish microphone", "finished microphone"}));
  EXPECT_FALSE(manager.isRecording());
  EXPECT_TRUE(assetFiles().empty());
  EXPECT_EQ(registry->size(), 0u);
}

TEST_F(CaptureRecordingManagerTest, CameraRefusedAfterOthersStartedFinishesThemAndThrowsTheRefusal) {
  service.camera = CaptureAuthorization::denied;
  auto r = request();
  r.audioInput = microphone();
  r.source1 = display(kSlot1);
  r.source2 = camera(kSlot2, "cam2");
  const auto error = startFailure<CapturePermissionError>(r);
  EXPECT_EQ(error.code(), CapturePermissionError::cameraDenied);
  EXPECT_EQ(log(), (RecorderLog{"start microphone", "start source1", "finish source1", "finished source1",
                                "finish microphone", "finished microphone"}));
  EXPECT_FALSE(manager.isRecording());
  EXPECT_TRUE(assetFiles().empty());  // the discarded take's files are gone too
}

// The workspace may let its manager go while a start still waits for a recorder: the start
// then finishes what it started, removes its files and fails, instead of leaving a recorder
// running that nobody can stop.
TEST_F(CaptureRecordingManagerTest, ReleasingTheManagerDuringAStartFinishesWhatItStartedAndFails) {
  auto own = std::make_unique<CaptureRecordingManager>(permissions, recorders);
  auto r = request();
  r.audioInput = microphone();
  r.source1 = camera(kSlot1, "cam1");
  releaseWhenTheMicrophoneStarts(own);
  QCoro::Task<CaptureRecordingResult> starting = own->startRecording(r);
  EXPECT_FALSE(starting.isReady());  // waits for the microphone access check
  ASSERT_TRUE(test::waitUntil([&] { return !own; }));
  EXPECT_THROW(test::awaitResult(std::move(starting)), AbandonedOperationError);
  EXPECT_EQ(log(), (RecorderLog{"start microphone", "finish microphone", "finished microphone"}));
  EXPECT_TRUE(assetFiles().empty());
  EXPECT_EQ(registry->size(), 0u);
}

TEST_F(CaptureRecordingManagerTest, CameraThatCannotOpenFailsTheStartAndGivesUpItsLease) {
  cameras.add("broken", "no_such_filter_graph");
  auto r = request();
  r.source2 = test::cameraSource(kSlot2, "broken");
  const auto error = startFailure<CaptureRecordingError>(r);
  EXPECT_EQ(error.code(), CaptureRecordingError::Code::cameraInputRejected);
  EXPECT_EQ(log(), (RecorderLog{"start source2"}));  // never stored, so never finished
  ASSERT_TRUE(test::waitUntil([&] { return registry->size() == 0; }));
}

TEST_F(CaptureRecordingManagerTest, MissingProjectStoreStartsNothingAndAsksNothing) {
  auto r = request();
  r.projectStore = nullptr;
  r.audioInput = microphone();
  r.source1 = camera(kSlot1, "cam1");
  const auto error = startFailure<CaptureRecordingError>(r);
  EXPECT_EQ(error.errorDescription(), "Project storage is unavailable.");
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(service.microphoneQueries, 0);
  EXPECT_EQ(service.cameraQueries, 0);
}

TEST_F(CaptureRecordingManagerTest, NothingToRecordTouchesNoFileAndAsksNoPermission) {
  for (const std::optional<AudioInputDefinition>& input :
       {std::optional<AudioInputDefinition>(), std::optional<AudioInputDefinition>(AudioInputDefinition{"", "None"})}) {
    auto r = request();
    r.audioInput = input;
    const CaptureRecordingResult result = test::awaitResult(manager.startRecording(r));
    EXPECT_TRUE(result.rawAssets.empty());
    EXPECT_FALSE(result.audioAsset);
  }
  EXPECT_FALSE(std::filesystem::exists(store.packageURL()));
  EXPECT_EQ(service.microphoneQueries, 0);
  EXPECT_TRUE(log().empty());
}

TEST_F(CaptureRecordingManagerTest, OnlySlotTwoBoundRecordsItsWindowUnderItsOwnSlot) {
  auto r = request();
  r.source2 = window(kSlot2, windows, 0x00c000, "Green Notes");
  r.source2.id = kSlot1;  // the field's slot counts, not the binding's own id
  const CaptureRecordingResult result = test::awaitResult(manager.startRecording(r));
  ASSERT_EQ(result.rawAssets.size(), 1u);
  EXPECT_EQ(result.rawAssets[0].sourceID, kSlot2);
  EXPECT_EQ(result.rawAssets[0].kind, SourceKind::windowCapture);
  EXPECT_EQ(result.rawAssets[0].relativePath, "Assets/unsegmented-source2-windowCapture.mp4");
  EXPECT_FALSE(result.audioAsset);
  ASSERT_TRUE(test::waitUntil([&] { return frames.count(kSlot2) >= 10; }));
  EXPECT_EQ(frames.count(kSlot1), 0);
  EXPECT_EQ(frames.last[kSlot2].size(), QSize(300, 200));
  test::awaitResult(manager.stopAll());
  EXPECT_EQ(assetFiles(), (std::vector<std::string>{"unsegmented-source2-windowCapture.mp4"}));
  const auto file = assets() / "unsegmented-source2-windowCapture.mp4";
  const test::MediaInfo info = test::probeMedia(file);
  ASSERT_TRUE(info.video);
  EXPECT_EQ(info.video->width, 300);
  EXPECT_EQ(info.video->height, 200);
  EXPECT_TRUE(isColour(colourAt(file, -1, -1), 0, 0xc0, 0));
}

// A double click on Record: a start while another start or a take runs is refused and touches
// nothing; the running take goes on and its files are whole.
TEST_F(CaptureRecordingManagerTest, AStartWhileAnotherStartOrATakeRunsIsRefusedAndTouchesNothing) {
  auto first = request();
  first.audioInput = microphone();
  first.source1 = camera(kSlot1, "cam1");
  first.segmentID = Uuid::parse("AAAAAAAA-0000-4000-8000-000000000001");
  auto second = first;
  second.segmentID = Uuid::parse("BBBBBBBB-0000-4000-8000-000000000002");

  QCoro::Task<CaptureRecordingResult> starting = manager.startRecording(first);
  QCoro::Task<CaptureRecordingResult> overlapping = manager.startRecording(second);
  const auto refused = [](QCoro::Task<CaptureRecordingResult> task) -> std::string {
    try {
      test::awaitResult(std::move(task));
    } catch (const CaptureRecordingError& error) {
      return error.errorDescription();
    }
    return "started";
  };
  EXPECT_EQ(refused(std::move(overlapping)), "Recording is already in progress.");
  const CaptureRecordingResult result = test::awaitResult(std::move(starting));
  ASSERT_EQ(result.rawAssets.size(), 1U);
  ASSERT_TRUE(result.audioAsset);
  ASSERT_TRUE(test::waitUntil(
      [&] { return frames.count(kSlot1) >= 5 && std::filesystem::exists(assets() / "audio-AAAAAAAA.m4a"); }));

  // While the take runs.
  const int framesBefore = frames.count(kSlot1);
  EXPECT_EQ(refused(manager.startRecording(second)), "Recording is already in progress.");
  EXPECT_TRUE(manager.isRecording());
  ASSERT_TRUE(test::waitUntil([&] { return frames.count(kSlot1) >= framesBefore + 10; }));
  EXPECT_EQ(log(), (RecorderLog{"start microphone", "start source1"}));
  const CaptureStopResult stopped = test::awaitResult(manager.stopAll());
  EXPECT_EQ(stopped.files, (std::vector<CaptureFileOutcome>{
                               {kSlot1, "Assets/AAAAAAAA-source1-cameraCapture.mov", WriterFinishStatus::complete},
                               {std::nullopt, "Assets/audio-AAAAAAAA.m4a", WriterFinishStatus::complete}}));
  EXPECT_EQ(assetFiles(), (std::vector<std::string>{"AAAAAAAA-source1-cameraCapture.mov", "audio-AAAAAAAA.m4a"}));
  const test::MediaInfo info = test::probeMedia(assets() / "AAAAAAAA-source1-cameraCapture.mov");
  ASSERT_TRUE(info.video);
  // An overlapping start once left the file with one frame; a loaded machine may write a few
  // fewer frames than the previews counted.
  EXPECT_GT(info.video->frameCount, 5);
}

// The workspace goes while a take is starting: the start gives up, returns nothing as started,
// and what it had started is finished (its files closed).
TEST_F(CaptureRecordingManagerTest, ReleasingTheManagerCancelsAStartThatIsStillRunning) {
  auto own = std::make_unique<CaptureRecordingManager>(permissions, recorders);
  auto r = request();
  r.audioInput = microphone();
  r.source1 = camera(kSlot1, "cam1");
  releaseWhenTheMicrophoneStarts(own);
  QCoro::Task<CaptureRecordingResult> starting = own->startRecording(r);
  ASSERT_TRUE(test::waitUntil([&] { return !own; }));
  EXPECT_THROW(test::awaitResult(std::move(starting)), AbandonedOperationError);
  ASSERT_TRUE(test::waitUntil([&] { return log().back() == "finished microphone"; }));
  EXPECT_EQ(std::count(log().begin(), log().end(), "start source1"), 0);
}

// An old file of the name a new recording is about to take: replaced when nothing names it,
// kept (and the start refused) when an asset record of the project still does.
TEST_F(CaptureRecordingManagerTest, OldFileOfTheSameNameIsReplacedOnlyWhenNoRecordNamesIt) {
  struct Case {
    const char* fileName;
    bool camera;
    bool referenced;
  };
  for (const Case& c : {Case{"unsegmented-source1-cameraCapture.mov", true, false},
                        Case{"unsegmented-source1-cameraCapture.mov", true, true},
                        Case{"audio-unsegmented.m4a", false, false}, Case{"audio-unsegmented.m4a", false, true}}) {
    SCOPED_TRACE(std::string(c.fileName) + (c.referenced ? " referenced" : " unreferenced"));
    std::filesystem::create_directories(assets());
    const auto file = assets() / c.fileName;
    test::writeFile(file, "an earlier take");
    recorders.log->clear();
    auto r = request();
    if (c.camera) {
      r.source1 = camera(kSlot1, "cam1");
      if (c.referenced) {
        r.rawAssets.push_back(RawRecordingAsset{.id = Uuid::random(),
                                                .sourceID = kSlot1,
                                                .segmentID = std::nullopt,
                                                .kind = SourceKind::cameraCapture,
                                                .relativePath = std::string("Assets/") + c.fileName,
                                                .createdAt = Date::now(),
                                                .duration = 2.0,
                                                .sourceAspectRatio = std::nullopt});
      }
    } else {
      r.audioInput = microphone();
      if (c.referenced) {
        r.audioAssets.push_back(AudioRecordingAsset{.id = Uuid::random(),
                                                    .segmentID = std::nullopt,
                                                    .inputID = test::kTestMicrophone,
                                                    .inputName = "Test Sine",
                                                    .relativePath = std::string("Assets/") + c.fileName,
                                                    .createdAt = Date::now(),
                                                    .duration = 2.0});
      }
    }
    if (c.referenced) {
      const auto error = startFailure<EarlierTakeFileError>(r);
      EXPECT_EQ(error.errorDescription(), "A file of an earlier take is in the way.");
      EXPECT_TRUE(log().empty());
      EXPECT_FALSE(manager.isRecording());
      EXPECT_EQ(test::readFile(file), "an earlier take");
    } else {
      test::awaitResult(manager.startRecording(r));
      ASSERT_TRUE(test::waitUntil([&] { return std::filesystem::exists(file); }));  // the new take's file
      const int framesBefore = frames.count(kSlot1);
      ASSERT_TRUE(test::waitUntil([&] { return !c.camera || frames.count(kSlot1) >= framesBefore + 3; }));
      test::awaitResult(manager.stopAll());
      EXPECT_NO_THROW(test::probeMedia(file));
    }
    std::filesystem::remove_all(assets());
  }
}

TEST_F(CaptureRecordingManagerTest, InterruptionsReachTheWorkspaceOnTheMainThread) {
  test::PulseTestSource source;
  cameras.add("ending", "color=c=green:size=160x120:rate=30:duration=1,format=yuyv422,realtime");
  auto r = request();
  r.audioInput = AudioInputDefinition{source.name(), "Own Sine"};
  r.source1 = window(kSlot1, windows, 0x808080, "Short Lived");
  r.source2 = test::cameraSource(kSlot2, "ending");
  test::awaitResult(manager.startRecording(r));

  ASSERT_TRUE(test::waitUntil([&] { return !reports.reports.empty(); }));
  EXPECT_EQ(reports.reports[0].slot, kSlot2);
  EXPECT_EQ(reports.reports[0].message, "Camera capture stopped unexpectedly.");
  EXPECT_TRUE(reports.reports[0].onMainThread);

  ASSERT_TRUE(test::waitUntil([&] { return frames.count(kSlot1) >= 3; }));
  windows.destroy(*r.source1.windowID);
  windows.sync();
  ASSERT_TRUE(test::waitUntil([&] { return reports.reports.size() >= 2; }));
  EXPECT_EQ(reports.reports[1].slot, kSlot1);
  EXPECT_FALSE(reports.reports[1].message.empty());
  EXPECT_TRUE(reports.reports[1].onMainThread);

  source.suspend();
  ASSERT_TRUE(test::waitUntil([&] { return !audioReports.reports.empty(); }));
  EXPECT_EQ(audioReports.reports[0].message, "Audio capture was interrupted.");
  EXPECT_TRUE(audioReports.reports[0].onMainThread);
  EXPECT_TRUE(manager.isRecording());  // reports stop nothing by themselves
}

}  // namespace
}  // namespace vorna

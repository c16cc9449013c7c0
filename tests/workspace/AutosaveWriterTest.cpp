// Autosaves written on the writer's thread, into a real package whose workspace document can
// be held back mid-save: the main thread goes on at once, saves keep their order and the newest
// waiting state wins, a failure is reported without losing anything, and closing, quitting and
// edits made during a save lose nothing and write nothing after the close.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "SourcesTestSupport.hpp"
#include "WorkspaceTestSupport.hpp"
#include "document/ForwardingFileSystem.hpp"
#include "document/Json.hpp"
#include "workspace/AutosaveWriter.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;
using test::WorkspaceModelTest;

// How long a held write waits for the test at most: a save on the main thread would wait that
// long inside `autosave`, and the test then fails instead of hanging.
constexpr auto kHoldBound = 5s;

// The real file system that notes the elapsed time of every workspace document it writes, in
// order, and can hold the next such write (and make it fail) until the test lets it go.
class HeldWritesFileSystem final : public test::ForwardingFileSystem {
 public:
  void holdNextWorkspaceWrite(bool fail = false) {
    std::lock_guard guard(lock_);
    hold_ = true;
    failHeld_ = fail;
  }
  // Whether a write is held now, waiting at most `kHoldBound` for one.
  bool waitUntilHeld() {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, kHoldBound, [this] { return held_; });
  }
  bool isHeld() const {
    std::lock_guard guard(lock_);
    return held_;
  }
  // Holds the write of the document saved with the elapsed time `elapsed`, until `releaseAt`.
  void holdWorkspaceWriteAt(double elapsed) {
    std::lock_guard guard(lock_);
    holdAt_ = elapsed;
  }
  void release() {
    {
      std::lock_guard guard(lock_);
      hold_ = false;
    }
    changed_.notify_all();
  }
  void releaseAt() {
    {
      std::lock_guard guard(lock_);
      holdAt_.reset();
    }
    changed_.notify_all();
  }
  // Whether a held write gave up waiting for the test.
  bool heldTooLong() const {
    std::lock_guard guard(lock_);
    return heldTooLong_;
  }
  std::vector<double> workspaceWrites() const {
    std::lock_guard guard(lock_);
    return workspaceWrites_;
  }

  void writeNewFile(const std::filesystem::path& p, std::string_view contents) override {
    if (p.filename().string().starts_with(".workspace.json.")) {
      const double elapsed = json::decodeDocument<WorkspaceAutosaveSnapshot>(contents).elapsedTime;
      std::unique_lock guard(lock_);
      workspaceWrites_.push_back(elapsed);
      const auto holds = [&] { return hold_ || holdAt_ == elapsed; };
      if (holds()) {
        held_ = true;
        changed_.notify_all();
        if (!changed_.wait_for(guard, kHoldBound, [&] { return !holds(); })) heldTooLong_ = true;
        held_ = false;
        if (std::exchange(failHeld_, false))
          throw std::filesystem::filesystem_error("held write failed", p, std::make_error_code(std::errc::io_error));
      }
    }
    real_.writeNewFile(p, contents);
  }

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool hold_ = false;  // guarded by lock_, as every field below
  std::optional<double> holdAt_;
  bool failHeld_ = false;
  bool held_ = false;
  bool heldTooLong_ = false;
  std::vector<double> workspaceWrites_;
};

class AutosaveWriterTest : public WorkspaceModelTest {
 protected:
  AutosaveWriterTest() { store = makeStore(files); }

  WorkspaceAutosaveSnapshot saved() const {
    finishAutosaves();
    return json::decodeDocument<WorkspaceAutosaveSnapshot>(test::readFile(store->paths().workspaceJSON));
  }
  ProjectRecoveryMetadata savedRecovery() const {
    finishAutosaves();
    return json::decodeDocument<ProjectRecoveryMetadata>(test::readFile(store->paths().recoveryJSON));
  }
  // A recorded project, paused: closing keeps its package.
  std::unique_ptr<RecordingWorkspaceModel> recordedModel() {
    auto model = makeModel();
    TimelineProject timeline = TimelineProject::empty();
    timeline.duration = 2.5;
    timeline.segments.push_back({Uuid::random(), std::nullopt, 0, 2.5, 0});
    model->setTimeline(timeline);
    model->setRecordingState(RecordingState::paused);
    return model;
  }
  // Saves with the elapsed time `elapsed`, the way a take's tick does.
  static void saveAt(RecordingWorkspaceModel& model, double elapsed) {
    model.setElapsedTime(elapsed);
    model.autosave(true);
  }

  const std::shared_ptr<HeldWritesFileSystem> files = std::make_shared<HeldWritesFileSystem>();
};

TEST_F(AutosaveWriterTest, TheMainThreadGoesOnWhileASaveIsWrittenAndTheNewestWaitingStateWins) {
  const auto model = recordedModel();
  files->holdNextWorkspaceWrite();
  saveAt(*model, 1);
  ASSERT_TRUE(files->waitUntilHeld());
  // Handed over while the first is written: each waits in place of the one before.
  saveAt(*model, 2);
  saveAt(*model, 3);
  saveAt(*model, 4);
  EXPECT_TRUE(files->isHeld()) << "no autosave waited for the write under way";
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosave ready") << "nothing has been written yet";

  files->release();
  const WorkspaceAutosaveSnapshot snapshot = saved();
  EXPECT_FALSE(files->heldTooLong());
  EXPECT_EQ(files->workspaceWrites(), (std::vector<double>{1, 4})) << "the save under way ends, the newest follows";
  EXPECT_EQ(snapshot.elapsedTime, 4);
  EXPECT_EQ(snapshot.metadata, json::decodeDocument<ProjectMetadata>(test::readFile(store->paths().projectJSON)));
  EXPECT_EQ(savedRecovery(), snapshot.recovery) << "every document is of the same save";
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosaved");
}

// A take saves every second: on a slow disk the writer is never idle while it runs. What waits
// for the saves handed over so far is not held back by those that come later.
TEST_F(AutosaveWriterTest, TheSavesHandedOverSoFarAreWrittenWhileLaterOnesAreStillUnderWay) {
  const auto model = recordedModel();
  files->holdNextWorkspaceWrite();
  saveAt(*model, 1);
  ASSERT_TRUE(files->waitUntilHeld());
  bool written = false;
  bool finished = false;
  test::detail::markDone(model->autosaveWritten(), written);
  test::detail::markDone(model->autosaveFinished(), finished);

  // The next save comes while the first is written, and its write is slow in turn.
  files->holdWorkspaceWriteAt(2);
  saveAt(*model, 2);
  files->release();
  ASSERT_TRUE(test::runEventsUntil([&] { return written; })) << "the first save is on disk";
  EXPECT_FALSE(finished) << "the second is still written";
  EXPECT_EQ(json::decodeDocument<WorkspaceAutosaveSnapshot>(test::readFile(store->paths().workspaceJSON)).elapsedTime,
            1);
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosaved");

  files->releaseAt();
  ASSERT_TRUE(test::runEventsUntil([&] { return finished; }));
  EXPECT_FALSE(files->heldTooLong());
  EXPECT_EQ(files->workspaceWrites(), (std::vector<double>{1, 2}));

  // With nothing handed over since, it has ended at once.
  bool writtenAgain = false;
  test::detail::markDone(model->autosaveWritten(), writtenAgain);
  EXPECT_TRUE(writtenAgain);
}

TEST_F(AutosaveWriterTest, AFailedSaveIsReportedLosesNothingAndEditsMadeDuringASaveAreWritten) {
  const auto model = recordedModel();
  saveAt(*model, 0.5);
  ASSERT_EQ(saved().elapsedTime, 0.5);

  // The workspace document cannot be written: the failure reaches the main thread.
  files->holdNextWorkspaceWrite(true);
  saveAt(*model, 1);
  ASSERT_TRUE(files->waitUntilHeld());
  files->release();
  EXPECT_EQ(saved().elapsedTime, 0.5) << "the document keeps its old content, whole";
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosave failed: Input/output error");
  EXPECT_EQ(model->elapsedTime(), 1) << "nothing is lost in memory";

  // Edits made while a save is written go into the next one.
  files->holdNextWorkspaceWrite();
  saveAt(*model, 2);
  ASSERT_TRUE(files->waitUntilHeld());
  model->setIsAudioMuted(true);
  model->autosave(false);
  model->setIsSafeZonesVisible(false);
  model->autosave(false);
  files->release();
  const WorkspaceAutosaveSnapshot snapshot = saved();
  EXPECT_FALSE(files->heldTooLong());
  EXPECT_EQ(snapshot.elapsedTime, 2);
  EXPECT_TRUE(snapshot.isAudioMuted);
  EXPECT_FALSE(snapshot.isSafeZonesVisible);
  EXPECT_FALSE(snapshot.recovery.needsRecovery) << "the newest save's record";
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosaved");
}

TEST_F(AutosaveWriterTest, ClosingWaitsForTheSaveUnderWayWritesItsOwnAndNothingAfter) {
  const auto model = recordedModel();
  files->holdNextWorkspaceWrite();
  saveAt(*model, 1);
  ASSERT_TRUE(files->waitUntilHeld());

  bool closed = false;
  test::detail::markDone(model->closeWorkspace(), closed);
  test::runEventsUntil([] { return false; }, 300ms);
  EXPECT_FALSE(closed) << "the close waits for the package";
  files->release();
  ASSERT_TRUE(test::runEventsUntil([&] { return closed; }));
  EXPECT_FALSE(files->heldTooLong());
  EXPECT_EQ(files->workspaceWrites(), (std::vector<double>{1, 1})) << "the held save, then the close's";
  EXPECT_FALSE(savedRecovery().needsRecovery);
  EXPECT_EQ(model->restore().autosaveStatus(), "Autosaved");

  // Nothing reaches the package after the close.
  saveAt(*model, 3);
  EXPECT_EQ(saved().elapsedTime, 1);
  EXPECT_EQ(files->workspaceWrites().size(), 2u);
}

TEST_F(AutosaveWriterTest, ClosingAnEmptyProjectDeletesItsPackageAfterTheSaveUnderWay) {
  const auto model = makeModel();
  files->holdNextWorkspaceWrite();
  saveAt(*model, 0);
  ASSERT_TRUE(files->waitUntilHeld());
  model->setIsAudioMuted(true);
  model->autosave(false);  // waiting: of no use to a package about to go

  bool closed = false;
  test::detail::markDone(model->closeWorkspace(), closed);
  test::runEventsUntil([] { return false; }, 300ms);
  EXPECT_FALSE(closed);
  files->release();
  ASSERT_TRUE(test::runEventsUntil([&] { return closed; }));
  finishAutosaves();
  EXPECT_FALSE(files->heldTooLong());
  EXPECT_EQ(model->restore().autosaveStatus(), "Empty project discarded");
  EXPECT_FALSE(std::filesystem::exists(store->paths().packageURL)) << "no save made the folder again";
  EXPECT_EQ(files->workspaceWrites().size(), 1u);
}

TEST_F(AutosaveWriterTest, QuittingWritesTheSaveUnderWayAndTheOneWaiting) {
  auto model = recordedModel();
  files->holdNextWorkspaceWrite();
  saveAt(*model, 1);
  ASSERT_TRUE(files->waitUntilHeld());
  saveAt(*model, 2);

  // The model goes while its first save is held; the write is let go a moment later.
  std::jthread letGo([this] {
    std::this_thread::sleep_for(200ms);
    files->release();
  });
  model.reset();
  letGo.join();
  EXPECT_FALSE(files->heldTooLong());
  EXPECT_EQ(files->workspaceWrites(), (std::vector<double>{1, 2}));
  EXPECT_EQ(saved().elapsedTime, 2);
  EXPECT_TRUE(savedRecovery().needsRecovery);
}

// The writer goes while a save is held mid-write and `finished` is awaited: its destruction
// writes the save, and the awaiter resumes.
TEST_F(AutosaveWriterTest, AnAwaiterOfFinishedResumesWhenTheWriterGoesFirst) {
  auto writer = std::make_unique<AutosaveWriter>(store, [](AutosaveWriter::Outcome, const std::exception_ptr&) {});
  WorkspaceAutosaveSnapshot snapshot;
  snapshot.elapsedTime = 1;
  files->holdNextWorkspaceWrite();
  writer->save(snapshot);
  ASSERT_TRUE(files->waitUntilHeld());

  bool resumed = false;
  const auto awaitFinished = [&]() -> QCoro::Task<void> {
    co_await writer->finished();
    resumed = true;
  };
  QCoro::Task<void> awaiting = awaitFinished();
  EXPECT_FALSE(resumed);

  std::jthread letGo([this] {
    std::this_thread::sleep_for(100ms);
    files->release();
  });
  writer.reset();
  letGo.join();
  EXPECT_FALSE(files->heldTooLong());
  EXPECT_TRUE(test::runEventsUntil([&] { return resumed; }, 2000ms)) << "the awaiter never resumed";
  EXPECT_EQ(files->workspaceWrites().size(), 1u) << "the save held mid-write was written";
}

}  // namespace
}  // namespace vorna

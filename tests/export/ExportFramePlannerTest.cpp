#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "export/ExportFramePlanner.hpp"
#include "export/ExportTestSupport.hpp"

namespace vorna {
namespace {

using namespace std::chrono_literals;

// Two readers that meet: each, when asked, says it is in and waits (up to a bound) for the
// other to be in too. Side by side, both find the other; one after the other, the first
// waits in vain.
struct Meeting {
  std::mutex mutex;
  std::condition_variable changed;
  int inside = 0;
  int met = 0;
  std::vector<std::string> calls;  // "prepare", "frame" and the planner's "asked", in order

  void note(const std::string& call) {
    std::lock_guard lock(mutex);
    calls.push_back(call);
  }
};

class MeetingReader : public ExportSourceReader {
 public:
  MeetingReader(Meeting& meeting, QColor color) : meeting_(meeting), image_(test::solidImage(40, 30, color)) {}

  std::optional<ExportSourceFrame> frame(double t, const ExportDrawSize&) override {
    {
      std::lock_guard lock(threadsMutex_);
      threads_.insert(std::this_thread::get_id());
    }
    if (t < 0) throw std::runtime_error("reader failed");
    std::unique_lock lock(meeting_.mutex);
    meeting_.calls.emplace_back("frame");
    ++meeting_.inside;
    meeting_.changed.notify_all();
    if (meeting_.changed.wait_for(lock, 2s, [this] { return meeting_.inside >= 2; })) ++meeting_.met;
    return ExportSourceFrame{image_, 4.0 / 3};
  }

  void prepare(double) override { meeting_.note("prepare"); }

  std::set<std::thread::id> threads() {
    std::lock_guard lock(threadsMutex_);
    return threads_;
  }

 private:
  Meeting& meeting_;
  QImage image_;
  std::mutex threadsMutex_;
  std::set<std::thread::id> threads_;
};

class ExportFramePlanning : public ::testing::Test {
 protected:
  ExportFramePlanning() : request(test::makeRequest("/tmp/unused.mp4", 10, 108, 192)) {
    auto first = std::make_unique<MeetingReader>(meeting, Qt::red);
    auto second = std::make_unique<MeetingReader>(meeting, Qt::blue);
    firstReader = first.get();
    secondReader = second.get();
    readers.emplace(SourceID::source1, std::move(first));
    readers.emplace(SourceID::source2, std::move(second));
  }

  ExportRenderRequest request;
  Meeting meeting;
  ExportSourceReaders readers;
  MeetingReader* firstReader = nullptr;
  MeetingReader* secondReader = nullptr;
};

TEST_F(ExportFramePlanning, SideBySideEachSlotIsDecodedOnAThreadOfItsOwnAtTheSameTime) {
  ExportFramePlanner planner(request, Size{108, 192}, readers, ExportReaderCalls::sideBySide);
  for (int i = 0; i < 3; ++i) {
    meeting.inside = 0;
    const ExportFrameContent content = planner.plan(i * 0.1);
    EXPECT_EQ(content.pictures.size(), 2u);
    EXPECT_EQ(content.pictures.at(SourceID::source1).image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(content.pictures.at(SourceID::source2).image.pixel(0, 0), qRgb(0, 0, 255));
  }
  EXPECT_EQ(meeting.met, 6);
  // Each reader always on the same thread of its own, none on the planning thread: it only lays
  // the frames out.
  ASSERT_EQ(firstReader->threads().size(), 1u);
  ASSERT_EQ(secondReader->threads().size(), 1u);
  EXPECT_NE(*firstReader->threads().begin(), std::this_thread::get_id());
  EXPECT_NE(*secondReader->threads().begin(), std::this_thread::get_id());
  EXPECT_NE(*firstReader->threads().begin(), *secondReader->threads().begin());
}

// In two steps, both slots' pictures are decoded before the planner asks whether it may go on,
// and scaled only once it may; told no, it scales none and plans nothing.
TEST_F(ExportFramePlanning, InTwoStepsPicturesAreDecodedBeforeTheAskAndScaledOnlyAfterAYes) {
  ExportFramePlanner planner(request, Size{108, 192}, readers, ExportReaderCalls::sideBySide);
  const std::optional<ExportFrameContent> content = planner.plan(0, [this] {
    meeting.note("asked");
    return true;
  });
  ASSERT_TRUE(content);
  EXPECT_EQ(content->pictures.size(), 2u);
  EXPECT_EQ(meeting.calls, (std::vector<std::string>{"prepare", "prepare", "asked", "frame", "frame"}));

  meeting.calls.clear();
  const std::optional<ExportFrameContent> refused = planner.plan(0.1, [this] {
    meeting.note("asked");
    return false;
  });
  EXPECT_FALSE(refused);
  EXPECT_EQ(meeting.calls, (std::vector<std::string>{"prepare", "prepare", "asked"}));
}

TEST_F(ExportFramePlanning, OnThePlanningThreadReadersAnswerOneAfterTheOther) {
  ExportFramePlanner planner(request, Size{108, 192}, readers);
  const ExportFrameContent content = planner.plan(0);
  EXPECT_EQ(content.pictures.size(), 2u);
  // Only the second finds the other in, after the first has given up waiting.
  EXPECT_EQ(meeting.met, 1);
  EXPECT_EQ(secondReader->threads(), std::set{std::this_thread::get_id()});
}

TEST_F(ExportFramePlanning, AReaderFailingOnItsThreadFailsThePlanAfterBothAnswered) {
  ExportFramePlanner planner(request, Size{108, 192}, readers, ExportReaderCalls::sideBySide);
  EXPECT_THROW(planner.plan(-1), std::runtime_error);
  // The planner goes on with the next frame.
  meeting.inside = 0;
  EXPECT_EQ(planner.plan(0).pictures.size(), 2u);
}

}  // namespace
}  // namespace vorna

#pragma once

// What the shell tests share: a status area that records the items it is asked for, and a
// workspace model on the real capture services of the test run.

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QIcon>
#include <QImage>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "app/menubar/StatusItem.hpp"
#include "capture/CaptureServices.hpp"
#include "capture/EventLoopWait.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/StandardFolders.hpp"
#include "workspace/WorkspaceClock.hpp"

namespace vorna::test {

// A status area whose items keep what they were given; `clickItem` is the user's click.
class RecordingStatusItemHost final : public StatusItemHost {
 public:
  struct Item final : StatusItem {
    void setIcon(const QIcon& value) override { icon = value; }
    void setToolTip(const QString& text) override { toolTip = text; }
    QRect geometry() const override { return place; }
    ~Item() override { *alive = false; }

    QIcon icon;
    QString toolTip;
    QRect place;
    std::function<void()> onToggle;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
  };

  bool isAvailable() const override { return available; }
  std::unique_ptr<StatusItem> makeItem(std::function<void()> onToggle) override {
    auto item = std::make_unique<Item>();
    item->onToggle = std::move(onToggle);
    item->place = place;
    made.push_back({item.get(), item->alive});
    return item;
  }

  // The items shown now.
  std::vector<Item*> shown() const {
    std::vector<Item*> items;
    for (const auto& [item, alive] : made) {
      if (*alive) items.push_back(item);
    }
    return items;
  }
  Item* current() const {
    const auto items = shown();
    return items.size() == 1 ? items.front() : nullptr;
  }
  int madeCount() const { return static_cast<int>(made.size()); }

  bool available = true;
  QRect place{900, 0, 22, 22};
  std::vector<std::pair<Item*, std::shared_ptr<bool>>> made;
};

// The capture services of the test run's X server and sound server, a real clock and a
// movies folder: enough to make workspace models.
struct ModelServices {
  explicit ModelServices(std::filesystem::path movies)
      : capture(std::make_unique<CaptureServices>(CaptureServices::linuxPlatform())), folders(std::move(movies)) {}

  struct Folders final : StandardFolders {
    explicit Folders(std::filesystem::path path) : movies(std::move(path)) {}
    std::optional<std::filesystem::path> moviesFolder() const override { return movies; }
    std::filesystem::path movies;
  };

  std::unique_ptr<RecordingWorkspaceModel> makeModel(std::shared_ptr<ProjectStorageManager> store = nullptr) {
    return std::make_unique<RecordingWorkspaceModel>(RecordingWorkspaceModel::Services{*capture, clock, folders},
                                                     std::move(store));
  }

  std::unique_ptr<CaptureServices> capture;
  SteadyWorkspaceClock clock;
  Folders folders;
};

// The colour at a point of an icon rendered at `size` pixels.
inline QColor iconPixel(const QIcon& icon, int size, QPoint at) {
  return icon.pixmap(size, size).toImage().pixelColor(at);
}

namespace detail {
inline QCoro::Task<void> markEnded(QCoro::Task<void> task, std::shared_ptr<bool> ended) {
  co_await std::move(task);
  *ended = true;
}
}  // namespace detail

// Runs `task` on the event loop until it has ended; false when it did not within the wait. A
// task that ends after the wait marks a flag that it shares, never the caller's finished frame
// (QCoro::waitFor returns as soon as anything ends its nested loop, and the task, ending later,
// then writes into the frame that waitFor has left).
inline bool runToEnd(QCoro::Task<void> task) {
  const auto ended = std::make_shared<bool>(false);
  detail::markEnded(std::move(task), ended);
  return runEventsUntil([&] { return *ended; });
}

// Binds the test X server's display to source 1 through the model, with the countdown off, so
// that Record starts a take at once.
inline ::testing::AssertionResult bindDisplayWithoutCountdown(RecordingWorkspaceModel& model) {
  if (!runToEnd(model.sources().refreshSourceOptions()))
    return ::testing::AssertionFailure() << "the sources were never listed";
  const auto& options = model.sources().sourceOptions();
  const auto display = std::find_if(options.begin(), options.end(), [](const CaptureSourceOption& option) {
    return option.kind == SourceKind::displayCapture;
  });
  if (display == options.end()) return ::testing::AssertionFailure() << "the test X server offers no display";
  model.sources().selectSource(*display, SourceID::source1);
  model.setIsRecordCountdownEnabled(false);
  return ::testing::AssertionSuccess();
}

}  // namespace vorna::test

// A window source across a restart of the window manager (openbox on the test's own X server,
// scripts/with-window-manager): while it restarts, every window is taken out of its frame and
// framed anew. The slot shows its window again by itself, without being chosen again.
#include <gtest/gtest.h>

#include <QProcess>

#include "SourcesTestSupport.hpp"
#include "WindowManagerSupport.hpp"

namespace vorna {
namespace {

using test::kWindowRed;
using test::runEventsUntil;
using test::runToEnd;

class WindowSourceAfterRestartTest : public test::WorkspaceModelTest {
 protected:
  void TearDown() override {
    EXPECT_TRUE(runToEnd(model->previews().stopExcept({}, false)));
    model.reset();
  }

  // Waits, with the model's clock running, for a picture of the slot whose corner is `pixel`.
  bool showsPictureOf(SourceID slot, QRgb pixel) {
    return runEventsUntil(
        [&] {
          clock.advance(std::chrono::milliseconds(100));
          const auto it = model->previews().sourcePreviewFrames().find(slot);
          return it != model->previews().sourcePreviewFrames().end() && !it->second.image.isNull() &&
                 it->second.image.pixel(2, 2) == pixel && model->previews().livePreviewUnavailableSourceIDs().empty();
        },
        std::chrono::seconds(15));
  }

  test::PaintedWindows windows;
  test::ManagedScreen screen;
  std::unique_ptr<RecordingWorkspaceModel> model = makeModel();
};

TEST_F(WindowSourceAfterRestartTest, TheWindowIsShownAgainOnceTheWindowManagerHasFramedItAnew) {
  ASSERT_TRUE(windows.connected());
  ASSERT_TRUE(screen.windowManagerRuns()) << "no window manager on this X server";
  const xcb_window_t window = windows.create(test::uniqueTitle("Framed"), 300, 200, 320, 240);
  const auto framed = [&] { return screen.frameOf(window); };
  ASSERT_TRUE(runEventsUntil([&] { return framed().has_value(); }, std::chrono::seconds(5)))
      << "the window manager did not frame the window";
  screen.watchFraming(window);

  // Listed once the window manager has taken it in; each listing runs to its end.
  std::optional<CaptureSourceOption> option;
  ASSERT_TRUE(runEventsUntil(
      [&] {
        if (!runToEnd(model->sources().refreshSourceOptions())) return false;
        option = test::optionForWindow(model->sources().sourceOptions(), window);
        return option.has_value();
      },
      std::chrono::seconds(5)))
      << "the framed window is not listed";
  model->sources().selectSource(*option, SourceID::source1);
  ASSERT_TRUE(showsPictureOf(SourceID::source1, kWindowRed));

  // Asked as a user asks it; the asking command's log goes into the test's folder.
  QProcess restart;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString((dir / "cache").string()));
  restart.setProcessEnvironment(environment);
  restart.start(QStringLiteral("openbox"), {QStringLiteral("--restart")});
  ASSERT_TRUE(restart.waitForFinished(10000));
  ASSERT_EQ(restart.exitCode(), 0);
  ASSERT_TRUE(runEventsUntil([&] { return screen.framings() > 0; }, std::chrono::seconds(10)))
      << "the window manager did not frame the window anew";

  // Painted anew once framed anew: only a preview that runs again shows the new colour.
  constexpr QRgb kBlue = 0xff2040d0;
  windows.x.repaint(window, kBlue & 0xffffff);
  EXPECT_TRUE(showsPictureOf(SourceID::source1, kBlue)) << [&] {
    const auto text = model->previews().sourcePreviewErrorMessages().find(SourceID::source1);
    return text == model->previews().sourcePreviewErrorMessages().end() ? std::string("no text") : text->second;
  }();
  EXPECT_TRUE(model->previews().sourcePreviewErrorMessages().empty());
  EXPECT_EQ(model->previewManager().activeSlots(), std::set<SourceID>{SourceID::source1});
  EXPECT_EQ(model->source1().windowID, window) << "the binding is the one chosen";
}

}  // namespace
}  // namespace vorna

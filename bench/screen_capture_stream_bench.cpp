// links: vorna_capture
// The cost of one screen grab on the X server of the environment (shared-memory read, cursor,
// copy into a pooled buffer): a whole display, and a composited window. At 30 frames per
// second a grab has about 33 ms; a preview at 15 frames per second twice that.
#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <variant>

#include "capture/FrameBufferPool.hpp"
#include "capture/x11/ScreenGrabber.hpp"
#include "capture/x11/ShareableContentReader.hpp"

namespace {

using vorna::FrameBufferPool;
using vorna::ScreenContentFilter;
using vorna::ScreenStreamConfiguration;
using vorna::x11::ScreenGrabber;

void grabLoop(benchmark::State& state, ScreenGrabber& grabber, const ScreenStreamConfiguration& configuration) {
  FrameBufferPool pool(configuration.queueDepth);
  std::int64_t frames = 0;
  for (auto _ : state) {
    auto result = grabber.grab(pool, configuration);
    if (std::holds_alternative<ScreenGrabber::Stopped>(result)) {
      state.SkipWithError("the stream stopped");
      return;
    }
    frames += std::holds_alternative<vorna::ScreenFrame>(result) ? 1 : 0;
    benchmark::DoNotOptimize(result);
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["pixels"] = configuration.width * configuration.height;
}

// The first display of the X server, whole and at its own size.
struct WholeDisplay {
  ScreenContentFilter filter;
  ScreenStreamConfiguration configuration;
};

std::optional<WholeDisplay> firstDisplay() {
  auto connection = vorna::x11::XcbConnection::open();
  if (!connection) return std::nullopt;
  const auto content = vorna::x11::readShareableContent(*connection, connection->root());
  if (!content || content->displays.empty()) return std::nullopt;
  const auto display = content->displays.front();
  WholeDisplay whole{ScreenContentFilter::display(display.displayID, display.frame), {}};
  whole.configuration.width = static_cast<int>(display.frame.width());
  whole.configuration.height = static_cast<int>(display.frame.height());
  return whole;
}

void BM_DisplayGrab(benchmark::State& state) {
  try {
    ScreenGrabber grabber(std::nullopt);
    const std::optional<WholeDisplay> display = firstDisplay();
    if (!display) {
      state.SkipWithError("no display");
      return;
    }
    grabber.setTarget(display->filter);
    grabLoop(state, grabber, display->configuration);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}
BENCHMARK(BM_DisplayGrab)->Unit(benchmark::kMillisecond);

// The first picture of a stream: a new pool (its first buffer touched for the first time) and
// either a new grabber (a new connection and shared memory segment that the server maps and
// fills for the first time) or one an earlier stream of the same display used (`Kept`).
void firstGrab(benchmark::State& state, bool kept) {
  try {
    const std::optional<WholeDisplay> display = firstDisplay();
    if (!display) {
      state.SkipWithError("no display");
      return;
    }
    const ScreenContentFilter& filter = display->filter;
    const ScreenStreamConfiguration& configuration = display->configuration;
    std::unique_ptr<ScreenGrabber> earlier;
    if (kept) {
      earlier = std::make_unique<ScreenGrabber>(std::nullopt);
      earlier->setTarget(filter);
      FrameBufferPool pool(1);
      benchmark::DoNotOptimize(earlier->grab(pool, configuration));
    }
    for (auto _ : state) {
      std::unique_ptr<ScreenGrabber> grabber =
          kept ? std::move(earlier) : std::make_unique<ScreenGrabber>(std::nullopt);
      grabber->setTarget(filter);
      FrameBufferPool pool(1);
      auto result = grabber->grab(pool, configuration);
      if (!std::holds_alternative<vorna::ScreenFrame>(result)) {
        state.SkipWithError("no picture");
        return;
      }
      state.PauseTiming();
      result = ScreenGrabber::Skipped{};
      if (kept) {
        grabber->releaseTarget();
        earlier = std::move(grabber);
      } else {
        grabber.reset();
      }
      state.ResumeTiming();
    }
    state.counters["pixels"] = configuration.width * configuration.height;
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
}

void BM_FirstGrabNewGrabber(benchmark::State& state) { firstGrab(state, false); }
BENCHMARK(BM_FirstGrabNewGrabber)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FirstGrabKeptGrabber(benchmark::State& state) { firstGrab(state, true); }
BENCHMARK(BM_FirstGrabKeptGrabber)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_WindowGrab(benchmark::State& state) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) {
    xcb_disconnect(c);
    state.SkipWithError("no X server");
    return;
  }
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t background = 0x336699;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1280, 720, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL, &background);
  xcb_map_window(c, window);
  xcb_flush(c);
  try {
    ScreenGrabber grabber(std::nullopt);
    grabber.setTarget(ScreenContentFilter::window(window));
    ScreenStreamConfiguration configuration;
    configuration.width = 1280;
    configuration.height = 720;
    grabLoop(state, grabber, configuration);
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
  }
  xcb_disconnect(c);
}
BENCHMARK(BM_WindowGrab)->Unit(benchmark::kMillisecond);

}  // namespace

// links: vorna_capture
// The cost of turning shareable content into options (filter, de-duplication, order), and of
// one refresh against the X server of the environment when there is one.
#include <benchmark/benchmark.h>

#include <string>

#include "capture/CaptureSourceCatalog.hpp"
#include "capture/x11/X11ShareableContentProvider.hpp"

namespace {

// Times the option list on made-up windows, then a refresh against a real X server. The made-up
// content is built before the timed loop and needs no server, so that benchmark runs anywhere.
vorna::ShareableContent syntheticContent(int windows) {
  vorna::ShareableContent content;
  content.displays = {{1, vorna::Rect(0, 0, 1920, 1080)}};
  for (int i = 0; i < windows; ++i) {
    vorna::ShareableWindow w;
    w.windowID = static_cast<std::uint32_t>(i + 1);
    // Titles repeat every 97 windows and applications every 13, so a title and application recur
    // together only after 1,261 windows, beyond the largest run of 500. The escaped bytes are a
    // UTF-8 é.
    w.title = "Document " + std::to_string(i % 97) + " — Caf\xC3\xA9";
    w.frame = vorna::Rect(i % 300, i % 200, 640, 480);
    w.isOnScreen = true;
    w.owningApplication = vorna::ShareableApplication{i, "org.example.app" + std::to_string(i % 13),
                                                      "Application " + std::to_string(i % 13)};
    content.windows.push_back(std::move(w));
  }
  return content;
}

void BM_ScreenSourceOptions(benchmark::State& state) {
  const auto content = syntheticContent(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vorna::CaptureSourceCatalog::screenSourceOptions(content));
  // Reports throughput in windows, which makes the runs of 50 and 500 comparable.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScreenSourceOptions)->Arg(50)->Arg(500);

void BM_X11Refresh(benchmark::State& state) {
  vorna::x11::X11ShareableContentProvider provider;
  // An untimed first query; with no content the benchmark is reported as skipped and must return
  // before its loop.
  if (!provider.currentContent()) {
    state.SkipWithError("no X server");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(provider.currentContent());
}
BENCHMARK(BM_X11Refresh);

}  // namespace

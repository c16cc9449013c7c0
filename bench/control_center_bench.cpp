// links: vorna_ui_controls
// Cost of the control center keeping up with the workspace at 420 points wide: one refresh
// and relayout after a composition change (these come at pointer rate during a framing drag
// on the canvas) and after a change that alters nothing the panel shows (a live frame, 15
// per second per slot); the same composition change read from a real workspace through the
// model host (its permission tiles are read once and kept, not asked of the system on every
// refresh); the full panel with both source cards after a framing-position change (position
// texts and reset buttons) and after a live frame of each slot (aspect ratio and offered
// anchors); and the wrapping layout placing 5 and 50 option cells. Goal: a refresh well under
// 2 ms.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QWidget>

#include "capture/CaptureServices.hpp"
#include "ui/controls/ControlCenterModelHost.hpp"
#include "ui/controls/ControlCenterView.hpp"
#include "ui/controls/EqualWidthWrappingHStack.hpp"
#include "ui/controls/SourceControlsView.hpp"
#include "workspace/RecordingWorkspaceModel.hpp"
#include "workspace/StandardFolders.hpp"
#include "workspace/WorkspaceClock.hpp"

namespace vorna {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "control_center_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

struct ShownPanel {
  ControlCenterInputs inputs;
  ControlCenterView view;

  ShownPanel() : view(binding()) {
    view.resize(420, 900);
    view.show();
    QCoreApplication::processEvents();
  }

  ControlCenterBinding binding() {
    inputs.canEditShapes = true;
    inputs.canStartRecording = true;
    ControlCenterBinding b;
    b.read = [this] { return inputs; };
    return b;
  }

  // One refresh and the relayout it asks for.
  void refreshAndLayOut() {
    view.refreshNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
};

void BM_RefreshAfterCompositionChange(benchmark::State& state) {
  application();
  ShownPanel panel;
  int step = 0;
  for (auto _ : state) {
    // A framing drag moves the position a little on every event; every fourth event the
    // popup comes or goes, which shows or hides the option groups.
    panel.inputs.compositionState.source1Framing.position.x = (step % 100) / 100.0;
    if (step % 4 == 0) {
      auto& popup = panel.inputs.compositionState.popup;
      popup = popup ? std::nullopt : std::optional<PopupState>(PopupState{});
    }
    ++step;
    panel.refreshAndLayOut();
  }
}
BENCHMARK(BM_RefreshAfterCompositionChange)->Unit(benchmark::kMicrosecond);

void BM_RefreshWithNothingChanged(benchmark::State& state) {
  application();
  ShownPanel panel;
  for (auto _ : state) panel.refreshAndLayOut();
}
BENCHMARK(BM_RefreshWithNothingChanged)->Unit(benchmark::kMicrosecond);

// The panel with both source cards, bound to a display and a camera, among a catalogue of a
// display, twenty windows and a camera.
struct PanelWithCards : ShownPanel {
  std::array<SourceControlsInputs, 2> cards;
  std::array<SourceControlsView*, 2> views{};

  PanelWithCards() {
    std::vector<CaptureSourceOption> options;
    for (int i = 0; i < 22; ++i) {
      CaptureSourceOption option;
      option.id = "option-" + std::to_string(i);
      option.kind = i == 0    ? SourceKind::displayCapture
                    : i == 21 ? SourceKind::cameraCapture
                              : SourceKind::windowCapture;
      option.displayName = "Window " + std::to_string(i);
      option.detail = "Application";
      options.push_back(option);
    }
    for (SourceID slot : {SourceID::source1, SourceID::source2}) {
      SourceControlsInputs& card = cards[slot == SourceID::source1 ? 0 : 1];
      card.source = SourceDefinition::placeholder(slot);
      card.source.kind = slot == SourceID::source1 ? SourceKind::displayCapture : SourceKind::cameraCapture;
      card.source.displayName = slot == SourceID::source1 ? "Display 1" : "Test Camera";
      card.sourceOptions = options;
      card.sourceAspectRatio = slot == SourceID::source1 ? 16.0 / 9.0 : 4.0 / 3.0;
      card.targetAspectRatio = slot == SourceID::source1 ? 0.75 : 2.25;
      SourceControlsBinding binding;
      binding.read = [this](SourceID id) { return cards[id == SourceID::source1 ? 0 : 1]; };
      auto* view = new SourceControlsView(slot, std::move(binding));
      views[slot == SourceID::source1 ? 0 : 1] = view;
      this->view.setSourceCard(slot, view);
    }
    QCoreApplication::processEvents();
  }

  void refreshCardsAndLayOut() {
    view.refreshNow();
    for (SourceControlsView* card : views) card->refreshNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
};

void BM_CardsAfterFramingDrag(benchmark::State& state) {
  application();
  PanelWithCards panel;
  int step = 0;
  for (auto _ : state) {
    const double x = (step % 100) / 100.0 - 0.5;
    ++step;
    panel.inputs.compositionState.source1Framing.position.x = x;
    for (SourceControlsInputs& card : panel.cards) card.composition.source1Framing.position.x = x;
    panel.refreshCardsAndLayOut();
  }
}
BENCHMARK(BM_CardsAfterFramingDrag)->Unit(benchmark::kMicrosecond);

void BM_CardsAfterLiveFrames(benchmark::State& state) {
  application();
  PanelWithCards panel;
  int step = 0;
  for (auto _ : state) {
    // A new picture of each slot; every other one of another shape, which changes the
    // offered anchors.
    const bool wide = ++step % 2 == 0;
    panel.cards[0].sourceAspectRatio = wide ? 16.0 / 9.0 : 0.5;
    panel.cards[1].sourceAspectRatio = wide ? 4.0 / 3.0 : 3.0;
    panel.refreshCardsAndLayOut();
  }
}
BENCHMARK(BM_CardsAfterLiveFrames)->Unit(benchmark::kMicrosecond);

void BM_ModelBoundRefreshAfterCompositionChange(benchmark::State& state) {
  application();
  CaptureServices capture(CaptureServices::linuxPlatform());
  SteadyWorkspaceClock clock;
  QtStandardFolders folders;
  RecordingWorkspaceModel model({capture, clock, folders}, nullptr);
  SourceDefinition display = SourceDefinition::placeholder(SourceID::source1);
  display.kind = SourceKind::displayCapture;
  display.displayName = "Display";
  model.setSource1(display);
  ControlCenterView view(controlCenterBinding(model));
  connectControlCenter(view, model);
  view.resize(420, 900);
  view.show();
  QCoreApplication::processEvents();
  int step = 0;
  for (auto _ : state) {
    model.direction().setFramingPosition(SourceID::source1, (step++ % 100) / 100.0, 0, false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);  // the panel's refresh
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
}
BENCHMARK(BM_ModelBoundRefreshAfterCompositionChange)->Unit(benchmark::kMicrosecond);

class Cell : public QAbstractButton {
 public:
  using QAbstractButton::QAbstractButton;
  QSize sizeHint() const override { return {48, 36}; }

 protected:
  void paintEvent(QPaintEvent*) override {}
};

void BM_WrappingLayoutSetGeometry(benchmark::State& state) {
  application();
  QWidget host;
  auto* layout = new EqualWidthWrappingHStack({8, 8, 48}, &host);
  for (int i = 0; i < state.range(0); ++i) layout->addWidget(new Cell(&host));
  int width = 300;
  for (auto _ : state) {
    width = width == 300 ? 372 : 300;
    layout->setGeometry(QRect(0, 0, width, layout->heightForWidth(width)));
  }
}
BENCHMARK(BM_WrappingLayoutSetGeometry)->Arg(5)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vorna

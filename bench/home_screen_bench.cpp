// links: vorna_app_shell
// The home screen's grid with 200 saved projects at 1,280 x 800: building the cards for the
// visible rows and painting the first frame, and scrolling from the top to the bottom one
// wheel step (120 points) at a time with a paint per step. The listing itself (reading the
// packages) is measured by the package storage benchmark.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/home/ProjectGrid.hpp"

namespace vorna {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "home_screen_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

std::vector<SavedProjectSummary> summaries(int count) {
  std::vector<SavedProjectSummary> projects;
  for (int index = 0; index < count; ++index) {
    SavedProjectSummary project;
    project.id = "project-" + std::to_string(index);
    project.name = "vorna_2026_12_" + std::to_string(index);
    project.updatedAt = Date(1797066300 - index * 600);
    project.duration = 30.0 + index;
    project.needsRecovery = index % 17 == 0;
    project.missingAssetCount = index % 11 == 0 ? 1 : 0;
    projects.push_back(project);
  }
  return projects;
}

struct Screen {
  QScrollArea area;
  ProjectGrid* grid = new ProjectGrid;
  QImage frame{1280, 800, QImage::Format_ARGB32_Premultiplied};

  Screen() {
    area.setWidgetResizable(true);
    area.setWidget(grid);
    QObject::connect(area.verticalScrollBar(), &QScrollBar::valueChanged, grid, &ProjectGrid::relayout);
    area.resize(1280, 800);
    area.show();
  }
  void paint() { area.render(&frame); }
};

void BM_ShowTwoHundredProjects(benchmark::State& state) {
  application();
  const auto projects = summaries(200);
  for (auto _ : state) {
    Screen screen;
    screen.grid->setProjects(projects, {});
    screen.paint();
    benchmark::DoNotOptimize(screen.frame.bits());
  }
}
BENCHMARK(BM_ShowTwoHundredProjects)->Unit(benchmark::kMillisecond);

void BM_ScrollTopToBottom(benchmark::State& state) {
  application();
  Screen screen;
  screen.grid->setProjects(summaries(200), {});
  screen.paint();
  QScrollBar* bar = screen.area.verticalScrollBar();
  for (auto _ : state) {
    bar->setValue(0);
    for (int value = 0; value <= bar->maximum(); value += 120) {
      bar->setValue(value);
      screen.paint();
    }
  }
  state.counters["steps"] = bar->maximum() / 120 + 1;
}
BENCHMARK(BM_ScrollTopToBottom)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vorna

// The accessible tree as a screen reader receives it: the export form and the timeline's
// painted chunks read over the real AT-SPI bridge by a real client (pyatspi,
// tests/ui/workspace/read_atspi_tree.py), checked against what QAccessible holds. Runs under
// scripts/with-atspi-bus (the ui_workspace_atspi test), which starts at-spi2-core's bus and
// names the client; elsewhere it is skipped.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "WorkspaceScreenTestSupport.hpp"
#include "ui/style/AccessibleRoles.hpp"
#include "ui/timeline/TimelineArea.hpp"
#include "ui/timeline/TimelinePlaceholderView.hpp"
#include "ui/workspace/ExportFormSheet.hpp"
#include "workspace/EditingTestSupport.hpp"

namespace vorna::test {
namespace {

constexpr int UnfocusedChangePause = static_cast<int>(kUnfocusedChangePause.count());

// The role names AT-SPI gives the roles of the form's objects.
std::string atspiRoleName(const QAccessibleInterface& iface) {
  switch (iface.role()) {
    case QAccessible::Button:
      return iface.state().checkable ? std::string() : "push button";
    case QAccessible::RadioButton:
      return "radio button";
    case QAccessible::CheckBox:
      return "check box";
    case QAccessible::Dialog:
      return "dialog";
    case QAccessible::Grouping:
      return "panel";
    default:
      return {};
  }
}

// Every shown object under `iface` whose role the form's comparison covers, as
// (role, name, checked).
void collect(QAccessibleInterface* iface, std::set<std::tuple<std::string, std::string, bool>>& out) {
  if (iface == nullptr || iface->state().invisible) return;
  const std::string role = atspiRoleName(*iface);
  const std::string name = iface->text(QAccessible::Name).toStdString();
  if (!role.empty() && !name.empty() && role != "panel") out.insert({role, name, bool(iface->state().checked)});
  for (int i = 0; i < iface->childCount(); ++i) collect(iface->child(i), out);
}

class AtSpiBridgeTest : public WorkspaceScreenTest {
 protected:
  void SetUp() override {
    WorkspaceScreenTest::SetUp();
    client = qEnvironmentVariable("VORNA_ATSPI_CLIENT");
    if (client.isEmpty() || qEnvironmentVariableIsEmpty("VORNA_ATSPI_BUS")) {
      GTEST_SKIP() << "runs under scripts/with-atspi-bus, as the ui_workspace_atspi test";
    }
    // The bridge asks the session bus for the accessibility bus's address and turns itself on
    // when the answer comes, through the event loop: not at once.
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
        << "the bridge never came on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON)";
  }

  // The lines the client printed of this application, each split at its tabs: depth, role,
  // name, states, description.
  std::vector<QList<QByteArray>> readOverTheBridge() {
    // The client runs while this process answers its calls on the main thread.
    QProcess reader;
    // The distribution's Python, where python3-pyatspi is installed.
    reader.start(QStringLiteral("/usr/bin/python3"), {client, QString::number(QCoreApplication::applicationPid())});
    EXPECT_TRUE(reader.waitForStarted(5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 60000))
        << "the client did not finish";
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    std::vector<QList<QByteArray>> lines;
    for (const QByteArray& line : reader.readAllStandardOutput().split('\n')) {
      QList<QByteArray> fields = line.split('\t');
      if (fields.size() >= 4) lines.push_back(std::move(fields));
    }
    return lines;
  }

  QString client;
};

// One read of the application serves both: the export form's controls, and the timeline's
// painted chunks beneath it, which reach the client as list items of the timeline, each with
// its time range and the second one selected. Then what the bridge is told as the keys move
// the selection.
TEST_F(AtSpiBridgeTest, TheExportFormAndTheTimelinesChunksReadOverTheBridgeAsQAccessibleHoldsThem) {
  show(recordedModel(timelineOf({1.0, 1.5})));
  model->editing().selectSegment(model->timeline().segments.at(1).id, false);
  model->exports().presentForm();
  ASSERT_NE(screen->exportForm(), nullptr);
  QTRY_VERIFY(screen->exportForm()->isVisible());
  std::set<std::tuple<std::string, std::string, bool>> held;
  collect(QAccessible::queryAccessibleInterface(screen->exportForm()), held);
  ASSERT_GE(held.size(), 6u) << "the form, its presets and modes at least";

  const std::vector<QList<QByteArray>> lines = readOverTheBridge();
  std::multimap<std::string, std::pair<std::string, bool>> read;  // name -> role, checked
  for (const QList<QByteArray>& fields : lines) {
    read.insert({fields[2].toStdString(),
                 {fields[1].toStdString(), fields[3].split(',').contains(QByteArrayLiteral("checked"))}});
  }
  std::cout << "QAccessible holds " << held.size() << " named controls of the form; AT-SPI carried " << lines.size()
            << " objects of the application\n";
  for (const auto& [role, name, checked] : held) {
    bool found = false;
    for (auto [at, end] = read.equal_range(name); at != end; ++at) {
      if (at->second.first == role && at->second.second == checked) found = true;
    }
    EXPECT_TRUE(found) << role << " \"" << name << "\"" << (checked ? " checked" : "")
                       << " is not carried over AT-SPI as QAccessible holds it";
  }

  struct Expected {
    const char* name;
    const char* description;
    bool selected;
  };
  const Expected chunks[] = {{"Chunk 1", "From 0 seconds to 1 second, 1.0 seconds long", false},
                             {"Chunk 2", "From 1 second to 2 seconds, 1.5 seconds long", true}};
  for (const Expected& chunk : chunks) {
    bool found = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const QList<QByteArray>& fields = lines[i];
      if (fields[2] != chunk.name) continue;
      found = true;
      // Its parent: the nearest line above one level up.
      const int depth = fields[0].toInt();
      QByteArray parent;
      for (std::size_t j = i; j-- > 0;) {
        if (lines[j][0].toInt() == depth - 1) {
          parent = lines[j][2];
          break;
        }
      }
      EXPECT_EQ(parent, "Timeline") << chunk.name << " is a part of the timeline";
      EXPECT_EQ(fields[1], "list item") << chunk.name;
      const QList<QByteArray> states = fields[3].split(',');
      EXPECT_TRUE(states.contains("selectable")) << chunk.name;
      EXPECT_EQ(states.contains("selected"), chunk.selected) << chunk.name;
      ASSERT_GE(fields.size(), 5) << chunk.name;
      EXPECT_EQ(fields[4], chunk.description) << chunk.name;
    }
    EXPECT_TRUE(found) << chunk.name << " is not carried over AT-SPI";
  }

  // What the bridge is told as the timeline's keys move the selection, caught on its way: the
  // chunk that A selects takes the focus, and both chunks tell of their changed selection.
  model->exports().setIsExportFormPresented(false);
  QTRY_VERIFY(screen->exportForm() == nullptr);
  TimelineArea& area = screen->timeline().area();
  area.setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(area.hasFocus());
  static std::vector<std::pair<QAccessible::Event, QString>> told;
  told.clear();
  const QAccessible::UpdateHandler bridge = QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
    QAccessibleInterface* iface = event->accessibleInterface();
    if (iface != nullptr && iface->object() == nullptr)
      told.emplace_back(event->type(), iface->text(QAccessible::Name));
  });
  key(Qt::Key_S);
  key(Qt::Key_A);
  QApplication::processEvents();
  QAccessible::installUpdateHandler(bridge);
  const auto wasTold = [](QAccessible::Event type, const char* name) {
    return std::find(told.begin(), told.end(), std::pair{type, QString::fromLatin1(name)}) != told.end();
  };
  EXPECT_TRUE(wasTold(QAccessible::Focus, "Chunk 1")) << "the selected chunk takes the focus";
  EXPECT_TRUE(wasTold(QAccessible::StateChanged, "Chunk 1")) << "selected";
  EXPECT_TRUE(wasTold(QAccessible::StateChanged, "Chunk 2")) << "no longer selected";
  EXPECT_FALSE(wasTold(QAccessible::Focus, "Chunk 2"));
}

// A progress bar that counts on while the focus is elsewhere (an export's bar and its
// percent, under the card's Cancel) tells a screen reader of its value once a pause at most,
// and last of the value it ends on: a hundred changes in a second would fill the queue of a
// screen reader, which then drops what comes next. Counted as a screen reader receives them,
// by a real AT-SPI listener (tests/screen_reader/count_atspi_events.py).
TEST_F(AtSpiBridgeTest, AnUnfocusedBarCountingOnIsToldOnceAPauseAndLastOfItsEnd) {
  const QString counter = qEnvironmentVariable("VORNA_ATSPI_COUNTER");
  ASSERT_FALSE(counter.isEmpty()) << "VORNA_ATSPI_COUNTER names the event counter";
  QWidget window;
  auto* focus = new QPushButton(QStringLiteral("Cancel"), &window);
  auto* bar = new QProgressBar(&window);
  bar->setRange(0, 100);
  bar->setGeometry(10, 50, 200, 20);
  window.resize(240, 100);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  focus->setFocus();

  QTemporaryDir dir;
  const QString events = dir.filePath(QStringLiteral("events"));
  QProcess listener;
  listener.start(QStringLiteral("/usr/bin/python3"), {counter, QCoreApplication::applicationName(), events});
  ASSERT_TRUE(listener.waitForStarted(5000));
  // The value changes the listener received, by time (seconds since the epoch).
  const auto told = [&] {
    std::vector<double> times;
    QFile file(events);
    if (!file.open(QIODevice::ReadOnly)) return times;
    for (const QByteArray& line : file.readAll().split('\n')) {
      if (line.endsWith("object:property-change:accessible-value")) times.push_back(line.split(' ').at(0).toDouble());
    }
    return times;
  };
  // The bridge learns of a new listener over the bus, a moment after it listens: a change now
  // and then until one reaches it.
  int value = 0;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        bar->setValue(++value % 2);
        return !told().empty();
      },
      20000))
      << "no value change reached the listener";
  // A pause passes: the next change is told at once.
  QTest::qWait(UnfocusedChangePause + 500);
  const double started = QDateTime::currentMSecsSinceEpoch() / 1000.0;
  for (int percent = 1; percent <= 100; ++percent) {
    bar->setValue(percent);
    QTest::qWait(10);
  }
  const double ended = QDateTime::currentMSecsSinceEpoch() / 1000.0;
  // The end is told within a pause.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        const std::vector<double> times = told();
        return !times.empty() && times.back() >= ended;
      },
      10000))
      << "the value the bar ended on was never told";
  std::size_t during = 0;
  for (double when : told())
    if (when >= started) ++during;
  const double seconds = ended - started + UnfocusedChangePause / 1000.0;
  std::cout << "100 values in " << ended - started << " s were told " << during << " times\n";
  EXPECT_LE(during, static_cast<std::size_t>(seconds / (UnfocusedChangePause / 1000.0)) + 2);
  listener.terminate();
  listener.waitForFinished(5000);
}

}  // namespace
}  // namespace vorna::test

// The session kept awake on Sway (scripts/with-sway-session), as swayidle sees it: a take of
// the workspace puts an idle inhibitor on the surface of the application's window, which Sway
// shows as the window's "inhibit_idle" and honours: swayidle's timeout passes during the take
// without the session going idle, and once the take has ended the session goes idle again.
// (An inhibitor keeps an awake session from going idle; it does not wake an idle one: the
// creator's pointer, moved through Sway's own command, wakes it as a take starts.)
// A window hidden and shown again during the take (a new surface) keeps the session awake.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <iostream>

#include "capture/EventLoopWait.hpp"
#include "capture/RecordingTestSupport.hpp"
#include "ui/workspace/WaylandSessionInhibitor.hpp"
#include "workspace/ExportWorkspaceSupport.hpp"

namespace vorna::test {
namespace {

const QString kTitle = QStringLiteral("Vorna workspace on Sway");

// The lines swayidle wrote so far: "idle <time>" and "resumed <time>".
QStringList idleReports() {
  QFile file(qEnvironmentVariable("VORNA_SWAY_SESSION_LOGS") + QStringLiteral("/idle"));
  if (!file.open(QIODevice::ReadOnly)) return {QStringLiteral("no report file")};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int idleCount() {
  int count = 0;
  for (const QString& line : idleReports()) count += line.startsWith(QLatin1String("idle ")) ? 1 : 0;
  return count;
}

// Sway's "inhibit_idle" of the window titled `title`, from its tree; none without the window.
std::optional<bool> swayInhibitsIdleFor(const QString& title) {
  QProcess swaymsg;
  swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("-t"), QStringLiteral("get_tree")});
  if (!swaymsg.waitForFinished(10'000)) return std::nullopt;
  std::vector<QJsonObject> nodes{QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object()};
  while (!nodes.empty()) {
    const QJsonObject node = nodes.back();
    nodes.pop_back();
    if (node.value(QStringLiteral("name")).toString() == title && node.contains(QStringLiteral("inhibit_idle")))
      return node.value(QStringLiteral("inhibit_idle")).toBool();
    for (const QString& key : {QStringLiteral("nodes"), QStringLiteral("floating_nodes")}) {
      for (const QJsonValue child : node.value(key).toArray()) nodes.push_back(child.toObject());
    }
  }
  return std::nullopt;
}

// The user moves the pointer, as a creator does to click Record: the session is awake.
void moveThePointer() {
  QProcess swaymsg;
  swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("seat seat0 cursor move 5 5")});
  swaymsg.waitForFinished(10'000);
}

class SwayIdleInhibitTest : public ExportModelTest {
 protected:
  void SetUp() override {
    ExportModelTest::SetUp();
    window.setWindowTitle(kTitle);
    window.resize(640, 360);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    inhibitor.setWindow(window.windowHandle());
    modelInhibitor = &inhibitor;
  }

  QWidget window;
  WaylandSessionInhibitor inhibitor;
};

TEST_F(SwayIdleInhibitTest, ATakeKeepsSwayidleFromSeeingTheSessionIdleUntilItEnds) {
  auto model = recordedModel(timelineOf({2.0}));
  // Idle before the take: nothing holds the session, and no key or pointer moved.
  ASSERT_TRUE(runEventsUntil([] { return idleCount() >= 1; })) << idleReports().join(QLatin1Char(',')).toStdString();
  ASSERT_TRUE(runEventsUntil([] { return swayInhibitsIdleFor(kTitle).has_value(); }));
  EXPECT_EQ(swayInhibitsIdleFor(kTitle), false);

  // The creator moves the pointer and starts a take.
  moveThePointer();
  model->setRecordingState(RecordingState::recording);
  ASSERT_TRUE(inhibitor.holdsIdleInhibitor());
  ASSERT_TRUE(runEventsUntil([] { return swayInhibitsIdleFor(kTitle) == true; }));
  // Awake from the pointer's move on; swayidle's timeout then passes three times over
  // without a word.
  ASSERT_TRUE(runEventsUntil([] { return idleReports().last().startsWith(QLatin1String("resumed ")); }))
      << idleReports().join(QLatin1Char(',')).toStdString();
  const int idleBefore = idleCount();
  runEventLoopFor(3000);
  EXPECT_EQ(idleCount(), idleBefore) << idleReports().join(QLatin1Char(',')).toStdString();

  // The window hidden and shown again: its new surface carries the inhibitor.
  window.hide();
  EXPECT_FALSE(inhibitor.holdsIdleInhibitor());
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(runEventsUntil([&] { return inhibitor.holdsIdleInhibitor(); }));
  ASSERT_TRUE(runEventsUntil([] { return swayInhibitsIdleFor(kTitle) == true; }));
  // Without a surface for a moment, the session may have gone idle meanwhile; the creator
  // moves the pointer again.
  moveThePointer();
  ASSERT_TRUE(runEventsUntil([] { return idleReports().last().startsWith(QLatin1String("resumed ")); }));
  const int idleShown = idleCount();
  runEventLoopFor(2000);
  EXPECT_EQ(idleCount(), idleShown) << idleReports().join(QLatin1Char(',')).toStdString();
  std::cout << "swayidle during the take: " << idleReports().join(QLatin1Char(',')).toStdString() << std::endl;

  // The take ends: the session goes idle once the timeout has passed.
  model->setRecordingState(RecordingState::paused);
  EXPECT_FALSE(inhibitor.holdsIdleInhibitor());
  EXPECT_TRUE(runEventsUntil([] { return swayInhibitsIdleFor(kTitle) == false; }));
  EXPECT_TRUE(runEventsUntil([&] { return idleCount() > idleShown; }, std::chrono::seconds(10)))
      << idleReports().join(QLatin1Char(',')).toStdString();
}

}  // namespace
}  // namespace vorna::test

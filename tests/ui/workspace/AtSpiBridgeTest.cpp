// The accessible tree as a screen reader receives it: the export form read over the real
// AT-SPI bridge by a real client (pyatspi, tests/ui/workspace/read_atspi_tree.py), checked
// against what QAccessible holds. Runs under scripts/with-atspi-bus (the ui_workspace_atspi
// test), which starts at-spi2-core's bus and names the client; elsewhere it is skipped.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <tuple>

#include "WorkspaceScreenTestSupport.hpp"
#include "ui/workspace/ExportFormSheet.hpp"
#include "workspace/EditingTestSupport.hpp"

namespace vorna::test {
namespace {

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

class AtSpiBridgeTest : public WorkspaceScreenTest {};

TEST_F(AtSpiBridgeTest, TheExportFormReadsOverTheBridgeAsQAccessibleHoldsIt) {
  const QString client = qEnvironmentVariable("VORNA_ATSPI_CLIENT");
  if (client.isEmpty() || qEnvironmentVariableIsEmpty("VORNA_ATSPI_BUS")) {
    GTEST_SKIP() << "runs under scripts/with-atspi-bus, as the ui_workspace_atspi test";
  }
  // The bridge asks the session bus for the accessibility bus's address and turns itself on
  // when the answer comes, through the event loop: not at once.
  ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 10000))
      << "the bridge never came on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON)";
  show(recordedModel(timelineOf({1.0})));
  model->presentExportForm();
  ASSERT_NE(screen->exportForm(), nullptr);
  QTRY_VERIFY(screen->exportForm()->isVisible());
  std::set<std::tuple<std::string, std::string, bool>> held;
  collect(QAccessible::queryAccessibleInterface(screen->exportForm()), held);
  ASSERT_GE(held.size(), 6u) << "the form, its presets and modes at least";

  // The client runs while this process answers its calls on the main thread.
  QProcess reader;
  // The distribution's Python, where python3-pyatspi is installed.
  reader.start(QStringLiteral("/usr/bin/python3"), {client, QString::number(QCoreApplication::applicationPid())});
  ASSERT_TRUE(reader.waitForStarted(5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 60000))
      << "the client did not finish";
  ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();

  std::multimap<std::string, std::pair<std::string, bool>> read;  // name -> role, checked
  int lines = 0;
  for (const QByteArray& line : reader.readAllStandardOutput().split('\n')) {
    const QList<QByteArray> fields = line.split('\t');
    if (fields.size() < 4) continue;
    ++lines;
    read.insert({fields[2].toStdString(),
                 {fields[1].toStdString(), fields[3].split(',').contains(QByteArrayLiteral("checked"))}});
  }
  std::cout << "QAccessible holds " << held.size() << " named controls of the form; AT-SPI carried " << lines
            << " objects of the application\n";
  for (const auto& [role, name, checked] : held) {
    bool found = false;
    for (auto [at, end] = read.equal_range(name); at != end; ++at) {
      if (at->second.first == role && at->second.second == checked) found = true;
    }
    EXPECT_TRUE(found) << role << " \"" << name << "\"" << (checked ? " checked" : "")
                       << " is not carried over AT-SPI as QAccessible holds it";
  }
}

}  // namespace
}  // namespace vorna::test

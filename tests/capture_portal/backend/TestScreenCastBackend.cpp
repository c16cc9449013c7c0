// A screen cast portal backend for a desktop without a compositor: xdg-desktop-portal asks it
// for the screen cast sessions of the apps, and it answers each with a test pattern stream of
// its own in the PipeWire daemon of the environment. What the desktop's dialog would answer
// is set beforehand through a control interface, as are resizes and the end of sharing.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QVariantMap>
#include <cstdio>
#include <memory>
#include <vector>

#include "TestPatternSource.hpp"

namespace {

constexpr std::uint32_t kMonitor = 1;
constexpr std::uint32_t kWindow = 2;
constexpr const char* kVendor = "vorna-test";
constexpr const char* kDisplayName = "Built-in Display";

}  // namespace

struct StreamEntry {
  uint nodeId = 0;
  QVariantMap properties;
};

struct IntPair {
  int first = 0;
  int second = 0;
};

struct RestoreData {
  QString vendor;
  uint version = 0;
  QDBusVariant data;
};

Q_DECLARE_METATYPE(StreamEntry)
Q_DECLARE_METATYPE(IntPair)
Q_DECLARE_METATYPE(RestoreData)

QDBusArgument& operator<<(QDBusArgument& argument, const StreamEntry& entry) {
  argument.beginStructure();
  argument << entry.nodeId << entry.properties;
  argument.endStructure();
  return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, StreamEntry& entry) {
  argument.beginStructure();
  argument >> entry.nodeId >> entry.properties;
  argument.endStructure();
  return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const IntPair& pair) {
  argument.beginStructure();
  argument << pair.first << pair.second;
  argument.endStructure();
  return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, IntPair& pair) {
  argument.beginStructure();
  argument >> pair.first >> pair.second;
  argument.endStructure();
  return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const RestoreData& data) {
  argument.beginStructure();
  argument << data.vendor << data.version << data.data;
  argument.endStructure();
  return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, RestoreData& data) {
  argument.beginStructure();
  argument >> data.vendor >> data.version >> data.data;
  argument.endStructure();
  return argument;
}

namespace vorna::test {

// What the next dialog answers and how the streams look; set by the tests.
struct Settings {
  QString dialogAnswer = QStringLiteral("choose");  // "choose" or "cancel"
  spa_video_format format = SPA_VIDEO_FORMAT_BGRx;
  TestPatternMode mode = TestPatternMode::steady;
  uint dialogs = 0;
  uint lastCursorMode = 0;
  uint lastPersistMode = 0;
  uint lastTypes = 0;
  int displayWidth = 640;
  int displayHeight = 360;
};

class Session : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.Session")

 public:
  using QObject::QObject;
  uint types = kMonitor;
  uint persistMode = 0;
  std::optional<uint> restoredType;
  std::vector<std::unique_ptr<TestPatternSource>> sources;

 public slots:
  void Close() { sources.clear(); }

 signals:
  void Closed();
};

class ScreenCastBackend : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.ScreenCast")
  Q_PROPERTY(uint AvailableSourceTypes READ availableSourceTypes)
  Q_PROPERTY(uint AvailableCursorModes READ availableCursorModes)
  Q_PROPERTY(uint version READ version)

 public:
  ScreenCastBackend(QDBusConnection bus, Settings& settings) : bus_(std::move(bus)), settings_(settings) {}
  uint availableSourceTypes() const { return kMonitor | kWindow; }
  uint availableCursorModes() const { return 1 | 2; }  // hidden, embedded
  uint version() const { return 4; }

  void resizeStreams(int width, int height) {
    for (Session* session : sessions_) {
      for (auto& source : session->sources) source->resize(width, height);
    }
  }
  // The user stops sharing from the desktop's indicator: the streams end, then the session.
  void stopStreams() {
    for (Session* session : sessions_) {
      session->sources.clear();
      emit session->Closed();
    }
  }

 public slots:
  uint CreateSession(const QDBusObjectPath&, const QDBusObjectPath& sessionHandle, const QString&, const QVariantMap&,
                     QVariantMap& results) {
    auto* session = new Session(this);
    bus_.registerObject(sessionHandle.path(), session,
                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
    sessions_.insert(sessionHandle.path(), session);
    connect(session, &QObject::destroyed, this, [this, path = sessionHandle.path()] { sessions_.remove(path); });
    results.insert(QStringLiteral("session_id"), sessionHandle.path());
    return 0;
  }

  uint SelectSources(const QDBusObjectPath&, const QDBusObjectPath& sessionHandle, const QString&,
                     const QVariantMap& options, QVariantMap&) {
    Session* session = sessions_.value(sessionHandle.path());
    if (session == nullptr) return 2;
    session->types = options.value(QStringLiteral("types"), kMonitor).toUInt();
    session->persistMode = options.value(QStringLiteral("persist_mode"), 0U).toUInt();
    settings_.lastTypes = session->types;
    settings_.lastCursorMode = options.value(QStringLiteral("cursor_mode"), 0U).toUInt();
    settings_.lastPersistMode = session->persistMode;
    session->restoredType.reset();
    if (options.contains(QStringLiteral("restore_data"))) {
      const auto restore =
          qdbus_cast<RestoreData>(options.value(QStringLiteral("restore_data")).value<QDBusArgument>());
      if (restore.vendor == QLatin1String(kVendor)) session->restoredType = restore.data.variant().toUInt();
    }
    return 0;
  }

  uint Start(const QDBusObjectPath&, const QDBusObjectPath& sessionHandle, const QString&, const QString&,
             const QVariantMap&, QVariantMap& results) {
    Session* session = sessions_.value(sessionHandle.path());
    if (session == nullptr) return 2;
    uint type = session->restoredType.value_or(0);
    if (type == 0) {
      ++settings_.dialogs;
      if (settings_.dialogAnswer == QLatin1String("cancel")) return 1;
      // The user picks the first kind the app asked for.
      type = (session->types & kMonitor) != 0 ? kMonitor : kWindow;
    }
    const bool monitor = type == kMonitor;
    const int width = monitor ? settings_.displayWidth : 320;
    const int height = monitor ? settings_.displayHeight : 240;
    try {
      // The display has a name of the desktop's; the window has none.
      const std::optional<std::string> name = monitor ? std::optional<std::string>(kDisplayName) : std::nullopt;
      session->sources.push_back(
          std::make_unique<TestPatternSource>(name, width, height, settings_.format, settings_.mode));
    } catch (const std::exception& error) {
      std::fprintf(stderr, "test screen cast: %s\n", error.what());
      return 2;
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("source_type"), type);
    properties.insert(QStringLiteral("size"), QVariant::fromValue(IntPair{width, height}));
    properties.insert(QStringLiteral("position"), QVariant::fromValue(IntPair{0, 0}));
    const QList<StreamEntry> streams{StreamEntry{session->sources.back()->nodeId(), properties}};
    results.insert(QStringLiteral("streams"), QVariant::fromValue(streams));
    if (session->persistMode != 0) {
      results.insert(QStringLiteral("persist_mode"), session->persistMode);
      results.insert(QStringLiteral("restore_data"),
                     QVariant::fromValue(RestoreData{QString::fromLatin1(kVendor), 1, QDBusVariant(type)}));
    }
    return 0;
  }

 private:
  QDBusConnection bus_;
  Settings& settings_;
  QHash<QString, Session*> sessions_;
};

class Control : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.vorna.TestScreenCast")

 public:
  Control(Settings& settings, ScreenCastBackend& backend) : settings_(settings), backend_(backend) {}

 public slots:
  void SetDialogAnswer(const QString& answer) { settings_.dialogAnswer = answer; }
  void SetPixelFormat(const QString& name) {
    if (name == QLatin1String("RGBx"))
      settings_.format = SPA_VIDEO_FORMAT_RGBx;
    else if (name == QLatin1String("BGRA"))
      settings_.format = SPA_VIDEO_FORMAT_BGRA;
    else if (name == QLatin1String("RGBA"))
      settings_.format = SPA_VIDEO_FORMAT_RGBA;
    else
      settings_.format = SPA_VIDEO_FORMAT_BGRx;
  }
  // How the streams shared from now on send their pictures (`testPatternModeNamed`).
  void SetSourceMode(const QString& name) {
    settings_.mode = testPatternModeNamed(name.toStdString()).value_or(TestPatternMode::steady);
  }
  void ResizeStreams(int width, int height) { backend_.resizeStreams(width, height); }
  // The size of the displays shared from now on.
  void SetDisplaySize(int width, int height) {
    settings_.displayWidth = width;
    settings_.displayHeight = height;
  }
  void StopStreams() { backend_.stopStreams(); }
  uint DialogCount() const { return settings_.dialogs; }
  uint LastCursorMode() const { return settings_.lastCursorMode; }
  uint LastPersistMode() const { return settings_.lastPersistMode; }
  uint LastTypes() const { return settings_.lastTypes; }

 private:
  Settings& settings_;
  ScreenCastBackend& backend_;
};

}  // namespace vorna::test

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  qDBusRegisterMetaType<StreamEntry>();
  qDBusRegisterMetaType<QList<StreamEntry>>();
  qDBusRegisterMetaType<IntPair>();
  qDBusRegisterMetaType<RestoreData>();
  QDBusConnection bus = QDBusConnection::sessionBus();
  vorna::test::Settings settings;
  vorna::test::ScreenCastBackend backend(bus, settings);
  vorna::test::Control control(settings, backend);
  const auto flags = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties;
  if (!bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &backend, flags) ||
      !bus.registerObject(QStringLiteral("/org/vorna/TestScreenCast"), &control, flags) ||
      !bus.registerService(QStringLiteral("org.freedesktop.impl.portal.desktop.vornatest"))) {
    std::fprintf(stderr, "test screen cast: the session bus refused the backend\n");
    return 1;
  }
  return QCoreApplication::exec();
}

#include "TestScreenCastBackend.moc"

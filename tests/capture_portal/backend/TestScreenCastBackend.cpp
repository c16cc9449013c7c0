// A screen cast portal backend for a desktop without a compositor: xdg-desktop-portal asks it
// for the screen cast sessions of the apps, and it answers each with a test pattern stream of
// its own in the PipeWire daemon of the environment. What the desktop's dialog would answer
// is set beforehand through a control interface, as are resizes and the end of sharing; the
// same interface counts the sessions open and the streams they serve.
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QVariantMap>
#include <algorithm>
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
  // "choose"; "cancel" (the user closes the dialog); "refuse" (the desktop ends the request,
  // response 2); "fail" (the backend's call fails with a D-Bus error); "no-stream" (granted
  // without a stream).
  QString dialogAnswer = QStringLiteral("choose");
  // As xdg-desktop-portal-wlr 0.7 does: every stream reports `source_type` 2 (a window),
  // displays too.
  bool reportEveryStreamAsWindow = false;
  spa_video_format format = SPA_VIDEO_FORMAT_BGRx;
  TestPatternMode mode = TestPatternMode::steady;
  uint dialogs = 0;
  uint sessionCloses = 0;
  QString lastParentWindow;
  uint lastCursorMode = 0;
  uint lastPersistMode = 0;
  uint lastTypes = 0;
  int displayWidth = 640;
  int displayHeight = 360;
  // The size the desktop announces for a display, where it differs from its pixels (GNOME
  // announces its logical size at a fractional scale); 0: its own.
  int announcedDisplayWidth = 0;
  int announcedDisplayHeight = 0;
  // What the desktop offers (AvailableSourceTypes), read once when the backend starts:
  // VORNA_TEST_SCREENCAST_SOURCE_TYPES (1 monitors, 2 windows), else both.
  uint availableSourceTypes = kMonitor | kWindow;
  int windowWidth = 320;
  int windowHeight = 240;
  // How the desktop answers and names its streams: "test" (a size and position for each
  // stream; the display named, the window not), "kde" (as KDE Plasma 5.27: only `source_type`,
  // no names; the streams' own names as KWin's, "kwin-screencast-" and the window's
  // application id or the output's connector) or "gnome" (as GNOME 43: a window announced at
  // its monitor's size, its buffers of that size with a crop region on the window).
  QString desktop = QStringLiteral("test");
  QString windowApplicationID = QStringLiteral("org.freedesktop.weston.simple-egl");
  // As a desktop slow to end them: the streams of a session the app closes go on, until this is
  // set back (which ends them).
  bool streamsOutliveClose = false;
  std::vector<std::unique_ptr<TestPatternSource>> outlivingClose;
};

// Where GNOME's window lies in its monitor's buffers, in the tests.
constexpr int kWindowLeft = 96;
constexpr int kWindowTop = 64;

class Session : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.Session")

 public:
  Session(QDBusConnection bus, QString path, Settings& settings, QObject* parent)
      : QObject(parent), bus_(std::move(bus)), path_(std::move(path)), settings_(settings) {}
  uint types = kMonitor;
  uint persistMode = 0;
  std::optional<uint> restoredType;
  std::vector<std::unique_ptr<TestPatternSource>> sources;
  bool ended = false;  // by the desktop: no longer open

 public slots:
  // The app closed the session: its streams end and it goes.
  void Close() {
    ++settings_.sessionCloses;
    if (settings_.streamsOutliveClose) {
      for (auto& source : sources) settings_.outlivingClose.push_back(std::move(source));
    }
    sources.clear();
    bus_.unregisterObject(path_);
    deleteLater();
  }

 signals:
  void Closed();

 private:
  QDBusConnection bus_;
  QString path_;
  Settings& settings_;
};

class ScreenCastBackend : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.ScreenCast")
  Q_PROPERTY(uint AvailableSourceTypes READ availableSourceTypes)
  Q_PROPERTY(uint AvailableCursorModes READ availableCursorModes)
  Q_PROPERTY(uint version READ version)

 public:
  ScreenCastBackend(QDBusConnection bus, Settings& settings) : bus_(std::move(bus)), settings_(settings) {}
  uint availableSourceTypes() const { return settings_.availableSourceTypes; }
  uint availableCursorModes() const { return 1 | 2; }  // hidden, embedded
  uint version() const { return 4; }

  void resizeStreams(int width, int height) {
    for (Session* session : sessions_) {
      for (auto& source : session->sources) source->resize(width, height);
    }
    for (auto& source : settings_.outlivingClose) source->resize(width, height);
  }
  // The streams a reader is linked to and that run, of open sessions and closed ones alike.
  uint streamingStreams() const {
    uint streaming = 0;
    for (const Session* session : sessions_) {
      for (const auto& source : session->sources) streaming += source->streaming() ? 1 : 0;
    }
    for (const auto& source : settings_.outlivingClose) streaming += source->streaming() ? 1 : 0;
    return streaming;
  }
  // Every silent stream starts sending (`TestPatternSource::sendPictures`).
  void sendPictures() {
    for (Session* session : sessions_) {
      for (auto& source : session->sources) source->sendPictures();
    }
  }
  // The user stops sharing from the desktop's indicator: the streams end, then the session.
  void stopStreams() {
    for (Session* session : sessions_) {
      session->sources.clear();
      session->ended = true;
      emit session->Closed();
    }
  }
  uint openSessions() const {
    return static_cast<uint>(
        std::count_if(sessions_.begin(), sessions_.end(), [](const Session* session) { return !session->ended; }));
  }
  uint producerStreams() const {
    std::size_t streams = 0;
    for (const Session* session : sessions_) streams += session->sources.size();
    return static_cast<uint>(streams);
  }

 public slots:
  uint CreateSession(const QDBusObjectPath&, const QDBusObjectPath& sessionHandle, const QString&, const QVariantMap&,
                     QVariantMap& results) {
    auto* session = new Session(bus_, sessionHandle.path(), settings_, this);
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

  uint Start(const QDBusObjectPath&, const QDBusObjectPath& sessionHandle, const QString&, const QString& parentWindow,
             const QVariantMap&, QVariantMap& results) {
    Session* session = sessions_.value(sessionHandle.path());
    if (session == nullptr) return 2;
    settings_.lastParentWindow = parentWindow;
    uint type = session->restoredType.value_or(0);
    if (type == 0) {
      ++settings_.dialogs;
      if (settings_.dialogAnswer == QLatin1String("cancel")) return 1;
      if (settings_.dialogAnswer == QLatin1String("refuse")) return 2;
      if (settings_.dialogAnswer == QLatin1String("fail")) {
        sendErrorReply(QDBusError::Failed, QStringLiteral("The compositor lost its outputs."));
        return 2;
      }
      if (settings_.dialogAnswer == QLatin1String("no-stream")) {
        results.insert(QStringLiteral("streams"), QVariant::fromValue(QList<StreamEntry>{}));
        return 0;
      }
      // The user picks the first kind the app asked for.
      type = (session->types & kMonitor) != 0 ? kMonitor : kWindow;
    }
    const bool monitor = type == kMonitor;
    const bool kde = settings_.desktop == QLatin1String("kde");
    const bool gnome = settings_.desktop == QLatin1String("gnome");
    const int width = monitor ? settings_.displayWidth : settings_.windowWidth;
    const int height = monitor ? settings_.displayHeight : settings_.windowHeight;
    TestPatternNode node;
    if (kde) {
      node.name =
          "kwin-screencast-" + (monitor ? std::string("Virtual-1") : settings_.windowApplicationID.toStdString());
    } else if (monitor) {
      // The test desktop and GNOME name the display's stream; neither names a window's.
      node.description = kDisplayName;
    }
    if (gnome && !monitor) {
      node.placement = TestPatternPlacement{settings_.displayWidth, settings_.displayHeight, kWindowLeft, kWindowTop};
    }
    try {
      session->sources.push_back(
          std::make_unique<TestPatternSource>(node, width, height, settings_.format, settings_.mode));
    } catch (const std::exception& error) {
      std::fprintf(stderr, "test screen cast: %s\n", error.what());
      return 2;
    }
    QVariantMap properties;
    properties.insert(QStringLiteral("source_type"), settings_.reportEveryStreamAsWindow ? kWindow : type);
    if (!kde) {
      IntPair announced = gnome ? IntPair{settings_.displayWidth, settings_.displayHeight} : IntPair{width, height};
      if (monitor && settings_.announcedDisplayWidth > 0) {
        announced = IntPair{settings_.announcedDisplayWidth, settings_.announcedDisplayHeight};
      }
      properties.insert(QStringLiteral("size"), QVariant::fromValue(announced));
      properties.insert(QStringLiteral("position"), QVariant::fromValue(IntPair{0, 0}));
    }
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
  void ReportEveryStreamAsWindow(bool on) { settings_.reportEveryStreamAsWindow = on; }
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
  // The size announced for the displays shared from now on (0 x 0: their own).
  void SetAnnouncedDisplaySize(int width, int height) {
    settings_.announcedDisplayWidth = width;
    settings_.announcedDisplayHeight = height;
  }
  // The size of the windows shared from now on.
  void SetWindowSize(int width, int height) {
    settings_.windowWidth = width;
    settings_.windowHeight = height;
  }
  // "test", "kde" or "gnome" (see `Settings::desktop`), for the streams shared from now on.
  void AnswerAs(const QString& desktop) { settings_.desktop = desktop; }
  // The application id of the windows KDE shares from now on.
  void SetWindowApplication(const QString& id) { settings_.windowApplicationID = id; }
  void StopStreams() { backend_.stopStreams(); }
  void SendPictures() { backend_.sendPictures(); }
  // See `Settings::streamsOutliveClose`.
  void SetStreamsOutliveClose(bool on) {
    settings_.streamsOutliveClose = on;
    if (!on) settings_.outlivingClose.clear();
  }
  uint StreamingStreams() const { return backend_.streamingStreams(); }
  uint DialogCount() const { return settings_.dialogs; }
  uint LastCursorMode() const { return settings_.lastCursorMode; }
  uint LastPersistMode() const { return settings_.lastPersistMode; }
  uint LastTypes() const { return settings_.lastTypes; }
  QString LastParentWindow() const { return settings_.lastParentWindow; }
  uint OpenSessions() const { return backend_.openSessions(); }
  uint SessionCloses() const { return settings_.sessionCloses; }
  uint ProducerStreams() const { return backend_.producerStreams(); }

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
  bool typesGiven = false;
  const uint types = qEnvironmentVariableIntValue("VORNA_TEST_SCREENCAST_SOURCE_TYPES", &typesGiven);
  if (typesGiven) settings.availableSourceTypes = types;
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

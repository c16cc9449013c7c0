// vorna-portal-record-bench: records one take of a display or window shared through the
// desktop's screen cast portal into a folder, as the application records one on a Wayland
// session, and prints what the recorder counted. A harness for comparing the take's cost with
// GStreamer's command line on the same PipeWire stream (run it under /usr/bin/time), and for
// trying a desktop's screen sharing by hand; not a user feature.
//
//   vorna-portal-record-bench FOLDER [--seconds N] [--window]
//       the take, into FOLDER/screen.mp4 (FOLDER must not exist yet)
//   vorna-portal-record-bench --share N [--window]
//       shares a display (or window) for N seconds and prints "node ID", the PipeWire node that
//       shows it
//   vorna-portal-record-bench --help
//
// The desktop's dialog belongs to a small window of the tool's own, shown first, so that the
// desktop puts the dialog in front and gives it the keyboard (on the offscreen platform, where
// no desktop is, it has none). Exits with 1, saying why, when nothing was shared, when the
// stream stopped by itself (the desktop sent no picture, the window was closed) or when not
// one frame was written. Needs a session bus with a screen cast portal and PipeWire:
// scripts/with-portal-session provides both (its test desktop answers the dialog). The live
// pictures are made at the size the canvas of a 720 pixel high window draws the upper slot at
// (405 x 228), as the application's are, and counted.

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "RecordingTake.hpp"
#include "capture/CapturePermissions.hpp"
#include "capture/ScreenSourceAssetRecorder.hpp"
#include "capture/portal/PortalScreenSources.hpp"

namespace {

using namespace vorna;

constexpr const char* kUsage =
    "usage: vorna-portal-record-bench FOLDER [--seconds N] [--window]\n"
    "       vorna-portal-record-bench --share N [--window]\n"
    "       vorna-portal-record-bench --help\n";

struct GrantedScreenAccess : CapturePermissionService {
  CaptureAuthorization cameraAuthorization() override { return CaptureAuthorization::granted; }
  CaptureAuthorization microphoneAuthorization() override { return CaptureAuthorization::granted; }
  bool screenCaptureAccessGranted() override { return true; }
  bool requestScreenCaptureAccess() override { return true; }
};

// What the command line asks for.
struct Options {
  std::optional<std::filesystem::path> folder;  // a take
  std::optional<int> shareSeconds;              // --share
  int seconds = 20;
  portal::PortalSourceKind kind = portal::PortalSourceKind::display;
};

// A whole number of at least `least`, or nothing.
std::optional<int> wholeNumber(std::string_view text, int least) {
  try {
    std::size_t used = 0;
    const int value = std::stoi(std::string(text), &used);
    if (used != text.size() || value < least) return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Nothing when the command line is not one of the usage's.
std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    const bool hasValue = i + 1 < argc;
    if (argument == "--window") {
      options.kind = portal::PortalSourceKind::window;
    } else if (argument == "--seconds" && hasValue) {
      const std::optional<int> seconds = wholeNumber(argv[++i], 1);
      if (!seconds) return std::nullopt;
      options.seconds = *seconds;
    } else if (argument == "--share" && hasValue) {
      options.shareSeconds = wholeNumber(argv[++i], 0);
      if (!options.shareSeconds) return std::nullopt;
    } else if (!argument.empty() && argument.front() != '-' && !options.folder) {
      options.folder = std::filesystem::path(argument);
    } else {
      return std::nullopt;
    }
  }
  if (options.folder.has_value() == options.shareSeconds.has_value()) return std::nullopt;
  return options;
}

using bench::runUntil;

void await(QFuture<void> future) {
  runUntil([&] { return future.isFinished(); });
  future.waitForFinished();  // rethrows what the future failed with
}

// Runs the event loop for `seconds`, or until `stop` says so.
void runFor(
    int seconds, const std::function<bool()>& stop = [] { return false; }) {
  QElapsedTimer clock;
  clock.start();
  runUntil([&] { return stop() || clock.elapsed() >= std::int64_t{seconds} * 1000; });
}

// The tool's own window: the parent of the desktop's dialog, saying what goes on.
class StatusWindow final : public QRasterWindow {
 public:
  void setStatus(const QString& status) {
    status_ = status;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(QRect(QPoint(0, 0), size()), QColor(0x20, 0x20, 0x24));
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(0, 0), size()).adjusted(16, 0, -16, 0), Qt::AlignVCenter | Qt::TextWordWrap, status_);
  }

 private:
  QString status_;
};

// Shows `window` and waits (up to 3 s) until the desktop shows it, so that it can be the
// dialog's parent; nothing on the offscreen platform.
void showForTheDialog(StatusWindow& window) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
  window.setTitle(QStringLiteral("vorna-portal-record-bench"));
  window.resize(420, 120);
  window.setStatus(QStringLiteral("Choose what to share in the desktop's dialog."));
  window.show();
  window.requestActivate();
  QElapsedTimer clock;
  clock.start();
  runUntil([&] { return (window.isExposed() && window.isActive()) || clock.elapsed() >= 3000; });
}

portal::PortalChoice share(portal::PortalScreenSources& sources, portal::PortalSourceKind kind) {
  const bool window = kind == portal::PortalSourceKind::window;
  portal::PortalChoice choice = QCoro::waitFor(sources.choose(kind, window ? "bench-window" : "bench-display"));
  if (choice.outcome != portal::PortalOutcome::granted || (window ? !choice.window : !choice.display)) {
    throw std::runtime_error(std::string("no ") + (window ? "window" : "display") + " was shared: " +
                             (choice.outcome == portal::PortalOutcome::cancelled ? std::string("the dialog was closed")
                                                                                 : choice.failure.toStdString()));
  }
  return choice;
}

// The shared source, as a slot binds it.
SourceDefinition slotFor(const portal::PortalChoice& choice) {
  SourceDefinition source = SourceDefinition::placeholder(SourceID::source1);
  if (choice.window) {
    source.kind = SourceKind::windowCapture;
    source.displayName = choice.window->title.value_or("Window");
    source.windowID = choice.window->windowID;
  } else {
    source.kind = SourceKind::displayCapture;
    source.displayName = choice.name.value_or("Display");
    source.displayID = choice.display->displayID;
  }
  return source;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse(argc, argv);
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  if (!options) {
    std::cerr << kUsage;
    return 2;
  }
  // A window needs a desktop; without one (a bare test session) there is none to show.
  if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && qEnvironmentVariableIsEmpty("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QGuiApplication application(argc, argv);
  StatusWindow window;
  try {
    if (options->folder) {
      std::error_code error;
      if (!std::filesystem::create_directories(*options->folder, error)) {
        std::cerr << "vorna-portal-record-bench: " << options->folder->string()
                  << " exists already or cannot be created\n";
        return 1;
      }
    }
    portal::PortalScreenSources sources(QDBusConnection::sessionBus());
    showForTheDialog(window);
    const portal::PortalChoice choice = share(sources, options->kind);
    const SourceDefinition source = slotFor(choice);

    if (options->shareSeconds) {
      const std::uint32_t id = source.windowID.value_or(source.displayID.value_or(0));
      std::printf("node %u\n", sources.nodeOf(id).value_or(0));
      std::fflush(stdout);
      window.setStatus(QStringLiteral("Sharing for %1 s.").arg(*options->shareSeconds));
      runFor(*options->shareSeconds);
      return 0;
    }

    GrantedScreenAccess service;
    PrivacySettingsPanes panes;
    CapturePermissions permissions(service, panes);
    std::int64_t pictures = 0;
    std::optional<std::string> interruption;
    ScreenSourceAssetRecorder screen(
        source, *options->folder / "screen.mp4", {permissions, sources, sources, std::make_shared<LivePictureSizes>()},
        [&](SourceID, const QImage&) { ++pictures; },
        [&](SourceID, const std::string& message) {
          if (!interruption) interruption = message;
        });
    std::printf("sharing %s \"%s\", %lld x %lld\n", source.kind == SourceKind::windowCapture ? "window" : "display",
                source.displayName.c_str(), static_cast<long long>(screen.setup().configuration.width),
                static_cast<long long>(screen.setup().configuration.height));
    await(screen.start());
    window.setStatus(QStringLiteral("Recording for %1 s.").arg(options->seconds));
    QElapsedTimer clock;
    clock.start();
    runFor(options->seconds, [&] { return interruption.has_value(); });
    await(screen.finish());
    const VideoWriterStatistics written = screen.writerStatistics();
    std::printf("recorded %.2f s\n", static_cast<double>(clock.elapsed()) / 1000.0);
    std::printf("screen: %lld frames encoded, %lld captures skipped, %lld refused by the writer, %lld live pictures\n",
                static_cast<long long>(written.encodedFrames), static_cast<long long>(screen.capturedFramesDropped()),
                static_cast<long long>(written.droppedFrames), static_cast<long long>(pictures));
    if (interruption) {
      std::cerr << "vorna-portal-record-bench: the take stopped: " << *interruption << "\n";
      return 1;
    }
    if (written.encodedFrames == 0) {
      std::cerr << "vorna-portal-record-bench: no frame was written\n";
      return 1;
    }
  } catch (const std::exception& failure) {
    std::cerr << "vorna-portal-record-bench: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}

#pragma once

#include <qcoro/qcorotask.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <optional>

#include "capture/pipewire/PipeWireScreenCaptureStream.hpp"
#include "capture/portal/PortalScreenCastSession.hpp"

namespace vorna::test {

// The test screen cast backend of scripts/with-portal-session: what its dialog answers, how
// its streams look, and the end of sharing, as a desktop user would do them.
class TestScreenCastDesktop {
 public:
  TestScreenCastDesktop()
      : control_(QStringLiteral("org.freedesktop.impl.portal.desktop.vornatest"),
                 QStringLiteral("/org/vorna/TestScreenCast"), QStringLiteral("org.vorna.TestScreenCast"),
                 QDBusConnection::sessionBus()) {
    answerDialogWith(QStringLiteral("choose"));
    reportEveryStreamAsWindow(false);
    sendPixels(QStringLiteral("BGRx"));
    sendFrames(QStringLiteral("steady"));
    answerAs(QStringLiteral("test"));
    setDisplaySize(640, 360);
    announceDisplaySize(0, 0);
    setWindowSize(320, 240);
    setWindowApplication(QStringLiteral("org.freedesktop.weston.simple-egl"));
    letStreamsOutliveClose(false);
  }

  bool reachable() const { return control_.isValid(); }
  // "choose", "cancel", "refuse" (response 2), "fail" (a D-Bus error) or "no-stream".
  void answerDialogWith(const QString& answer) { control_.call(QStringLiteral("SetDialogAnswer"), answer); }
  // As xdg-desktop-portal-wlr 0.7 does.
  void reportEveryStreamAsWindow(bool on) { control_.call(QStringLiteral("ReportEveryStreamAsWindow"), on); }
  void sendPixels(const QString& layout) { control_.call(QStringLiteral("SetPixelFormat"), layout); }
  // How the sources shared from now on send their pictures: "steady", "still", "cropped",
  // "faulty", "bursts", "dmabuf", "modifier" or "silent" (see TestPatternSource.hpp).
  void sendFrames(const QString& mode) { control_.call(QStringLiteral("SetSourceMode"), mode); }
  void resizeStreams(int width, int height) { control_.call(QStringLiteral("ResizeStreams"), width, height); }
  // How the desktop answers and names the sources shared from now on: "test", "kde" (no size,
  // no position, no names; KWin's stream names) or "gnome" (a window announced at its monitor's
  // size and cropped from its buffers).
  void answerAs(const QString& desktop) { control_.call(QStringLiteral("AnswerAs"), desktop); }
  void setDisplaySize(int width, int height) { control_.call(QStringLiteral("SetDisplaySize"), width, height); }
  // The size the desktop announces for the displays shared from now on, where it is not their
  // own (GNOME announces its logical size); 0 x 0: their own.
  void announceDisplaySize(int width, int height) {
    control_.call(QStringLiteral("SetAnnouncedDisplaySize"), width, height);
  }
  void setWindowSize(int width, int height) { control_.call(QStringLiteral("SetWindowSize"), width, height); }
  void setWindowApplication(const QString& id) { control_.call(QStringLiteral("SetWindowApplication"), id); }
  void stopSharing() { control_.call(QStringLiteral("StopStreams")); }
  // The silent sources shared so far start sending, as a window brought to the front does.
  void sendPictures() { control_.call(QStringLiteral("SendPictures")); }
  // As a desktop slow to end them: the streams of the sessions the app closes from now on go
  // on until this is set back, which ends them.
  void letStreamsOutliveClose(bool on) { control_.call(QStringLiteral("SetStreamsOutliveClose"), on); }
  // The streams that a reader is linked to and that run, of open and closed sessions.
  uint streamingStreams() { return unsignedAnswer(QStringLiteral("StreamingStreams")); }
  uint dialogCount() { return unsignedAnswer(QStringLiteral("DialogCount")); }
  uint lastCursorMode() { return unsignedAnswer(QStringLiteral("LastCursorMode")); }
  uint lastPersistMode() { return unsignedAnswer(QStringLiteral("LastPersistMode")); }
  QString lastParentWindow() {
    QDBusReply<QString> reply = control_.call(QStringLiteral("LastParentWindow"));
    return reply.isValid() ? reply.value() : QString();
  }
  // The sessions the desktop holds open, and the streams they serve.
  uint openSessions() { return unsignedAnswer(QStringLiteral("OpenSessions")); }
  // How many sessions the apps have closed so far.
  uint sessionCloses() { return unsignedAnswer(QStringLiteral("SessionCloses")); }
  uint producerStreams() { return unsignedAnswer(QStringLiteral("ProducerStreams")); }

 private:
  uint unsignedAnswer(const QString& method) {
    QDBusReply<uint> reply = control_.call(method);
    return reply.isValid() ? reply.value() : 0;
  }

  QDBusInterface control_;
};

// Opens `session` for `kind` and waits for the answer.
inline portal::PortalScreenCastResult openPortal(portal::PortalScreenCastSession& session,
                                                 portal::PortalSourceKind kind,
                                                 std::optional<QString> restoreToken = std::nullopt) {
  return QCoro::waitFor(session.open(kind, std::move(restoreToken)));
}

}  // namespace vorna::test

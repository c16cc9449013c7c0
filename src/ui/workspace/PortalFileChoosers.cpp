/*
 * Asks the desktop's FileChooser portal over D-Bus for a folder or an image, and turns to a
 * fallback chooser when the portal can't take the question. Both choosers follow one path: check
 * that the desktop attaches the dialog, ask whether a portal answers, then send the request
 * through openFile. Their next step rests on openFile's two kinds of failure: no value means the
 * portal took no request, an empty path means it did but nothing usable was chosen.
 */
#include "ui/workspace/PortalFileChoosers.hpp"

#include <qcoro/qcorodbuspendingcall.h>

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QUrl>
#include <QWindow>

#include "capture/portal/PortalParentWindow.hpp"
#include "capture/portal/PortalRequest.hpp"
#include "ui/workspace/FileDialogChoosers.hpp"

namespace vorna {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kFileChooser = QStringLiteral("org.freedesktop.portal.FileChooser");

// One entry of a filter: 0 a glob pattern, 1 a MIME type.
struct FilterRule {
  // Has to stay unsigned: QtDBus writes a uint as `u`, which the portal's (us) asks for, and an
  // int as `i`.
  uint kind = 1;
  QString pattern;
};
// A named filter, the portal's (sa(us)).
struct NameFilter {
  QString name;
  QList<FilterRule> rules;
};

QDBusArgument& operator<<(QDBusArgument& argument, const FilterRule& rule) {
  argument.beginStructure();
  argument << rule.kind << rule.pattern;
  argument.endStructure();
  return argument;
}
// qDBusRegisterMetaType takes both operators of a type, so reading has to mirror writing: the same
// fields in the same order.
const QDBusArgument& operator>>(const QDBusArgument& argument, FilterRule& rule) {
  argument.beginStructure();
  argument >> rule.kind >> rule.pattern;
  argument.endStructure();
  return argument;
}
QDBusArgument& operator<<(QDBusArgument& argument, const NameFilter& filter) {
  argument.beginStructure();
  argument << filter.name << filter.rules;
  argument.endStructure();
  return argument;
}
const QDBusArgument& operator>>(const QDBusArgument& argument, NameFilter& filter) {
  argument.beginStructure();
  argument >> filter.name >> filter.rules;
  argument.endStructure();
  return argument;
}

// The portal takes folders as bytes with a terminating zero.
QByteArray folderBytes(const QString& folder) {
  // The zero is appended explicitly because QByteArray's own terminator isn't counted in its size
  // and wouldn't be sent: "/tmp" goes out as 5 bytes, not 4.
  QByteArray bytes = QFile::encodeName(folder);
  bytes.append('\0');
  return bytes;
}

}  // namespace

}  // namespace vorna

Q_DECLARE_METATYPE(vorna::FilterRule)
Q_DECLARE_METATYPE(vorna::NameFilter)

namespace vorna {

PortalFileChoosers::PortalFileChoosers(std::unique_ptr<WorkspaceFileChoosers> fallback, QDBusConnection bus)
    : fallback_(std::move(fallback)), bus_(std::move(bus)) {
  // QtDBus can't marshal a QVariant holding these types until they are registered. The two lists
  // need it as well: `filters` is a list of NameFilter, its rules a list of FilterRule.
  qDBusRegisterMetaType<FilterRule>();
  qDBusRegisterMetaType<QList<FilterRule>>();
  qDBusRegisterMetaType<NameFilter>();
  qDBusRegisterMetaType<QList<NameFilter>>();
}

QCoro::Task<bool> PortalFileChoosers::portalRuns() const {
  QDBusConnection bus = bus_;
  if (!bus.isConnected()) co_return false;
  // The portal's interface answers for its version where it offers a chooser; a bus without
  // the portal answers at once that the name has no owner (nothing is started for it).
  QDBusMessage version = QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  version << kFileChooser << QStringLiteral("version");
  version.setAutoStartService(false);
  const QDBusMessage answer = co_await bus.asyncCall(version, kAnswerWait);
  // An error and a timeout both arrive as an error message, so either one reads as "no portal".
  co_return answer.type() == QDBusMessage::ReplyMessage;
}

// False for one combination alone. On Wayland, "KDE" among the colon-separated desktops with
// session version "5" gives false; the same desktop with version "6", or "ubuntu:GNOME", gives
// true. Off Wayland the desktop isn't looked at.
bool PortalFileChoosers::portalAttachesDialogs() {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return true;
  const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'));
  return !(desktops.contains(QStringLiteral("KDE")) &&
           qEnvironmentVariable("KDE_SESSION_VERSION") == QLatin1String("5"));
}

QVariantMap PortalFileChoosers::exportFolderOptions(const std::optional<std::filesystem::path>& startFolder) {
  return {
      {QStringLiteral("accept_label"), QString::fromUtf8(kExportFolderPrompt)},
      {QStringLiteral("modal"), true},
      {QStringLiteral("multiple"), false},
      {QStringLiteral("directory"), true},
      {QStringLiteral("current_folder"), folderBytes(FileDialogChoosers::exportFolderStart(startFolder))},
  };
}

QVariantMap PortalFileChoosers::watermarkImageOptions() {
  NameFilter images{QStringLiteral("Images"), {}};
  for (const QByteArray& type : QImageReader::supportedMimeTypes())
    images.rules.append(FilterRule{1, QString::fromLatin1(type)});
  return {
      {QStringLiteral("accept_label"), QString::fromUtf8(kWatermarkImagePrompt)},
      {QStringLiteral("modal"), true},
      {QStringLiteral("multiple"), false},
      {QStringLiteral("filters"), QVariant::fromValue(QList<NameFilter>{images})},
      {QStringLiteral("current_filter"), QVariant::fromValue(images)},
      {QStringLiteral("current_folder"), folderBytes(FileDialogChoosers::watermarkImageStart())},
  };
}

QCoro::Task<std::optional<std::filesystem::path>> PortalFileChoosers::chooseExportFolder(
    std::optional<std::filesystem::path> startFolder) {
  bool portal = false;
  if (portalAttachesDialogs()) portal = co_await portalRuns();
  std::optional<std::filesystem::path> chosen;
  if (portal) chosen = co_await openFile(QString::fromUtf8(kExportFolderTitle), exportFolderOptions(startFolder));
  // No value here means the portal was skipped or refused the request. A cancelled portal dialog
  // gives an empty path, which counts as a value, so the user isn't asked a second time.
  if (!chosen && fallback_) chosen = co_await fallback_->chooseExportFolder(std::move(startFolder));
  // Callers of the chooser know one form of "nothing chosen", so the empty path ends here.
  if (chosen && chosen->empty()) chosen.reset();
  co_return chosen;
}

QCoro::Task<std::optional<std::filesystem::path>> PortalFileChoosers::chooseWatermarkImage() {
  bool portal = false;
  if (portalAttachesDialogs()) portal = co_await portalRuns();
  std::optional<std::filesystem::path> chosen;
  if (portal) chosen = co_await openFile(QString::fromUtf8(kWatermarkImageTitle), watermarkImageOptions());
  if (!chosen && fallback_) chosen = co_await fallback_->chooseWatermarkImage();
  if (chosen && chosen->empty()) chosen.reset();
  co_return chosen;
}

QCoro::Task<std::optional<std::filesystem::path>> PortalFileChoosers::openFile(QString title, QVariantMap options) {
  // The window the dialog belongs to, named for the portal until it answers.
  const QPointer<QWindow> owner(portal::activeTopLevelWindow());
  const portal::PortalParentWindow parent(owner.data());
  QDBusConnection bus = bus_;
  portal::PortalRequest request(bus);
  options.insert(QStringLiteral("handle_token"), request.token());
  QDBusMessage call =
      QDBusMessage::createMethodCall(kPortalService, kPortalPath, kFileChooser, QStringLiteral("OpenFile"));
  call << parent.identifier() << title << options;

  const QDBusMessage taken = co_await bus.asyncCall(call, kAnswerWait);
  if (taken.type() != QDBusMessage::ReplyMessage) co_return std::nullopt;
  // This wait has no time limit, unlike the call before it: it lasts as long as the user keeps the
  // dialog open.
  const portal::PortalResponse answer = co_await request.response();
  // Comes before the answer is judged, so the window is activated after a cancel too. It may have
  // been destroyed during the wait; the QPointer is null then.
  if (owner && owner->isVisible()) owner->requestActivate();

  if (answer.code != 0) co_return std::filesystem::path();
  const QStringList uris = answer.results.value(QStringLiteral("uris")).toStringList();
  if (uris.isEmpty()) co_return std::filesystem::path();
  const QUrl chosen(uris.front());
  if (!chosen.isLocalFile()) co_return std::filesystem::path();
  co_return std::filesystem::path(QFile::encodeName(chosen.toLocalFile()).toStdString());
}

}  // namespace vorna

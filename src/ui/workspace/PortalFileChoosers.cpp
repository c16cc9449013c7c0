#include "ui/workspace/PortalFileChoosers.hpp"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QFile>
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
  qDBusRegisterMetaType<FilterRule>();
  qDBusRegisterMetaType<QList<FilterRule>>();
  qDBusRegisterMetaType<NameFilter>();
  qDBusRegisterMetaType<QList<NameFilter>>();
}

bool PortalFileChoosers::portalRuns() const {
  if (!bus_.isConnected() || bus_.interface() == nullptr) return false;
  if (!bus_.interface()->isServiceRegistered(kPortalService).value()) return false;
  QDBusMessage version = QDBusMessage::createMethodCall(
      kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  version << kFileChooser << QStringLiteral("version");
  return bus_.call(version, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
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

std::optional<std::filesystem::path> PortalFileChoosers::chooseExportFolder(
    const std::optional<std::filesystem::path>& startFolder) {
  if (portalRuns()) {
    if (auto chosen = openFile(QString::fromUtf8(kExportFolderTitle), exportFolderOptions(startFolder))) {
      if (chosen->empty()) return std::nullopt;
      return chosen;
    }
  }
  return fallback_ ? fallback_->chooseExportFolder(startFolder) : std::nullopt;
}

std::optional<std::filesystem::path> PortalFileChoosers::chooseWatermarkImage() {
  if (portalRuns()) {
    if (auto chosen = openFile(QString::fromUtf8(kWatermarkImageTitle), watermarkImageOptions())) {
      if (chosen->empty()) return std::nullopt;
      return chosen;
    }
  }
  return fallback_ ? fallback_->chooseWatermarkImage() : std::nullopt;
}

std::optional<std::filesystem::path> PortalFileChoosers::openFile(const QString& title, const QVariantMap& options) {
  // The window the dialog belongs to, named for the portal until it answers.
  const QPointer<QWindow> owner(portal::activeTopLevelWindow());
  const portal::PortalParentWindow parent(owner.data());
  portal::PortalRequest request(bus_);
  QVariantMap withToken = options;
  withToken.insert(QStringLiteral("handle_token"), request.token());
  QDBusMessage call =
      QDBusMessage::createMethodCall(kPortalService, kPortalPath, kFileChooser, QStringLiteral("OpenFile"));
  call << parent.identifier() << title << withToken;

  QEventLoop loop;
  bool refused = false;
  QDBusPendingCallWatcher watcher(bus_.asyncCall(call));
  QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, [&](QDBusPendingCallWatcher* finished) {
    if (!finished->isError()) return;
    refused = true;
    loop.quit();
  });
  QObject::connect(&request, &portal::PortalRequest::answered, &loop, &QEventLoop::quit);
  loop.exec(QEventLoop::ExcludeUserInputEvents);
  if (owner && owner->isVisible()) owner->requestActivate();
  if (refused || !request.answer()) return std::nullopt;

  const portal::PortalResponse& answer = *request.answer();
  if (answer.code != 0) return std::filesystem::path();
  const QStringList uris = answer.results.value(QStringLiteral("uris")).toStringList();
  if (uris.isEmpty()) return std::filesystem::path();
  const QUrl chosen(uris.front());
  if (!chosen.isLocalFile()) return std::filesystem::path();
  return std::filesystem::path(QFile::encodeName(chosen.toLocalFile()).toStdString());
}

}  // namespace vorna

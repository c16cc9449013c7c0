/*
 * Finds the title of an application's window by asking KWin in two stages: a search lists
 * candidate windows, then the details of each are fetched. The search only narrows the choice; a
 * window counts when its `desktopFile` equals the trimmed id. Distinct titles are collected in a
 * set, and one is returned only when the set ends up with exactly one. The calls run one after
 * another, so a search with three matches can block for up to four timeouts.
 */
#include "capture/portal/KWinWindowTitle.hpp"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>
#include <set>

namespace vorna::portal {

namespace {

const QString kKWin = QStringLiteral("org.kde.KWin");

// The answer to `call`, or nothing where it failed or came too late.
std::optional<QDBusMessage> answer(const QDBusConnection& bus, const QDBusMessage& call,
                                   std::chrono::milliseconds timeout) {
  QDBusMessage reply = bus.call(call, QDBus::Block, static_cast<int>(timeout.count()));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return reply;
}

// The windows the search lists for `term`: their ids, "<n>_{uuid}" as the runner gives them, cut
// to the uuid that KWin's window details take.
std::vector<QString> matchedWindows(const QDBusConnection& bus, const QString& term,
                                    std::chrono::milliseconds timeout) {
  QDBusMessage match = QDBusMessage::createMethodCall(kKWin, QStringLiteral("/WindowsRunner"),
                                                      QStringLiteral("org.kde.krunner1"), QStringLiteral("Match"));
  match << term;
  const std::optional<QDBusMessage> reply = answer(bus, match, timeout);
  std::vector<QString> windows;
  // The reads below take exactly these six fields in this order, so a reply of another shape is
  // turned away before it is unpacked.
  if (!reply || reply->signature() != QLatin1String("a(sssida{sv})")) return windows;
  const auto list = reply->arguments().front().value<QDBusArgument>();
  list.beginArray();
  while (!list.atEnd()) {
    QString id;
    QString text;
    QString icon;
    int type = 0;
    double relevance = 0;
    QVariantMap properties;
    list.beginStructure();
    list >> id >> text >> icon >> type >> relevance >> properties;
    list.endStructure();
    // An id "0_{ab12}" has its brace at index 2 and yields "{ab12}"; an id without a brace is
    // skipped.
    const qsizetype brace = id.indexOf(QLatin1Char('{'));
    if (brace >= 0) windows.push_back(id.mid(brace));
  }
  list.endArray();
  return windows;
}

QVariantMap windowInfo(const QDBusConnection& bus, const QString& uuid, std::chrono::milliseconds timeout) {
  QDBusMessage info = QDBusMessage::createMethodCall(kKWin, QStringLiteral("/KWin"), QStringLiteral("org.kde.KWin"),
                                                     QStringLiteral("getWindowInfo"));
  info << uuid;
  const std::optional<QDBusMessage> reply = answer(bus, info, timeout);
  if (!reply) return {};
  const QVariant value = reply->arguments().front();
  // QtDBus leaves a nested map packed as a `QDBusArgument`, which has to be unpacked explicitly.
  if (value.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
  return value.toMap();
}

}  // namespace

std::optional<std::string> kwinWindowTitle(const QDBusConnection& bus, const std::string& applicationID,
                                           std::chrono::milliseconds timeout) {
  const QString application = QString::fromStdString(applicationID).trimmed();
  if (application.isEmpty() || !bus.isConnected()) return std::nullopt;
  std::set<QString> titles;
  for (const QString& uuid : matchedWindows(bus, application, timeout)) {
    const QVariantMap info = windowInfo(bus, uuid, timeout);
    // Failed details give an empty map and so an empty name here, which cannot equal the non-empty
    // `application`.
    if (info.value(QStringLiteral("desktopFile")).toString() != application) continue;
    const QString title = info.value(QStringLiteral("caption")).toString().trimmed();
    if (!title.isEmpty()) titles.insert(title);
  }
  // Two windows both titled "Notes" make one entry and give "Notes"; "Notes" and "Draft" make two
  // and give nothing.
  if (titles.size() != 1) return std::nullopt;
  return titles.begin()->toStdString();
}

}  // namespace vorna::portal

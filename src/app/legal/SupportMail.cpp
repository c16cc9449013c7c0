/*
 * Turns the application's version and support address into display text and a mailto link.
 * `supportMailUrl` joins the pieces: it stops without an address, then puts the encoded subject
 * and the text of `supportMailBody` into the query.
 */
#include "app/legal/SupportMail.hpp"

#include <QStringList>
#include <QUrlQuery>

namespace vorna {

namespace {

// Encodes reserved characters too, so an `&` or `+` in a value cannot be taken for query syntax; a
// line break becomes %0A.
QString encodedQueryValue(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

}  // namespace

QString appVersionText(const AppInfo& info) {
  const QString version = info.value(AppInfoKey::shortVersion).value_or(QString()).trimmed();
  return version.isEmpty() ? QStringLiteral("Version unavailable") : QStringLiteral("Version ") + version;
}

QString supportMailBody(const AppInfo& info) {
  QStringList parts;
  if (const std::optional<QString> version = info.value(AppInfoKey::shortVersion)) {
    parts << version->trimmed();
  }
  if (const std::optional<QString> build = info.value(AppInfoKey::buildNumber)) {
    parts << (QStringLiteral("(") + *build + QStringLiteral(")")).trimmed();
  }
  // A null QString equals an empty one, so a version that was only spaces is dropped here and
  // leaves no stray space before the build number.
  parts.removeAll(QString());
  const QString versionText = parts.isEmpty() ? QStringLiteral("Unavailable") : parts.join(QLatin1Char(' '));
  return QStringLiteral("Hi Vorna support,\n\nIssue:\n") + QStringLiteral("\n\nApp version:\n") + versionText;
}

std::optional<QString> supportAddress(const AppInfo& info) { return infoPlistValue(info, AppInfoKey::supportEmail); }

std::optional<QUrl> supportMailUrl(const AppInfo& info) {
  const std::optional<QString> address = supportAddress(info);
  if (!address) {
    return std::nullopt;
  }
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(*address);
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("subject"), encodedQueryValue(QStringLiteral("Vorna support")));
  query.addQueryItem(QStringLiteral("body"), encodedQueryValue(supportMailBody(info)));
  url.setQuery(query);
  if (!url.isValid()) {
    return std::nullopt;
  }
  return url;
}

}  // namespace vorna

/*
 * Reads the feed's JSON into `UpdateItem` values and picks the one to offer. A malformed document
 * fails as a whole, while a malformed item is merely dropped, so one bad entry does not hide the
 * others. Selection compares parsed `AppVersion` values; the items themselves keep the version as
 * text for display.
 */
#include "app/update/UpdateFeed.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace vorna {

namespace {

// Numbers are not converted: `"build": 31` without quotes gives none, and so drops the item.
std::optional<QString> nonBlankString(const QJsonValue& value) {
  if (!value.isString()) {
    return std::nullopt;
  }
  const QString trimmed = value.toString().trimmed();
  if (trimmed.isEmpty()) {
    return std::nullopt;
  }
  return trimmed;
}

std::optional<UpdateItem> parseItem(const QJsonValue& value) {
  if (!value.isObject()) {
    return std::nullopt;
  }
  const QJsonObject object = value.toObject();
  const std::optional<QString> version = nonBlankString(object.value(QStringLiteral("version")));
  const std::optional<QString> build = nonBlankString(object.value(QStringLiteral("build")));
  if (!version || !build || !AppVersion::parse(*version)) {
    return std::nullopt;
  }
  const QJsonValue pageValue = object.value(QStringLiteral("page"));
  if (!pageValue.isString()) {
    return std::nullopt;
  }
  const QUrl page(pageValue.toString(), QUrl::StrictMode);
  if (!page.isValid() || page.scheme() != QStringLiteral("https") || page.host().isEmpty()) {
    return std::nullopt;
  }
  const QJsonValue notesValue = object.value(QStringLiteral("notes"));
  // A missing key is undefined and ends up as empty notes, while an explicit JSON `null` is
  // neither undefined nor a string and drops the item.
  if (!notesValue.isUndefined() && !notesValue.isString()) {
    return std::nullopt;
  }
  return UpdateItem{*version, *build, page, notesValue.toString()};
}

}  // namespace

std::optional<std::vector<UpdateItem>> parseUpdateFeed(const QByteArray& feed) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(feed, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) {
    return std::nullopt;
  }
  const QJsonValue items = document.object().value(QStringLiteral("items"));
  if (!items.isArray()) {
    return std::nullopt;
  }
  std::vector<UpdateItem> result;
  for (const QJsonValue& value : items.toArray()) {
    if (std::optional<UpdateItem> item = parseItem(value)) {
      result.push_back(std::move(*item));
    }
  }
  // An empty list is still a result, distinct from none: the feed was readable but offers nothing.
  return result;
}

std::optional<UpdateItem> selectUpdate(const std::vector<UpdateItem>& items, const AppVersion& running,
                                       const std::optional<AppVersion>& skipped) {
  // With 1.4 running and 1.5 skipped the floor is 1.5, so 1.5 is passed over and 1.6 is offered. A
  // skipped 1.3 lies below the running version and has no effect.
  const AppVersion floor = skipped && *skipped > running ? *skipped : running;
  std::optional<UpdateItem> best;
  std::optional<AppVersion> bestVersion;
  for (const UpdateItem& item : items) {
    const std::optional<AppVersion> version = AppVersion::parse(item.version);
    // Rejecting equality with the best so far keeps the first of two equal versions, such as "1.5"
    // and "1.5.0".
    if (!version || *version <= floor || (bestVersion && *version <= *bestVersion)) {
      continue;
    }
    best = item;
    bestVersion = version;
  }
  return best;
}

}  // namespace vorna

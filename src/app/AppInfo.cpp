/*
 * Turns the values compiled into the build into optional texts in two stages. BuiltInAppInfo tells
 * only whether a value was given; infoPlistValue works on any AppInfo, trims the text and turns
 * leftovers of templates into none.
 */
#include "app/AppInfo.hpp"

#include <QRegularExpression>

#include "app/AppInfoValues.hpp"

namespace vorna {

namespace {

const char* builtInText(AppInfoKey key) {
  switch (key) {
    case AppInfoKey::shortVersion:
      return app_info_values::shortVersion;
    case AppInfoKey::buildNumber:
      return app_info_values::buildNumber;
    case AppInfoKey::updateFeedUrl:
      return app_info_values::updateFeedUrl;
    case AppInfoKey::updatePublicKey:
      return app_info_values::updatePublicKey;
    case AppInfoKey::supportEmail:
      return app_info_values::supportEmail;
  }
  return "";
}

// Both @ signs and a name without spaces between them are required: "v@FEED_URL@" matches, while a
// text with a single @, such as an e-mail address, does not.
bool hasUnsubstitutedVariable(const QString& text) {
  static const QRegularExpression variable(QStringLiteral("@[A-Za-z_][A-Za-z0-9_]*@"));
  return variable.match(text).hasMatch();
}

}  // namespace

std::optional<QString> BuiltInAppInfo::value(AppInfoKey key) const {
  const QString text = QString::fromUtf8(builtInText(key));
  if (text.isEmpty()) {
    return std::nullopt;
  }
  return text;
}

// The checks run on the trimmed text, so " $(FEED)" is refused despite its leading space.
std::optional<QString> infoPlistValue(const AppInfo& info, AppInfoKey key) {
  const std::optional<QString> raw = info.value(key);
  if (!raw) {
    return std::nullopt;
  }
  const QString trimmed = raw->trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith(QStringLiteral("$(")) || trimmed.contains(QStringLiteral("your_")) ||
      hasUnsubstitutedVariable(trimmed)) {
    return std::nullopt;
  }
  return trimmed;
}

}  // namespace vorna

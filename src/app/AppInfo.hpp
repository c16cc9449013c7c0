#pragma once

#include <QString>
#include <optional>

namespace vorna {

// The pieces of build-time information that the application reads about itself.
enum class AppInfoKey {
  shortVersion,     // the version shown to users, for example "1.4"
  buildNumber,      // the build number shown beside it, for example "27"
  updateFeedUrl,    // https URL of the signed update feed
  updatePublicKey,  // base64 of the Ed25519 public key that signs the feed
  supportEmail,     // the address of the support e-mail
};

// Where the application's build-time information comes from. `value` returns the text as it
// was given, untrimmed and unchecked, or none when the value was not given at all. Readers
// decide what counts as usable (see `infoPlistValue`). Main thread; holds no state callers see.
class AppInfo {
 public:
  virtual ~AppInfo() = default;
  virtual std::optional<QString> value(AppInfoKey key) const = 0;
};

// The values CMake wrote into this build (VORNA_BUILD_NUMBER, VORNA_UPDATE_FEED_URL,
// VORNA_UPDATE_PUBLIC_KEY, VORNA_SUPPORT_EMAIL and the project version). An empty value
// counts as not given.
class BuiltInAppInfo final : public AppInfo {
 public:
  std::optional<QString> value(AppInfoKey key) const override;
};

// The usable value of a key for configuration: trimmed of white space and line breaks at both
// ends; none when absent, empty after trimming, beginning with "$(" (a build setting that was
// never substituted), containing "your_" (a template placeholder) or containing an
// unsubstituted "@NAME@".
std::optional<QString> infoPlistValue(const AppInfo& info, AppInfoKey key);

}  // namespace vorna

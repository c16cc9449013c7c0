/*
 * Tests how application info values are cleaned before use, and what the built-in values hold. The
 * first test feeds `infoPlistValue` one raw value at a time through a fake source; the second
 * applies it to `BuiltInAppInfo` and checks that the version it yields can be parsed.
 */
#include <gtest/gtest.h>

#include "FakeAppInfo.hpp"
#include "app/AppInfo.hpp"
#include "app/update/AppVersion.hpp"

namespace vorna {
namespace {

using test::FakeAppInfo;

TEST(InfoPlistValue, RefusesBlankAndPlaceholderValuesAndTrimsTheRest) {
  struct Case {
    const char* what;
    std::optional<QString> raw;
    std::optional<QString> expected;
  };
  const Case cases[] = {
      {"absent", std::nullopt, std::nullopt},
      {"empty", QString(), std::nullopt},
      {"spaces only", QStringLiteral("   "), std::nullopt},
      {"line breaks and tabs only", QStringLiteral("\n\t\r\n"), std::nullopt},
      {"unsubstituted build setting", QStringLiteral("$(VORNA_FEED)"), std::nullopt},
      {"build setting after spaces", QStringLiteral("  $(X)"), std::nullopt},
      {"template placeholder", QStringLiteral("your_key"), std::nullopt},
      {"placeholder inside", QStringLiteral("https://example.org/your_feed.json"), std::nullopt},
      {"unsubstituted CMake variable", QStringLiteral("@VORNA_UPDATE_FEED_URL@"), std::nullopt},
      {"CMake variable inside", QStringLiteral("https://@HOST@/feed.json"), std::nullopt},
      {"plain value", QStringLiteral("https://example.org/feed.json"), QStringLiteral("https://example.org/feed.json")},
      {"surrounding spaces and line breaks", QStringLiteral(" \n https://example.org/feed.json \r\n"),
       QStringLiteral("https://example.org/feed.json")},
      {"an e-mail address keeps its one @", QStringLiteral("support@vorna.app"), QStringLiteral("support@vorna.app")},
  };
  for (const Case& c : cases) {
    // A new source for each row, so the absent case really has no key, unlike the empty case,
    // which sets an empty string.
    FakeAppInfo info;
    if (c.raw) {
      info.set(AppInfoKey::updateFeedUrl, *c.raw);
    }
    EXPECT_EQ(infoPlistValue(info, AppInfoKey::updateFeedUrl), c.expected) << c.what;
  }
}

TEST(BuiltInAppInfo, CarriesTheProjectVersionAndNoUpdateFeedByDefault) {
  const BuiltInAppInfo info;
  const std::optional<QString> version = infoPlistValue(info, AppInfoKey::shortVersion);
  // Stops the test here, as the next line dereferences the value.
  ASSERT_TRUE(version.has_value());
  EXPECT_TRUE(AppVersion::parse(*version).has_value()) << version->toStdString();
  // A default build has no feed and no key, so it has no update checker.
  EXPECT_FALSE(info.value(AppInfoKey::updateFeedUrl).has_value());
  // Asked of the source directly, since `infoPlistValue` would also give nothing for a blank or an
  // unsubstituted placeholder.
  EXPECT_FALSE(info.value(AppInfoKey::updatePublicKey).has_value());
  EXPECT_EQ(infoPlistValue(info, AppInfoKey::supportEmail), QStringLiteral("support@vorna.app"));
}

}  // namespace
}  // namespace vorna

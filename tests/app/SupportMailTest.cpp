/*
 * Checks how the version, build and support address held in an app info become the menu's version
 * text, the mail's body and the mailto URL. Each test fills a FakeAppInfo and passes it to the
 * functions under test. The first test pins the body's wording literally; the URL tests then
 * compare their decoded body with supportMailBody, so they lean on it.
 */
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "FakeAppInfo.hpp"
#include "app/legal/SupportMail.hpp"

namespace vorna {
namespace {

using test::FakeAppInfo;

TEST(SupportMail, VersionTextsFollowTheShortVersionAndBuild) {
  struct Case {
    const char* what;
    std::optional<QString> shortVersion;
    // An empty optional leaves the key unset, which differs from a set but empty text: without a
    // short version, the first gives "Unavailable" in the mail and the second "()".
    std::optional<QString> build;
    QString menuText;
    QString mailVersion;
  };
  const Case cases[] = {
      {"both", QStringLiteral("1.4"), QStringLiteral("27"), QStringLiteral("Version 1.4"), QStringLiteral("1.4 (27)")},
      {"no short version", std::nullopt, QStringLiteral("27"), QStringLiteral("Version unavailable"),
       QStringLiteral("(27)")},
      {"neither", std::nullopt, std::nullopt, QStringLiteral("Version unavailable"), QStringLiteral("Unavailable")},
      {"short version of spaces", QStringLiteral("   "), std::nullopt, QStringLiteral("Version unavailable"),
       QStringLiteral("Unavailable")},
      {"short version of spaces with a build", QStringLiteral(" \n "), QStringLiteral("27"),
       QStringLiteral("Version unavailable"), QStringLiteral("(27)")},
      {"no build", QStringLiteral("1.4"), std::nullopt, QStringLiteral("Version 1.4"), QStringLiteral("1.4")},
      {"surrounding white space is trimmed", QStringLiteral(" 1.4\n"), QStringLiteral("27"),
       QStringLiteral("Version 1.4"), QStringLiteral("1.4 (27)")},
      {"an empty build still gives its brackets", std::nullopt, QString(), QStringLiteral("Version unavailable"),
       QStringLiteral("()")},
  };
  for (const Case& c : cases) {
    FakeAppInfo info;
    if (c.shortVersion) {
      info.set(AppInfoKey::shortVersion, *c.shortVersion);
    }
    if (c.build) {
      info.set(AppInfoKey::buildNumber, *c.build);
    }
    EXPECT_EQ(appVersionText(info), c.menuText) << c.what;
    EXPECT_EQ(supportMailBody(info), QStringLiteral("Hi Vorna support,\n\nIssue:\n\n\nApp version:\n") + c.mailVersion)
        << c.what;
  }
}

TEST(SupportMail, UrlCarriesTheAddressSubjectAndEncodedBody) {
  // The address has white space around it on purpose; the expected URL holds it trimmed.
  FakeAppInfo info({{AppInfoKey::shortVersion, QStringLiteral("1.4")},
                    {AppInfoKey::buildNumber, QStringLiteral("27")},
                    {AppInfoKey::supportEmail, QStringLiteral(" help@example.org\n")}});
  const std::optional<QUrl> url = supportMailUrl(info);
  ASSERT_TRUE(url);
  // Compared fully encoded, so that the escapes themselves are checked: the comma as %2C, line
  // breaks as %0A, the build's brackets as %28 and %29.
  EXPECT_EQ(url->toString(QUrl::FullyEncoded),
            QStringLiteral("mailto:help@example.org?subject=Vorna%20support&body=Hi%20Vorna%20support%2C%0A%0A"
                           "Issue%3A%0A%0A%0AApp%20version%3A%0A1.4%20%2827%29"));
  const QUrlQuery query(*url);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), QStringLiteral("Vorna support"));
  EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), supportMailBody(info));
}

TEST(SupportMail, QueryCharactersInTheVersionCannotAddQueryItems) {
  // Left unescaped, "&cc=" would start a third query item and "%41" would decode to "A"; the item
  // count catches the first, the body comparison the second.
  FakeAppInfo info({{AppInfoKey::shortVersion, QStringLiteral("1.4&cc=x@example.org %41")},
                    {AppInfoKey::supportEmail, QStringLiteral("help@example.org")}});
  const QUrlQuery query(supportMailUrl(info).value());
  EXPECT_EQ(query.queryItems().size(), 2);
  EXPECT_EQ(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded), supportMailBody(info));
}

TEST(SupportMail, NoUsableAddressGivesNoUrl) {
  // The last two are not blank, and the last is even well formed, yet placeholders count as no
  // address.
  for (const char* address : {"", "  ", "@VORNA_SUPPORT_EMAIL@", "your_address@example.org"}) {
    FakeAppInfo info({{AppInfoKey::supportEmail, QString::fromLatin1(address)}});
    EXPECT_FALSE(supportMailUrl(info)) << address;
  }
  // Here the key is missing altogether, not just set to an unusable text.
  EXPECT_FALSE(supportMailUrl(FakeAppInfo()));
}

}  // namespace
}  // namespace vorna

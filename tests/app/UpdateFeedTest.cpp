/*
 * Tests the steps of an update check that need no server, window or manager: reading versions,
 * choosing the item to offer, parsing the feed and verifying its signature. Each test feeds
 * literal input to a function and looks at the returned value, where an empty optional or false
 * means refusal. The parser treats errors on two levels: a bad item is dropped alone, while a
 * document of the wrong shape is refused whole.
 */
#include <gtest/gtest.h>

#include "FeedSigner.hpp"
#include "app/update/AppVersion.hpp"
#include "app/update/UpdateFeed.hpp"
#include "app/update/UpdateFeedSignature.hpp"

namespace vorna {
namespace {

// For literals known to be valid: `value()` needs a successful parse.
AppVersion version(const char* text) { return AppVersion::parse(QString::fromLatin1(text)).value(); }

TEST(AppVersion, ParsesDotSeparatedNumbersOnly) {
  // Surrounding spaces are ignored, and up to four parts are accepted.
  for (const char* good : {"1", "1.4", "1.4.2", " 2.0.10 ", "0.0.0.1"}) {
    EXPECT_TRUE(AppVersion::parse(QString::fromLatin1(good))) << good;
  }
  // Five parts are too many. 1234567890 is refused although it would fit a signed 32-bit integer,
  // so the limit on a part is tighter than that type's range.
  for (const char* bad : {"", " ", "1.", ".1", "1..2", "1.4b", "v1.4", "1.-4", "1.2.3.4.5", "1234567890", "1,4"}) {
    EXPECT_FALSE(AppVersion::parse(QString::fromLatin1(bad))) << bad;
  }
}

TEST(AppVersion, ComparesNumericallyWithMissingPartsAsZero) {
  // Compared as text, 1.10 would sort before 1.4; as numbers, 10 is above 4.
  EXPECT_LT(version("1.4"), version("1.10"));
  EXPECT_LT(version("1.9.9"), version("2"));
  EXPECT_EQ(version("1.4"), version("1.4.0"));
  EXPECT_GT(version("1.4.1"), version("1.4"));
}

// Fills in a page derived from the version and empty notes, since the selection cases vary only
// the version.
UpdateItem item(const char* itemVersion, const char* build = "1") {
  return {QString::fromLatin1(itemVersion), QString::fromLatin1(build),
          QUrl(QStringLiteral("https://example.org/") + QString::fromLatin1(itemVersion)), QString()};
}

TEST(SelectUpdate, OffersTheHighestVersionAboveTheRunningAndSkippedOnes) {
  // An empty `skipped` means that nothing was skipped, and an empty `expected` that nothing may be
  // offered.
  struct Case {
    const char* what;
    std::vector<UpdateItem> items;
    const char* running;
    std::optional<const char*> skipped;
    std::optional<const char*> expected;
  };
  // An item must be above both the running and the skipped version, so the higher of the two is
  // the bar. Running 1.4 with 1.6 skipped sets it at 1.6 and hides 1.5 and 1.6; with 1.0 skipped
  // it stays at 1.4 and 1.5 passes.
  const Case cases[] = {
      {"no items", {}, "1.4", std::nullopt, std::nullopt},
      {"only older and equal", {item("1.3"), item("1.4.0")}, "1.4", std::nullopt, std::nullopt},
      {"one newer", {item("1.5")}, "1.4", std::nullopt, "1.5"},
      {"highest wins whatever the order", {item("1.5"), item("2.0"), item("1.10")}, "1.4", std::nullopt, "2.0"},
      {"the skipped version is not offered", {item("1.5")}, "1.4", "1.5", std::nullopt},
      {"nor anything below it", {item("1.5"), item("1.6")}, "1.4", "1.6", std::nullopt},
      {"a newer one than the skipped is", {item("1.5"), item("1.7")}, "1.4", "1.5", "1.7"},
      {"a skip below the running version is moot", {item("1.5")}, "1.4", "1.0", "1.5"},
  };
  for (const Case& c : cases) {
    const std::optional<AppVersion> skipped = c.skipped ? std::optional(version(*c.skipped)) : std::nullopt;
    const std::optional<UpdateItem> chosen = selectUpdate(c.items, version(c.running), skipped);
    if (c.expected) {
      // Stops the test here when nothing was chosen, before `chosen` is dereferenced.
      ASSERT_TRUE(chosen) << c.what;
      EXPECT_EQ(chosen->version, QString::fromLatin1(*c.expected)) << c.what;
    } else {
      EXPECT_FALSE(chosen) << c.what;
    }
  }
}

TEST(ParseUpdateFeed, KeepsOnlyWellFormedItems) {
  // Of thirteen entries only the first two survive. Each other one breaks a single rule: a
  // malformed or blank version, a blank or absent build, a page that is not https or has no host,
  // a field of the wrong type, or an entry that is no object. The unknown `extra` key does no
  // harm.
  const QByteArray feed = R"({"items": [
    {"version": " 1.5 ", "build": "31", "page": "https://example.org/1.5", "notes": "<b>Faster</b> export."},
    {"version": "1.6", "build": "32", "page": "https://example.org/1.6"},
    {"version": "1.7b", "build": "33", "page": "https://example.org/1.7"},
    {"version": "   ", "build": "34", "page": "https://example.org/x"},
    {"version": "1.8", "build": "  ", "page": "https://example.org/1.8"},
    {"version": "1.9", "page": "https://example.org/1.9"},
    {"version": "2.0", "build": "40", "page": "http://example.org/2.0"},
    {"version": "2.1", "build": "41", "page": "file:///tmp/vorna"},
    {"version": "2.2", "build": "42", "page": "https:///no-host"},
    {"version": "2.3", "build": "43", "page": "https://example.org/2.3", "notes": 7},
    {"version": 2.4, "build": "44", "page": "https://example.org/2.4"},
    "2.5",
    null
  ], "extra": true})";
  const std::optional<std::vector<UpdateItem>> items = parseUpdateFeed(feed);
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  // The spaces around 1.5 are trimmed, while the markup in the notes is kept as it is.
  EXPECT_EQ((*items)[0],
            (UpdateItem{QStringLiteral("1.5"), QStringLiteral("31"), QUrl(QStringLiteral("https://example.org/1.5")),
                        QStringLiteral("<b>Faster</b> export.")}));
  EXPECT_EQ((*items)[1].version, QStringLiteral("1.6"));
  // Absent notes become an empty string, unlike notes of the wrong type, which cost the 2.3 item
  // its place.
  EXPECT_EQ((*items)[1].notes, QString());
}

TEST(ParseUpdateFeed, RejectsDocumentsOfAnotherShape) {
  for (const char* feed : {"", "not json", "[]", "{}", R"({"items": {}})", R"({"items": "1.5"})", R"({"items": [)"}) {
    EXPECT_FALSE(parseUpdateFeed(QByteArray(feed))) << feed;
  }
  // An empty list is a valid feed: the result is present and holds no items, which callers can
  // tell from a refusal.
  EXPECT_TRUE(parseUpdateFeed(R"({"items": []})"));
}

TEST(UpdateFeedSignature, AcceptsOnlyTheExactBytesUnderTheRightKey) {
  const test::FeedSigner signer;
  const test::FeedSigner stranger;
  const QByteArray feed = R"({"items": []})";
  const QByteArray signature = signer.sign(feed);
  EXPECT_TRUE(verifyUpdateFeedSignature(feed, signature, signer.publicKey()));

  QByteArray tampered = feed;
  // Index 3 is the `t` of `items`, so one byte changes and the length stays the same.
  tampered[3] = 'J';
  EXPECT_FALSE(verifyUpdateFeedSignature(tampered, signature, signer.publicKey()));
  // A trailing newline means nothing to JSON, but the signature covers the raw bytes.
  EXPECT_FALSE(verifyUpdateFeedSignature(feed + "\n", signature, signer.publicKey()));
  EXPECT_FALSE(verifyUpdateFeedSignature(feed, stranger.sign(feed), signer.publicKey()));
  EXPECT_FALSE(verifyUpdateFeedSignature(feed, signature, stranger.publicKey()));
  EXPECT_FALSE(verifyUpdateFeedSignature(feed, "", signer.publicKey()));
  EXPECT_FALSE(verifyUpdateFeedSignature(feed, "not base64!", signer.publicKey()));
  // Forty base64 characters decode cleanly to 30 bytes, so this tests the length and not the
  // alphabet.
  EXPECT_FALSE(verifyUpdateFeedSignature(feed, signature.left(40), signer.publicKey()));
  EXPECT_FALSE(verifyUpdateFeedSignature(feed, signature, signer.publicKey().left(31)));
}

TEST(UpdateFeedSignature, DecodesOnlyA32BytePublicKey) {
  const test::FeedSigner signer;
  // Whitespace around the encoded key is ignored.
  EXPECT_EQ(decodeUpdatePublicKey(QStringLiteral("  ") + signer.publicKeyBase64() + QStringLiteral("\n")),
            signer.publicKey());
  // Both texts are valid base64; only the decoded length, one byte under or over 32, rules them
  // out.
  EXPECT_FALSE(decodeUpdatePublicKey(QString::fromLatin1(QByteArray(31, 'k').toBase64())));
  EXPECT_FALSE(decodeUpdatePublicKey(QString::fromLatin1(QByteArray(33, 'k').toBase64())));
  EXPECT_FALSE(decodeUpdatePublicKey(QStringLiteral("not a key at all")));
  EXPECT_FALSE(decodeUpdatePublicKey(QString()));
}

}  // namespace
}  // namespace vorna

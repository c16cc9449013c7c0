/*
 * Runs the update manager against a local server that hands out a signed feed, and checks when an
 * update is offered and when nothing happens. A manager reads the feed address and public key
 * while it is built; with a usable pair it can fetch the feed and its signature, and it offers a
 * version only if the signature fits and the version is newer than the app's 1.4. Tests therefore
 * publish the feed and set the app info first, build the manager next, and wait for the check
 * before they read its state. Signal spies show that unchanged values notify nobody.
 */
#include <QSignalSpy>

#include "UpdateTestFixture.hpp"

namespace vorna {
namespace {

using test::FeedSigner;
using test::HttpResponse;
using test::LocalHttpServer;

// Adds nothing to the shared fixture; it gives these tests their own suite name.
class VornaUpdateManagerTest : public test::UpdateTestFixture {};

TEST_F(VornaUpdateManagerTest, ConfiguresOnceFromUsableValuesAndNeverReadsAgain) {
  // Wraps the good address in spaces and line ends, as a value from a file may have. It has to be
  // trimmed before it is judged.
  info.set(AppInfoKey::updateFeedUrl,
           QStringLiteral(" \n") + info.value(AppInfoKey::updateFeedUrl).value() + QStringLiteral("\r\n "));
  const auto manager = makeManager();
  EXPECT_TRUE(manager->hasUpdater());
  EXPECT_TRUE(manager->canCheckForUpdates());
  EXPECT_EQ(manager->configurationError(), std::nullopt);

  // Counts how often the app info has been read so far. Two further calls must leave it unchanged,
  // which shows that a configured manager returns early.
  const int reads = info.reads();
  manager->configureUpdaterIfNeeded();
  manager->configureUpdaterIfNeeded();
  EXPECT_EQ(info.reads(), reads);
  EXPECT_TRUE(manager->hasUpdater());
}

TEST_F(VornaUpdateManagerTest, UnusableFeedOrKeyLeavesNoCheckerAndSaysWhich) {
  struct Case {
    const char* what;
    AppInfoKey key;
    std::optional<QString> value;  // none removes the key
    QString expectedError;
  };
  const QString feedMessage = VornaUpdateManager::feedNotConfiguredMessage;
  const QString keyMessage = VornaUpdateManager::keyNotConfiguredMessage;
  // A case spoils one value and leaves the other good, so the message has to name the right one.
  // Some values are well formed and fail for one reason alone: the http feed for its scheme, and
  // the 31 byte key, which is valid base64, for its length.
  const Case cases[] = {
      {"no feed", AppInfoKey::updateFeedUrl, std::nullopt, feedMessage},
      {"feed of spaces", AppInfoKey::updateFeedUrl, QStringLiteral("   "), feedMessage},
      {"unsubstituted feed", AppInfoKey::updateFeedUrl, QStringLiteral("$(FEED_URL)"), feedMessage},
      {"placeholder feed", AppInfoKey::updateFeedUrl, QStringLiteral("https://your_server/feed.json"), feedMessage},
      {"CMake variable feed", AppInfoKey::updateFeedUrl, QStringLiteral("@VORNA_UPDATE_FEED_URL@"), feedMessage},
      {"http feed", AppInfoKey::updateFeedUrl, QStringLiteral("http://127.0.0.1:9/feed.json"), feedMessage},
      {"not a URL", AppInfoKey::updateFeedUrl, QStringLiteral("https://exa mple.org/%zz"), feedMessage},
      {"no key", AppInfoKey::updatePublicKey, std::nullopt, keyMessage},
      {"placeholder key", AppInfoKey::updatePublicKey, QStringLiteral("your_public_key"), keyMessage},
      {"key not base64", AppInfoKey::updatePublicKey, QStringLiteral("not*base64"), keyMessage},
      {"key of 31 bytes", AppInfoKey::updatePublicKey, QString::fromLatin1(QByteArray(31, 'k').toBase64()), keyMessage},
  };
  for (const Case& c : cases) {
    // A copy for each case, so damage does not carry over. The manager reads this same object
    // again later, so it has to outlive the manager, as the declaration order ensures.
    test::FakeAppInfo broken = info;
    if (c.value) {
      broken.set(c.key, *c.value);
    } else {
      broken.remove(c.key);
    }
    VornaUpdateManager manager(broken, settings, dialogs, options);
    // No configure call is needed first: the constructor has already tried and stored the error.
    EXPECT_FALSE(manager.hasUpdater()) << c.what;
    EXPECT_FALSE(manager.canCheckForUpdates()) << c.what;
    EXPECT_EQ(manager.configurationError(), c.expectedError) << c.what;

    // A failed configuration reads the values again next time and may then succeed.
    broken.set(c.key, info.value(c.key).value());
    manager.configureUpdaterIfNeeded();
    EXPECT_TRUE(manager.hasUpdater()) << c.what;
    EXPECT_EQ(manager.configurationError(), std::nullopt) << c.what;
  }
}

TEST_F(VornaUpdateManagerTest, SilentCheckRunsOnce) {
  publish(feedWith(QStringLiteral("1.3")));
  const auto manager = makeManager();
  manager->checkSilentlyOnce();
  ASSERT_TRUE(waitForCheck(*manager));
  manager->checkSilentlyOnce();
  // Leaves time for a second request to arrive, if one had been started. The counts below would
  // then be 2.
  QTest::qWait(200);
  EXPECT_EQ(server.requests(QStringLiteral("/feed.json")), 1);
  EXPECT_EQ(server.requests(QStringLiteral("/feed.json.sig")), 1);
  EXPECT_EQ(dialogs.currentWindow(), nullptr);
}

TEST_F(VornaUpdateManagerTest, SilentCheckAfterAFailedConfigurationStaysDone) {
  // The feed would be offered if it were fetched, so the zero requests below cannot be explained
  // by an uninteresting feed.
  publish(feedWith(QStringLiteral("1.5")));
  test::FakeAppInfo unconfigured = info;
  unconfigured.remove(AppInfoKey::updatePublicKey);
  VornaUpdateManager manager(unconfigured, settings, dialogs, options);
  // This call uses up the one silent check although nothing could be fetched. Once the key is
  // present, the second call neither configures the manager nor sends a request.
  manager.checkSilentlyOnce();
  unconfigured.set(AppInfoKey::updatePublicKey, signer.publicKeyBase64());
  manager.checkSilentlyOnce();
  QTest::qWait(200);
  EXPECT_FALSE(manager.hasUpdater());
  EXPECT_EQ(server.totalRequests(), 0);
}

TEST_F(VornaUpdateManagerTest, SignedNewerFeedOffersTheUpdateWithOneNotificationEach) {
  publish(feedWith(QStringLiteral("1.5")));
  const auto manager = makeManager();
  // The spies are connected after construction, so they count what the check itself changes.
  QSignalSpy availableSpy(manager.get(), &VornaUpdateManager::isUpdateAvailableChanged);
  QSignalSpy versionSpy(manager.get(), &VornaUpdateManager::availableVersionChanged);
  QSignalSpy errorSpy(manager.get(), &VornaUpdateManager::configurationErrorChanged);
  manager->checkSilentlyOnce();
  ASSERT_TRUE(waitForCheck(*manager));
  EXPECT_TRUE(manager->isUpdateAvailable());
  EXPECT_EQ(manager->availableVersion(), QStringLiteral("1.5"));
  EXPECT_EQ(availableSpy.count(), 1);
  EXPECT_EQ(versionSpy.count(), 1);
  EXPECT_EQ(errorSpy.count(), 0);
  EXPECT_EQ(dialogs.currentWindow(), nullptr);  // a silent check shows nothing
}

TEST_F(VornaUpdateManagerTest, FollowsRedirectsThatStayOnHttps) {
  const QByteArray feed = feedWith(QStringLiteral("1.5"));
  publish(feed);
  // The Location header needs bytes, hence the encoded form. The signature's address is the feed's
  // address with .sig added.
  const QByteArray feedTarget = server.url(QStringLiteral("/feed.json")).toEncoded();
  server.route(QStringLiteral("/moved.json"), {301, {}, {{"Location", feedTarget}}, false});
  server.route(QStringLiteral("/moved.json.sig"), {302, {}, {{"Location", feedTarget + ".sig"}}, false});
  // Has to be set before the manager is made, because a configured manager does not read the
  // address again.
  info.set(AppInfoKey::updateFeedUrl, server.url(QStringLiteral("/moved.json")).toString());
  const auto manager = makeManager();
  manager->checkSilentlyOnce();
  ASSERT_TRUE(waitForCheck(*manager));
  EXPECT_TRUE(manager->isUpdateAvailable());
  EXPECT_EQ(server.requests(QStringLiteral("/feed.json")), 1);
}

TEST_F(VornaUpdateManagerTest, UntrustedOrBrokenFeedsOfferNothing) {
  // Has a key of its own that does not match the public key in the app info.
  const FeedSigner stranger;
  // Serves a newer, correctly signed feed over http. If the redirect to it were followed, there
  // would be an update to offer, so the request count at the end is a real test.
  LocalHttpServer plain;
  plain.route(QStringLiteral("/feed.json"), {200, feedWith(QStringLiteral("1.5")), {}, false});
  plain.route(QStringLiteral("/feed.json.sig"), {200, signer.sign(feedWith(QStringLiteral("1.5"))), {}, false});
  // The filler alone is 262144 characters, so the whole feed is larger than 256 KiB. It is
  // published like the others, which leaves its size as the reason for refusing it.
  QByteArray oversize = feedWith(QStringLiteral("1.5"), QString(256 * 1024, QLatin1Char('x')));

  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  // The cases share one server. Each of them publishes first, which replaces both the feed and its
  // signature, and may then spoil one route. The same version case also fixes that 1.4.0 equals
  // 1.4: a missing part counts as zero.
  const Case cases[] = {
      {"older version", [&] { publish(feedWith(QStringLiteral("1.3"))); }},
      {"same version", [&] { publish(feedWith(QStringLiteral("1.4.0"))); }},
      {"tampered byte",
       [&] {
         publish(feedWith(QStringLiteral("1.5")));
         // Swaps in a 1.6 feed while the signature still belongs to the 1.5 one.
         QByteArray tampered = feedWith(QStringLiteral("1.6"));
         server.route(QStringLiteral("/feed.json"), {200, tampered, {}, false});
       }},
      {"signed with another key", [&] { publish(feedWith(QStringLiteral("1.5")), stranger); }},
      {"no signature",
       [&] {
         publish(feedWith(QStringLiteral("1.5")));
         server.route(QStringLiteral("/feed.json.sig"), {404, {}, {}, false});
       }},
      {"oversize body", [&] { publish(oversize); }},
      {"not JSON", [&] { publish("<html>maintenance</html>"); }},
      {"server error",
       [&] {
         publish(feedWith(QStringLiteral("1.5")));
         // The body is the genuine signed feed, so the status code alone has to rule it out.
         server.route(QStringLiteral("/feed.json"), {500, feedWith(QStringLiteral("1.5")), {}, false});
       }},
      {"timeout",
       [&] {
         publish(feedWith(QStringLiteral("1.5")));
         server.route(QStringLiteral("/feed.json"), {200, {}, {}, true});
         // Shortened so that this case ends quickly; the loop sets it back to 15000 for the next
         // one.
         options.timeout = std::chrono::milliseconds(400);
       }},
      {"redirect to http",
       [&] {
         publish(feedWith(QStringLiteral("1.5")));
         server.route(QStringLiteral("/feed.json"),
                      {302, {}, {{"Location", plain.url(QStringLiteral("/feed.json")).toEncoded()}}, false});
       }},
  };
  for (const Case& c : cases) {
    options.timeout = std::chrono::milliseconds(15000);
    c.arrange();
    // A new manager for each case, since a manager makes its silent check just once.
    const auto manager = makeManager();
    QSignalSpy availableSpy(manager.get(), &VornaUpdateManager::isUpdateAvailableChanged);
    QSignalSpy versionSpy(manager.get(), &VornaUpdateManager::availableVersionChanged);
    manager->checkSilentlyOnce();
    ASSERT_TRUE(waitForCheck(*manager)) << c.what;
    // Reporting "no update" again stores the same values and notifies nobody.
    EXPECT_EQ(availableSpy.count(), 0) << c.what;
    EXPECT_EQ(versionSpy.count(), 0) << c.what;
    EXPECT_FALSE(manager->isUpdateAvailable()) << c.what;
    EXPECT_EQ(manager->availableVersion(), std::nullopt) << c.what;
    // Failures in fetching or verifying are not configuration errors and leave no message here.
    EXPECT_EQ(manager->configurationError(), std::nullopt) << c.what;
  }
  // The redirect to http was refused before any request went out, not after reading the answer.
  EXPECT_EQ(plain.totalRequests(), 0);
}

TEST_F(VornaUpdateManagerTest, HttpFeedIsAConfigurationErrorAndNeverFetched) {
  LocalHttpServer plain;
  plain.route(QStringLiteral("/feed.json"), {200, feedWith(QStringLiteral("1.5")), {}, false});
  info.set(AppInfoKey::updateFeedUrl, plain.url(QStringLiteral("/feed.json")).toString());
  const auto manager = makeManager();
  // The address is turned down during construction, so there is no updater for the calls below to
  // use.
  EXPECT_EQ(manager->configurationError(), VornaUpdateManager::feedNotConfiguredMessage);
  manager->checkSilentlyOnce();
  // A manual check is refused as well, and it opens no window.
  manager->checkForUpdates();
  QTest::qWait(300);
  EXPECT_EQ(plain.totalRequests(), 0);
  EXPECT_FALSE(manager->canCheckForUpdates());
  EXPECT_EQ(dialogs.currentWindow(), nullptr);
}

TEST_F(VornaUpdateManagerTest, ANoUpdateReportClearsAnEarlierOffer) {
  publish(feedWith(QStringLiteral("1.5")));
  const auto manager = makeManager();
  manager->checkSilentlyOnce();
  ASSERT_TRUE(waitForCheck(*manager));
  ASSERT_TRUE(manager->isUpdateAvailable());

  // Version 1.4 equals the installed one, so this check ends without an update.
  publish(feedWith(QStringLiteral("1.4")));
  QSignalSpy canCheckSpy(manager.get(), &VornaUpdateManager::canCheckForUpdatesChanged);
  manager->checkForUpdates();
  // Read before the event loop runs again: the flag drops as soon as the check starts, which keeps
  // a second one from being started on top of it.
  EXPECT_FALSE(manager->canCheckForUpdates());
  ASSERT_TRUE(waitForCheck(*manager));
  // One change to false at the start and one back to true at the end.
  EXPECT_EQ(canCheckSpy.count(), 2);
  EXPECT_FALSE(manager->isUpdateAvailable());
  // The version is cleared together with the flag, so an old 1.5 cannot linger beside "no update".
  EXPECT_EQ(manager->availableVersion(), std::nullopt);
}

}  // namespace
}  // namespace vorna

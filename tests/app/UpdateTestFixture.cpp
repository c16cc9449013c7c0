/*
 * Sets up update checks against a local server: the certificate is made once per suite, while the
 * server, settings and app information are new for each test. `publish` sets what is served,
 * `makeManager` builds a manager on that state, and `waitForCheck` lets a started check finish.
 */
#include "UpdateTestFixture.hpp"

namespace vorna::test {

TestCertificate* UpdateTestFixture::tls_ = nullptr;

void UpdateTestFixture::SetUpTestSuite() {
  if (!tls_) {
    tls_ = new TestCertificate(TestCertificate::make());
  }
}

void UpdateTestFixture::TearDownTestSuite() {
  delete tls_;
  tls_ = nullptr;
}

QSslCertificate UpdateTestFixture::certificate() { return tls_->certificate; }

UpdateTestFixture::UpdateTestFixture()
    : server(tls_), settings(QString::fromStdString((dir / "settings.ini").string()), QSettings::IniFormat) {
  EXPECT_FALSE(tls_->certificate.isNull()) << "the openssl command did not make a test certificate";
  info.set(AppInfoKey::shortVersion, QStringLiteral("1.4"));
  info.set(AppInfoKey::buildNumber, QStringLiteral("27"));
  info.set(AppInfoKey::updateFeedUrl, server.url(QStringLiteral("/feed.json")).toString());
  info.set(AppInfoKey::updatePublicKey, signer.publicKeyBase64());
  options.caCertificates = {tls_->certificate};
}

void UpdateTestFixture::publish(const QByteArray& feed) { publish(feed, signer); }

void UpdateTestFixture::publish(const QByteArray& feed, const FeedSigner& by) {
  server.route(QStringLiteral("/feed.json"), {200, feed, {}, false});
  server.route(QStringLiteral("/feed.json.sig"), {200, by.sign(feed), {}, false});
}

QByteArray UpdateTestFixture::feedWith(const QString& version, const QString& notes) {
  // Both `%1` places take the version. Notes go in unescaped, so callers write JSON escapes
  // themselves.
  return QStringLiteral(R"({"items": [{"version": "%1", "build": "31", "page": "https://example.org/vorna/%1",)"
                        R"( "notes": "%2"}]})")
      .arg(version, notes)
      .toUtf8();
}

std::unique_ptr<VornaUpdateManager> UpdateTestFixture::makeManager() {
  return std::make_unique<VornaUpdateManager>(info, settings, dialogs, options);
}

bool UpdateTestFixture::waitForCheck(const VornaUpdateManager& manager) {
  // Runs the event loop meanwhile; false after 20 seconds.
  return QTest::qWaitFor([&] { return manager.canCheckForUpdates(); }, 20000);
}

}  // namespace vorna::test

#pragma once

#include <gtest/gtest.h>

#include <QSettings>
#include <QTest>
#include <memory>

#include "FakeAppInfo.hpp"
#include "FeedSigner.hpp"
#include "LocalHttpServer.hpp"
#include "app/update/UpdateDialogs.hpp"
#include "app/update/VornaUpdateManager.hpp"
#include "support/TempDir.hpp"

namespace vorna::test {

// A signed feed on a local HTTPS server whose certificate the checker trusts, app information
// for version 1.4 pointing at it, settings in a temporary file, and the real update dialogs.
class UpdateTestFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

  UpdateTestFixture();

  // Serves `feed` at /feed.json with its signature by `signer` at /feed.json.sig.
  void publish(const QByteArray& feed);
  void publish(const QByteArray& feed, const FeedSigner& by);
  // A feed listing the one release `version` (build "31") with a page and `notes`.
  static QByteArray feedWith(const QString& version, const QString& notes = QStringLiteral("Faster export."));

  std::unique_ptr<VornaUpdateManager> makeManager();
  // Waits until the manager's running check has ended.
  static bool waitForCheck(const VornaUpdateManager& manager);

  static QSslCertificate certificate();

  TempDir dir;
  FeedSigner signer;
  LocalHttpServer server;
  FakeAppInfo info;
  QSettings settings;
  UpdateDialogs dialogs;
  UpdateCheckerOptions options;

 private:
  static TestCertificate* tls_;
};

}  // namespace vorna::test

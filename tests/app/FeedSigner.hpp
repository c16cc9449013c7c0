#pragma once

#include <sodium.h>

#include <QByteArray>
#include <QString>

namespace vorna::test {

// An Ed25519 key pair made for one test, signing feeds the way the release tooling does: the
// signature file is the base64 of the detached signature over the feed's exact bytes.
class FeedSigner {
 public:
  FeedSigner() {
    if (sodium_init() < 0) {
      throw std::runtime_error("libsodium did not initialise");
    }
    crypto_sign_keypair(publicKey_, secretKey_);
  }
  ~FeedSigner() { sodium_memzero(secretKey_, sizeof secretKey_); }
  FeedSigner(const FeedSigner&) = delete;
  FeedSigner& operator=(const FeedSigner&) = delete;

  QString publicKeyBase64() const {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(publicKey_), sizeof publicKey_).toBase64());
  }
  QByteArray publicKey() const { return QByteArray(reinterpret_cast<const char*>(publicKey_), sizeof publicKey_); }

  QByteArray sign(const QByteArray& feed) const {
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(feed.constData()),
                         static_cast<unsigned long long>(feed.size()), secretKey_);
    return QByteArray(reinterpret_cast<const char*>(signature), sizeof signature).toBase64() + "\n";
  }

 private:
  unsigned char publicKey_[crypto_sign_PUBLICKEYBYTES];
  unsigned char secretKey_[crypto_sign_SECRETKEYBYTES];
};

}  // namespace vorna::test

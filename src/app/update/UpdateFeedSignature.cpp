/*
 * Decodes the base64 key and signature and lets libsodium check the signature over the feed bytes,
 * turning each kind of failure into none or false.
 */
#include "app/update/UpdateFeedSignature.hpp"

#include <sodium.h>

namespace vorna {

namespace {

// Without the abort option Qt skips characters outside the alphabet, and damaged text would still
// decode to something. White space counts as an error too, so both callers trim first.
std::optional<QByteArray> decodeStrictBase64(const QByteArray& text) {
  const QByteArray::FromBase64Result decoded =
      QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) {
    return std::nullopt;
  }
  return decoded.decoded;
}

}  // namespace

std::optional<QByteArray> decodeUpdatePublicKey(const QString& base64) {
  const std::optional<QByteArray> key = decodeStrictBase64(base64.trimmed().toLatin1());
  if (!key || key->size() != crypto_sign_PUBLICKEYBYTES) {
    return std::nullopt;
  }
  return key;
}

bool verifyUpdateFeedSignature(const QByteArray& feed, const QByteArray& signatureFile, const QByteArray& publicKey) {
  // sodium_init is safe to repeat: it returns 1 once the library is already set up.
  if (sodium_init() < 0 || publicKey.size() != crypto_sign_PUBLICKEYBYTES) {
    return false;
  }
  const std::optional<QByteArray> signature = decodeStrictBase64(signatureFile.trimmed());
  // libsodium gets a bare pointer and reads a fixed 64 bytes from it, so a shorter signature must
  // be turned away before the call.
  if (!signature || signature->size() != crypto_sign_BYTES) {
    return false;
  }
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature->constData()),
                                     reinterpret_cast<const unsigned char*>(feed.constData()),
                                     static_cast<unsigned long long>(feed.size()),
                                     reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

}  // namespace vorna

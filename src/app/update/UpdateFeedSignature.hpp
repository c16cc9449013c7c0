#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vorna {

// The update feed is signed with Ed25519 (libsodium's detached signatures). The signature file
// beside the feed holds the base64 of the 64-byte signature over the feed's exact bytes.

// The 32-byte public key from its base64 text, or none when the text is not strict base64 of
// exactly 32 bytes.
std::optional<QByteArray> decodeUpdatePublicKey(const QString& base64);

// True only when `signatureFile` (base64, surrounding white space allowed) is a valid signature
// of `feed` under `publicKey`. Initialises libsodium itself when nobody has yet; any failure,
// including that one, gives false.
bool verifyUpdateFeedSignature(const QByteArray& feed, const QByteArray& signatureFile, const QByteArray& publicKey);

}  // namespace vorna

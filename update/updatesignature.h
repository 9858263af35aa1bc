#pragma once
// The signature of an update package: Ed25519ph (RFC 8032, libsodium's
// crypto_sign_init/update/final), made over the whole package file with the
// update channel's secret key and checked with the public key built into the
// program (CMake cache variable CINEVUE_UPDATE_KEY). The package is read in
// blocks, so its size does not matter to memory.
//
// The signature is published as a small text file beside the package: the
// 64 signature bytes in base64 (standard alphabet), one line.

#include "base/result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

inline constexpr qsizetype kSignatureBytes = 64;
inline constexpr qsizetype kPublicKeyBytes = 32;
inline constexpr qsizetype kSecretKeyBytes = 64;

// The 64 bytes of a signature file's text; white space around the base64
// text (a final line break) is allowed, anything else that is not base64 of
// exactly 64 bytes is an error.
Result<QByteArray> DecodeSignatureText(QByteArrayView text);
// The text of a signature file: base64 and a line break.
QByteArray SignatureText(const QByteArray &signature);

// Checks `signatureText` (the signature file's content) over the file
// `package` with the 32-byte `publicKey`. The error says why not: the key is
// not a key, the package cannot be read, the signature is malformed or does
// not verify.
Result<> VerifyPackageSignature(const QString &package, QByteArrayView signatureText, const QByteArray &publicKey);

struct SigningKey {
    QByteArray publicKey; // kPublicKeyBytes
    QByteArray secretKey; // kSecretKeyBytes (libsodium's form: the seed, then the public key)
};

// A new random key pair.
SigningKey NewSigningKey();
// The public half of a secret key, or an error when `secretKey` is not one
// (wrong length, or its halves do not belong together).
Result<QByteArray> PublicKeyOf(const QByteArray &secretKey);
// The 64 signature bytes of the file `package`.
Result<QByteArray> SignPackage(const QString &package, const QByteArray &secretKey);

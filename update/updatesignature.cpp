/*
 * Signs and verifies update packages with libsodium's streaming Ed25519ph functions and converts
 * signatures to and from their base64 text. hashFile feeds a package into a crypto_sign_state,
 * which VerifyPackageSignature finishes with crypto_sign_final_verify and SignPackage with
 * crypto_sign_final_create. Each libsodium entry point first needs sodium_init to have succeeded.
 * PublicKeyOf confirms that a secret key's halves match before SignPackage uses it.
 */
#include "update/updatesignature.h"

#include <QFile>

#include <sodium.h>

// These tie the header's sizes to libsodium's, so the build fails if they ever differ.
static_assert(kSignatureBytes == crypto_sign_BYTES);
static_assert(kPublicKeyBytes == crypto_sign_PUBLICKEYBYTES);
static_assert(kSecretKeyBytes == crypto_sign_SECRETKEYBYTES);

namespace {

// The package is read this much at a time.
constexpr qint64 kBlockBytes = 64 * 1024;

const unsigned char *bytes(const QByteArray &data)
{
    return reinterpret_cast<const unsigned char *>(data.constData());
}

// libsodium picks its implementations and seeds its random numbers once per
// process; sodium_init() may be called from any thread, any number of times.
bool sodiumReady()
{
    // A function-local static is initialised once even with concurrent callers, and a failed init
    // stays failed.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

Result<> noSodium()
{
    return ResultError(u"The signature library libsodium could not be initialised"_qs);
}

// Feeds the whole file into the Ed25519ph state, block by block.
Result<> hashFile(const QString &path, crypto_sign_state &state)
{
    // The function initialises the state itself. The file is read in blocks of kBlockBytes until
    // read returns 0 at its end.
    crypto_sign_init(&state);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ResultError(u"Cannot read %1: %2"_qs.arg(path, file.errorString()));
    QByteArray block(kBlockBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(block.data(), kBlockBytes);
        if (got < 0)
            return ResultError(u"Cannot read %1: %2"_qs.arg(path, file.errorString()));
        if (got == 0)
            return ResultOk;
        crypto_sign_update(&state, bytes(block), static_cast<unsigned long long>(got));
    }
}

} // namespace

Result<QByteArray> DecodeSignatureText(QByteArrayView text)
{
    const QByteArray trimmed = text.toByteArray().trimmed();
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(trimmed, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    // Empty text is refused with this message whatever the decoder reports, and any character
    // outside the base64 alphabet aborts decoding.
    if (!decoded || trimmed.isEmpty())
        return ResultError(u"The signature is not base64 text"_qs);
    if (decoded.decoded.size() != kSignatureBytes)
        return ResultError(u"The signature has %1 bytes instead of %2"_qs.arg(decoded.decoded.size()).arg(kSignatureBytes));
    return decoded.decoded;
}

QByteArray SignatureText(const QByteArray &signature)
{
    return signature.toBase64(QByteArray::Base64Encoding) + '\n';
}

Result<> VerifyPackageSignature(const QString &package, QByteArrayView signatureText, const QByteArray &publicKey)
{
    // The cheap checks come first (library, key length, signature form), so a bad key or signature
    // is reported without reading the package.
    if (!sodiumReady())
        return noSodium();
    if (publicKey.size() != kPublicKeyBytes)
        return ResultError(u"The update key has %1 bytes instead of %2"_qs.arg(publicKey.size()).arg(kPublicKeyBytes));
    const Result<QByteArray> signature = DecodeSignatureText(signatureText);
    if (!signature)
        return ResultError(signature.error());
    crypto_sign_state state;
    if (Result<> hashed = hashFile(package, state); !hashed)
        return hashed;
    // A nonzero result means the signature does not match this key and this file content.
    if (crypto_sign_final_verify(&state, bytes(signature.value()), bytes(publicKey)) != 0)
        return ResultError(u"The signature of %1 does not verify with the update key"_qs.arg(package));
    return ResultOk;
}

SigningKey NewSigningKey()
{
    SigningKey key;
    // If libsodium cannot start, both keys come back empty.
    if (!sodiumReady())
        return key;
    key.publicKey.resize(kPublicKeyBytes);
    key.secretKey.resize(kSecretKeyBytes);
    crypto_sign_keypair(reinterpret_cast<unsigned char *>(key.publicKey.data()),
                        reinterpret_cast<unsigned char *>(key.secretKey.data()));
    return key;
}

Result<QByteArray> PublicKeyOf(const QByteArray &secretKey)
{
    if (!sodiumReady())
        return ResultError(noSodium().error());
    if (secretKey.size() != kSecretKeyBytes)
        return ResultError(u"The secret key has %1 bytes instead of %2"_qs.arg(secretKey.size()).arg(kSecretKeyBytes));
    // The stored public half must be the one its seed makes, or every
    // signature made with it would fail.
    unsigned char seed[crypto_sign_SEEDBYTES];
    // A fresh pair is derived from the seed, and the whole derived secret key, seed and public
    // half, is compared with the stored one.
    crypto_sign_ed25519_sk_to_seed(seed, bytes(secretKey));
    QByteArray publicKey(kPublicKeyBytes, Qt::Uninitialized);
    QByteArray again(kSecretKeyBytes, Qt::Uninitialized);
    crypto_sign_seed_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                             reinterpret_cast<unsigned char *>(again.data()), seed);
    // The seed and the derived copy are wiped afterwards. sodium_memcmp compares in constant time.
    sodium_memzero(seed, sizeof seed);
    const bool same = sodium_memcmp(again.constData(), secretKey.constData(), size_t(kSecretKeyBytes)) == 0;
    sodium_memzero(again.data(), size_t(again.size()));
    if (!same)
        return ResultError(u"The secret key is damaged: its public half does not belong to it"_qs);
    return publicKey;
}

Result<QByteArray> SignPackage(const QString &package, const QByteArray &secretKey)
{
    // A damaged or wrong-length key is refused before the package is read, so no signature is made
    // with mismatched halves.
    if (const Result<QByteArray> checked = PublicKeyOf(secretKey); !checked)
        return ResultError(checked.error());
    crypto_sign_state state;
    if (Result<> hashed = hashFile(package, state); !hashed)
        return ResultError(hashed.error());
    QByteArray signature(kSignatureBytes, Qt::Uninitialized);
    // nullptr skips the length output, which is fixed at crypto_sign_BYTES.
    crypto_sign_final_create(&state, reinterpret_cast<unsigned char *>(signature.data()), nullptr, bytes(secretKey));
    return signature;
}

// cinevue-sign-update: the update channel's signing key and the signatures
// of its packages (see update/updatesignature.h).
//
//   cinevue-sign-update --new-key SECRETFILE    a new key pair: the secret key
//                                               into SECRETFILE (mode 0600, never
//                                               over an existing file), the
//                                               public key printed as 64 hex
//                                               digits for CINEVUE_UPDATE_KEY
//   cinevue-sign-update --public-key SECRETFILE prints that public key again
//   cinevue-sign-update SECRETFILE PACKAGE      writes PACKAGE.sig
//
// The secret key file holds the 64 bytes of libsodium's secret key in base64,
// one line. Exit status: 0 done, 1 failed, 2 wrong arguments.

#include "update/updatesignature.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int usage()
{
    std::fputs("usage: cinevue-sign-update --new-key SECRETFILE\n"
               "       cinevue-sign-update --public-key SECRETFILE\n"
               "       cinevue-sign-update SECRETFILE PACKAGE   (writes PACKAGE.sig)\n",
               stderr);
    return 2;
}

int fail(const QString &text)
{
    std::fprintf(stderr, "cinevue-sign-update: %s\n", qPrintable(text));
    return 1;
}

// Creates the file for the owner only; an existing file is never replaced,
// as the key in it may be the one every installed program trusts.
Result<> writeSecretFile(const QString &path, const QByteArray &content)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return ResultError(u"Cannot create %1: %2"_qs.arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    // open() applies the umask; the file is to be exactly read-write for its owner.
    int error = ::fchmod(fd, 0600) == 0 ? 0 : errno;
    qsizetype written = 0;
    while (error == 0 && written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            error = n < 0 ? errno : EIO;
        else
            written += n;
    }
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(name.constData());
        return ResultError(u"Cannot write %1: %2"_qs.arg(path, QString::fromLocal8Bit(std::strerror(error))));
    }
    return ResultOk;
}

Result<QByteArray> readSecretKey(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ResultError(u"Cannot read %1: %2"_qs.arg(path, file.errorString()));
    const QByteArray text = file.read(4096).trimmed();
    const QByteArray::FromBase64Result decoded
        = QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return ResultError(path + u" is not a secret key file (base64 text)"_qs);
    if (const Result<QByteArray> publicKey = PublicKeyOf(decoded.decoded); !publicKey)
        return ResultError(path + u": "_qs + publicKey.error());
    return decoded.decoded;
}

int newKey(const QString &path)
{
    const SigningKey key = NewSigningKey();
    if (key.secretKey.isEmpty())
        return fail(u"libsodium could not be initialised"_qs);
    if (const Result<> written = writeSecretFile(path, key.secretKey.toBase64() + '\n'); !written)
        return fail(written.error());
    std::printf("%s\n", key.publicKey.toHex().constData());
    return 0;
}

int publicKey(const QString &path)
{
    const Result<QByteArray> secret = readSecretKey(path);
    if (!secret)
        return fail(secret.error());
    std::printf("%s\n", PublicKeyOf(secret.value()).value().toHex().constData());
    return 0;
}

int sign(const QString &secretPath, const QString &package)
{
    const Result<QByteArray> secret = readSecretKey(secretPath);
    if (!secret)
        return fail(secret.error());
    const Result<QByteArray> signature = SignPackage(package, secret.value());
    if (!signature)
        return fail(signature.error());
    const QString sigPath = package + u".sig"_qs;
    QSaveFile out(sigPath);
    const QByteArray text = SignatureText(signature.value());
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
        return fail(u"Cannot write %1: %2"_qs.arg(sigPath, out.errorString()));
    std::printf("%s\n", qPrintable(sigPath));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return usage();
    const QString first = QFile::decodeName(argv[1]);
    const QString second = QFile::decodeName(argv[2]);
    if (first == u"--new-key"_qs)
        return newKey(second);
    if (first == u"--public-key"_qs)
        return publicKey(second);
    if (first.startsWith(u"--"_qs))
        return usage();
    return sign(first, second);
}

// The signature of an update package: Ed25519ph as RFC 8032 defines it,
// what counts as a signature file, the errors that say why a package is
// refused, and the signing tool cinevue-sign-update run as a program.

#include "update/updatesignature.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Fills `size` bytes with (i * 13 + 5) % 256, so byte 0 is 5, byte 1 is 18 and byte 20 is 265 %
// 256 = 9. Because 13 is odd, the pattern repeats only every 256 bytes, so flipping a byte or
// cutting at a block boundary changes the content.
QByteArray pattern(qsizetype size)
{
    // Uninitialized is enough because the loop writes every byte.
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 13 + 5) % 256);
    return data;
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    // Returns false when the file cannot be opened or when fewer bytes than `data` holds are
    // written.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened yields an empty array, just as an empty file does.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The outcome of one run of the signing tool. exitCode stays -1 when the run timed out or did not
// end normally.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

} // namespace

class TestUpdateSignature : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rfc8032Vector();
    void verify_data();
    void verify();
    void malformedSignature_data();
    void malformedSignature();
    void unreadablePackage();
    void unusableKeys();
    void signingTool();
    void signingToolRefuses();

private:
    Run tool(const QStringList &args) const;
    QString packageFile(const QByteArray &content);

    // Both key pairs are made once in initTestCase and shared by every test. m_otherKey signs what
    // m_key's public key must reject.
    SigningKey m_key;
    SigningKey m_otherKey;
    // Holds every file the tests write. Its validity is checked first in initTestCase.
    QTemporaryDir m_dir;
    QString m_tool;
};

void TestUpdateSignature::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_key = NewSigningKey();
    m_otherKey = NewSigningKey();
    QCOMPARE(m_key.publicKey.size(), kPublicKeyBytes);
    QCOMPARE(m_key.secretKey.size(), kSecretKeyBytes);
    QVERIFY(m_key.publicKey != m_otherKey.publicKey);
    // When CINEVUE_BUILD_DIR is unset the path becomes "/cinevue-sign-update", and both tool tests
    // then stop at their isExecutable check instead of running something unexpected.
    m_tool = qEnvironmentVariable("CINEVUE_BUILD_DIR") + u"/cinevue-sign-update"_qs;
}

QString TestUpdateSignature::packageFile(const QByteArray &content)
{
    // The name never changes, so each call overwrites the previous package. Tests keep one package
    // at a time and reuse the same ".sig" path next to it.
    const QString path = m_dir.filePath(u"Cinevue_1.8.zip"_qs);
    if (!writeFile(path, content))
        qWarning("cannot write the test package");
    return path;
}

// The test vector of Ed25519ph (RFC 8032, 7.3): signatures made elsewhere by
// the same algorithm verify here, and the other way round.
void TestUpdateSignature::rfc8032Vector()
{
    const QByteArray seed = QByteArray::fromHex("833fe62409237b9d62ec77587520911e9a759cec1d19755b7da901b96dca3d42");
    const QByteArray publicKey = QByteArray::fromHex("ec172b93ad5e563bf4932c70e1245034c35467ef2efd4d64ebf819683467e2bf");
    const QByteArray signature = QByteArray::fromHex(
        "98a70222f0b8121aa9d30f813d683f809e462b469c7ff87639499bb94e6dae41"
        "31f85042463c2a355a2003d062adf5aaa10b8c61e636062aaad11c2a26083406");
    const QString package = packageFile("abc");

    // The fixed signature is turned into the text of a signature file, which is what
    // VerifyPackageSignature takes.
    const Result<> verified = VerifyPackageSignature(package, SignatureText(signature), publicKey);
    QVERIFY2(verified.ok(), qPrintable(verified.error()));
    // The secret key is the 32-byte seed followed by the 32-byte public key, the layout that
    // unusableKeys also relies on when it replaces bytes 32 to 63.
    const Result<QByteArray> made = SignPackage(package, seed + publicKey);
    QVERIFY2(made.ok(), qPrintable(made.error()));
    // Ed25519 signing is deterministic, so the signature made here must equal the vector's byte
    // for byte. Comparing the hex makes a mismatch readable.
    QCOMPARE(made.value().toHex(), signature.toHex());
}

void TestUpdateSignature::verify_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<bool>("otherSigner");
    QTest::addColumn<qsizetype>("changedByte"); // changed after signing; -1: none
    QTest::addColumn<QString>("error");         // a part of the error; empty: verifies

    const QString notVerified = u"does not verify"_qs;
    QTest::newRow("signed with the key") << qsizetype(2000) << false << qsizetype(-1) << QString();
    // 200 KB: several blocks of the reader, the last one short.
    QTest::newRow("several blocks") << qsizetype(200 * 1024 + 7) << false << qsizetype(-1) << QString();
    // A signature over zero bytes must still verify.
    QTest::newRow("empty package") << qsizetype(0) << false << qsizetype(-1) << QString();
    QTest::newRow("signed with another key") << qsizetype(2000) << true << qsizetype(-1) << notVerified;
    QTest::newRow("first byte changed") << qsizetype(200 * 1024 + 7) << false << qsizetype(0) << notVerified;
    // For a size of 200 * 1024 + 7, index 200 * 1024 + 6 is the final byte, which sits in the
    // short last block.
    QTest::newRow("last byte changed") << qsizetype(200 * 1024 + 7) << false << qsizetype(200 * 1024 + 6)
                                       << notVerified;
}

void TestUpdateSignature::verify()
{
    QFETCH(qsizetype, size);
    QFETCH(bool, otherSigner);
    QFETCH(qsizetype, changedByte);
    QFETCH(QString, error);
    QByteArray content = pattern(size);
    const QString package = packageFile(content);
    const Result<QByteArray> signature
        = SignPackage(package, otherSigner ? m_otherKey.secretKey : m_key.secretKey);
    QVERIFY2(signature.ok(), qPrintable(signature.error()));
    // The package is rewritten after signing with its lowest bit flipped, for example byte 0 going
    // from 5 to 4. The signature still covers the old content.
    if (changedByte >= 0) {
        content[changedByte] = char(content[changedByte] ^ 0x01);
        QVERIFY(writeFile(package, content));
    }

    const Result<> verified = VerifyPackageSignature(package, SignatureText(signature.value()), m_key.publicKey);
    // An empty error column means the signature must verify. Otherwise verification must fail with
    // an error that contains the column's text.
    if (error.isEmpty())
        QVERIFY2(verified.ok(), qPrintable(verified.error()));
    else
        QVERIFY2(!verified.ok() && verified.error().contains(error), qPrintable(verified.error()));
}

void TestUpdateSignature::malformedSignature_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error"); // a part of the error; empty: well-formed

    const QByteArray ones(kSignatureBytes, '\xff'); // base64 "////...", base64url "____..."
    QTest::newRow("base64 and a line break") << ones.toBase64() + '\n' << QString();
    // Leading spaces and tabs and trailing CRLF lines are tolerated around the text.
    QTest::newRow("white space around it") << " \t" + ones.toBase64() + "\r\n\r\n" << QString();
    QTest::newRow("empty file") << QByteArray() << u"not base64"_qs;
    QTest::newRow("only white space") << QByteArray("\n  \n") << u"not base64"_qs;
    QTest::newRow("not base64") << QByteArray("signature: none!") << u"not base64"_qs;
    // Only the standard base64 alphabet is accepted, so the URL-safe text of the same bytes is
    // refused.
    QTest::newRow("the URL-safe alphabet")
        << ones.toBase64(QByteArray::Base64UrlEncoding) << u"not base64"_qs;
    // Two lines are refused as a whole rather than reduced to the first signature.
    QTest::newRow("two signatures, one a line")
        << ones.toBase64() + '\n' + ones.toBase64() + '\n' << u"not base64"_qs;
    // When the text is valid base64 of the wrong length, the error reports the decoded length.
    QTest::newRow("63 bytes") << ones.left(63).toBase64() << u"63 bytes instead of 64"_qs;
    QTest::newRow("65 bytes") << (ones + 'x').toBase64() << u"65 bytes instead of 64"_qs;
    // The hex text is 128 'f' characters, which are valid base64 and decode to 128 * 3 / 4 = 96
    // bytes, so the row expects the length error rather than "not base64".
    QTest::newRow("the hex text of 64 bytes") << ones.toHex() << u"96 bytes instead of 64"_qs;
    // Raw 0xff bytes are not base64 characters.
    QTest::newRow("binary signature") << ones << u"not base64"_qs;
}

// A malformed signature file is refused as such, before the package counts:
// the error says what is wrong with the signature, not that it does not
// verify.
void TestUpdateSignature::malformedSignature()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const Result<QByteArray> decoded = DecodeSignatureText(text);
    // An all-ones signature is well-formed but cannot verify, so verification fails for every row,
    // for a different reason in each branch.
    const Result<> verified = VerifyPackageSignature(packageFile("package"), text, m_key.publicKey);
    QVERIFY(!verified.ok());
    if (error.isEmpty()) {
        QVERIFY2(decoded.ok(), qPrintable(decoded.error()));
        QCOMPARE(decoded.value(), QByteArray(kSignatureBytes, '\xff'));
        QVERIFY2(verified.error().contains(u"does not verify"_qs), qPrintable(verified.error()));
    } else {
        QVERIFY(!decoded.ok());
        QVERIFY2(decoded.error().contains(error), qPrintable(decoded.error()));
        // Verification passes the decoding error on unchanged instead of reporting its own.
        QCOMPARE(verified.error(), decoded.error());
    }
}

void TestUpdateSignature::unreadablePackage()
{
    const Result<QByteArray> signature = SignPackage(packageFile("package"), m_key.secretKey);
    QVERIFY(signature.ok());
    const QByteArray text = SignatureText(signature.value());
    // A missing file and a directory are both unreadable packages. Verification names the path
    // after "Cannot read "; for signing only the prefix is checked.
    for (const QString &path : {m_dir.filePath(u"absent.zip"_qs), m_dir.path()}) {
        const Result<> verified = VerifyPackageSignature(path, text, m_key.publicKey);
        QVERIFY(!verified.ok());
        QVERIFY2(verified.error().startsWith(u"Cannot read "_qs + path), qPrintable(verified.error()));
        const Result<QByteArray> made = SignPackage(path, m_key.secretKey);
        QVERIFY2(!made.ok() && made.error().startsWith(u"Cannot read "_qs), qPrintable(made.error()));
    }
}

void TestUpdateSignature::unusableKeys()
{
    const QString package = packageFile("package");
    const Result<QByteArray> signature = SignPackage(package, m_key.secretKey);
    QVERIFY(signature.ok());
    // An empty key, a 31-byte public key and the 64-byte secret key given as a public key are each
    // refused with an error containing "update key has".
    for (const QByteArray &key : {QByteArray(), m_key.publicKey.left(31), m_key.secretKey}) {
        const Result<> verified = VerifyPackageSignature(package, SignatureText(signature.value()), key);
        QVERIFY2(!verified.ok() && verified.error().contains(u"update key has"_qs), qPrintable(verified.error()));
    }

    // A secret key whose public half is another key's would sign packages
    // that never verify.
    QByteArray mixed = m_key.secretKey;
    // Bytes 32 to 63 hold the public half of the secret key; here they become m_otherKey's public
    // key.
    mixed.replace(32, 32, m_otherKey.publicKey);
    // Both a mismatched pair and the 32-byte seed alone are refused by PublicKeyOf and by
    // SignPackage.
    for (const QByteArray &secret : {mixed, m_key.secretKey.left(32)}) {
        QVERIFY(!PublicKeyOf(secret).ok());
        QVERIFY(!SignPackage(package, secret).ok());
    }
    // For a consistent secret key, PublicKeyOf returns its public half.
    QCOMPARE(PublicKeyOf(m_key.secretKey).value(), m_key.publicKey);
}

Run TestUpdateSignature::tool(const QStringList &args) const
{
    Run run;
    QProcess p;
    p.start(m_tool, args);
    // When 30 seconds pass without the tool finishing, it is killed and a Run with exitCode -1 and
    // no output is returned.
    if (!p.waitForFinished(30000)) {
        p.kill();
        // Waits once more so that the killed process is reaped before `p` is destroyed.
        p.waitForFinished();
        return run;
    }
    // A crash counts as -1, so it never matches an expected exit code of 0, 1 or 2.
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

// A key made by the tool and a signature made by the tool are what the
// update check accepts.
void TestUpdateSignature::signingTool()
{
    QVERIFY2(QFileInfo(m_tool).isExecutable(), qPrintable(m_tool + u" (run the test through ctest)"_qs));
    const QString secret = m_dir.filePath(u"channel.key"_qs);
    const Run made = tool({u"--new-key"_qs, secret});
    QVERIFY2(made.exitCode == 0, made.err.constData());
    // The tool ends its output with a line break, which trimmed() removes.
    const QByteArray hex = made.out.trimmed();
    // The hex text of the public key has two characters per byte.
    QCOMPARE(hex.size(), 2 * kPublicKeyBytes);
    // fromHex skips characters that are not hex digits and toHex writes lowercase, so the round
    // trip matches only when the output is lowercase hex throughout.
    QCOMPARE(QByteArray::fromHex(hex).toHex(), hex);
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(secret).constData(), &st), 0);
    // Masking with 07777 drops the file-type bits. The new key file must be readable and writable
    // by its owner alone.
    QCOMPARE(st.st_mode & 07777, mode_t(0600));

    // Reading the saved key file must give the same public key that --new-key printed.
    const Run again = tool({u"--public-key"_qs, secret});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.out.trimmed(), hex);

    const QString package = packageFile(pattern(150 * 1024));
    // Two plain arguments, a key file and a package, make the tool sign the package.
    const Run signedRun = tool({secret, package});
    QVERIFY2(signedRun.exitCode == 0, signedRun.err.constData());
    const QString sig = package + u".sig"_qs;
    // The tool writes the signature next to the package with ".sig" added and prints that path.
    QCOMPARE(signedRun.out.trimmed(), QFile::encodeName(sig));
    const QByteArray text = readFile(sig);
    QVERIFY(text.endsWith('\n'));
    const Result<> verified = VerifyPackageSignature(package, text, QByteArray::fromHex(hex));
    QVERIFY2(verified.ok(), qPrintable(verified.error()));
    // The signature verifies only under the tool's new key, not under m_key.
    QVERIFY(!VerifyPackageSignature(package, text, m_key.publicKey).ok());
}

void TestUpdateSignature::signingToolRefuses()
{
    QVERIFY2(QFileInfo(m_tool).isExecutable(), qPrintable(m_tool));
    const QString secret = m_dir.filePath(u"kept.key"_qs);
    QCOMPARE(tool({u"--new-key"_qs, secret}).exitCode, 0);
    // Kept so the refused overwrite can be shown to leave the file byte for byte unchanged.
    const QByteArray key = readFile(secret);

    // An existing key file is never replaced.
    const Run overwrite = tool({u"--new-key"_qs, secret});
    // The refusal exits with 1 and prints no public key.
    QCOMPARE(overwrite.exitCode, 1);
    QVERIFY(overwrite.out.isEmpty());
    QCOMPARE(readFile(secret), key);

    const QString package = packageFile("package");
    const QString sig = package + u".sig"_qs;
    // signingTool left a ".sig" for the same package path. Removing it means the check inside the
    // loop sees only what these runs write.
    QFile::remove(sig);
    const QString damaged = m_dir.filePath(u"damaged.key"_qs);
    QVERIFY(writeFile(damaged, "not a key\n"));
    // Usage errors are expected to exit with 2, and failures with a key or package file with 1.
    const struct {
        const char *what;
        QStringList args;
        int exitCode;
    } cases[] = {
        {"no arguments", {}, 2},
        {"one argument", {secret}, 2},
        {"unknown option", {u"--sign"_qs, secret}, 2},
        {"damaged key file", {damaged, package}, 1},
        {"missing key file", {m_dir.filePath(u"absent.key"_qs), package}, 1},
        {"missing package", {secret, m_dir.filePath(u"absent.zip"_qs)}, 1},
    };
    // Each case must exit with its code, write to stderr and leave no signature file behind.
    for (const auto &c : cases) {
        const Run run = tool(c.args);
        QVERIFY2(run.exitCode == c.exitCode, c.what);
        QVERIFY2(!run.err.isEmpty(), c.what);
        QVERIFY2(!QFileInfo::exists(sig), c.what);
    }
}

QTEST_GUILESS_MAIN(TestUpdateSignature)
#include "tst_updatesignature.moc"

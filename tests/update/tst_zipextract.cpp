// Zip extraction: which entry names and types are refused, what an
// extraction writes, and that a refused or damaged package writes nothing
// outside its target.

#include "update/zipextract.h"

#include "updatefixture.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

using namespace updatetest;

// Lets ZipEntryVerdict be a data column and be compared with QCOMPARE.
Q_DECLARE_METATYPE(ZipEntryVerdict)

class TestZipExtract : public QObject
{
    Q_OBJECT

private slots:
    void checkEntry_data();
    void checkEntry();
    void extractsFilesAndFolders();
    void namesQtReadsAsPathsStayBelowTheTarget_data();
    void namesQtReadsAsPathsStayBelowTheTarget();
    void refusedEntryWritesNothing_data();
    void refusedEntryWritesNothing();
    void damagedPackage_data();
    void damagedPackage();
    void unpackLimit_data();
    void unpackLimit();
    void packageOverItsLimitWritesNothing();
    void zipBombIsRefused();
};

void TestZipExtract::checkEntry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("unixMode"); // 0: not made on Unix
    QTest::addColumn<ZipEntryVerdict>("verdict");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("isFolder");

    QTest::newRow("plain file") << u"cinevue"_qs << 0100755u << ZipEntryVerdict::Safe << u"cinevue"_qs << false;
    QTest::newRow("nested file") << u"lib/qt/plugin.so"_qs << 0100644u << ZipEntryVerdict::Safe << u"lib/qt/plugin.so"_qs << false;
    // A trailing slash marks a folder and is dropped from the path.
    QTest::newRow("folder by its slash") << u"lib/"_qs << 0u << ZipEntryVerdict::Safe << u"lib"_qs << true;
    // Without a slash, the folder type in the mode (04 in the type bits) marks a folder.
    QTest::newRow("folder by its mode") << u"lib"_qs << 040755u << ZipEntryVerdict::Safe << u"lib"_qs << true;
    // Backslashes are treated as separators and become slashes.
    QTest::newRow("backslashes separate") << u"lib\\qt\\plugin.so"_qs << 0u << ZipEntryVerdict::Safe << u"lib/qt/plugin.so"_qs << false;
    QTest::newRow("dot components dropped") << u"./lib/./a.so"_qs << 0u << ZipEntryVerdict::Safe << u"lib/a.so"_qs << false;
    QTest::newRow("double dots inside a name are a name") << u"notes..txt"_qs << 0u << ZipEntryVerdict::Safe << u"notes..txt"_qs << false;
    // 0100000 is the regular-file type with no permission bits. Being nonzero, it makes the entry
    // count as made on Unix.
    QTest::newRow("no mode recorded") << u"readme.txt"_qs << 0100000u << ZipEntryVerdict::Safe << u"readme.txt"_qs << false;

    QTest::newRow("absolute path") << u"/etc/cron.d/job"_qs << 0u << ZipEntryVerdict::AbsolutePath << QString() << false;
    QTest::newRow("absolute path with backslash") << u"\\Windows\\evil.dll"_qs << 0u << ZipEntryVerdict::AbsolutePath << QString() << false;
    QTest::newRow("drive letter") << u"C:/Windows/evil.dll"_qs << 0u << ZipEntryVerdict::DriveLetter << QString() << false;
    // A drive letter followed by a colon is refused even without a slash after it.
    QTest::newRow("drive-relative name") << u"d:evil"_qs << 0u << ZipEntryVerdict::DriveLetter << QString() << false;
    QTest::newRow("parent folder") << u"../evil"_qs << 0u << ZipEntryVerdict::ParentFolder << QString() << false;
    QTest::newRow("parent folder deeper in") << u"lib/../../evil"_qs << 0u << ZipEntryVerdict::ParentFolder << QString() << false;
    QTest::newRow("parent folder with backslashes") << u"lib\\..\\..\\evil"_qs << 0u << ZipEntryVerdict::ParentFolder << QString() << false;
    // The entry is refused even though "lib/.." would resolve to the target itself.
    QTest::newRow("parent folder as the last component") << u"lib/.."_qs << 0u << ZipEntryVerdict::ParentFolder << QString() << false;
    // Type bits 012 mark a symbolic link, and 002, 006, 001 and 014 in the rows below mark the
    // special files.
    QTest::newRow("symbolic link") << u"cinevue"_qs << 0120777u << ZipEntryVerdict::SymbolicLink << QString() << false;
    QTest::newRow("character device") << u"tty"_qs << 0020666u << ZipEntryVerdict::SpecialFile << QString() << false;
    QTest::newRow("block device") << u"disk"_qs << 0060660u << ZipEntryVerdict::SpecialFile << QString() << false;
    QTest::newRow("named pipe") << u"fifo"_qs << 0010644u << ZipEntryVerdict::SpecialFile << QString() << false;
    QTest::newRow("socket") << u"sock"_qs << 0140755u << ZipEntryVerdict::SpecialFile << QString() << false;
    QTest::newRow("empty name") << QString() << 0u << ZipEntryVerdict::EmptyName << QString() << false;
    // Once "./" loses its dot component nothing is left, so it counts as an empty name.
    QTest::newRow("only a dot") << u"./"_qs << 0u << ZipEntryVerdict::EmptyName << QString() << false;
}

void TestZipExtract::checkEntry()
{
    QFETCH(QString, name);
    QFETCH(quint32, unixMode);
    QFETCH(ZipEntryVerdict, verdict);
    QFETCH(QString, path);
    QFETCH(bool, isFolder);
    // A zero mode stands for an entry made on DOS with no attributes. Otherwise the Unix mode goes
    // into the high 16 bits of the external attributes, as zip stores it, so 0100755 becomes
    // 0100755 << 16.
    const ZipEntryCheck check = CheckZipEntry(name, unixMode ? ZIP_OPSYS_UNIX : ZIP_OPSYS_DOS, unixMode << 16);
    QCOMPARE(check.verdict, verdict);
    // The path and the folder flag are checked only for entries that are accepted.
    if (verdict == ZipEntryVerdict::Safe) {
        QCOMPARE(check.path, path);
        QCOMPARE(check.isFolder, isFolder);
    }
}

void TestZipExtract::extractsFilesAndFolders()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(u"package.zip"_qs);
    const QByteArray big(200000, 'x'); // more than one read block
    // lib/a.so has the set-user-ID bit (04000) on top of 0755. readme.txt records no mode. "docs"
    // has no folder entry of its own, so extraction must create it.
    QVERIFY(writeZip(zip, {file("cinevue", "program", 0100755), folder("lib/"), file("lib/a.so", big, 0104755),
                           file("docs/readme.txt", "read me", 0), folder("empty/")}));
    const QString target = dir.filePath(u"out"_qs);
    QVERIFY(QDir().mkpath(target));

    const ZipExtractResult result = ExtractZip(zip, target);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(readAll(target + u"/cinevue"_qs), QByteArray("program"));
    QCOMPARE(readAll(target + u"/lib/a.so"_qs), big);
    QCOMPARE(readAll(target + u"/docs/readme.txt"_qs), QByteArray("read me"));
    QVERIFY(QFileInfo(target + u"/empty"_qs).isDir());
    // Only file entries are listed, in archive order. Folders are not.
    QCOMPARE(QStringList(result.files), QStringList({u"cinevue"_qs, u"lib/a.so"_qs, u"docs/readme.txt"_qs}));

    // Execute bits come from the entry; set-user-ID never does.
    const QFileDevice::Permissions program = QFile::permissions(target + u"/cinevue"_qs);
    QVERIFY(program.testFlag(QFileDevice::ExeOwner));
    QVERIFY(program.testFlag(QFileDevice::ExeOther));
    // A file with no recorded mode gets owner write permission and no execute bit.
    QVERIFY(!QFile::permissions(target + u"/docs/readme.txt"_qs).testFlag(QFileDevice::ExeOwner));
    QVERIFY(QFile::permissions(target + u"/docs/readme.txt"_qs).testFlag(QFileDevice::WriteOwner));
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(target + u"/lib/a.so"_qs).constData(), &info), 0);
    // Only the set-user-ID bit is dropped, which leaves exactly 0755.
    QCOMPARE(info.st_mode & 07777, mode_t(0755));
}

void TestZipExtract::namesQtReadsAsPathsStayBelowTheTarget_data()
{
    QTest::addColumn<QByteArray>("name");
    // Names starting with ':' or '~' must be written as literal names below the target.
    QTest::newRow("leading colon (a resource path to Qt)") << QByteArray(":w");
    QTest::newRow("leading colon on a folder") << QByteArray(":res/icon.png");
    QTest::newRow("leading tilde") << QByteArray("~/notes.txt");
}

// Plain names on Linux: each lands below the target and nowhere else.
void TestZipExtract::namesQtReadsAsPathsStayBelowTheTarget()
{
    QFETCH(QByteArray, name);
    QTemporaryDir dir;
    const QString zip = dir.filePath(u"package.zip"_qs);
    QVERIFY(writeZip(zip, {file("cinevue", "program", 0100755), file(name, "data")}));
    const QString target = dir.filePath(u"out"_qs);
    QVERIFY(QDir().mkpath(target));

    const ZipExtractResult result = ExtractZip(zip, target);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(readAll(target + u'/' + QString::fromUtf8(name)), QByteArray("data"));
    // Nothing else may appear in the temporary folder, for example nothing created beside "out".
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList({u"out"_qs, u"package.zip"_qs}));
}

void TestZipExtract::refusedEntryWritesNothing_data()
{
    QTest::addColumn<ZipItem>("hostile");
    QTest::newRow("parent folder") << file("../escaped.txt", "evil");
    QTest::newRow("parent folder with backslashes") << file("sub\\..\\..\\escaped.txt", "evil");
    QTest::newRow("symbolic link") << file("link", "/etc/passwd", 0120777);
    QTest::newRow("device") << file("tty", "", 0020666);
    QTest::newRow("drive letter") << file("C:/escaped.txt", "evil");
}

// The hostile entry comes last: the safe ones before it must not be written.
void TestZipExtract::refusedEntryWritesNothing()
{
    QFETCH(ZipItem, hostile);
    QTemporaryDir dir;
    const QString zip = dir.filePath(u"package.zip"_qs);
    QVERIFY(writeZip(zip, {file("cinevue", "program", 0100755), file("lib/a.so", "lib"), hostile}));
    // The target is nested one level deep, so "../escaped.txt" would land in "out", which is
    // inside the snapshot taken of dir.path().
    const QString target = dir.filePath(u"out/in"_qs);
    QVERIFY(QDir().mkpath(target));
    const QMap<QString, QByteArray> before = snapshot(dir.path());

    const ZipExtractResult result = ExtractZip(zip, target);
    QVERIFY(!result.ok);
    // The error names the refused entry.
    QVERIFY2(result.error.contains(QString::fromUtf8(hostile.name)), qPrintable(result.error));
    // The whole tree is unchanged, including the safe entries listed before the hostile one.
    QCOMPARE(snapshot(dir.path()), before);
}

void TestZipExtract::damagedPackage_data()
{
    QTest::addColumn<QByteArray>("damage"); // replaces the package's bytes from the middle on
    QTest::addColumn<bool>("truncate");
    QTest::newRow("cut in half") << QByteArray() << true;
    QTest::newRow("not a zip at all") << QByteArray("<html>404</html>") << false;
}

void TestZipExtract::damagedPackage()
{
    QFETCH(QByteArray, damage);
    QFETCH(bool, truncate);
    QTemporaryDir dir;
    const QString zip = dir.filePath(u"package.zip"_qs);
    QVERIFY(writeZip(zip, {file("cinevue", QByteArray(100000, 'p'), 0100755)}));
    QByteArray bytes = readAll(zip);
    // Either the first half of the file is kept, or the whole file is replaced by `damage`.
    bytes = truncate ? bytes.left(bytes.size() / 2) : damage;
    QVERIFY(writeAll(zip, bytes));
    const QString target = dir.filePath(u"out"_qs);
    QVERIFY(QDir().mkpath(target));

    const ZipExtractResult result = ExtractZip(zip, target);
    QVERIFY(!result.ok);
    // The error names the package path, and nothing is written to the target.
    QVERIFY(result.error.contains(zip));
    QVERIFY(QDir(target).isEmpty());
}

void TestZipExtract::unpackLimit_data()
{
    QTest::addColumn<qint64>("package");
    QTest::addColumn<qint64>("limit");
    // 20 × 3,100,000 is 62,000,000 bytes, below the 536,870,912 bytes (512 << 20) this row
    // expects. In the last row, 100 MiB maps to 2000 MiB, which is 20 times as much.
    QTest::newRow("small package: 512 MB") << qint64(3'100'000) << (qint64(512) << 20);
    QTest::newRow("empty") << qint64(0) << (qint64(512) << 20);
    QTest::newRow("large package: twenty times") << (qint64(100) << 20) << (qint64(2000) << 20);
}

void TestZipExtract::unpackLimit()
{
    QFETCH(qint64, package);
    QFETCH(qint64, limit);
    QCOMPARE(UnpackLimit(package), limit);
}

// The sizes the entries declare are added up before the first byte is written.
void TestZipExtract::packageOverItsLimitWritesNothing()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(u"package.zip"_qs);
    // The two entries declare 600 + 600 = 1200 bytes.
    QVERIFY(writeZip(zip, {file("cinevue", QByteArray(600, 'p'), 0100755), file("lib/a.so", QByteArray(600, 'l'))}));
    const QString target = dir.filePath(u"out"_qs);
    QVERIFY(QDir().mkpath(target));
    // A limit of 1000 is below the declared 1200, so the package is refused before anything is
    // written.
    const ZipExtractResult refused = ExtractZip(zip, target, nullptr, 1000);
    QVERIFY(!refused.ok);
    QVERIFY2(refused.error.contains(u"more than 1000 bytes"_qs), qPrintable(refused.error));
    QVERIFY(QDir(target).isEmpty());
    // A limit equal to the declared total, 1200, is accepted, so the limit counts as reached only
    // when it is exceeded.
    QVERIFY(ExtractZip(zip, target, nullptr, 1200).ok);
}

namespace {
// A source of `size` zero bytes, made as libzip reads them.
zip_int64_t zeros(void *state, void *data, zip_uint64_t length, zip_source_cmd_t cmd)
{
    // The state holds two values: left[0] is the number of bytes still to be read, and left[1] is
    // the total size reported by stat.
    auto *left = static_cast<zip_uint64_t *>(state);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_READ: {
        // Each read gives the smaller of what was asked and what is left, and returns 0 once
        // nothing is left.
        const zip_uint64_t n = std::min(length, left[0]);
        memset(data, 0, size_t(n));
        left[0] -= n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_STAT: {
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        // left[1] never changes, so stat reports the full size even after reads have lowered
        // left[0].
        st->size = left[1];
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_FREE:
        // The state was allocated with new[] in zipBombIsRefused, and the source frees it here
        // when libzip releases the source.
        delete[] left;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Only the commands handled above are announced. Any other command returns -1.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}
} // namespace

// A package of a few hundred kilobytes whose CRCs are right and which would
// unpack to 640 MB of zeros.
void TestZipExtract::zipBombIsRefused()
{
    QTemporaryDir dir;
    const QString zip = dir.filePath(u"bomb.zip"_qs);
    int code = 0;
    zip_t *archive = zip_open(QFile::encodeName(zip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY(archive);
    for (const char *name : {"cinevue", "lib/zeros.so"}) {
        // 320 << 20 bytes is 320 MiB per entry, so the two entries declare 640 MiB in all.
        auto *state = new zip_uint64_t[2]{zip_uint64_t(320) << 20, zip_uint64_t(320) << 20};
        zip_source_t *source = zip_source_function(archive, zeros, state);
        QVERIFY(source);
        QVERIFY(zip_file_add(archive, name, source, ZIP_FL_ENC_UTF_8) >= 0);
    }
    // The sources are read and compressed only when the archive is closed.
    QCOMPARE(zip_close(archive), 0);
    // The zeros compress to under 4 MiB, far below what they unpack to.
    QVERIFY(QFileInfo(zip).size() < (qint64(4) << 20));

    const QString target = dir.filePath(u"out"_qs);
    QVERIFY(QDir().mkpath(target));
    const ZipExtractResult result = ExtractZip(zip, target);
    QVERIFY(!result.ok);
    // The declared total of 640 MiB is refused before writing, with the "more than" error, and the
    // target stays empty.
    QVERIFY2(result.error.contains(u"more than"_qs), qPrintable(result.error));
    QVERIFY(QDir(target).isEmpty());
}

QTEST_GUILESS_MAIN(TestZipExtract)
#include "tst_zipextract.moc"

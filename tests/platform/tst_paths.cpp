/*
 * Table-driven checks for the path helpers: turning stored backslash names into native ones,
 * joining a folder with a stored relative name, the fixed paths inside the program folder,
 * choosing the program folder, and switching the working directory. Each *_data slot fills a
 * table, and QtTest feeds its rows one at a time to the slot of the same name through QFETCH.
 * resolveAppPath builds its folders in a fresh temporary directory for each row and points
 * XDG_DATA_HOME there for the single call under test. Tables written with slash-rooted paths are
 * skipped on Windows.
 */
#include "platform/paths.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestPaths : public QObject
{
    Q_OBJECT
private slots:
    // Rows pair a stored name with its expected native form. Every backslash becomes a slash,
    // names that have none pass unchanged, and a null string stays null.
    void nativePath_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("native");
        QTest::newRow("plain name") << u"folder.jpg"_qs << u"folder.jpg"_qs;
        QTest::newRow("one level") << u"VIDEO_TS\\fanart.jpg"_qs << u"VIDEO_TS/fanart.jpg"_qs;
        QTest::newRow("two levels") << u"Logs\\Sync\\DebugLog.txt"_qs << u"Logs/Sync/DebugLog.txt"_qs;
        QTest::newRow("already native") << u"VIDEO_TS/fanart.jpg"_qs << u"VIDEO_TS/fanart.jpg"_qs;
        QTest::newRow("empty") << QString() << QString();
    }
    void nativePath()
    {
        QFETCH(QString, stored);
        QFETCH(QString, native);
#ifdef Q_OS_WIN
        QCOMPARE(NativePath(stored), stored);
#else
        QCOMPARE(NativePath(stored), native);
#endif
    }

    // Each expected join has exactly one slash between folder and name. Doubled trailing slashes
    // and a leading backslash of the name are folded into it, so "/m/Alien//" and "a.jpg" give
    // "/m/Alien/a.jpg", and backslashes inside the name are converted.
    void joinNative_data()
    {
        QTest::addColumn<QString>("directory");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("joined");
        QTest::newRow("no separator") << u"/m/Alien"_qs << u"CVB_Watched.txt"_qs << u"/m/Alien/CVB_Watched.txt"_qs;
        QTest::newRow("trailing separator") << u"/m/Alien/"_qs << u"mymovies.xml"_qs << u"/m/Alien/mymovies.xml"_qs;
        QTest::newRow("doubled trailing separator") << u"/m/Alien//"_qs << u"a.jpg"_qs << u"/m/Alien/a.jpg"_qs;
        QTest::newRow("stored backslash name") << u"/m/Alien"_qs << u"VIDEO_TS\\fanart.jpg"_qs << u"/m/Alien/VIDEO_TS/fanart.jpg"_qs;
        QTest::newRow("leading backslash in name") << u"/m/Alien/"_qs << u"\\Logs\\DebugLog.txt"_qs << u"/m/Alien/Logs/DebugLog.txt"_qs;
        // The root folder keeps its single slash, giving "/x.txt" and not "//x.txt". A null folder
        // leaves just the converted name, with no slash in front.
        QTest::newRow("root folder") << u"/"_qs << u"x.txt"_qs << u"/x.txt"_qs;
        QTest::newRow("empty directory") << QString() << u"Logs\\a.txt"_qs << u"Logs/a.txt"_qs;
    }
    void joinNative()
    {
#ifdef Q_OS_WIN
        QSKIP("the table is written with Linux paths");
#endif
        QFETCH(QString, directory);
        QFETCH(QString, relative);
        QFETCH(QString, joined);
        QCOMPARE(JoinNative(directory, relative), joined);
    }

    void programFiles()
    {
#ifdef Q_OS_WIN
        QSKIP("the table is written with Linux paths");
#endif
        // A separator is added to the folder only when it is missing, so "/opt/cv" and "/opt/cv/"
        // give the same cache path. Folder results end in a separator and the file result does
        // not.
        QCOMPARE(CachePath(u"/opt/cv/"_qs), u"/opt/cv/Cache/"_qs);
        QCOMPARE(CachePath(u"/opt/cv"_qs), u"/opt/cv/Cache/"_qs);
        QCOMPARE(SmartSyncFile(u"/opt/cv/"_qs), u"/opt/cv/CVB_SmartSync.bin"_qs);
        QCOMPARE(LogsPath(u"/opt/cv/"_qs), u"/opt/cv/Logs/"_qs);
        // Nothing is appended to a null string, so it stays null rather than becoming a lone
        // separator.
        QCOMPARE(WithTrailingSeparator(QString()), QString());
    }

    // Which folder becomes the program folder. "exe" names a folder made in
    // the fixture: "writable", "read-only" or "missing".
    void resolveAppPath_data()
    {
        QTest::addColumn<bool>("homeSet");
        QTest::addColumn<QString>("exe");
        QTest::addColumn<QString>("expected"); // "home", "exe" or "data"
        // Precedence under test: a set home folder always wins. Without one, the exe folder is
        // used only when it is writable and is not a bin folder beside a share folder. Every other
        // case falls back to the data folder.
        QTest::newRow("home set wins over a writable exe folder") << true << u"writable"_qs << u"home"_qs;
        QTest::newRow("home set, exe folder missing") << true << u"missing"_qs << u"home"_qs;
        QTest::newRow("writable exe folder") << false << u"writable"_qs << u"exe"_qs;
        QTest::newRow("read-only exe folder") << false << u"read-only"_qs << u"data"_qs;
        QTest::newRow("missing exe folder") << false << u"missing"_qs << u"data"_qs;
        // A writable bin folder beside a share folder is an installation prefix.
        QTest::newRow("bin folder of an installation prefix") << false << u"prefix"_qs << u"data"_qs;
        QTest::newRow("home set wins over an installation prefix") << true << u"prefix"_qs << u"home"_qs;
#ifdef Q_OS_LINUX
        // Not even the superuser can create files here.
        QTest::newRow("kernel folder as exe folder") << false << u"/proc"_qs << u"data"_qs;
        // Where the package installs the program; writable for the superuser.
        QTest::newRow("system bin folder") << false << u"/usr/bin"_qs << u"data"_qs;
#endif
    }
    void resolveAppPath()
    {
        QFETCH(bool, homeSet);
        QFETCH(QString, exe);
        QFETCH(QString, expected);

        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const QString home = tmp.filePath(u"home"_qs);
        // Names that start with a slash are real system folders and are used as they are. All
        // other rows use tmp/bin, which is created only for the writable, read-only and prefix
        // rows, so "missing" leaves it absent.
        const QString exeDir = exe.startsWith(u'/') ? exe : tmp.filePath(u"bin"_qs);
        if (exe == u"writable"_qs || exe == u"read-only"_qs || exe == u"prefix"_qs)
            QVERIFY(QDir().mkpath(exeDir));
        if (exe == u"prefix"_qs)
            QVERIFY(QDir().mkpath(tmp.filePath(u"share"_qs)));
        if (exe == u"read-only"_qs) {
            // The owner keeps read and execute rights but loses write. A trial write then checks
            // that the permissions really hold. If it succeeds anyway, write access is given back
            // so the temporary directory can still be removed, and the row is skipped.
            QFile::setPermissions(exeDir, QFile::ReadOwner | QFile::ExeOwner);
            QFile probe(exeDir + u"/probe"_qs);
            if (probe.open(QIODevice::WriteOnly)) {
                probe.remove();
                QFile::setPermissions(exeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                QSKIP("permissions are not enforced for this user");
            }
        }
        // The previous value is saved, including whether it was set at all, so it can be restored
        // right after the call and before any comparison can end the slot early.
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", tmp.filePath(u"data"_qs).toLocal8Bit());

        // A null string means no home folder is set.
        const QString got = ResolveAppPath(homeSet ? home : QString(), exeDir);

        if (oldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", oldData);
        // Write access comes back so that QTemporaryDir can delete the folder.
        if (exe == u"read-only"_qs)
            QFile::setPermissions(exeDir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // The data fallback is the application's folder under XDG_DATA_HOME, here
        // tmp/data/Cinevue. Every expected result uses native separators and ends in exactly one,
        // e.g. "<tmp>/home/" for a home row on Linux.
        QString want;
        if (expected == u"home"_qs)
            want = home;
        else if (expected == u"exe"_qs)
            want = exeDir;
        else
            want = tmp.filePath(u"data/Cinevue"_qs);
        QCOMPARE(got, QDir::toNativeSeparators(want) + QDir::separator());
        // The call must also create the data folder it returns.
        if (expected == u"data"_qs)
            QVERIFY(QFileInfo(want).isDir());
        // The writability probe leaves nothing behind.
        if (exe == u"writable"_qs)
            QCOMPARE(QDir(exeDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    void makeWorkingDirectory()
    {
        QTemporaryDir tmp;
        // MakeWorkingDirectory has to create both missing levels, "new" and "program", and make
        // the result current despite the trailing slash. A bare relative file name opened
        // afterwards therefore lands inside it.
        const QString before = QDir::currentPath();
        const QString app = tmp.filePath(u"new/program"_qs) + u"/"_qs;
        QVERIFY(MakeWorkingDirectory(app));
        QCOMPARE(QDir::currentPath(), tmp.filePath(u"new/program"_qs));
        QFile bare(u"Cinevue.cfg"_qs);
        QVERIFY(bare.open(QIODevice::WriteOnly));
        bare.close();
        QVERIFY(QFile::exists(app + u"Cinevue.cfg"_qs));
        // The old directory is restored so that later tests and the temporary folder's removal are
        // unaffected.
        QDir::setCurrent(before);

        // A folder that cannot be made: a file is in the way.
        QFile blocker(tmp.filePath(u"file"_qs));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A plain file at tmp/file makes tmp/file/sub impossible to create. The failed Result must
        // name the path in its error and leave the current directory as it was.
        const Result<> made = MakeWorkingDirectory(tmp.filePath(u"file/sub"_qs));
        QVERIFY(!made);
        QVERIFY(made.error().contains(u"file/sub"_qs));
        QCOMPARE(QDir::currentPath(), before);
    }
};

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"

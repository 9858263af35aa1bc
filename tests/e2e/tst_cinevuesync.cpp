// cinevue-sync as a black box: a generated My Movies tree, a configuration,
// the program run as a separate process, and its files read back.

#include "app/folderlock.h"
#include "model/localdatabase.h"
#include "sync/snapshot.h"
#include "tools/mmtreegen.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

// The program version given to LoadLocalDatabase for every read-back.
const QString kVersion = u"1.7.2017.0006"_qs;

// What one run of the program left: exitCode stays -1 after a crash or kill, and finished is false
// if the run outlived the 120 s wait.
struct RunOutput {
    int exitCode = -1;
    bool finished = false;
    QString out;
    QString err;
};

// QVERIFY here returns only from this helper, so a failed open marks the test failed but does not
// by itself stop the calling test.
void writeConfig(const QString &home, const QString &content)
{
    QFile f(home + u"/Cinevue.cfg"_qs);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content.toUtf8());
}

QString configFor(const QString &root)
{
    // Builds a minimal configuration with CRLF line ends; a root of /t/movies gives the line
    // ScanFolder=/t/movies/.
    return u"[Cinevue Configuration Settings v.1]\r\nScanFolder="_qs + root + u"/\r\nAutoScan=True\r\n"_qs;
}

} // namespace

class TestCinevueSync : public QObject
{
    Q_OBJECT

    QString m_program;
    // Recreated in init and dropped in cleanup, so each test function starts with an empty folder
    // tree.
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_home;
    QString m_movies;

    RunOutput run(const QStringList &arguments)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_qs, m_tmp->path()); // nothing lands in the real home folder
        // Dropped so a value set in the test's own environment cannot reach the child.
        env.remove(u"CINEVUE_HOME"_qs);
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_tmp->path());
        p.start(m_program, arguments);
        RunOutput r;
        // Waits at most 120000 ms; a hung program leaves finished false rather than blocking the
        // suite.
        r.finished = p.waitForFinished(120000);
        // A crash or kill maps to -1, which never satisfies the exitCode == 0 checks.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p.readAllStandardError());
        return r;
    }

    // Same environment and working folder as run, but returns at once so two runs can overlap;
    // hand the process to finish, which deletes it.
    QProcess *start(const QStringList &arguments)
    {
        auto *p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_qs, m_tmp->path());
        env.remove(u"CINEVUE_HOME"_qs);
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(m_tmp->path());
        p->start(m_program, arguments);
        return p;
    }
    // Static because it uses nothing of the test object; p is deleted here and must not be used
    // afterwards.
    static RunOutput finish(QProcess *p)
    {
        RunOutput r;
        r.finished = p->waitForFinished(120000);
        r.exitCode = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        r.out = QString::fromLocal8Bit(p->readAllStandardOutput());
        r.err = QString::fromLocal8Bit(p->readAllStandardError());
        delete p;
        return r;
    }

    // A generated tree in m_movies and a configuration that monitors it.
    MMTreeResult makeTree(int titles, quint32 seed)
    {
        MMTreeOptions gen;
        gen.root = m_movies;
        gen.titles = titles;
        gen.seed = seed;
        const MMTreeResult tree = GenerateMyMoviesTree(gen);
        // The tree's ok flag is left to the caller to check.
        writeConfig(m_home, configFor(m_movies));
        return tree;
    }

    LoadResult loadDatabase() const
    {
        // A fixed date and time are passed, so each read-back gets the same arguments whenever the
        // suite runs.
        return LoadLocalDatabase(m_home, kVersion, true, u"ERROR"_qs, QDateTime(QDate(2026, 1, 1), QTime(12, 0)));
    }

private slots:
    void initTestCase()
    {
        const QString buildDir = qEnvironmentVariable("CINEVUE_BUILD_DIR");
        // Without the build folder the whole test case fails here, before any test function.
        QVERIFY2(!buildDir.isEmpty(), "CINEVUE_BUILD_DIR is not set (run the test through ctest)");
        m_program = buildDir + u"/cinevue-sync"_qs;
        QVERIFY2(QFileInfo(m_program).isExecutable(), qPrintable(m_program));
    }
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        m_home = m_tmp->path() + u"/home"_qs;
        m_movies = m_tmp->path() + u"/movies"_qs;
        // Only the program folder is made; m_movies is left to the tree generator, so setups that
        // skip it have no movie folder.
        QVERIFY(QDir().mkpath(m_home));
    }
    void cleanup() { m_tmp.reset(); }

    void syncsATreeAndThenNothing()
    {
        MMTreeOptions gen;
        gen.root = m_movies;
        gen.titles = 25;
        gen.seed = 3;
        const MMTreeResult tree = GenerateMyMoviesTree(gen);
        QVERIFY2(tree.ok, qPrintable(tree.error));
        QSet<QString> ids;
        for (const MMTitleDir &t : tree.titles)
            ids.insert(t.id);
        writeConfig(m_home, configFor(m_movies));

        // The first run must create the database, the snapshot and both logs, and the database
        // must hold exactly the generated IDs.
        const RunOutput first = run({m_home});
        QVERIFY(first.finished);
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        for (const QString &name : {u"CinevueDB.xml"_qs, u"CVB_SmartSync.bin"_qs,
                                    u"Logs/Cinevue Sync Error Log.txt"_qs,
                                    u"Logs/Cinevue Out of Sync Titles Report.txt"_qs})
            QVERIFY2(QFileInfo(m_home + u'/' + name).isFile(), qPrintable(name));
        QVERIFY(LoadSnapshot(m_home + u"/CVB_SmartSync.bin"_qs).loaded());
        const LoadResult afterFirst = loadDatabase();
        QCOMPARE(afterFirst.status, LoadResult::Loaded);
        QCOMPARE(afterFirst.titles.Title.size(), ids.size());
        for (const tTitle &t : afterFirst.titles.Title)
            QVERIFY2(ids.contains(t.ID), qPrintable(t.ID));

        const RunOutput second = run({m_home});
        QVERIFY(second.finished);
        QVERIFY2(second.exitCode == 0, qPrintable(second.err));
        // The second run over an unchanged tree must import nothing, skip the full refresh and
        // leave the database equal to the first run's.
        QVERIFY2(second.out.contains(u" 0 changed directories imported"_qs), qPrintable(second.out));
        QVERIFY(!second.out.contains(u"full refresh"_qs));
        const LoadResult afterSecond = loadDatabase();
        QCOMPARE(afterSecond.status, LoadResult::Loaded);
        QCOMPARE(afterSecond.titles, afterFirst.titles);
    }

    // Two runs started together take turns: the second waits for the first
    // and then syncs what the first left, so a title added before them is
    // in the database after both, and a third run finds nothing to do.
    void overlappingRunsTakeTurns()
    {
        const MMTreeResult tree = makeTree(120, 5);
        QVERIFY2(tree.ok, qPrintable(tree.error));
        const RunOutput first = run({m_home});
        QVERIFY2(first.exitCode == 0, qPrintable(first.err));
        // The count before the overlap, the baseline for the one-title increase checked below.
        const qsizetype before = loadDatabase().titles.Title.size();
        QVERIFY(before > 0);

        const QString added = m_movies + u"/Added Title"_qs;
        QVERIFY(QDir().mkpath(added + u"/VIDEO_TS"_qs));
        QFile xml(added + u"/mymovies.xml"_qs);
        QVERIFY(xml.open(QIODevice::WriteOnly));
        xml.write("<Title><ID>id-added</ID><LocalTitle>Added Title</LocalTitle><SortTitle>Added Title</SortTitle>"
                  "<Type>Movie</Type></Title>");
        xml.close();
        // Both are started before either is waited on, so their lifetimes overlap.
        QProcess *a = start({m_home});
        QProcess *b = start({m_home});
        const RunOutput ra = finish(a);
        const RunOutput rb = finish(b);
        QVERIFY2(ra.exitCode == 0, qPrintable(ra.err));
        QVERIFY2(rb.exitCode == 0, qPrintable(rb.err));
        const LoadResult after = loadDatabase();
        QCOMPARE(after.status, LoadResult::Loaded);
        // Exactly one more title: the added folder is imported once, not once by each run.
        QCOMPARE(after.titles.Title.size(), before + 1);
        QVERIFY(std::any_of(after.titles.Title.cbegin(), after.titles.Title.cend(),
                            [](const tTitle &t) { return t.ID == u"id-added"; }));
        const RunOutput third = run({m_home});
        QVERIFY2(third.exitCode == 0, qPrintable(third.err));
        QVERIFY2(third.out.contains(u" 0 changed directories imported, 0 discs and 0 titles removed"_qs),
                 qPrintable(third.out));
    }

    // A folder another program keeps is given up after the wait, with a
    // message that names the holder and an exit code of its own; nothing
    // is written. Once the holder is gone the run goes ahead.
    void heldFolderIsGivenUpAfterTheWait()
    {
        QVERIFY(makeTree(3, 8).ok);
        {
            // The lock is taken in this test process, which is why the message must name its pid.
            ProgramFolderLock holder(m_home);
            QCOMPARE(holder.tryLock(), ProgramFolderLock::Outcome::Locked);
            const RunOutput r = run({u"--wait"_qs, u"1"_qs, m_home});
            QVERIFY(r.finished);
            // The give-up exit code, distinct from the success code 0.
            QCOMPARE(r.exitCode, 3);
            QVERIFY2(r.err.contains(u"gave up after 1 s"_qs), qPrintable(r.err));
            QVERIFY2(r.err.contains(u"process %1"_qs.arg(QCoreApplication::applicationPid())), qPrintable(r.err));
            QVERIFY(!QFile::exists(m_home + u"/CinevueDB.xml"_qs));
            QVERIFY(!QFile::exists(m_home + u"/CVB_SmartSync.bin"_qs));
        }
        // The holder has left its scope, so the same one-second wait now succeeds and writes the
        // database.
        const RunOutput r = run({u"--wait"_qs, u"1"_qs, m_home});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        QVERIFY(QFile::exists(m_home + u"/CinevueDB.xml"_qs));
    }

    void unusableSetupFails_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("inMessage"); // %1 the program folder
        QTest::newRow("configuration is a folder") << u"config folder"_qs << u"Cinevue.cfg"_qs;
        // Rows whose expected text is %1 require the message to name the folder argument itself.
        QTest::newRow("program folder does not exist") << u"missing folder"_qs << u"%1"_qs;
        QTest::newRow("program folder is a file") << u"file as folder"_qs << u"%1"_qs;
        QTest::newRow("no monitored folder") << u"no folders"_qs << u"ScanFolder"_qs;
        QTest::newRow("more than one argument") << u"two arguments"_qs << u"usage"_qs;
        QTest::newRow("wait without seconds") << u"bad wait"_qs << u"usage"_qs;
    }
    // Each setup leaves the program unable to sync; the run must end with a positive code, the
    // expected text on stderr, and no database or snapshot.
    void unusableSetupFails()
    {
        QFETCH(QString, setup);
        QFETCH(QString, inMessage);
        QString folder = m_home;
        QStringList arguments;
        if (setup == u"config folder") {
            QVERIFY(QDir().mkpath(m_home + u"/Cinevue.cfg"_qs));
        } else if (setup == u"missing folder") {
            folder = m_tmp->path() + u"/nowhere"_qs;
        } else if (setup == u"file as folder") {
            folder = m_tmp->path() + u"/plain.txt"_qs;
            QFile f(folder);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (setup == u"no folders") {
            writeConfig(m_home, u"[Cinevue Configuration Settings v.1]\r\nAutoScan=True\r\n"_qs);
        } else if (setup == u"bad wait") {
            arguments << u"--wait"_qs << u"soon"_qs;
        } else {
            arguments << m_home;
        }
        // --wait soon must stay in front of the folder; every other setup puts the folder first,
        // giving for example [m_home, m_home] for the two-arguments row.
        if (setup == u"bad wait")
            arguments << folder;
        else
            arguments.prepend(folder);

        const RunOutput r = run(arguments);
        QVERIFY(r.finished);
        QVERIFY2(r.exitCode > 0, qPrintable(r.out + r.err));
        // Substitutes the folder into a copy, so for the missing-folder row %1 becomes the
        // temporary path ending in /nowhere.
        QVERIFY2(r.err.contains(QString(inMessage).replace(u"%1"_qs, folder)), qPrintable(r.err));
        // Nothing was synchronised.
        QVERIFY(!QFile::exists(m_home + u"/CinevueDB.xml"_qs));
        QVERIFY(!QFile::exists(m_home + u"/CVB_SmartSync.bin"_qs));
    }
};

// Builds a main with a QCoreApplication and no GUI that runs every private slot in declaration
// order.
QTEST_GUILESS_MAIN(TestCinevueSync)
#include "tst_cinevuesync.moc"

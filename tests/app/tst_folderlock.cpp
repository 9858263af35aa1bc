// The program folder's lock: one writer at a time, released however the
// holder ends, never a hang on a lock file that is not a plain file, and a
// collection that does not write while another program holds it.

#include "app/collection.h"
#include "app/folderlock.h"
#include "model/localdatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Each slot makes its own temporary program folder, so no lock or leftover carries over from one
// case to the next.
class TestFolderLock : public QObject
{
    Q_OBJECT

private slots:
    // Two lock objects on one folder stand in for two programs; both live in this process, so the
    // refusal must name this process's own ID and the folder in native spelling.
    void oneHolderAtATime()
    {
        QTemporaryDir home;
        ProgramFolderLock first(home.path());
        ProgramFolderLock second(home.path());
        QCOMPARE(first.tryLock(), ProgramFolderLock::Outcome::Locked);
        // A second tryLock on a lock it already holds still answers Locked.
        QCOMPARE(first.tryLock(), ProgramFolderLock::Outcome::Locked); // already held: no change
        QString error;
        QCOMPARE(second.tryLock(&error), ProgramFolderLock::Outcome::HeldElsewhere);
        QVERIFY2(error.contains(u"process %1"_qs.arg(QCoreApplication::applicationPid())), qPrintable(error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(home.path())), qPrintable(error));
        first.unlock();
        QCOMPARE(second.tryLock(), ProgramFolderLock::Outcome::Locked);
    }

    // A holder that is killed leaves the folder free.
    void killedHolderReleasesIt()
    {
        QTemporaryDir home;
        // A probe that lets go at once.
        const auto probe = [&] { return ProgramFolderLock(home.path()).tryLock(); };
        // The probe's lock object is a temporary, so the folder is free again as soon as the
        // expression ends; this first call shows it starts free.
        QCOMPARE(probe(), ProgramFolderLock::Outcome::Locked);
        QProcess holder;
        // --close: the lock stays with flock itself, not with the sleep it starts.
        holder.start(u"flock"_qs,
                     {u"--exclusive"_qs, u"--close"_qs, ProgramFolderLock(home.path()).filePath(), u"sleep"_qs, u"20"_qs});
        QVERIFY(holder.waitForStarted());
        // Retried, because waitForStarted can return before flock has taken the lock.
        QTRY_COMPARE(probe(), ProgramFolderLock::Outcome::HeldElsewhere);
        // On Unix kill sends SIGKILL, so the holder runs no cleanup and only the closing of its
        // descriptors can free the lock.
        holder.kill();
        holder.waitForFinished();
        QCOMPARE(probe(), ProgramFolderLock::Outcome::Locked);
    }

    void lockFileThatIsNoPlainFile_data()
    {
        QTest::addColumn<QString>("kind");
        // Opening a FIFO blocks until its other end is opened, which is the hang this row checks
        // for.
        QTest::newRow("FIFO") << u"fifo"_qs;
        QTest::newRow("folder") << u"folder"_qs;
        // The link row also checks that the file it points to is not touched.
        QTest::newRow("link to a file elsewhere") << u"link"_qs;
    }
    void lockFileThatIsNoPlainFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir home;
        const QString path = home.filePath(QString::fromUtf16(ProgramFolderLock::kFileName));
        const QString elsewhere = home.filePath(u"elsewhere.txt"_qs);
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == u"folder")
            QVERIFY(QDir().mkpath(path));
        else {
            QFile target(elsewhere);
            QVERIFY(target.open(QIODevice::WriteOnly));
            target.write("kept\n");
            target.close();
            QVERIFY(QFile::link(elsewhere, path));
        }
        ProgramFolderLock lock(home.path());
        QString error;
        // Such a path gives Failed, not HeldElsewhere, and the error must name the path.
        QCOMPARE(lock.tryLock(&error), ProgramFolderLock::Outcome::Failed);
        QVERIFY2(error.contains(path), qPrintable(error));
        if (kind == u"link") {
            QFile target(elsewhere);
            QVERIFY(target.open(QIODevice::ReadOnly));
            // The target still holds its text, so the lock neither truncated nor wrote through the
            // link.
            QCOMPARE(target.readAll(), QByteArray("kept\n"));
        }
    }

    // The holder removes what a writer killed between write and rename left
    // behind, and nothing else.
    void leftoversGoWhenTheFolderIsTaken()
    {
        QTemporaryDir home;
        // Known names with a random-looking suffix, and the probe file, which the sweep must
        // delete.
        const QStringList leftovers = {u"CinevueDB.xml.Ab12Cd"_qs, u"CVB_SmartSync.bin.x1y2z3"_qs,
                                       u"Cinevue.cfg.QQQQQQ"_qs, u"Cinevue_1.8.2026.0001.zip.k9LmN0"_qs,
                                       u".cinevue-probe-a1b2c3"_qs};
        // Names close to a leftover that must survive: the bare files, backups, and a foreign base
        // name that carries a leftover's suffix.
        const QStringList kept = {u"CinevueDB.xml"_qs, u"CinevueDB.xml.bak"_qs, u"CinevueDB.xml.backup"_qs,
                                  u"Cinevue_1.8.2026.0001.zip"_qs, u"notes.txt.Ab12Cd"_qs};
        for (const QString &name : leftovers + kept) {
            QFile f(home.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Not a plain file: left alone.
        QVERIFY(QDir().mkpath(home.filePath(u"CinevueDB.xml.Folder"_qs)));
        // A symbolic link named like a leftover, pointing at a kept file, must itself survive.
        QVERIFY(QFile::link(home.filePath(u"notes.txt.Ab12Cd"_qs), home.filePath(u"Cinevue.cfg.Linked"_qs)));

        ProgramFolderLock other(home.path());
        QCOMPARE(other.tryLock(), ProgramFolderLock::Outcome::Locked);
        Collection collection(home.path(), u"1.7.2017.0006"_qs);
        // The sweep runs only once the collection holds the lock, so while another holds it every
        // leftover stays.
        QCOMPARE(collection.lockFolder(), ProgramFolderLock::Outcome::HeldElsewhere);
        for (const QString &name : leftovers)
            QVERIFY2(QFile::exists(home.filePath(name)), qPrintable(name)); // not ours while another holds it
        other.unlock();
        QCOMPARE(collection.lockFolder(), ProgramFolderLock::Outcome::Locked);
        for (const QString &name : leftovers)
            QVERIFY2(!QFile::exists(home.filePath(name)), qPrintable(name));
        for (const QString &name : kept + QStringList{u"CinevueDB.xml.Folder"_qs})
            QVERIFY2(QFileInfo::exists(home.filePath(name)), qPrintable(name));
        // The link is checked with isSymLink, because exists would follow it to its target.
        QVERIFY(QFileInfo(home.filePath(u"Cinevue.cfg.Linked"_qs)).isSymLink());
    }

    // While another program holds the folder the collection writes nothing:
    // no database, no snapshot, no marker, and each refusal says why.
    void collectionDoesNotWriteAHeldFolder()
    {
        QTemporaryDir home;
        QTemporaryDir movies;
        ProgramFolderLock other(home.path());
        QCOMPARE(other.tryLock(), ProgramFolderLock::Outcome::Locked);

        Collection collection(home.path(), u"1.7.2017.0006"_qs);
        tTitles titles;
        tTitle t;
        t.ID = t.Title = u"A"_qs;
        t.Directory = movies.path();
        titles.Title << t;
        // The title's folder is the empty temporary movies folder, so any marker write would show
        // up there.
        collection.setTitles(titles, true);

        const MarkerResult toggled = collection.toggleWatched(0);
        QVERIFY(!toggled.ok);
        QVERIFY2(toggled.error.contains(u"another program"_qs), qPrintable(toggled.error));
        QVERIFY(!collection.titles().Title.at(0).WatchedCVB);
        QVERIFY(QDir(movies.path()).entryList(QDir::Files).isEmpty());

        QSignalSpy failed(&collection, &Collection::storeFailed);
        // storeFailed is counted right after store returns, so it must be emitted during the call.
        collection.store();
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.at(0).at(0).toString().contains(u"another program"_qs),
                 qPrintable(failed.at(0).at(0).toString()));

        tSettings settings;
        settings.Folders.append({movies.path() + u'/', false});
        const Collection::SyncOutcome synced = collection.sync(settings);
        QVERIFY(!synced.ran);
        QVERIFY2(synced.lockError.contains(u"another program"_qs), qPrintable(synced.lockError));
        // startSync must refuse at once as well, not start a job that fails later.
        QVERIFY(!collection.startSync(settings));
        // Any queued write has finished before the files are checked for absence.
        collection.waitForStored();
        QVERIFY(!QFile::exists(DatabaseFilePath(home.path())));
        QVERIFY(!QFile::exists(home.filePath(u"CVB_SmartSync.bin"_qs)));

        // Once it is free the first write takes it.
        other.unlock();
        // No explicit lockFolder here: the first write takes the freed lock by itself, which
        // ownsFolder then shows.
        QVERIFY(collection.toggleWatched(0).ok);
        QVERIFY(collection.ownsFolder());
        collection.waitForStored();
        QVERIFY(QFile::exists(DatabaseFilePath(home.path())));
    }
};

// No GUI is needed, since the folder lock and Collection are used only through their own calls and
// signals.
QTEST_GUILESS_MAIN(TestFolderLock)
#include "tst_folderlock.moc"

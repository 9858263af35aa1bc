/*
 * Exercises the folder sync run end to end against real files in a temporary folder. Each test
 * lays out title folders (DVD folders with VIDEO_TS, per-file title XML, ISO and media files, or a
 * generated tree), runs SyncFolders one or more times through the fixture's sync helpers, and
 * checks the resulting titles, the SyncRunResult counters, the log files, the stored snapshot and
 * the database. init gives every test fresh program and monitored folders and a new database
 * writer, so each test's first run has no snapshot to compare against. Every run uses the fixed
 * clock kNow, which keeps stamped log names and report headers predictable. Most tests depend on a
 * second run being compared with the snapshot the first run stored.
 */
#include "sync/syncrun.h"

#include "sync/artcache.h"
#include "model/localdatabase.h"
#include "model/markers.h"
#include "platform/paths.h"
#include "platform/textfile.h"
#include "sync/folderscan.h"
#include "sync/reports.h"
#include "sync/snapshot.h"
#include "tools/mmtreegen.h"
#include "model/viewlist.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace {

// Handed to every run as its program version and to LoadLocalDatabase; debugAndPerformanceLogs
// expects the debug log's first line to end with it.
const QString kVersion = u"1.7.2017.0006"_qs;
// Title XML files get this time when written, so that a later touch is a
// real change at the two-second resolution of the snapshot.
const QDateTime kWritten(QDate(2024, 5, 6), QTime(10, 20, 30));
// The fixed clock for every run, for the database load and for the report writer; the stamped
// debug and performance log names checked below are built from it.
const QDateTime kNow(QDate(2026, 3, 4), QTime(5, 6, 7));

// Creates any missing parent folders, writes the content over whatever was there, then sets the
// modification time. An invalid time, as passed for marker files, skips that step and leaves the
// time the file system gave the file. A failed check returns only from this helper, but Qt still
// marks the running test as failed.
void writeFile(const QString &path, const QByteArray &content, const QDateTime &time = kWritten)
{
    // Creates the parent folder chain, so callers can name files deep inside folders that do not
    // exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(content);
    f.close();
    // Qt sets file times only on an open file, so the file is reopened; ReadWrite without Truncate
    // keeps the bytes just written.
    if (time.isValid())
        QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(time, QFileDevice::FileModificationTime));
}

// Builds a minimal title document: a Title root with optional attributes, then ID and LocalTitle,
// then `inner` inserted verbatim before the closing tag. `inner` has to bring its own indentation
// and newline. For example, titleXml("id-b", "Beta") gives a root with no attributes holding just
// those two elements.
QByteArray titleXml(const QString &id, const QString &title, const QString &inner = QString(),
                    const QString &rootAttributes = QString())
{
    return (u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Title"_qs
            + (rootAttributes.isEmpty() ? QString() : u" "_qs + rootAttributes) + u">\n  <ID>"_qs + id
            + u"</ID>\n  <LocalTitle>"_qs + title + u"</LocalTitle>\n"_qs + inner + u"</Title>\n"_qs)
        .toUtf8();
}

// Collects the lines that ReadTextFile fills in and ignores its return value, so the tests see
// whatever it managed to read.
QStringList readLines(const QString &path)
{
    QStringList lines;
    ReadTextFile(path, &lines);
    return lines;
}

// Linear search by ID. The pointer points into titles.Title and is good only until that list
// changes, which is why the tests call this again after every sync instead of keeping an earlier
// result.
const tTitle *findTitle(const tTitles &titles, const QString &id)
{
    for (const tTitle &t : titles.Title)
        if (t.ID == id)
            return &t;
    return nullptr;
}

// Returns -1 when the ID is absent. The tests use the index to check that a re-imported title
// keeps its position in the collection.
qsizetype indexOfTitle(const tTitles &titles, const QString &id)
{
    for (qsizetype i = 0; i < titles.Title.size(); ++i)
        if (titles.Title.at(i).ID == id)
            return i;
    return -1;
}

// Date text used in the expected "Last Updated" error lines: the system locale's short date
// format, so those lines match only when the run formats the file date the same way.
QString shortDate(const QDateTime &t)
{
    return QLocale::system().toString(t.date(), QLocale::ShortFormat);
}

} // namespace

// Fixture shared by all tests: a temporary folder holding the program folder (m_home) and the
// monitored folder (m_movies), plus the database writer every run is given.
class TestSyncRun : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_tmp;
    // Given to every run through runOptions. sync waits on it after each run so the database file
    // is on disk before it is checked.
    std::unique_ptr<LocalDatabaseWriter> m_writer;
    QString m_home;   // the program folder, with a trailing separator
    QString m_movies; // the monitored folder, without one

    // Absolute path inside the monitored folder, always joined with '/'.
    QString movie(const QString &relative) const { return m_movies + u'/' + relative; }

    // A DVD folder title: <dir>/VIDEO_TS and <dir>/mymovies.xml.
    void dvdTitle(const QString &relative, const QByteArray &xml)
    {
        // VIDEO_TS is always created. The title XML is written only for a non-null array, so
        // QByteArray() gives a DVD folder with no XML at all, which is what the placeholder tests
        // need.
        QVERIFY(QDir().mkpath(movie(relative) + u"/VIDEO_TS"_qs));
        if (!xml.isNull())
            writeFile(movie(relative) + u"/mymovies.xml"_qs, xml);
    }

    // With no folders given, the only monitored folder is m_movies. Each folder gets a trailing
    // '/', and that exact text comes back in unavailableFolders. LocalDB and Debug are on, so
    // every run writes the database and DebugLog.txt, and the tests that read the debug log rely
    // on that.
    tSettings settings(const QStringList &folders = {}) const
    {
        tSettings s;
        for (const QString &f : folders.isEmpty() ? QStringList{m_movies} : folders)
            s.Folders.append(tScannedFolders{f + u'/', false});
        s.LocalDB = true;
        s.Debug = true;
        return s;
    }

    // A run with its program folder in `home` at the fixed time kNow.
    SyncRunOptions runOptions(const QString &home) const
    {
        SyncRunOptions options;
        options.appPath = home;
        options.progVersion = kVersion;
        options.lastMountedFile = u"ERROR"_qs;
        options.databaseWriter = m_writer.get();
        options.now = kNow;
        return options;
    }

    // Runs one sync in m_home, with an art cache only when one is given, then waits for the
    // database writer. If SyncFolders throws, as runCutShortIsRepeated makes it do, the wait is
    // skipped and the exception reaches the caller.
    SyncRunResult sync(tTitles &titles, tSettings s, const SyncProgress &progress = {}, ArtCache *cache = nullptr)
    {
        SyncRunOptions options = runOptions(m_home);
        options.artCache = cache;
        SyncRunResult r = SyncFolders(titles, s, options, progress);
        m_writer->waitForIdle();
        return r;
    }
    // The common case: default settings, no progress callbacks, no art cache.
    SyncRunResult sync(tTitles &titles) { return sync(titles, settings()); }

    // Log files live in the Logs folder of the program folder; m_home already ends with a
    // separator.
    QString logFile(const QString &name) const { return m_home + u"Logs/"_qs + name; }
    QStringList debugLog() const { return readLines(logFile(u"DebugLog.txt"_qs)); }
    // Read after each run. placeholderGivesWayToRealTitle shows that a clean run leaves this file
    // empty instead of keeping the previous run's lines.
    QStringList errorLog() const { return readLines(logFile(u"Cinevue Sync Error Log.txt"_qs)); }

    // Three plain DVD titles A, B, C.
    void threeTitles()
    {
        // The IDs differ from the folder names on purpose: a placeholder title is looked up by
        // folder name, so the two can never be confused.
        dvdTitle(u"Alpha"_qs, titleXml(u"id-a"_qs, u"Alpha"_qs));
        dvdTitle(u"Beta"_qs, titleXml(u"id-b"_qs, u"Beta"_qs));
        dvdTitle(u"Gamma"_qs, titleXml(u"id-c"_qs, u"Gamma"_qs));
    }

private slots:
    void init()
    {
        // A new temporary folder per test means no snapshot, logs or database carry over from an
        // earlier test.
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        m_home = m_tmp->path() + u"/home/"_qs;
        m_movies = m_tmp->path() + u"/movies"_qs;
        QVERIFY(QDir().mkpath(m_home) && QDir().mkpath(m_movies));
        m_writer = std::make_unique<LocalDatabaseWriter>();
    }
    void cleanup()
    {
        // The writer is destroyed before the temporary folder that holds the files it writes is
        // removed.
        m_writer.reset();
        m_tmp.reset();
    }

    // A generated tree of 30 titles of mixed kinds is imported on a first run. Unreadable kinds
    // must become titles whose description starts with "ERROR: "; the others keep the title from
    // their XML. Every title except a box-set parent must have at least one disc.
    void firstRunImportsEveryTitle()
    {
        MMTreeOptions gen;
        gen.root = m_movies;
        gen.titles = 30;
        gen.seed = 7;
        const MMTreeResult tree = GenerateMyMoviesTree(gen);
        QVERIFY2(tree.ok, qPrintable(tree.error));

        tTitles titles;
        // A genre no title carries: if it is gone after a full refresh, the genre list was rebuilt
        // rather than merged.
        titles.MyGenres << u"Stale genre"_qs;
        const SyncRunResult r = sync(titles);
        QVERIFY(r.fullRefresh);
        QVERIFY(!titles.MyGenres.contains(u"Stale genre"_qs));
        QVERIFY(std::is_sorted(titles.MyGenres.cbegin(), titles.MyGenres.cend()));

        for (const MMTitleDir &dir : tree.titles) {
            const tTitle *t = findTitle(titles, dir.id);
            QVERIFY2(t, qPrintable(MMTitleKindName(dir.kind) + u' ' + dir.directory));
            if (dir.kind == MMTitleKind::Encrypted || dir.kind == MMTitleKind::Corrupt
                || dir.kind == MMTitleKind::MediaOnly) {
                QVERIFY2(t->Description.startsWith(u"ERROR: "_qs), qPrintable(dir.directory));
            } else {
                QCOMPARE(t->Title, dir.title);
                QVERIFY(!t->Description.startsWith(u"ERROR: "_qs));
            }
            if (dir.kind != MMTitleKind::BoxSetParent)
                QVERIFY2(!t->DiscInfo.isEmpty(), qPrintable(dir.directory));
        }

        // The stored snapshot describes the folders as they are now, and the
        // database holding the same collection is there with it.
        const SnapshotLoad stored = LoadSnapshot(SmartSyncFile(m_home));
        QVERIFY(stored.loaded());
        // The stored snapshot must equal a fresh scan of the same folders taken after the run, so
        // the run stored the state it ended with.
        QCOMPARE(stored.Directories, ScanFolders(settings().Folders, {}).Directories);
        // Loading with the same version and clock as the run must succeed and hold as many titles
        // as the run produced.
        const LoadResult db = LoadLocalDatabase(m_home, kVersion, true, u"ERROR"_qs, kNow);
        QCOMPARE(db.status, LoadResult::Loaded);
        QCOMPARE(db.titles.Title.size(), titles.Title.size());
    }

    // After an unchanged second run the collection is identical, no title XML is read (no "Reading
    // XML file" line), and every directory in the stored snapshot gets its own "No new data" line
    // in the debug log.
    void secondRunWithoutChangesParsesNothing()
    {
        MMTreeOptions gen;
        gen.root = m_movies;
        gen.titles = 30;
        gen.seed = 11;
        QVERIFY(GenerateMyMoviesTree(gen).ok);
        tTitles titles;
        sync(titles);
        // Copied so that the whole collection, every field included, can be compared after the
        // second run.
        const tTitles before = titles;

        const SyncRunResult r = sync(titles);
        QVERIFY(!r.fullRefresh);
        QCOMPARE(r.imported, 0);
        QCOMPARE(r.removedDiscs, 0);
        QCOMPARE(titles, before);

        const QStringList log = debugLog();
        QVERIFY(!log.isEmpty());
        for (const QString &line : log)
            QVERIFY2(!line.contains(u"Reading XML file"_qs), qPrintable(line));
        const SnapshotLoad stored = LoadSnapshot(SmartSyncFile(m_home));
        QVERIFY(stored.loaded());
        for (const tDirectoryRec &dir : stored.Directories)
            QVERIFY2(log.contains(u"    No new data to add from "_qs + dir.Directory), qPrintable(dir.Directory));
    }

    // Monitored folders that overlap are walked once: each title has one
    // disc, and the next run changes nothing.
    void overlappingFoldersAreWalkedOnce_data()
    {
        // The entries are joined to the temporary folder when the test runs, because its path is
        // not known here.
        QTest::addColumn<QStringList>("entries"); // relative to the temporary folder
        QTest::newRow("listed twice") << QStringList{u"movies"_qs, u"movies"_qs};
        QTest::newRow("one inside the other") << QStringList{u"movies/Beta"_qs, u"movies"_qs};
        // The link is created in every row, but only this row lists it as a monitored folder.
        QTest::newRow("a link to it") << QStringList{u"movies"_qs, u"link"_qs};
    }
    void overlappingFoldersAreWalkedOnce()
    {
        QFETCH(QStringList, entries);
        threeTitles();
        // On Unix, QFile::link makes a symbolic link, so "link" and "movies" reach the same folder
        // by two paths.
        QVERIFY(QFile::link(m_movies, m_tmp->path() + u"/link"_qs));
        QStringList folders;
        for (const QString &e : entries)
            folders << m_tmp->path() + u'/' + e;
        tTitles titles;
        sync(titles, settings(folders));
        // Three titles with one disc each means no folder was taken twice, neither as a second
        // title nor as a second disc.
        QCOMPARE(titles.Title.size(), 3);
        for (const tTitle &t : titles.Title)
            QCOMPARE(t.DiscInfo.size(), 1);
        const tTitles before = titles;
        const SyncRunResult again = sync(titles, settings(folders));
        QCOMPARE(again.imported, 0);
        QCOMPARE(again.removedDiscs, 0);
        QCOMPARE(again.removedTitles, 0);
        QCOMPARE(titles, before);
    }

    // A folder whose name is not UTF-8 (Latin-1 bytes from a legacy share)
    // has no QString name; it is imported through a link the sync makes in
    // the program folder, stays the same title from run to run, and its
    // markers land in the real folder. A file with such a name (which no
    // link stands in for) is named in the error log instead of vanishing.
    void undecodableNamesAreImportedOrReported()
    {
        threeTitles();
        // The path is kept as bytes: QFile::encodeName turns m_movies into its local 8-bit form,
        // and the appended name bytes are not valid UTF-8, so no QString can name this folder.
        const QByteArray raw = QFile::encodeName(m_movies) + "/Am\xe9lie";
        const QByteArray stray = QFile::encodeName(movie(u"Beta"_qs)) + "/b\xe9ta.mkv";
        // POSIX calls are used because Qt's file functions take QString names, which cannot
        // express these bytes.
        QCOMPARE(::mkdir(raw.constData(), 0755), 0);
        QCOMPARE(::mkdir((raw + "/VIDEO_TS").constData(), 0755), 0);
        {
            const QByteArray xml = titleXml(u"id-am"_qs, u"Am\u00e9lie"_qs);
            const int fd = ::open((raw + "/mymovies.xml").constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            // The whole XML must be written in one call, or the title could be read short.
            QCOMPARE(::write(fd, xml.constData(), size_t(xml.size())), ssize_t(xml.size()));
            ::close(fd);
            const int media = ::open(stray.constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(media >= 0);
            ::close(media);
        }
        // The temporary folder's clean-up cannot name them either.
        const auto removeRaw = qScopeGuard([&] {
            for (const char *name : {"/VIDEO_TS", "/mymovies.xml", "/CVB_Watched.txt"})
                ::remove((raw + name).constData());
            ::rmdir(raw.constData());
            ::remove(stray.constData());
        });

        tTitles titles;
        const SyncRunResult r = sync(titles);
        QCOMPARE(titles.Title.size(), 4);
        const tTitle *amelie = findTitle(titles, u"id-am"_qs);
        QVERIFY(amelie);
        QCOMPARE(amelie->Title, u"Am\u00e9lie"_qs);
        // The title's folder is the link the sync made under the program folder's Names folder,
        // and that link must lead to the real VIDEO_TS.
        QVERIFY2(amelie->Directory.startsWith(m_home + u"Names/"_qs), qPrintable(amelie->Directory));
        QVERIFY(QFileInfo::exists(amelie->Directory + u"/VIDEO_TS"_qs));
        // The stray file's name shows U+FFFD where the undecodable byte was; both the run's error
        // lines and the error log file must quote that path.
        const QString shownStray = movie(u"Beta/b\uFFFDta.mkv"_qs);
        QVERIFY2(std::any_of(r.errorLog.cbegin(), r.errorLog.cend(),
                             [&](const QString &line) { return line.contains(u"\""_qs + shownStray + u"\""_qs); }),
                 qPrintable(r.errorLog.join(u'\n')));
        QVERIFY(errorLog().join(u'\n').contains(shownStray));

        // The marker is written through the title's folder, the link, and must land in the real
        // folder, which is checked by raw bytes with access().
        QVERIFY(ToggleWatchedStatus(titles.Title[indexOfTitle(titles, u"id-am"_qs)]).ok);
        QCOMPARE(::access((raw + "/CVB_Watched.txt").constData(), F_OK), 0);
        // The second run must find the same link and the same title, and must pick up the marker
        // as WatchedCVB without dropping any disc or title.
        const SyncRunResult again = sync(titles);
        QCOMPARE(again.removedDiscs, 0);
        QCOMPARE(again.removedTitles, 0);
        QCOMPARE(titles.Title.size(), 4);
        QVERIFY(findTitle(titles, u"id-am"_qs)->WatchedCVB);
    }

    // Rewrites only Beta's XML with a time an hour later, well past the snapshot's two-second
    // resolution. Exactly one title is re-imported, in place and with the same discs, and every
    // other title stays equal field by field.
    void touchedTitleXmlReimportsThatTitleOnly()
    {
        threeTitles();
        tTitles titles;
        sync(titles);
        const tTitles before = titles;
        const qsizetype beta = indexOfTitle(titles, u"id-b"_qs);
        QVERIFY(beta >= 0);

        writeFile(movie(u"Beta/mymovies.xml"_qs), titleXml(u"id-b"_qs, u"Beta Revised"_qs), kWritten.addSecs(3600));
        const SyncRunResult r = sync(titles);
        QCOMPARE(r.imported, 1);
        QCOMPARE(titles.Title.size(), before.Title.size());
        QCOMPARE(titles.Title.at(beta).ID, u"id-b"_qs);
        QCOMPARE(titles.Title.at(beta).Title, u"Beta Revised"_qs);
        QCOMPARE(titles.Title.at(beta).DiscInfo, before.Title.at(beta).DiscInfo);
        for (qsizetype i = 0; i < titles.Title.size(); ++i)
            if (i != beta)
                QCOMPARE(titles.Title.at(i), before.Title.at(i));
        // The debug log must name the file that changed and the folder it is in.
        QVERIFY(debugLog().contains(u"    Changed mymovies.xml data found in "_qs + movie(u"Beta"_qs)));
    }

    // Each row sets the XML's Watched value, the marker file created after the first run, and the
    // flags expected afterwards. In the last row the watched marker agrees with the XML, and
    // WatchedCVB still ends up true.
    void markerCreatedOutsideReimports_data()
    {
        QTest::addColumn<QString>("watchedInXml");
        QTest::addColumn<QString>("marker");
        QTest::addColumn<bool>("watchList");
        QTest::addColumn<bool>("watchedCVB");
        QTest::newRow("watch list") << u"False"_qs << u"CVB_WatchList.txt"_qs << true << false;
        QTest::newRow("watched here, not in My Movies") << u"False"_qs << u"CVB_Watched.txt"_qs << false << true;
        QTest::newRow("not watched here, watched in My Movies") << u"True"_qs << u"CVB_NotWatched.txt"_qs << false
                                                                 << false;
        QTest::newRow("watched marker that repeats My Movies") << u"True"_qs << u"CVB_Watched.txt"_qs << false
                                                                << true;
    }
    void markerCreatedOutsideReimports()
    {
        QFETCH(QString, watchedInXml);
        QFETCH(QString, marker);
        QFETCH(bool, watchList);
        QFETCH(bool, watchedCVB);
        threeTitles();
        // A fourth title whose XML carries a Watched element with this row's value.
        dvdTitle(u"Delta"_qs, titleXml(u"id-d"_qs, u"Delta"_qs, u"  <Watched>"_qs + watchedInXml + u"</Watched>\n"_qs));
        tTitles titles;
        sync(titles);
        const qsizetype delta = indexOfTitle(titles, u"id-d"_qs);
        QVERIFY(delta >= 0);
        QVERIFY(!titles.Title.at(delta).WatchList);

        // Empty marker with no time set, so it keeps the time of its creation, after the snapshot
        // was stored, and is a change for the next run.
        writeFile(movie(u"Delta/"_qs) + marker, QByteArray(), QDateTime());
        const SyncRunResult r = sync(titles);
        QCOMPARE(r.imported, 1);
        // The re-import must keep the title at its old index.
        QCOMPARE(indexOfTitle(titles, u"id-d"_qs), delta);
        QCOMPARE(titles.Title.at(delta).WatchList, watchList);
        QCOMPARE(titles.Title.at(delta).WatchedCVB, watchedCVB);
        QVERIFY(debugLog().contains(u"    Changed "_qs + marker + u" data found in "_qs + movie(u"Delta"_qs)));

        // Whatever the import did with the marker, the next run finds nothing new.
        QCOMPARE(sync(titles).imported, 0);
    }

    // discsLeft is the disc count title "id-m" must have after the removal, or -1 when the whole
    // title must be gone; titlesLeft counts every title, the three plain ones included.
    void removedMedia_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<int>("discsLeft"); // of title "id-m"; -1: the title is gone
        QTest::addColumn<int>("titlesLeft");
        QTest::newRow("title folder with one disc") << u"single"_qs << u"Multi"_qs << -1 << 3;
        QTest::newRow("one of two disc folders") << u"disc folders"_qs << u"Multi/Disc 2"_qs << 1 << 4;
        QTest::newRow("both disc folders") << u"disc folders"_qs << u"Multi"_qs << -1 << 3;
        QTest::newRow("one of two ISO files") << u"iso files"_qs << u"Multi/Movie Disc 2.iso"_qs << 1 << 4;
        // Each media file here has its own per-file XML, so removing one file drops title "id-m"
        // entirely while "id-n" in the same folder stays, leaving four titles.
        QTest::newRow("one of two media files with titles of their own")
            << u"mkv titles"_qs << u"Multi/Movie One.mkv"_qs << -1 << 4;
    }
    void removedMedia()
    {
        QFETCH(QString, layout);
        QFETCH(QString, removed);
        QFETCH(int, discsLeft);
        QFETCH(int, titlesLeft);
        threeTitles();
        const QByteArray xml = titleXml(u"id-m"_qs, u"Multi"_qs);
        // The layouts: one DVD folder; two DVD subfolders holding the same ID (one title, two
        // discs); two ISO files sharing a folder XML (one title, two discs); or two media files
        // each with their own per-file XML (two titles).
        if (layout == u"single") {
            dvdTitle(u"Multi"_qs, xml);
        } else if (layout == u"disc folders") {
            dvdTitle(u"Multi/Disc 1"_qs, xml);
            dvdTitle(u"Multi/Disc 2"_qs, xml);
        } else if (layout == u"iso files") {
            writeFile(movie(u"Multi/mymovies.xml"_qs), xml);
            writeFile(movie(u"Multi/Movie Disc 1.iso"_qs), "iso");
            writeFile(movie(u"Multi/Movie Disc 2.iso"_qs), "iso");
        } else {
            writeFile(movie(u"Multi/Movie One.mkv"_qs), "mkv");
            writeFile(movie(u"Multi/Movie One.mymovies.xml"_qs), xml);
            writeFile(movie(u"Multi/Movie Two.mkv"_qs), "mkv");
            writeFile(movie(u"Multi/Movie Two.mymovies.xml"_qs), titleXml(u"id-n"_qs, u"Other"_qs));
        }
        tTitles titles;
        sync(titles);
        // The media-file layout adds title "id-n", hence five titles instead of four.
        QCOMPARE(titles.Title.size(), layout == u"mkv titles" ? 5 : 4);
        QCOMPARE(findTitle(titles, u"id-m"_qs)->DiscInfo.size(),
                 layout == u"single" || layout == u"mkv titles" ? 1 : 2);

        const QString gone = movie(removed);
        // Folders are removed with their contents and files one by one; a failed removal fails the
        // test before the second run.
        QVERIFY(QFileInfo(gone).isDir() ? QDir(gone).removeRecursively() : QFile::remove(gone));
        const SyncRunResult r = sync(titles);
        const tTitle *m = findTitle(titles, u"id-m"_qs);
        if (discsLeft < 0) {
            QVERIFY(!m);
            QCOMPARE(r.removedTitles, 1);
        } else {
            QVERIFY(m);
            QCOMPARE(m->DiscInfo.size(), discsLeft);
            // Every remaining disc must point at media that still exists, and the title's folder
            // must still be a folder, not the removed disc subfolder.
            for (const tDiscInfo &disc : m->DiscInfo)
                QVERIFY2(QFileInfo::exists(disc.Loc), qPrintable(disc.Loc));
            QVERIFY2(QFileInfo(m->Directory).isDir(), qPrintable(m->Directory));
        }
        QCOMPARE(titles.Title.size(), titlesLeft);
        // The three plain titles must survive any removal under Multi.
        for (const QString &id : {u"id-a"_qs, u"id-b"_qs, u"id-c"_qs})
            QVERIFY(findTitle(titles, id));
    }

    // A DVD folder with no XML becomes a placeholder titled with its folder name and logged once.
    // Once an XML appears, the placeholder gives way to the real title on the same disc, the count
    // stays at four and the error log empties.
    void placeholderGivesWayToRealTitle()
    {
        threeTitles();
        dvdTitle(u"Untitled"_qs, QByteArray());
        tTitles titles;
        sync(titles);
        const tTitle *placeholder = findTitle(titles, u"Untitled"_qs);
        QVERIFY(placeholder);
        // The placeholder is found by its folder name, because it has no ID of its own.
        QCOMPARE(placeholder->Description, u"ERROR: Missing mymovies.xml file"_qs);
        QCOMPARE(errorLog(), QStringList{u"Found an ISO file without a \"mymovies.xml\" file in Folder \""_qs
                                         + movie(u"Untitled"_qs) + u'"'});

        writeFile(movie(u"Untitled/mymovies.xml"_qs), titleXml(u"id-u"_qs, u"Finally Named"_qs));
        sync(titles);
        QVERIFY(!findTitle(titles, u"Untitled"_qs));
        const tTitle *real = findTitle(titles, u"id-u"_qs);
        QVERIFY(real);
        QCOMPARE(real->Title, u"Finally Named"_qs);
        QCOMPARE(real->DiscInfo.size(), 1);
        // The real title's disc is the same folder the placeholder held.
        QCOMPARE(real->DiscInfo.first().Loc, movie(u"Untitled"_qs));
        QCOMPARE(titles.Title.size(), 4);
        QCOMPARE(errorLog(), QStringList());
    }

    // Three ways a title XML cannot be used: an enciphered document, a truncated one, and an
    // integer element left empty. In errorLine, %1 is the file path and %2 its short date.
    void unusableTitleXmlBecomesPlaceholder_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("errorLine"); // %1 the file, %2 its date
        QTest::newRow("enciphered")
            << QByteArray("<?xml version=\"1.0\"?>\n<EncryptedData><CipherData>AAAA</CipherData></EncryptedData>\n")
            << u"ERROR: Encrypted mymovies.xml file"_qs
            << u"Found ENCRYPTED \"mymovies.xml\" in \"%1\" (Last Updated %2)"_qs;
        QTest::newRow("not well-formed") << QByteArray("<?xml version=\"1.0\"?>\n<Title><ID>x</ID><LocalTitle>")
                                         << u"ERROR: Bad mymovies.xml file"_qs
                                         << u"Found a bad \"mymovies.xml\" in \"%1\" (Last Updated %2)"_qs;
        QTest::newRow("integer element without a number")
            << titleXml(u"id-x"_qs, u"Broken"_qs, u"  <CollectionNumber></CollectionNumber>\n"_qs)
            << u"ERROR: Bad mymovies.xml file"_qs << u"Found a bad \"mymovies.xml\" in \"%1\" (Last Updated %2)"_qs;
    }
    void unusableTitleXmlBecomesPlaceholder()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, description);
        QFETCH(QString, errorLine);
        threeTitles();
        dvdTitle(u"Trouble"_qs, xml);
        tTitles titles;
        const SyncRunResult r = sync(titles);
        QCOMPARE(r.placeholders, 1);
        QCOMPARE(titles.Title.size(), 4);
        // Even if parsing got as far as the ID before failing, no title may remain under that ID.
        QVERIFY(!findTitle(titles, u"id-x"_qs)); // a half-read title does not stay under its own ID
        const tTitle *t = findTitle(titles, u"Trouble"_qs);
        QVERIFY(t);
        QCOMPARE(t->Title, u"Trouble"_qs);
        QCOMPARE(t->Description, description);
        // The rating description carries the same error text as the description.
        QCOMPARE(t->RatedDesc, description);
        QCOMPARE(t->DiscInfo.size(), 1);
        const QString file = movie(u"Trouble/mymovies.xml"_qs);
        // The date in the line comes from the file's modification time, which writeFile set to
        // kWritten.
        QCOMPARE(errorLog(), QStringList{errorLine.arg(file, shortDate(kWritten))});
        QVERIFY(debugLog().contains(u"    "_qs + errorLine.arg(file, shortDate(kWritten))));

        // A fixed file is read at the next run and replaces the placeholder.
        writeFile(file, titleXml(u"id-x"_qs, u"Mended"_qs), kWritten.addSecs(60));
        sync(titles);
        QVERIFY(!findTitle(titles, u"Trouble"_qs));
        QCOMPARE(findTitle(titles, u"id-x"_qs)->Title, u"Mended"_qs);
        QCOMPARE(titles.Title.size(), 4);
    }

    // newXml is what Beta's XML becomes (null means the file is deleted); newId is the ID the Beta
    // disc must end up under, which is the folder name when the title turns into a placeholder.
    void folderChangesTitle_data()
    {
        QTest::addColumn<QByteArray>("newXml"); // null: the file is deleted
        QTest::addColumn<QString>("newId");
        QTest::newRow("title XML names another ID") << titleXml(u"id-new"_qs, u"Renamed"_qs) << u"id-new"_qs;
        QTest::newRow("title XML turns unreadable") << QByteArray("<Title><ID>") << u"Beta"_qs;
        QTest::newRow("title XML deleted") << QByteArray() << u"Beta"_qs;
    }
    void folderChangesTitle()
    {
        // Whatever the folder holds now, its disc belongs to one title only.
        QFETCH(QByteArray, newXml);
        QFETCH(QString, newId);
        threeTitles();
        tTitles titles;
        sync(titles);
        const QString xml = movie(u"Beta/mymovies.xml"_qs);
        if (newXml.isNull())
            QVERIFY(QFile::remove(xml));
        else
            writeFile(xml, newXml, kWritten.addSecs(3600));
        sync(titles);
        // The old title must be gone whichever way the folder changed.
        QVERIFY(!findTitle(titles, u"id-b"_qs));
        const tTitle *now = findTitle(titles, newId);
        QVERIFY(now);
        QCOMPARE(now->DiscInfo.size(), 1);
        QCOMPARE(now->DiscInfo.first().Loc, movie(u"Beta"_qs));
        QCOMPARE(titles.Title.size(), 3);
        // Counts every disc of every title located at the Beta folder; more than one would mean
        // the old and new titles both claim it.
        int holders = 0;
        for (const tTitle &t : std::as_const(titles.Title))
            for (const tDiscInfo &disc : t.DiscInfo)
                holders += disc.Loc == movie(u"Beta"_qs);
        QCOMPARE(holders, 1);
    }

    // A media file whose own XML is enciphered falls back to the folder's XML: one real title on
    // that media file, no placeholder and an empty error log.
    void encipheredPerFileXmlUsesFolderXml()
    {
        writeFile(movie(u"Hidden/Hidden.mkv"_qs), "mkv");
        writeFile(movie(u"Hidden/Hidden.mymovies.xml"_qs),
                  "<?xml version=\"1.0\"?>\n<EncryptedData><CipherData>AAAA</CipherData></EncryptedData>\n");
        writeFile(movie(u"Hidden/mymovies.xml"_qs), titleXml(u"id-h"_qs, u"Hidden In Plain Sight"_qs));
        tTitles titles;
        const SyncRunResult r = sync(titles);
        QCOMPARE(r.placeholders, 0);
        QCOMPARE(titles.Title.size(), 1);
        QCOMPARE(titles.Title.first().ID, u"id-h"_qs);
        QCOMPARE(titles.Title.first().Title, u"Hidden In Plain Sight"_qs);
        QCOMPARE(titles.Title.first().DiscInfo.size(), 1);
        QCOMPARE(titles.Title.first().DiscInfo.first().Loc, movie(u"Hidden/Hidden.mkv"_qs));
        QCOMPARE(errorLog(), QStringList());
    }

    // A box-set parent with only an XML and no media, either alone (which must log one error line)
    // or with one child DVD folder that names it as its parent.
    void boxSetParents_data()
    {
        QTest::addColumn<bool>("withChild");
        QTest::newRow("without children") << false;
        QTest::newRow("with a child") << true;
    }
    void boxSetParents()
    {
        QFETCH(bool, withChild);
        writeFile(movie(u"Trilogy/mymovies.xml"_qs),
                  titleXml(u"id-box"_qs, u"The Trilogy"_qs, QString(), u"IsBoxSetParent=\"True\""_qs));
        if (withChild)
            dvdTitle(u"Trilogy/Part One"_qs,
                     titleXml(u"id-one"_qs, u"Part One"_qs, u"  <ParentTitle ID=\"id-box\" />\n"_qs,
                              u"IsBoxSetChild=\"True\""_qs));
        tTitles titles;
        sync(titles);
        const tTitle *parent = findTitle(titles, u"id-box"_qs);
        QVERIFY(parent);
        // The parent flag is read from the root attribute the XML carries.
        QVERIFY(parent->SeriesBoxSetParent);
        const QStringList expected =
            withChild ? QStringList()
                      : QStringList{u"[ERROR] Box Set Parent [id-box] \"The Trilogy\" in "_qs + movie(u"Trilogy"_qs)
                                    + u" has 0 Titles assigned as children"_qs};
        QCOMPARE(errorLog(), expected);
        QCOMPARE(titles.Title.size(), withChild ? 2 : 1);

        // An unchanged box set stays as it is.
        const tTitles before = titles;
        QCOMPARE(sync(titles).imported, 0);
        QCOMPARE(titles, before);
        QCOMPARE(errorLog(), expected);
    }

    // Deleting a parent's XML removes the parent title, while the child, which has its own media,
    // stays.
    void boxSetParentLeavesWithItsXml()
    {
        writeFile(movie(u"Trilogy/mymovies.xml"_qs),
                  titleXml(u"id-box"_qs, u"The Trilogy"_qs, QString(), u"IsBoxSetParent=\"True\""_qs));
        dvdTitle(u"Trilogy/Part One"_qs, titleXml(u"id-one"_qs, u"Part One"_qs, u"  <ParentTitle ID=\"id-box\" />\n"_qs,
                                                  u"IsBoxSetChild=\"True\""_qs));
        tTitles titles;
        sync(titles);
        QVERIFY(findTitle(titles, u"id-box"_qs));
        QVERIFY(QFile::remove(movie(u"Trilogy/mymovies.xml"_qs)));
        sync(titles);
        QVERIFY(!findTitle(titles, u"id-box"_qs));
        QVERIFY(findTitle(titles, u"id-one"_qs));
        QCOMPARE(titles.Title.size(), 1);
    }

    // A monitored folder that cannot be read between two runs, in each of
    // the ways a share or a disk goes away.
    void offlineFolderKeepsItsTitles_data()
    {
        // How the second folder is taken away between the two runs; %1 in the expected log line is
        // that folder with its trailing '/'.
        QTest::addColumn<QString>("change"); // what happens to the folder
        QTest::addColumn<QString>("logLine"); // %1: the folder
        // The vanished, file and unreadable cases log the same line; only an empty folder gets its
        // own wording.
        const QString unreadable = u"Could not read monitored folder \"%1\": its titles are kept as they "
                                   "were until it can be read again"_qs;
        QTest::newRow("vanished") << u"vanish"_qs << unreadable;
        QTest::newRow("turned into a file") << u"file"_qs << unreadable;
        QTest::newRow("not readable") << u"unreadable"_qs << unreadable;
        QTest::newRow("empty mount point") << u"empty"_qs
                                           << u"Monitored folder \"%1\" is empty (a share that is not mounted?): its "
                                              "titles are kept as they were until it holds folders again"_qs;
    }
    void offlineFolderKeepsItsTitles()
    {
        QFETCH(QString, change);
        QFETCH(QString, logLine);
        threeTitles();
        // The share is renamed to `away` rather than deleted, so it can be put back for the third
        // run.
        const QString share = m_tmp->path() + u"/share"_qs;
        const QString away = m_tmp->path() + u"/share-offline"_qs;
        QVERIFY(QDir().mkpath(share + u"/Remote/VIDEO_TS"_qs));
        writeFile(share + u"/Remote/mymovies.xml"_qs, titleXml(u"id-r"_qs, u"Remote"_qs));
        const tSettings both = settings({m_movies, share});
        tTitles titles;
        sync(titles, both);
        QCOMPARE(titles.Title.size(), 4);
        const tTitles before = titles;

        if (change == u"unreadable") {
            // Removes every permission. If the folder can still be listed, this user ignores
            // permissions, so they are restored and the case is skipped.
            QVERIFY(QFile::setPermissions(share, QFileDevice::Permissions()));
            if (QDir(share).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() > 0) {
                QFile::setPermissions(share, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                QSKIP("this user reads folders without read permission");
            }
        } else {
            // Every case but the unreadable one moves the share away; "empty" then leaves an empty
            // folder at its path and "file" leaves a plain file there.
            QVERIFY(QDir().rename(share, away));
            if (change == u"empty")
                QVERIFY(QDir().mkpath(share));
            else if (change == u"file")
                writeFile(share, "not a folder");
        }
        SyncRunResult r = sync(titles, both);
        QCOMPARE(titles, before);
        QCOMPARE(r.removedDiscs, 0);
        // The unavailable folder is reported as it was configured, with the trailing '/'.
        QCOMPARE(r.unavailableFolders, QStringList{share + u'/'});
        QCOMPARE(errorLog(), QStringList{logLine.arg(share + u'/')});

        if (change == u"unreadable") {
            QVERIFY(QFile::setPermissions(share, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        } else {
            // The empty folder or file must go before the share is renamed back, or the rename
            // would meet an existing path.
            if (change == u"empty")
                QVERIFY(QDir(share).rmdir(share));
            else if (change == u"file")
                QVERIFY(QFile::remove(share));
            QVERIFY(QDir().rename(away, share));
        }
        // Once the share is back, the run finds nothing to import and nothing to report.
        r = sync(titles, both);
        QCOMPARE(r.imported, 0);
        QCOMPARE(titles, before);
        QCOMPARE(errorLog(), QStringList());
    }

    // A forced full refresh (no snapshot) believes an empty folder.
    void emptyFolderWithoutSnapshotIsEmpty()
    {
        // The same empty folder that keeps its titles when a snapshot exists, as in
        // offlineFolderKeepsItsTitles, empties the collection when the snapshot is deleted first.
        threeTitles();
        tTitles titles;
        sync(titles);
        QCOMPARE(titles.Title.size(), 3);
        QVERIFY(QDir(m_movies).removeRecursively());
        QVERIFY(QDir().mkpath(m_movies));
        QVERIFY(QFile::remove(SmartSyncFile(m_home)));
        const SyncRunResult r = sync(titles);
        QVERIFY(r.fullRefresh);
        QVERIFY(titles.Title.isEmpty());
        QVERIFY(r.unavailableFolders.isEmpty());
    }

    void damagedSnapshotGivesFullRefresh_data()
    {
        // A negative value divides the stored size, so -2 keeps half (a 1000-byte snapshot is cut
        // to 500); zero or a positive value is the byte count kept.
        QTest::addColumn<int>("keepBytes"); // of the stored snapshot
        QTest::newRow("cut in the middle") << -2;
        QTest::newRow("header only") << 4;
        QTest::newRow("empty file") << 0;
    }
    void damagedSnapshotGivesFullRefresh()
    {
        QFETCH(int, keepBytes);
        threeTitles();
        tTitles titles;
        sync(titles);
        const tTitles before = titles;
        QFile snapshot(SmartSyncFile(m_home));
        QVERIFY(snapshot.open(QIODevice::ReadWrite));
        // Worked for the rows: -2 gives size / 2, 4 keeps the first four bytes, 0 empties the
        // file.
        QVERIFY(snapshot.resize(keepBytes < 0 ? snapshot.size() / -keepBytes : keepBytes));
        snapshot.close();

        const SyncRunResult r = sync(titles);
        QVERIFY(r.fullRefresh);
        // A full refresh re-imports all three titles but must arrive at the same collection.
        QCOMPARE(r.imported, 3);
        QCOMPARE(titles, before);
        const QStringList errors = errorLog();
        if (keepBytes == 0) {
            // An empty file holds no snapshot: a plain full refresh.
            QVERIFY(errors.isEmpty() || errors.first().startsWith(u"Previous Smart Sync Directory Snapshot"_qs));
        } else {
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().startsWith(
                         u"Previous Smart Sync Directory Snapshot \"CVB_SmartSync.bin\" could not be read ("_qs),
                     qPrintable(errors.first()));
        }
        // The run stores a readable snapshot again, so the run after it imports nothing.
        QVERIFY(LoadSnapshot(SmartSyncFile(m_home)).loaded());
        QCOMPARE(sync(titles).imported, 0);
    }

    void runCutShortIsRepeated_data()
    {
        QTest::addColumn<bool>("firstRun");
        QTest::newRow("first run") << true;
        QTest::newRow("run after a change") << false;
    }
    // The adding-phase callback throws to simulate the program ending mid-run. No new snapshot may
    // be stored: none exists after a cut-short first run, and after a later run the old file is
    // byte for byte unchanged. So the next run still does the unfinished work: a full refresh, or
    // picking up Beta's revised XML.
    void runCutShortIsRepeated()
    {
        QFETCH(bool, firstRun);
        threeTitles();
        tTitles titles;
        QByteArray storedBefore;
        if (!firstRun) {
            sync(titles);
            QFile f(SmartSyncFile(m_home));
            QVERIFY(f.open(QIODevice::ReadOnly));
            // The bytes of the snapshot stored before the change, to prove the cut-short run did
            // not replace it.
            storedBefore = f.readAll();
            writeFile(movie(u"Beta/mymovies.xml"_qs), titleXml(u"id-b"_qs, u"Beta Revised"_qs),
                      kWritten.addSecs(3600));
        }

        // The program ends in the middle of the adding phase.
        SyncProgress stop;
        // Ignores its two counts and throws on the first progress report of the adding phase.
        stop.adding = [](int, int) { throw std::runtime_error("cut short"); };
        // The cut-short run works on a copy, so `titles` keeps the state from before it for the
        // run that follows.
        tTitles partial = titles;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, sync(partial, settings(), stop));

        QFile f(SmartSyncFile(m_home));
        if (firstRun) {
            QVERIFY(!f.exists());
        } else {
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), storedBefore);
        }

        // The next run still sees what the cut-short one did not finish.
        const SyncRunResult r = sync(titles);
        QCOMPARE(r.fullRefresh, firstRun);
        QCOMPARE(findTitle(titles, u"id-b"_qs)->Title, firstRun ? u"Beta"_qs : u"Beta Revised"_qs);
        QCOMPARE(titles.Title.size(), 3);
    }

    // With LocalArt on, the folder image, front cover and fan art inside VIDEO_TS are copied into
    // the cache under the title's ID. When the title's folder is removed, its cache folder goes
    // with it.
    void localArtIsCopiedToTheCache()
    {
        dvdTitle(u"Alpha"_qs, titleXml(u"id-a"_qs, u"Alpha"_qs));
        writeFile(movie(u"Alpha/folder.jpg"_qs), "folder image");
        writeFile(movie(u"Alpha/mymovies-front.jpg"_qs), "front cover");
        writeFile(movie(u"Alpha/VIDEO_TS/fanart.jpg"_qs), "fan art");
        // A second title keeps the monitored folder from being empty, which
        // would count as an unmounted share.
        dvdTitle(u"Beta"_qs, titleXml(u"id-b"_qs, u"Beta"_qs));
        tSettings s = settings();
        s.LocalArt = true;
        ArtCache cache(CachePath(m_home));
        tTitles titles;
        sync(titles, s, {}, &cache);
        const tTitle *t = findTitle(titles, u"id-a"_qs);
        QVERIFY(t);
        // The fan art is recorded relative to the title folder, with a backslash separator.
        QCOMPARE(t->ImgFanArt, u"VIDEO_TS\\fanart.jpg"_qs);

        // Reads the cached copy for one stored image value; "<missing>" stands in for an absent
        // file so a failed comparison shows why.
        auto cached = [&](const QString &value, bool fanArt) {
            QFile f(ArtCacheFilePath(CachePath(m_home), u"id-a"_qs, value, fanArt));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
        };
        QCOMPARE(cached(t->ImgFolder, false), QByteArray("folder image"));
        QCOMPARE(cached(t->ImgCoverFront, false), QByteArray("front cover"));
        QCOMPARE(cached(t->ImgFanArt, true), QByteArray("fan art"));
        // CachePath must end with a separator, since the title's folder is appended to it
        // directly.
        QVERIFY(QFile::exists(CachePath(m_home) + u"id-a/fanart.jpg"_qs));

        // A title that leaves the collection takes its cache folder with it.
        QVERIFY(QDir(movie(u"Alpha"_qs)).removeRecursively());
        sync(titles, s, {}, &cache);
        QCOMPARE(titles.Title.size(), 1);
        QCOMPARE(titles.Title.first().ID, u"id-b"_qs);
        QVERIFY(!QFileInfo::exists(CachePath(m_home) + u"id-a"_qs));
    }

    // Each spec splits on '|' into five fields. QString::split keeps empty parts, so
    // "Alpha|id-a|Alpha||" gives five fields with the last two empty: no inner XML and no marker.
    void reportTexts_data()
    {
        // Titles of the fixture, one per folder: "Folder|ID|Title|inner XML|marker file".
        QTest::addColumn<QStringList>("titleSpecs");
        QTest::addColumn<QString>("file");
        // Expected lines; "~" at the start: the line begins with the rest.
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("sync error log of a clean run")
            << QStringList{u"Alpha|id-a|Alpha||"_qs} << QString::fromUtf16(kSyncErrorLogName) << QStringList();
        // Editions mentioning a rental, in any case, are listed and "Collector's Edition" is left
        // out; the list order ignores case, so "Apple" comes before "zed and two noughts".
        QTest::newRow("rental list, sorted without regard to case")
            << QStringList{u"Zed|id-z|zed and two noughts|<Edition>Rental</Edition>|"_qs,
                           u"Kept|id-k|Kept|<Edition>Collector's Edition</Edition>|"_qs,
                           u"Apple|id-p|Apple|<Edition>Blu-ray RENTAL copy</Edition>|"_qs}
            << QString::fromUtf16(kRentalListReportName) << QStringList{u"Apple"_qs, u"zed and two noughts"_qs};
        // "Agreed" matches its marker state and is not listed. The expected lines show a WATCHED
        // entry whose collection number is padded inside the brackets and a NOT WATCHED entry
        // whose number is not.
        QTest::newRow("out-of-sync report")
            << QStringList{u"Agreed|id-1|Agreed|<Watched>True</Watched>|"_qs,
                           u"Seen|id-2|Seen|<CollectionNumber>42</CollectionNumber><Watched>False</Watched>|CVB_Watched.txt"_qs,
                           u"Unseen|id-3|Unseen|<CollectionNumber>7</CollectionNumber><Watched>True</Watched>|CVB_NotWatched.txt"_qs}
            << QString::fromUtf16(kOutofSyncReportName)
            << QStringList{QString(69, u'*'),
                           u"~Cinevue \"Out of Sync Titles\" Report - "_qs,
                           QString(69, u'*'),
                           u" "_qs,
                           u"The following titles have a Watched status that needs to be manually updated in My Movies."_qs,
                           u" "_qs,
                           u"WATCHED [   42] Seen"_qs,
                           u"NOT WATCHED [7] Unseen"_qs,
                           u" "_qs,
                           u"2 My Movies titles need updating."_qs,
                           u" "_qs,
                           u"END OF REPORT"_qs};
        QTest::newRow("out-of-sync report with nothing to do")
            << QStringList{u"Agreed|id-1|Agreed|<Watched>True</Watched>|"_qs}
            << QString::fromUtf16(kOutofSyncReportName)
            << QStringList{QString(69, u'*'),
                           u"~Cinevue \"Out of Sync Titles\" Report - "_qs,
                           QString(69, u'*'),
                           u" "_qs,
                           u"The following titles have a Watched status that needs to be manually updated in My Movies."_qs,
                           u" "_qs,
                           u" "_qs,
                           u"0 My Movies titles need updating."_qs,
                           u" "_qs,
                           u"END OF REPORT"_qs};
    }
    void reportTexts()
    {
        QFETCH(QStringList, titleSpecs);
        QFETCH(QString, file);
        QFETCH(QStringList, lines);
        for (const QString &spec : titleSpecs) {
            const QStringList p = spec.split(u'|');
            dvdTitle(p.at(0), titleXml(p.at(1), p.at(2), p.at(3)));
            if (!p.at(4).isEmpty())
                writeFile(movie(p.at(0) + u'/' + p.at(4)), QByteArray());
        }
        tTitles titles;
        sync(titles);
        // The out-of-sync report is written in every row; the rows that check other files read
        // whatever is at that path after the sync and this call.
        const ViewListResult view = buildViewList(titles, OutofSyncViewFilter(ViewFilter()));
        QVERIFY(WriteOutofSyncTitlesReport(m_home, titles, view.ViewList, nullptr, kNow));

        const QString path = JoinNative(m_home, file);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        const QStringList got = readLines(path);
        QCOMPARE(got.size(), lines.size());
        // Lines marked "~" are compared by prefix only, because the header line ends with a
        // generation time.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(u'~'))
                QVERIFY2(got.at(i).startsWith(lines.at(i).mid(1)), qPrintable(got.at(i)));
            else
                QCOMPARE(got.at(i), lines.at(i));
        }
    }

    // The title files are read ahead on worker threads; the run must still
    // import, log and store exactly what a run reading them one by one does,
    // on a first run and on a run over a few changed titles.
    void readAheadChangesNothing()
    {
        // Each run gets the same tree with the same file times: a run may
        // delete marker files that repeat a title XML.
        MMTreeResult generated;
        // Rebuilds the same 240-title tree (seed 7, stub images) and sets every file, hidden ones
        // included, to kWritten. Each run then starts from identical names, contents and times,
        // whatever an earlier run did to marker files.
        const auto freshTree = [&] {
            QVERIFY(QDir(m_movies).removeRecursively());
            MMTreeOptions tree;
            tree.root = m_movies;
            tree.titles = 240;
            tree.seed = 7;
            tree.stubImages = true;
            generated = GenerateMyMoviesTree(tree);
            QVERIFY2(generated.ok, qPrintable(generated.error));
            QDirIterator it(m_movies, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                QVERIFY(f.open(QIODevice::ReadWrite) && f.setFileTime(kWritten, QFileDevice::FileModificationTime));
            }
        };
        // Every seventh title file gets a new title and a later time.
        const auto changeTitles = [&] {
            int changed = 0;
            for (qsizetype i = 0; i < generated.titles.size(); i += 7) {
                for (const QString &xml : generated.titles.at(i).xmlFiles) {
                    QFile f(xml);
                    QVERIFY(f.open(QIODevice::ReadOnly));
                    QByteArray content = f.readAll();
                    f.close();
                    content.replace("<LocalTitle>", "<LocalTitle>Changed ");
                    writeFile(xml, content, kWritten.addDays(1));
                    ++changed;
                }
            }
            QVERIFY(changed > 30);
        };

        // Each run has its own program folder, so its logs, database and snapshot are kept apart
        // from the other run's.
        struct Run {
            QString home;
            tTitles titles;
            QList<SyncRunResult> results;
        };
        Run runs[2];
        // Calls SyncFolders directly because the sync helper always uses m_home; 0 reader threads
        // reads the files one by one, 4 reads ahead.
        const auto syncWith = [&](Run &run, int threads) {
            tSettings s = settings();
            SyncRunOptions options = runOptions(run.home);
            options.readerThreads = threads;
            run.results.append(SyncFolders(run.titles, s, options, {}));
            m_writer->waitForIdle();
        };
        const QString homeA = m_tmp->path() + u"/one-thread/"_qs;
        const QString homeB = m_tmp->path() + u"/read-ahead/"_qs;
        runs[0].home = homeA;
        runs[1].home = homeB;
        QVERIFY(QDir().mkpath(homeA) && QDir().mkpath(homeB));

        // Compares the two runs' collections, counters and error lines, both log files line by
        // line, and the database and snapshot files byte for byte.
        const auto compareRuns = [&] {
            QCOMPARE(runs[1].titles, runs[0].titles);
            const SyncRunResult &a = runs[0].results.last();
            const SyncRunResult &b = runs[1].results.last();
            QCOMPARE(b.imported, a.imported);
            QCOMPARE(b.placeholders, a.placeholders);
            QCOMPARE(b.removedDiscs, a.removedDiscs);
            QCOMPARE(b.removedTitles, a.removedTitles);
            QCOMPARE(b.rentalList, a.rentalList);
            QCOMPARE(b.errorLog, a.errorLog);
            for (const QString &name : {u"DebugLog.txt"_qs, u"Cinevue Sync Error Log.txt"_qs}) {
                const QStringList linesA = readLines(homeA + u"Logs/"_qs + name);
                const QStringList linesB = readLines(homeB + u"Logs/"_qs + name);
                qsizetype i = 0;
                // Stops at the first differing line; when the lists are equal, i ends at their
                // common size and the check passes.
                while (i < linesA.size() && i < linesB.size() && linesA.at(i) == linesB.at(i))
                    ++i;
                QVERIFY2(linesA.size() == linesB.size() && i == linesA.size(),
                         qPrintable(name + u" line %1: \""_qs.arg(i + 1) + linesA.value(i) + u"\" one-thread, \""_qs
                                    + linesB.value(i) + u"\" read ahead"_qs));
            }
            for (const QString &name : {u"CinevueDB.xml"_qs, u"CVB_SmartSync.bin"_qs}) {
                QFile fa(homeA + name), fb(homeB + name);
                QVERIFY2(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly), qPrintable(name));
                QVERIFY2(fa.readAll() == fb.readAll(), qPrintable(name + u" differs"_qs));
            }
        };

        // QVERIFY inside a lambda returns only from the lambda, so the test checks for a failure
        // itself and stops before syncing a broken tree.
        for (Run &run : runs) {
            freshTree();
            if (QTest::currentTestFailed())
                return;
            syncWith(run, &run == &runs[0] ? 0 : 4);
        }
        // Makes sure the comparison covered unreadable titles as well, not only clean ones.
        QVERIFY(runs[0].results.last().placeholders > 0); // the tree has unreadable titles too
        QVERIFY(runs[0].titles.Title.size() > 200);
        compareRuns();
        if (QTest::currentTestFailed())
            return;

        // Second round: each program folder gets the tree rebuilt with the old times and then
        // changed, so each run sees the same changes against the snapshot it stored in the first
        // round.
        for (Run &run : runs) {
            freshTree();
            changeTitles();
            if (QTest::currentTestFailed())
                return;
            syncWith(run, &run == &runs[0] ? 0 : 4);
        }
        QVERIFY(runs[0].results.last().imported > 30);
        compareRuns();
    }

    // Every combination of the debug and performance switches.
    void debugAndPerformanceLogs_data()
    {
        QTest::addColumn<bool>("debug");
        QTest::addColumn<bool>("perfMon");
        QTest::newRow("both off") << false << false;
        QTest::newRow("debug only") << true << false;
        QTest::newRow("performance only") << false << true;
        QTest::newRow("both on") << true << true;
    }
    void debugAndPerformanceLogs()
    {
        QFETCH(bool, debug);
        QFETCH(bool, perfMon);
        threeTitles();
        tSettings s = settings();
        s.Debug = debug;
        s.PerfMon = perfMon;
        QString heading;
        SyncProgress progress;
        // Keeps only the first processing text, the heading the run opens with.
        progress.processing = [&](const QString &text) {
            if (heading.isEmpty())
                heading = text;
        };
        tTitles titles;
        sync(titles, s, progress);
        QCOMPARE(heading, SyncingTitlesHeading(debug, perfMon));

        // The stamp in the log file names, matching kNow to the minute.
        const QString stamp = u"2026-03-04_0506"_qs;
        // The three debug log files exist only with Debug on and the performance log only with
        // PerfMon on; the error log is written either way.
        for (const QString &name : {u"DebugLog.txt"_qs, u"DebugLog_DirScan.txt"_qs, u"DebugLog_"_qs + stamp + u".txt"_qs})
            QVERIFY2(QFile::exists(logFile(name)) == debug, qPrintable(name));
        const QString perfName = u"PerformanceLog_"_qs + stamp + u".txt"_qs;
        QCOMPARE(QFile::exists(logFile(perfName)), perfMon);
        QVERIFY(QFile::exists(logFile(u"Cinevue Sync Error Log.txt"_qs)));

        if (debug) {
            const QStringList log = debugLog();
            QVERIFY(log.first().startsWith(u"Debug Log Generated "_qs));
            QVERIFY(log.first().endsWith(u" with CVB v"_qs + kVersion));
            // The second line is a rule of 65 dashes, and the stamped copy must equal DebugLog.txt
            // line for line.
            QCOMPARE(log.at(1), QString(65, u'-'));
            QCOMPARE(log.last(), u"DONE"_qs);
            QCOMPARE(readLines(logFile(u"DebugLog_"_qs + stamp + u".txt"_qs)), log);
            QVERIFY(readLines(logFile(u"DebugLog_DirScan.txt"_qs))
                        .contains(u"Scanning Directory: "_qs + m_movies + u"/Beta"_qs));
        }
        if (perfMon) {
            const QStringList log = readLines(logFile(perfName));
            QVERIFY(log.first().startsWith(u"Performance Log Generated "_qs));
            QCOMPARE(log.at(1), QString(71, u'-'));
            QCOMPARE(log.last(), u"END OF PERFORMANCE LOG"_qs);
            // Matches a directory count zero-padded to four digits, a time with four decimals and
            // the monitored folder with its trailing '/'.
            const QRegularExpression scanned(u"^ \\* Scanned 0004 Directories in \\d+\\.\\d{4} seconds for path \""_qs
                                             + QRegularExpression::escape(m_movies + u'/') + u"\"$"_qs);
            QVERIFY(!log.filter(scanned).isEmpty());
            const QRegularExpression saved(
                u"^\\[\\d+\\.\\d{4}\\] Saved Local Database in \\d+\\.\\d{4} seconds\\.$"_qs);
            QVERIFY(!log.filter(saved).isEmpty());
        }
    }

    // A folder whose title XML cannot be read counts once, however many of
    // its media became placeholders; only this run's imports count.
    void placeholderFoldersCountEachFolderOnce()
    {
        // One unreadable XML in Broken and two media files with no XML in Loose: three
        // placeholders from two folders. The folder list is sorted before comparing, because its
        // order is not part of what is checked.
        dvdTitle(u"Alpha"_qs, titleXml(u"id-a"_qs, u"Alpha"_qs));
        dvdTitle(u"Broken"_qs, "<?xml version=\"1.0\"?><Title><ID>x");
        writeFile(movie(u"Loose/one.mkv"_qs), "one");
        writeFile(movie(u"Loose/two.mkv"_qs), "two");
        tTitles titles;
        const SyncRunResult r = sync(titles);
        QCOMPARE(r.placeholders, 3);
        QStringList folders = r.placeholderFolders;
        folders.sort();
        QCOMPARE(folders, (QStringList{movie(u"Broken"_qs), movie(u"Loose"_qs)}));
        QCOMPARE(titles.Title.size(), 3);
        // The second run reads nothing, so it reports no placeholder folders; only the current
        // run's imports count.
        QVERIFY(sync(titles).placeholderFolders.isEmpty());
    }

    // Checks the completion text from hand-made results alone, without a run. The wording is
    // singular or plural by folder count, and when both apply, the unavailable folders come first
    // on their own line.
    void syncCompleteStatus_data()
    {
        QTest::addColumn<QStringList>("unavailable");
        QTest::addColumn<QStringList>("placeholderFolders");
        QTest::addColumn<QString>("expected");
        // Only text: no file has to exist at this path.
        const QString log = u"/home/tv/Cinevue/Logs/Cinevue Sync Error Log.txt"_qs;
        QTest::newRow("clean run") << QStringList{} << QStringList{} << QString();
        QTest::newRow("one unreadable title")
            << QStringList{} << QStringList{u"/m/A"_qs}
            << u"1 title could not be read. Its folder is listed in "_qs + log;
        QTest::newRow("three unreadable titles")
            << QStringList{} << QStringList{u"/m/A"_qs, u"/m/B"_qs, u"/m/C"_qs}
            << u"3 titles could not be read. Their folders are listed in "_qs + log;
        QTest::newRow("unavailable folders")
            << QStringList{u"/mnt/nas/"_qs, u"/mnt/usb/"_qs} << QStringList{}
            << u"Not available, titles kept as they were: /mnt/nas/, /mnt/usb/"_qs;
        QTest::newRow("both, one line each")
            << QStringList{u"/mnt/nas/"_qs} << QStringList{u"/m/A"_qs, u"/m/B"_qs}
            << u"Not available, titles kept as they were: /mnt/nas/\n2 titles could not be read. Their folders "
               "are listed in "_qs + log;
    }
    void syncCompleteStatus()
    {
        QFETCH(QStringList, unavailable);
        QFETCH(QStringList, placeholderFolders);
        QFETCH(QString, expected);
        SyncRunResult r;
        r.unavailableFolders = unavailable;
        r.placeholderFolders = placeholderFolders;
        // Twice as many placeholders as folders shows that the message counts folders.
        r.placeholders = int(placeholderFolders.size()) * 2; // the folders count, not the discs
        QCOMPARE(SyncCompleteStatus(r, u"/home/tv/Cinevue/Logs/Cinevue Sync Error Log.txt"_qs), expected);
    }

    // The snapshot is saved only after the database that it describes is
    // stored, so the debug log says what became of it just before "DONE".
    void debugLogEndsWithTheSnapshot_data()
    {
        // When the database cannot be stored, the snapshot must be removed rather than saved, so
        // the next run does not trust folders whose titles were not saved.
        QTest::addColumn<bool>("localDB");
        QTest::addColumn<bool>("databaseWritable");
        QTest::addColumn<QString>("snapshotLine");
        const QString saved = u"Saved New Smart Sync Directory Snapshot \"CVB_SmartSync.bin\""_qs;
        QTest::newRow("database stored") << true << true << saved;
        QTest::newRow("no local database") << false << true << saved;
        QTest::newRow("database cannot be written")
            << true << false
            << u"Removed Smart Sync Directory Snapshot \"CVB_SmartSync.bin\": the Local Database was not saved"_qs;
    }
    void debugLogEndsWithTheSnapshot()
    {
        QFETCH(bool, localDB);
        QFETCH(bool, databaseWritable);
        QFETCH(QString, snapshotLine);
        threeTitles();
        // A folder where the database file belongs cannot be replaced by it.
        if (!databaseWritable)
            QVERIFY(QDir().mkpath(DatabaseFilePath(m_home) + u"/x"_qs));
        tSettings s = settings();
        s.LocalDB = localDB;
        tTitles titles;
        const SyncRunResult r = sync(titles, s);
        // storeError is empty exactly when the database could be written, and the snapshot file
        // exists in exactly those cases too.
        QCOMPARE(r.storeError.isEmpty(), databaseWritable);
        QCOMPARE(QFile::exists(SmartSyncFile(m_home)), databaseWritable);

        const QStringList log = debugLog();
        // The final five lines: the box-set summary (0, as the three titles are plain DVDs), a
        // blank, the snapshot outcome, a blank, and DONE.
        const QStringList tail{u"0 Box Sets found and evaluated"_qs, u" "_qs, snapshotLine, u" "_qs, u"DONE"_qs};
        QVERIFY2(log.size() > tail.size(), qPrintable(log.join(u'\n')));
        QCOMPARE(log.mid(log.size() - tail.size()), tail);
        // Exactly two snapshot lines: one from loading at the start of the run and this final one.
        QCOMPARE(log.filter(u"Smart Sync Directory Snapshot \"CVB_SmartSync.bin\""_qs).size(), 2); // loaded, then this
        QCOMPARE(readLines(logFile(u"DebugLog_2026-03-04_0506.txt"_qs)), log);
    }
};

// Runs the tests with a QCoreApplication, as no GUI is needed.
QTEST_GUILESS_MAIN(TestSyncRun)
#include "tst_syncrun.moc"

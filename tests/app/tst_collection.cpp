// The collection owner: marker toggles keep every title that reads the same
// folder in line with the disk, and jobs never overlap.

#include "app/collection.h"
#include "model/localdatabase.h"
#include "tools/mmtreegen.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
tTitle perFileTitle(const QString &id, const QString &folder, const QString &file)
{
    tTitle t;
    t.ID = id;
    t.Title = id;
    t.Directory = folder;
    tDiscInfo d;
    d.Loc = folder + u'/' + file;
    d.Container = ctMKV;
    t.DiscInfo << d;
    return t;
}
} // namespace

class TestCollection : public QObject
{
    Q_OBJECT

private slots:
    // Two titles from per-file XMLs of one folder read the same markers: a
    // toggle of one changes what the disk says of the other, and the
    // collection (and so the database) follows the disk for both.
    void toggleInASharedFolder()
    {
        QTemporaryDir home;
        QTemporaryDir movies;
        tTitles titles;
        titles.Title << perFileTitle(u"A"_qs, movies.path(), u"a.mkv"_qs)
                     << perFileTitle(u"B"_qs, movies.path(), u"b.mkv"_qs)
                     << perFileTitle(u"C"_qs, movies.path() + u"/elsewhere"_qs, u"c.mkv"_qs);
        Collection collection(home.path(), u"1.7.2017.0006"_qs);
        collection.setTitles(titles, true);

        QVERIFY(collection.toggleWatched(0).ok);
        QVERIFY(collection.titles().Title.at(0).WatchedCVB);
        QVERIFY(collection.titles().Title.at(1).WatchedCVB);
        QVERIFY(!collection.titles().Title.at(2).WatchedCVB);
        QVERIFY(collection.toggleWatchList(1).ok);
        QVERIFY(collection.titles().Title.at(0).WatchList);

        collection.waitForStored();
        const LoadResult stored = LoadLocalDatabase(home.path(), u"1.7.2017.0006"_qs, true, u"ERROR"_qs,
                                                    QDateTime::currentDateTime());
        QCOMPARE(stored.status, LoadResult::Loaded);
        QCOMPARE(stored.titles.Title.size(), 3);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(stored.titles.Title.at(i).WatchedCVB);
            QVERIFY(stored.titles.Title.at(i).WatchList);
        }
    }

    void toggleOfNoTitleIsRefused()
    {
        QTemporaryDir home;
        Collection collection(home.path(), u"1.7.2017.0006"_qs);
        const MarkerResult r = collection.toggleWatched(5);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
    }

    // A sync asked to stop (the window closes) stores nothing: the database
    // and the snapshot stay the previous pair, the collection in front stays,
    // and the next sync does the whole work.
    void stoppedSyncStoresNothing()
    {
        QTemporaryDir home;
        QTemporaryDir movies;
        MMTreeOptions gen;
        gen.root = movies.filePath(u"first"_qs);
        gen.titles = 40;
        gen.seed = 21;
        QVERIFY(GenerateMyMoviesTree(gen).ok);
        tSettings settings;
        settings.Folders.append({movies.path() + u'/', false});
        settings.LocalDB = true;
        Collection collection(home.path(), u"1.7.2017.0006"_qs);
        QVERIFY(collection.sync(settings).ran);
        collection.waitForStored();
        const tTitles before = collection.titles();
        const auto bytes = [&](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray database = bytes(DatabaseFilePath(home.path()));
        const QByteArray snapshot = bytes(home.filePath(u"CVB_SmartSync.bin"_qs));
        QVERIFY(!database.isEmpty() && !snapshot.isEmpty());

        gen.root = movies.filePath(u"second"_qs);
        gen.seed = 22;
        QVERIFY(GenerateMyMoviesTree(gen).ok);
        QSignalSpy synced(&collection, &Collection::synced);
        QVERIFY(collection.startSync(settings));
        collection.cancelJob();
        QTRY_COMPARE(synced.size(), 1);
        QVERIFY(synced.at(0).at(0).value<Collection::SyncOutcome>().run.cancelled);
        QVERIFY(!collection.isBusy());
        QCOMPARE(collection.titles(), before);
        collection.waitForStored();
        QCOMPARE(bytes(DatabaseFilePath(home.path())), database);
        QCOMPARE(bytes(home.filePath(u"CVB_SmartSync.bin"_qs)), snapshot);

        QVERIFY(collection.startSync(settings));
        QTRY_COMPARE(synced.size(), 2);
        const Collection::SyncOutcome full = synced.at(1).at(0).value<Collection::SyncOutcome>();
        QVERIFY(!full.run.cancelled);
        QVERIFY(full.run.imported > 0);
        QVERIFY(collection.titles().Title.size() > before.Title.size());
    }
};

QTEST_GUILESS_MAIN(TestCollection)
#include "tst_collection.moc"

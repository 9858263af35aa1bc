// Which monitored folders another one covers, and the notes the settings
// screen shows for them.

#include "model/monitoredfolders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Qt test case for WalkedFolders, MonitoredFolderOverlaps and OverlapNote, run once per row of
// overlaps_data against real folders made in a temporary directory.
class TestMonitoredFolders : public QObject
{
    Q_OBJECT

private slots:
    void overlaps_data()
    {
        QTest::addColumn<QStringList>("entries"); // %1: a temporary folder with a/, a/b/, c/ and link -> a
        QTest::addColumn<QStringList>("walked");
        QTest::addColumn<QStringList>("notes");   // one per covered entry, in list order
        // Two sibling folders: neither covers the other, so both are walked and no note is
        // produced.
        QTest::newRow("apart") << QStringList{u"%1/a/"_qs, u"%1/c/"_qs} << QStringList{u"%1/a/"_qs, u"%1/c/"_qs}
                               << QStringList{};
        // The second entry resolves to a through c/.., so it counts as the same folder; the walked
        // list keeps the first entry's spelling.
        QTest::newRow("twice, spelled apart")
            << QStringList{u"%1/a/"_qs, u"%1/c/../a"_qs} << QStringList{u"%1/a/"_qs}
            << QStringList{u"the same as entry 1: synced once"_qs};
        // The outer folder is walked even though it comes second; notes name entries by their
        // 1-based position in the list.
        QTest::newRow("inner first") << QStringList{u"%1/a/b/"_qs, u"%1/a/"_qs} << QStringList{u"%1/a/"_qs}
                                     << QStringList{u"inside entry 2: synced with it"_qs};
        // link points at a, so the two entries are one folder and only the first entry's spelling
        // is walked.
        QTest::newRow("link") << QStringList{u"%1/link/"_qs, u"%1/a/"_qs} << QStringList{u"%1/link/"_qs}
                              << QStringList{u"the same folder as entry 1: synced once"_qs};
        // link/b resolves to a/b, which lies inside entry 2, so only a/ is walked.
        QTest::newRow("inside through a link") << QStringList{u"%1/link/b/"_qs, u"%1/a/"_qs} << QStringList{u"%1/a/"_qs}
                                               << QStringList{u"inside entry 2: synced with it"_qs};
        // ab starts with the same letters as a but is not inside it, so a plain text prefix test
        // would wrongly report an overlap here.
        QTest::newRow("a name that starts like another") << QStringList{u"%1/a/"_qs, u"%1/ab/"_qs}
                                                         << QStringList{u"%1/a/"_qs, u"%1/ab/"_qs} << QStringList{};
        // Neither path exists, yet a trailing slash alone still makes them the same entry, so
        // matching must work without the folder being on disk.
        QTest::newRow("unreachable, twice") << QStringList{u"/nowhere/x/"_qs, u"/nowhere/x"_qs}
                                            << QStringList{u"/nowhere/x/"_qs} << QStringList{u"the same as entry 1: synced once"_qs};
    }
    void overlaps()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, walked);
        QFETCH(QStringList, notes);
        // Each run builds a/b, c, ab and a link named link that points at a, matching the %1
        // layout the rows assume.
        QTemporaryDir tmp;
        const QString root = tmp.path();
        QVERIFY(QDir().mkpath(root + u"/a/b"_qs) && QDir().mkpath(root + u"/c"_qs) && QDir().mkpath(root + u"/ab"_qs));
        QVERIFY(QFile::link(root + u"/a"_qs, root + u"/link"_qs));
        QList<tScannedFolders> folders;
        // %1 becomes the temporary root, so rows can be written before the root is known.
        for (const QString &e : entries)
            folders.append({QString(e).replace(u"%1"_qs, root), false});
        QStringList gotWalked;
        // Only the Folder text is compared, in order, so both which entries are kept and their
        // original spelling are checked.
        for (const tScannedFolders &f : WalkedFolders(folders))
            gotWalked << f.Folder;
        QStringList expectedWalked;
        for (const QString &w : walked)
            expectedWalked << QString(w).replace(u"%1"_qs, root);
        QCOMPARE(gotWalked, expectedWalked);
        QStringList gotNotes;
        // OverlapNote gets the whole list so that it can refer to the covering entry by its
        // number.
        for (const FolderOverlap &o : MonitoredFolderOverlaps(folders))
            gotNotes << OverlapNote(o, folders);
        QStringList expectedNotes;
        for (const QString &n : notes)
            expectedNotes << QString(n).replace(u"%1"_qs, root);
        QCOMPARE(gotNotes, expectedNotes);
    }
};

QTEST_GUILESS_MAIN(TestMonitoredFolders)
#include "tst_monitoredfolders.moc"

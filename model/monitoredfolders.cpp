#include "model/monitoredfolders.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The folder an entry stands for, with one trailing separator, so that a
// prefix test compares whole path components.
QString folderKey(const QString &entry)
{
    const QString canonical = QFileInfo(entry).canonicalFilePath();
    QString key = canonical.isEmpty() ? QDir::cleanPath(QDir::fromNativeSeparators(entry)) : canonical;
    if (!key.endsWith(u'/'))
        key += u'/';
    return key;
}

QString spelled(const QString &entry)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(entry));
}

} // namespace

QList<FolderOverlap> MonitoredFolderOverlaps(const QList<tScannedFolders> &folders)
{
    QStringList keys;
    keys.reserve(folders.size());
    for (const tScannedFolders &f : folders)
        keys << folderKey(f.Folder);
    QList<FolderOverlap> overlaps;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // The outermost entry that covers this one; of equal ones the first.
        qsizetype outer = -1;
        for (qsizetype j = 0; j < keys.size(); ++j) {
            if (j == i || !keys.at(i).startsWith(keys.at(j)))
                continue;
            if (keys.at(j) == keys.at(i) && j > i)
                continue; // this entry is the one walked for both
            if (outer < 0 || keys.at(j).size() < keys.at(outer).size()
                || (keys.at(j).size() == keys.at(outer).size() && j < outer))
                outer = j;
        }
        if (outer < 0)
            continue;
        FolderOverlap o;
        o.index = i;
        o.coveredBy = outer;
        if (keys.at(outer) != keys.at(i))
            o.kind = FolderOverlap::Inside;
        else
            o.kind = spelled(folders.at(i).Folder) == spelled(folders.at(outer).Folder) ? FolderOverlap::Twice
                                                                                         : FolderOverlap::SameFolder;
        overlaps << o;
    }
    return overlaps;
}

QList<tScannedFolders> WalkedFolders(const QList<tScannedFolders> &folders)
{
    QList<bool> covered(folders.size(), false);
    for (const FolderOverlap &o : MonitoredFolderOverlaps(folders))
        covered[o.index] = true;
    QList<tScannedFolders> walked;
    for (qsizetype i = 0; i < folders.size(); ++i)
        if (!covered.at(i))
            walked << folders.at(i);
    return walked;
}

QString OverlapNote(const FolderOverlap &overlap, const QList<tScannedFolders> &folders)
{
    // The list shows long paths side by side; the covering entry is named
    // by its place in the list, which fits behind any path.
    Q_UNUSED(folders);
    const qsizetype other = overlap.coveredBy + 1;
    switch (overlap.kind) {
    case FolderOverlap::Twice:
        return u"the same as entry %1: synced once"_qs.arg(other);
    case FolderOverlap::SameFolder:
        return u"the same folder as entry %1: synced once"_qs.arg(other);
    case FolderOverlap::Inside:
        return u"inside entry %1: synced with it"_qs.arg(other);
    }
    return {};
}

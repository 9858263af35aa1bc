#pragma once
// Monitored folders that overlap. A folder listed twice, one reached through
// a link to another, or one inside another would be walked twice, and each
// of its titles would get a second disc (or be removed and read again by
// every sync). A sync walks each folder once, through the outermost entry
// that covers it (the first one listed of equal ones); the settings screen
// says which entries are covered. The list itself stays as the user made it.

#include "model/settings.h"

#include <QList>
#include <QString>

struct FolderOverlap {
    enum Kind { Twice, SameFolder, Inside };
    qsizetype index = -1;     // the covered entry
    qsizetype coveredBy = -1; // the entry that is walked in its place
    Kind kind = Twice;
};

// Every covered entry of `folders`, in list order. Links are resolved for
// folders that exist; an unreachable one is compared as it is spelled.
QList<FolderOverlap> MonitoredFolderOverlaps(const QList<tScannedFolders> &folders);

// The entries a sync walks: `folders` without the covered ones.
QList<tScannedFolders> WalkedFolders(const QList<tScannedFolders> &folders);

// A few words for the settings screen's folder list ("inside entry 1: synced
// with it", ...).
QString OverlapNote(const FolderOverlap &overlap, const QList<tScannedFolders> &folders);

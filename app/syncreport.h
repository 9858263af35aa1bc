#pragma once
// What cinevue-sync prints at the end of a run, and its exit code, made in
// one place: cinevue-sync prints it for a run of its own, and the window
// sends it back for a run that cinevue-sync handed over to it.

#include "sync/syncrun.h"

#include <QStringList>

struct SyncReport {
    QStringList out; // the summary line
    QStringList err; // the sync error log's lines, then the run's file errors
    int exitCode = 0; // 1 when a file could not be read or written
};

// `fileErrors`: the run's own, and whatever else went wrong around it (the
// database load, the out-of-sync report).
SyncReport MakeSyncReport(const SyncRunResult &result, qsizetype titles, double seconds,
                          const QStringList &fileErrors);

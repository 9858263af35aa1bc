#pragma once
// The one owner of the collection: it holds the titles and the view-list
// index, loads the local database, runs SmartSync, stores the database and
// keeps the artwork cache up to date. The window and cinevue-sync both work
// through it; neither touches the database, the snapshot or the titles on
// its own.
//
// The snapshot CVB_SmartSync.bin only describes a collection together with
// the database it was stored with. So a sync trusts the snapshot only when
// the database was loaded from disk (or stored by an earlier run of this
// object); a missing, unreadable or rejected database makes the run a full
// refresh. The snapshot is saved only after the database of the same run is
// safely on disk; a failed database write removes the snapshot instead, so
// that the next run reads every folder again.
//
// Long jobs (load, sync) run either on the caller's thread (load(), sync():
// cinevue-sync and tests) or on the collection's job thread (startLoad(),
// startSync(): the window). A job on the job thread works on its own copy of
// what it reads and reports progress as queued JobProgress values; when it
// ends, its collection is swapped in on this object's thread and loaded() or
// synced() follows. While a job runs, isBusy() is true and a second job or a
// marker toggle is refused.
//
// Only the holder of the program folder's lock (folderlock.h) writes the
// database or the snapshot. A program takes it with lockFolder() at its
// start; otherwise the first write takes it when it is free, and a write
// that finds it held by another program is refused with a message.

#include "base/jobprogress.h"
#include "app/folderlock.h"
#include "base/result.h"
#include "model/settings.h"
#include "model/localdatabase.h"
#include "model/markers.h"
#include "model/titles.h"
#include "sync/syncrun.h"
#include "model/viewlist.h"

#include <QFuture>
#include <QObject>
#include <QThreadPool>
#include <QString>

#include <atomic>
#include <memory>

class ArtCache;

class Collection : public QObject
{
    Q_OBJECT
public:
    enum class Job { None, Loading, Syncing };

    // `appPath` with or without the trailing separator.
    Collection(const QString &appPath, const QString &progVersion, QObject *parent = nullptr);
    ~Collection() override;

    QString appPath() const { return m_appPath; }
    QString progVersion() const { return m_progVersion; }

    const tTitles &titles() const { return m_titles; }
    // The index of the current collection (rebuilt on first use after a change).
    const ViewListIndex &viewIndex();

    // Takes the program folder's lock (see above); never waits.
    ProgramFolderLock::Outcome lockFolder(QString *error = nullptr);
    bool ownsFolder() const { return m_lock.isLocked(); }
    ProgramFolderLock &folderLock() { return m_lock; }

    Job job() const { return m_job; }
    bool isBusy() const { return m_job != Job::None; }
    // Whether the stored database and snapshot describe the titles in memory.
    bool snapshotTrusted() const { return m_trusted; }

    // LoadLocalDB: reads CinevueDB.xml when it exists. Loaded titles replace
    // the collection. Refused (status Error, empty error) while busy.
    LoadResult load(bool autoScan, const QString &lastMountedFile, const LoadProgress &progress = {});

    struct SyncOutcome {
        bool ran = false;          // false: refused, another job runs
        SyncRunResult run;
        QString untrustedReason;   // why the snapshot was not used, if so
        QString storeError;        // the database could not be stored
        QString lockError;         // refused: another program writes this folder
    };
    // SyncFolders: one SmartSync run, the database stored and only then the
    // snapshot. `settings.Folders[k].Done` shows the scan's progress.
    SyncOutcome sync(tSettings &settings, const SyncProgress &progress = {});

    // The same two jobs on the job thread. False (and nothing started) while
    // another job runs. Progress arrives as progress() signals in the order
    // the job makes it; then the new collection is in place and loaded() or
    // synced() is emitted, on this object's thread.
    bool startLoad(bool autoScan, const QString &lastMountedFile);
    bool startSync(const tSettings &settings);
    // Waits until no job runs (the exit path). A job that is cut short by
    // the end of the program leaves the database and the snapshot as a run
    // killed at that point does: the old pair, or the new database with the
    // old snapshot (whose next sync reads the changes again).
    void waitForJob();
    // Asks the running sync to stop (the exit path): it stops before it
    // stores anything, or, past that, after the snapshot, and the collection
    // in front stays as it was. A load runs to its end (it is short).
    void cancelJob();

    // Marker toggles of one title; the database is stored at once.
    MarkerResult toggleWatched(qint32 titleIndex);
    MarkerResult toggleWatchList(qint32 titleIndex);

    // Stores the collection in the background (the newest request wins).
    void store();
    // Blocks until every requested write has finished.
    void waitForStored();

    // The out-of-sync titles report over every title that `filter`'s sort
    // would show with all filters cleared.
    Result<> writeOutofSyncReport(const ViewFilter &filter);

    LocalDatabaseWriter &writer() { return *m_writer; }
    ArtCache &artCache();

    // Tests: replace the collection as if it had been loaded.
    void setTitles(const tTitles &titles, bool trusted);

signals:
    void busyChanged(bool busy);
    // One change of the processing labels of the job running on the job thread.
    void progress(const JobProgress &change);
    void loaded(const LoadResult &result);
    void synced(const Collection::SyncOutcome &outcome);
    // A background write failed: `error` names the file and the reason.
    void storeFailed(const QString &error);
    // The titles were replaced or changed.
    void changed();

private:
    class JobGuard;
    void beginJob(Job job);
    void endJob();
    // The job itself, on whatever thread runs it.
    static LoadResult loadJob(const QString &appPath, const QString &progVersion, bool autoScan,
                              const QString &lastMountedFile, const LoadProgress &progress);
    SyncOutcome syncJob(tTitles &titles, bool trusted, tSettings &settings, const SyncProgress &progress);
    void takeLoaded(LoadResult &result);
    MarkerResult toggle(qint32 titleIndex, MarkerResult (*toggle)(tTitle &));

    QString m_appPath;
    QString m_progVersion;
    ProgramFolderLock m_lock;
    tTitles m_titles;
    ViewListIndex m_index;
    QThreadPool m_indexWorker; // prepares each new index
    bool m_trusted = false;
    Job m_job = Job::None;
    std::unique_ptr<LocalDatabaseWriter> m_writer;
    std::unique_ptr<ArtCache> m_artCache; // outlives a run: its scan may still be going
    // One job at a time, on a thread of its own (the shared pool stays free
    // for cover composition).
    QThreadPool m_jobThread;
    QFuture<void> m_runningJob;
    std::atomic_bool m_cancel{false};
};
Q_DECLARE_METATYPE(Collection::SyncOutcome)
Q_DECLARE_METATYPE(LoadResult)

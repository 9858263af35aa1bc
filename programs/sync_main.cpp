// cinevue-sync [FOLDER]: one SmartSync run without a screen. FOLDER (default:
// the current folder) is the program folder: Cinevue.cfg, CinevueDB.xml,
// CVB_SmartSync.bin, Cache and Logs live there. It does what the program's
// start-up and exit do: read the configuration, load the database, sync the
// monitored folders, store the database and write the out-of-sync report.
//
// One program writes a program folder at a time. When the window of FOLDER
// runs, the run is handed to it (it syncs as if its sync icon were chosen)
// and this program prints the window's result; when another cinevue-sync
// runs, this one waits for it (at most --wait seconds, 600 by default).
//
// Exit codes: 0 done; 1 done, but a file could not be read or written, or
// no folder is monitored; 2 the folder or the configuration cannot be used;
// 3 another program kept the folder for longer than the wait.

#include "app/collection.h"
#include "app/singleinstance.h"
#include "app/syncreport.h"
#include "model/config.h"
#include "model/localdatabase.h"
#include "platform/paths.h"
#include "sync/syncrun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <unistd.h>

namespace {

void printErr(const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), stderr);
    std::fflush(stderr);
}

// Progress on the terminal: one line rewritten in place on a terminal, a
// line every few seconds otherwise (a log file of a timer job).
class Progress
{
public:
    Progress() : m_tty(isatty(fileno(stderr))) { m_clock.start(); }
    void show(const QString &text, bool force = false)
    {
        const qint64 now = m_clock.elapsed();
        if (!force && now - m_lastShown < (m_tty ? 100 : 5000))
            return;
        m_lastShown = now;
        const QString line = u"[%1 s] "_qs.arg(double(now) / 1000.0, 0, 'f', 1) + text;
        if (m_tty)
            std::fprintf(stderr, "\r\033[K%s", qPrintable(line));
        else
            std::fprintf(stderr, "%s\n", qPrintable(line));
        std::fflush(stderr);
    }
    void done()
    {
        if (m_tty)
            std::fputs("\n", stderr);
    }
    double seconds() const { return double(m_clock.elapsed()) / 1000.0; }

private:
    bool m_tty;
    QElapsedTimer m_clock;
    qint64 m_lastShown = -1000000;
};

void printOut(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Takes the program folder for this run: -1 when this program may go on
// and sync, else the exit code (the window ran the sync, or nobody gave
// the folder up in time).
int takeFolder(Collection &collection, const QString &appPath, int waitSeconds)
{
    QString error;
    QElapsedTimer waited;
    waited.start();
    bool told = false;
    for (;;) {
        switch (collection.lockFolder(&error)) {
        case ProgramFolderLock::Outcome::Locked:
            if (told)
                printErr(u"cinevue-sync: the folder is free after %1 s"_qs.arg(waited.elapsed() / 1000));
            return -1;
        case ProgramFolderLock::Outcome::Failed:
            printErr(u"cinevue-sync: "_qs + error);
            return 2;
        case ProgramFolderLock::Outcome::HeldElsewhere:
            break;
        }
        // The window of this folder runs the sync itself.
        SingleInstance window(appPath);
        Progress progress;
        const SingleInstance::HandOver handed = window.handOverSync([&](const QString &kind, const QString &text) {
            if (kind == u"progress")
                progress.show(text);
            else if (kind == u"out") {
                progress.done();
                printOut(text);
            } else if (kind == u"err")
                printErr(text);
        });
        if (handed.state == SingleInstance::HandOver::Finished)
            return handed.exitCode;
        if (handed.state == SingleInstance::HandOver::Lost) {
            progress.done();
            printErr(u"cinevue-sync: the Cinevue window of \"%1\" ended or stopped answering before the sync "
                     "finished"_qs.arg(appPath));
            return 1;
        }
        // Another cinevue-sync: it is waited for.
        if (waited.elapsed() >= qint64(waitSeconds) * 1000) {
            printErr(u"cinevue-sync: gave up after %1 s: %2; try again later"_qs.arg(waitSeconds).arg(error));
            return 3;
        }
        if (!told) {
            printErr(u"cinevue-sync: waiting (at most %1 s): %2"_qs.arg(waitSeconds).arg(error));
            told = true;
        }
        QThread::msleep(200);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int waitSeconds = 600;
    bool usage = false;
    if (args.size() >= 2 && args.first() == u"--wait") {
        bool ok = false;
        waitSeconds = args.at(1).toInt(&ok);
        usage = !ok || waitSeconds < 0;
        args = args.mid(2);
    }
    if (usage || args.size() > 1 || (args.size() == 1 && (args.first() == u"-h" || args.first() == u"--help"))) {
        printErr(u"usage: cinevue-sync [--wait SECONDS] [FOLDER]\n"
                 "  Runs one SmartSync with FOLDER (default: the current folder) as the program folder.\n"
                 "  When the Cinevue window of FOLDER runs, it runs the sync; when another cinevue-sync\n"
                 "  does, this one waits for it at most SECONDS (600)."_qs);
        return usage || args.size() > 1 ? 2 : 0;
    }
    const QString folder = QFileInfo(args.isEmpty() ? QDir::currentPath() : args.first()).absoluteFilePath();
    if (!QFileInfo(folder).isDir()) {
        printErr(u"cinevue-sync: \"%1\" is not a folder"_qs.arg(folder));
        return 2;
    }
    const QString appPath = WithTrailingSeparator(folder);
    if (const Result<> made = MakeWorkingDirectory(appPath); !made) {
        printErr(u"cinevue-sync: "_qs + made.error());
        return 2;
    }
    QString error;
    QDir().mkpath(LogsPath(appPath));

    // The folder is this program's before its configuration and database
    // are read: what a writer before it leaves is what this run starts from.
    Collection collection(appPath, ProgVersion());
    if (const int code = takeFolder(collection, appPath, waitSeconds); code >= 0)
        return code;

    const QString configPath = appPath + u"Cinevue.cfg"_qs;
    const bool hadConfig = QFileInfo::exists(configPath);
    if (hadConfig && !QFileInfo(configPath).isFile()) {
        printErr(u"cinevue-sync: \"%1\" is not a configuration file"_qs.arg(configPath));
        return 2;
    }
    tSettings settings = LoadConfig(appPath, {}, &error);
    if (!error.isEmpty()) {
        printErr(u"cinevue-sync: cannot use the configuration: "_qs + error);
        return 2;
    }
    if (settings.Folders.isEmpty()) {
        printErr(hadConfig ? u"cinevue-sync: \"%1\" lists no monitored folder (ScanFolder=...); nothing to sync"_qs.arg(configPath)
                           : u"cinevue-sync: no configuration was found; \"%1\" was written with the defaults. "
                             "Add ScanFolder=... lines to it and run again"_qs.arg(configPath));
        return 1;
    }

    Progress progress;
    QString loadError;
    if (settings.LocalDB && QFileInfo::exists(DatabaseFilePath(appPath))) {
        progress.show(u"Loading CinevueDB.xml"_qs, true);
        const LoadResult loaded = collection.load(settings.AutoScan, LastMountedFile());
        // Everything the database holds comes from the folders and their
        // marker files, so a database that cannot be read is rebuilt by a
        // full refresh (the window does the same); the run still ends with
        // an error so that the damage is noticed.
        if (loaded.status == LoadResult::Error) {
            progress.done();
            printErr(u"cinevue-sync: cannot read the local database: "_qs + loaded.error + u"; all folders are read again"_qs);
            loadError = u"the local database could not be read: "_qs + loaded.error;
        }
        if (loaded.status == LoadResult::Rejected)
            printErr(u"cinevue-sync: the local database is from an older version; all folders are read again"_qs);
    }

    SyncProgress report;
    report.scanState = [&](const QList<tScannedFolders> &folders, const QList<bool> &done) {
        QStringList parts;
        for (qsizetype k = 0; k < folders.size(); ++k)
            parts << (done.value(k) ? u"[done] "_qs : u"[scanning] "_qs) + folders.at(k).Folder;
        progress.show(u"Scanning: "_qs + parts.join(u"  "_qs));
    };
    report.adding = [&](int done, int total) {
        progress.show(u"Importing: %1 of %2 changed directories, %3 titles"_qs.arg(done).arg(total)
                          .arg(collection.titles().Title.size()),
                      done == total);
    };
    const Collection::SyncOutcome outcome = collection.sync(settings, report);
    if (!outcome.lockError.isEmpty()) {
        progress.done();
        printErr(u"cinevue-sync: "_qs + outcome.lockError);
        return 3;
    }
    const SyncRunResult &result = outcome.run;
    progress.show(u"Storing CinevueDB.xml"_qs, true);
    collection.waitForStored();

    const tTitles &titles = collection.titles();
    QStringList fileErrors = result.fileErrors;
    if (!loadError.isEmpty())
        fileErrors.prepend(loadError);
    if (const Result<> report = collection.writeOutofSyncReport(startViewFilter(settings)); !report)
        fileErrors << report.error();
    progress.done();

    const SyncReport summary = MakeSyncReport(result, titles.Title.size(), progress.seconds(), fileErrors);
    for (const QString &line : summary.out)
        printOut(line);
    for (const QString &line : summary.err)
        printErr(line);
    return summary.exitCode;
}

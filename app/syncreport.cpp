/*
 * Turns a sync run's result into its report: one summary line on out, the error log and the file
 * errors on err, and an exit code that only the file errors decide.
 */
#include "app/syncreport.h"

SyncReport MakeSyncReport(const SyncRunResult &result, qsizetype titles, double seconds,
                          const QStringList &fileErrors)
{
    SyncReport report;
    // %9 is " (full refresh)" or empty; seconds show one decimal, so 12.34 prints "12.3 s".
    report.out << u"%1 titles, %2 directories, %3 changed directories imported, %4 discs and %5 titles "
                  "removed, %6 placeholders, %7 lines in the sync error log, %8 s%9"_qs.arg(titles)
                      .arg(result.directories)
                      .arg(result.imported)
                      .arg(result.removedDiscs)
                      .arg(result.removedTitles)
                      .arg(result.placeholders)
                      .arg(result.errorLog.size())
                      .arg(seconds, 0, 'f', 1)
                      .arg(result.fullRefresh ? u" (full refresh)"_qs : QString());
    for (const QString &line : result.errorLog)
        report.err << u"  "_qs + line;
    for (const QString &e : fileErrors)
        report.err << u"cinevue-sync: "_qs + e;
    report.exitCode = fileErrors.isEmpty() ? 0 : 1;
    return report;
}

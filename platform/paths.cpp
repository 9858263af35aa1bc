/*
 * Works out the program's own folder and the paths below it, and turns stored relative names
 * written with backslashes into paths that can be opened. ResolveAppPath picks the folder,
 * MakeWorkingDirectory then creates it and makes it current, and CachePath, SmartSyncFile and
 * LogsPath append fixed names to it. The builders go through WithTrailingSeparator, so a folder
 * given with or without a trailing separator yields the same path.
 */
#include "platform/paths.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

namespace {

// This is the platform's own separator, used only when appending; WithoutTrailingSeparators and
// LastPathComponent accept both '/' and '\' on every platform.
const QChar kSeparator = QDir::separator();

bool isSeparator(QChar c)
{
#ifdef Q_OS_WIN
    return c == u'\\' || c == u'/';
#else
    return c == u'/';
#endif
}

// Whether a file can actually be created in `dir`. Permission bits alone say
// too little (read-only mounts, ACLs, a superuser that ignores them).
bool canCreateFilesIn(const QString &dir)
{
    if (dir.isEmpty() || !QFileInfo(dir).isDir())
        return false;
    // QTemporaryFile fills in the XXXXXX part and by default removes the probe when it goes out of
    // scope, so a successful check leaves nothing behind.
    QTemporaryFile probe(WithTrailingSeparator(dir) + u".cinevue-probe-XXXXXX"_qs);
    return probe.open();
}

// An executable in the bin folder of an installation prefix (/usr/bin,
// /usr/local/bin, ~/.local/bin: a "bin" folder beside "share") shares that
// folder with other programs; the superuser could write there, but the
// collection's files do not belong in it.
bool isInstalledProgramFolder(const QString &dir)
{
    const QFileInfo info(QDir::cleanPath(QDir::fromNativeSeparators(dir)));
    // cleanPath drops a trailing slash, so "/usr/bin/" still gives the name "bin", and the test
    // then requires "/usr/share" to be a folder.
    return info.fileName() == u"bin"_qs && QFileInfo(info.dir().filePath(u"share"_qs)).isDir();
}

} // namespace

QString NativePath(const QString &path)
{
#ifdef Q_OS_WIN
    return path;
#else
    QString p = path;
    // A backslash inside a Linux file name is turned into a separator as well.
    p.replace(u'\\', u'/');
    return p;
#endif
}

QString JoinNative(const QString &directory, const QString &relative)
{
    QString rel = NativePath(relative);
    if (directory.isEmpty())
        return rel;
    // Leading separators of the relative part are dropped, so on Linux ("/films/",
    // "\VIDEO_TS\a.jpg") gives "/films/VIDEO_TS/a.jpg" rather than a doubled slash.
    qsizetype skip = 0;
    while (skip < rel.size() && isSeparator(rel.at(skip)))
        ++skip;
    return WithTrailingSeparator(directory) + rel.mid(skip);
}

QString WithTrailingSeparator(const QString &path)
{
    if (path.isEmpty())
        return path;
    qsizetype end = path.size();
    // Stopping at one character keeps a root: "/a//" becomes "/a/", while "///" becomes "/".
    while (end > 1 && isSeparator(path.at(end - 1)))
        --end;
    if (end == 1 && isSeparator(path.at(0)))
        return path.left(1); // the root folder
    return path.left(end) + kSeparator;
}

QString ResolveAppPath(const QString &home, const QString &executableDir)
{
    // The folder is not checked here; MakeWorkingDirectory creates it if needed.
    if (!home.isEmpty())
        return WithTrailingSeparator(home);
    // The bin-folder test comes first, so no probe file is ever created in such a folder.
    if (!isInstalledProgramFolder(executableDir) && canCreateFilesIn(executableDir))
        return WithTrailingSeparator(executableDir);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + u"/Cinevue"_qs;
    // A failed mkpath is not reported here; it shows up when MakeWorkingDirectory tries to create
    // the same folder.
    QDir().mkpath(data);
    return WithTrailingSeparator(QDir::toNativeSeparators(data));
}

QString ResolveAppPath()
{
    return ResolveAppPath(qEnvironmentVariable("CINEVUE_HOME"),
                          QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

Result<> MakeWorkingDirectory(const QString &appPath)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(appPath))
        return ResultError(u"Could not create the folder %1"_qs.arg(appPath));
    if (!QDir::setCurrent(appPath))
        return ResultError(u"Could not change to the folder %1"_qs.arg(appPath));
    return ResultOk;
}

QString CachePath(const QString &appPath) { return WithTrailingSeparator(appPath) + u"Cache"_qs + kSeparator; }

QString SmartSyncFile(const QString &appPath) { return WithTrailingSeparator(appPath) + u"CVB_SmartSync.bin"_qs; }

QString LogsPath(const QString &appPath) { return WithTrailingSeparator(appPath) + u"Logs"_qs + kSeparator; }

QString WithoutTrailingSeparators(const QString &path)
{
    QString p = path;
    // The size check keeps a lone "/" or "\" as it is.
    while (p.size() > 1 && (p.endsWith(u'/') || p.endsWith(u'\\')))
        p.chop(1);
    return p;
}

QString LastPathComponent(const QString &path)
{
    const QString p = WithoutTrailingSeparators(path);
    // The later of the two separators wins, and -1 means there is none: "D:\Films\Alien\" gives
    // "Alien".
    const qsizetype cut = std::max(p.lastIndexOf(u'/'), p.lastIndexOf(u'\\'));
    return cut < 0 ? p : p.mid(cut + 1);
}

QString FindBundledProgram(const QString &name)
{
    const QFileInfo beside(QDir(QCoreApplication::applicationDirPath()), name);
    return beside.isFile() && beside.isExecutable() ? QDir::toNativeSeparators(beside.absoluteFilePath()) : QString();
}

/*
 * Helps tests that run Cinevue on a real X display. The helpers start a window manager and wait
 * until it manages the screen, and they write Cinevue's configuration and an environment that
 * keeps its files in a scratch home. Others wait until the screen stops changing, count sampled
 * colours, build a two-title media collection, and write a shell script that stands in for a
 * desktop player. The helpers share no state: each takes the paths, processes or display it works
 * on as arguments.
 */
#include "tests/realdisplay.h"

#include "tests/xdisplay.h"
#include "tools/mmtreegen.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QThread>

#include <algorithm>

// Returns false with *error set when the manager fails to start, exits, or never manages the
// screen.
bool StartWindowManager(XClientProcess &wm, const QString &program, const QString &display, QString *error)
{
    QStringList arguments;
    // matchbox is told to draw no title bars.
    if (program.contains(u"matchbox"_qs))
        arguments = {u"-use_titlebar"_qs, u"no"_qs};
    if (!wm.start(program, arguments, QProcessEnvironment::systemEnvironment(), display, error))
        return false;
    // A manager that follows the desktop conventions names its check window
    // on the root window once it manages the screen.
    QElapsedTimer clock;
    clock.start();
    // Polls for up to 10 s; each xprop run gets up to 5 s, and tries are 50 ms apart.
    while (clock.elapsed() < 10000) {
        QProcess p;
        p.start(u"xprop"_qs, {u"-display"_qs, display, u"-root"_qs, u"_NET_SUPPORTING_WM_CHECK"_qs});
        if (p.waitForFinished(5000) && p.readAllStandardOutput().contains("window id"))
            return true;
        // A manager that has exited will never set the property, so its output is reported at once
        // instead of waiting out the 10 s.
        if (!wm.isRunning()) {
            *error = program + u" ended: "_qs + wm.output();
            return false;
        }
        QThread::msleep(50);
    }
    *error = program + u" does not manage the screen"_qs;
    return false;
}

// Writes Cinevue.cfg into home with CRLF line ends: the header line, ScanFolder set to the
// collection's absolute path with a trailing slash, then each given line as is. *error is set only
// when the file cannot be opened; a failed write just returns false.
bool WriteCinevueConfig(const QString &home, const QString &collection, const QStringList &lines, QString *error)
{
    QFile config(QDir(home).filePath(u"Cinevue.cfg"_qs));
    if (!config.open(QIODevice::WriteOnly)) {
        *error = config.errorString();
        return false;
    }
    QString text = u"[Cinevue Configuration Settings v.1]\r\nScanFolder="_qs + QDir(collection).absolutePath()
                   + u"/\r\n"_qs;
    for (const QString &line : lines)
        text += line + u"\r\n"_qs;
    return config.write(text.toUtf8()) > 0;
}

// Points HOME, CINEVUE_HOME and XDG_RUNTIME_DIR at the scratch home so Cinevue's files land there.
// It forces the xcb platform so Cinevue uses the X display, directs the session bus to a path
// named no-bus inside home, and sets CINEVUE_UPDATE_URL to an empty value.
QProcessEnvironment CinevueEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    env.insert(u"CINEVUE_HOME"_qs, home);
    env.insert(u"HOME"_qs, home);
    env.insert(u"XDG_RUNTIME_DIR"_qs, home);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_qs, u"unix:path="_qs + QDir(home).filePath(u"no-bus"_qs));
    env.insert(u"CINEVUE_UPDATE_URL"_qs, QString());
    return env;
}

// Grabs the screen every 50 ms, and any pixel changedPixels reports against the last grab restarts
// the still timer. Returns true once stillMs pass with no change, and false when timeoutMs runs
// out first. The still timer starts with the first grab, so a screen that is already still counts
// from the start.
bool WaitForStillScreen(XDisplay &display, int stillMs, int timeoutMs)
{
    QElapsedTimer clock, still;
    clock.start();
    still.start();
    QImage last = display.grab();
    while (clock.elapsed() < timeoutMs) {
        QThread::msleep(50);
        const QImage now = display.grab();
        if (XDisplay::changedPixels(last, now, 4) > 0) {
            last = now;
            still.restart();
        } else if (still.elapsed() >= stillMs) {
            return true;
        }
    }
    return false;
}

// Counts distinct RGB colours, alpha masked off, over every 7th pixel in both directions: a
// 700x700 image gives 100x100 samples. Sampling stops adding once 1000 colours are found, so the
// result is at most 1000.
int ColoursIn(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width() && colours.size() < 1000; x += 7)
            colours.insert(image.pixel(x, y) & 0xffffff);
    return int(colours.size());
}

// On the first failure, returns the collection with error set. Otherwise mkvIndex and dvdIndex
// give the two titles' positions in case-insensitive title order.
MediaCollection MakeMediaCollection(const QString &root, const QString &buildDir)
{
    Q_UNUSED(buildDir);
    MediaCollection made;
    // All three tools must be present before anything is generated.
    for (const QString &tool : {u"ffmpeg"_qs, u"dvdauthor"_qs, u"genisoimage"_qs}) {
        if (QStandardPaths::findExecutable(tool).isEmpty()) {
            made.error = tool + u" is not installed (scripts/deps installs it)"_qs;
            return made;
        }
    }
    // One plain title of each kind, named apart in their first letter so
    // that every collation puts them in the same order; a few seeds are
    // tried until a tree has both.
    const auto pick = [](const MMTreeResult &tree, MMTitleKind kind, const QChar avoid) -> const MMTitleDir * {
        for (const MMTitleDir &t : tree.titles)
            if (t.kind == kind && t.readable && t.parentId.isEmpty() && !t.title.startsWith(u"The "_qs)
                && !t.title.isEmpty() && t.title.at(0).toCaseFolded() != avoid)
                return &t;
        return nullptr;
    };
    MMTreeResult tree;
    const MMTitleDir *mkv = nullptr, *dvd = nullptr;
    // Each seed wipes root and generates 40 titles; the loop stops at the first tree with both
    // titles or after seed 40. mkv and dvd point into tree.titles and are set again after each
    // generation, so they always refer to the current tree.
    for (quint32 seed = 1; seed <= 40 && !(mkv && dvd); ++seed) {
        QDir(root).removeRecursively();
        MMTreeOptions gen;
        gen.root = root;
        gen.titles = 40;
        gen.seed = seed;
        tree = GenerateMyMoviesTree(gen);
        if (!tree.ok) {
            made.error = tree.error;
            return made;
        }
        mkv = pick(tree, MMTitleKind::MKVFile, QChar());
        dvd = mkv ? pick(tree, MMTitleKind::DVDFolder, mkv->title.at(0).toCaseFolded()) : nullptr;
    }
    if (!mkv || !dvd) {
        made.error = u"no generated tree has plain MKV and DVD titles"_qs;
        return made;
    }
    const QStringList keep{mkv->directory, dvd->directory};
    // True for a kept folder and for any folder above one: with /r/A/B kept, /r/A matches because
    // /r/A/B starts with /r/A/, while /r/AB does not.
    const auto isKeptOrAbove = [&](const QString &dir) {
        return std::any_of(keep.begin(), keep.end(), [&](const QString &k) {
            return k == dir || k.startsWith(dir + u'/');
        });
    };
    // A title's folder is that of its first disc; the other discs, its
    // files and the folders left empty go as well.
    const auto remove = [](const QString &path) {
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    };
    // Every other title loses its media, XML files, images, markers and folder; folders above a
    // kept title stay.
    for (const MMTitleDir &t : tree.titles) {
        if (isKeptOrAbove(t.directory))
            continue;
        for (const QStringList &paths : {t.media, t.xmlFiles, t.images, t.markers})
            for (const QString &path : paths)
                remove(path);
        remove(t.directory);
    }
    // Extras folders go the same way unless they are, or hold, a kept folder.
    for (const QString &dir : tree.extrasDirs)
        if (!isKeptOrAbove(dir))
            remove(dir);
    QStringList folders;
    QDirIterator walk(root, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext())
        folders << walk.next();
    // Longest paths come first, so each child folder is tried before its parent, and the parent
    // may then be empty.
    std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &folder : std::as_const(folders))
        QDir().rmdir(folder); // only when empty

    QProcess media;
    media.setProcessChannelMode(QProcess::MergedChannels);
    // Runs scripts/demo-media from the source tree named by CINEVUE_SOURCE_DIR on the trimmed
    // root; it gets 2 minutes and must exit normally with code 0.
    media.start(qEnvironmentVariable("CINEVUE_SOURCE_DIR") + u"/scripts/demo-media"_qs, {root});
    if (!media.waitForFinished(120000) || media.exitStatus() != QProcess::NormalExit || media.exitCode() != 0) {
        made.error = u"scripts/demo-media failed: "_qs + QString::fromLocal8Bit(media.readAll());
        return made;
    }
    // Example: mkv Alien and dvd Heat compare below zero, so the MKV is index 0 and the DVD index
    // 1.
    const bool mkvFirst = mkv->title.compare(dvd->title, Qt::CaseInsensitive) < 0;
    made.mkvIndex = mkvFirst ? 0 : 1;
    made.dvdIndex = mkvFirst ? 1 : 0;
    return made;
}

// Writes a shell script that starts titledWindow with the title and --take-focus in the
// background, waits the given seconds, kills it and exits 0. Returns false when the file cannot be
// opened or cannot be made executable for owner, group and others.
bool WriteStandInOpener(const QString &path, const QString &titledWindow, const QString &title, int seconds)
{
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return false;
    script.write(u"#!/bin/sh\n"
                 "# Shows a plain window that takes the keyboard for a moment and ends, as a\n"
                 "# desktop player that is closed.\n"
                 "'%1' '%2' --take-focus >/dev/null 2>&1 &\n"
                 "shown=$!\n"
                 "sleep %3\n"
                 "kill $shown\n"
                 "wait $shown\n"
                 "exit 0\n"_qs.arg(titledWindow, title)
                     .arg(seconds)
                     .toUtf8());
    // Closed before the permission change, so the whole script is written out first.
    script.close();
    return script.setPermissions(script.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                 | QFileDevice::ExeOther);
}

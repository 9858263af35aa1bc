// What the user sees: the real cinevue on an X server (Xvfb, software
// rendering), keys sent through XTEST from this process (no tool starts per
// key), and the time from the key to the frame that shows the change on the
// X server (DAMAGE reports the frame; a grab of the screen confirms the
// change). At 1920 x 1080 and 3840 x 2160: a carousel step, opening the
// fan-art view, opening a person's title grid, and start-up with 10,000
// titles (see benchsize.h) to the first frame and to the carousel.
//
// The floor beside each figure is a window that does nothing but draw one
// full-screen picture per key through the same path.

#include "bench/benchdatabase.h"
#include "bench/benchsize.h"
#include "tests/realdisplay.h"
#include "tests/xdisplay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>

#include <functional>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Figures {
    std::vector<double> ms;
    int missed = 0;
    double median() const { return quantile(0.5); }
    double quantile(double q) const
    {
        if (ms.empty())
            return -1;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
    }
    double worst() const { return ms.empty() ? -1 : *std::max_element(ms.begin(), ms.end()); }
};

QRect scaled(const QRect &design, QSize screen)
{
    const qreal fx = qreal(screen.width()) / 1920, fy = qreal(screen.height()) / 1080;
    return QRect(qRound(design.x() * fx), qRound(design.y() * fy), qRound(design.width() * fx),
                 qRound(design.height() * fy));
}

// One press of `key`, timed to the frame that changes `area`.
std::optional<double> keyToFrame(XDisplay &x, const QString &key, const QRect &area, int minChanged)
{
    x.drainDamage();
    const QImage before = x.grab(area);
    QElapsedTimer since;
    since.start();
    x.key(key);
    return x.waitForChange(before, area, since, 5000, minChanged);
}

void press(XDisplay &x, const QString &key)
{
    x.key(key);
    WaitForStillScreen(x, 250, 10000);
}

void report(const char *name, const std::string &size, const Figures &f, const char *target)
{
    std::printf("BENCH realdisplay_%s_%s: %.1f ms median, p90 %.1f, worst %.1f of %zu%s (%s)\n", name, size.c_str(),
                f.median(), f.quantile(0.9), f.worst(), f.ms.size(),
                f.missed ? qPrintable(u", %1 without a change"_qs.arg(f.missed)) : "", target);
}

Figures repeat(int rounds, const std::function<std::optional<double>()> &measure, const std::function<void()> &between)
{
    Figures f;
    for (int i = 0; i < rounds; ++i) {
        if (const std::optional<double> ms = measure())
            f.ms.push_back(*ms);
        else
            ++f.missed;
        between();
    }
    return f;
}

bool runSize(const QString &cinevue, const QString &floorWindow, const QString &database, QSize size)
{
    const std::string tag = size.height() >= 2160 ? "2160p" : "1080p";
    const bool uhd = size.height() >= 2160;
    XServerProcess server;
    QString error;
    if (!server.startXvfb(size.width(), size.height(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    XDisplay x;
    if (!x.open(server.display(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    const QRect screen(QPoint(0, 0), size);
    const int fullChange = size.width() * size.height() / 16 / 8; // an eighth of the samples

    // The floor: a window that only draws one picture per key.
    {
        XClientProcess floor;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
        if (!floor.start(floorWindow, {}, env, server.display(), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
        const quint32 window = x.waitForWindow(u"Cinevue floor window"_qs, 20000);
        WaitForStillScreen(x, 300, 10000);
        x.watchDamage(window);
        const Figures f = repeat(20, [&] { return keyToFrame(x, u"Right"_qs, screen, fullChange); },
                                 [&] { QThread::msleep(50); });
        report("floor_full_frame", tag, f, "a window that only draws one full-screen picture");
    }

    QTemporaryDir home;
    QTemporaryDir collection; // monitored but not synced at start: the database is what shows
    if (!WriteCinevueConfig(home.path(), collection.path(),
                            {u"AutoScan=False"_qs, u"ScreenSaver=False"_qs, u"ShowHelp=False"_qs}, &error)
        || !QFile::copy(database, DatabaseFilePath(home.path()))) {
        std::fprintf(stderr, "no program folder: %s\n", qPrintable(error));
        return false;
    }
    XClientProcess app;
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (!app.start(cinevue, {}, CinevueEnvironment(home.path()), server.display(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    // Start-up: the first frame that is not black, then the carousel.
    quint32 window = 0;
    double firstFrame = -1, carousel = -1;
    QImage firstCovers;
    const QRect covers = scaled(QRect(0, 150, 1920, 740), size);
    while (sinceStart.elapsed() < 60000 && carousel < 0 && app.isRunning()) {
        if (!window) {
            window = x.findWindow(u"Cinevue"_qs);
            if (window)
                x.watchDamage(window);
            else
                QThread::msleep(2);
            continue;
        }
        x.waitForDamage(20);
        const double at = double(sinceStart.nsecsElapsed()) / 1e6;
        if (firstFrame < 0) {
            // The backdrop and the icon bar: a picture, not black.
            firstCovers = x.grab(covers);
            if (ColoursIn(x.grab(QRect(0, 0, size.width(), size.height() / 6))) > 8)
                firstFrame = at;
        } else if (XDisplay::changedPixels(firstCovers, x.grab(covers), 8) > covers.width() * covers.height() / 64 / 10) {
            carousel = at;
        }
    }
    std::printf("BENCH %s: %.0f ms (target <= 300 ms, never a black screen; the carousel at %.0f ms)\n",
                BenchSized("realdisplay_startup_first_frame_" + tag).c_str(), firstFrame, carousel);
    if (carousel < 0) {
        std::fprintf(stderr, "no carousel: %s\n", qPrintable(app.output()));
        return false;
    }
    WaitForStillScreen(x, 500, 20000);

    const Figures step = repeat(20, [&] { return keyToFrame(x, u"Right"_qs, covers, 200); },
                                [&] { WaitForStillScreen(x, 150, 5000); });
    report("carousel_step", tag, step, uhd ? "target <= 66 ms" : "target <= 33 ms");

    const Figures fanArt = repeat(6, [&] { return keyToFrame(x, u"Return"_qs, screen, fullChange); },
                                  [&] {
                                      WaitForStillScreen(x, 200, 10000);
                                      press(x, u"BackSpace"_qs);
                                      press(x, u"Right"_qs);
                                  });
    report("fanart_open", tag, fanArt, "target <= 100 ms");

    // A person's titles: the fan-art view's cast + crew page, its first
    // actor, Enter.
    const Figures grid = repeat(4,
                                [&] {
                                    press(x, u"Return"_qs);
                                    press(x, u"Right"_qs);
                                    press(x, u"Right"_qs);
                                    press(x, u"Down"_qs);
                                    return keyToFrame(x, u"Return"_qs, screen, fullChange);
                                },
                                [&] {
                                    WaitForStillScreen(x, 200, 20000);
                                    press(x, u"BackSpace"_qs);
                                    press(x, u"BackSpace"_qs);
                                    press(x, u"Right"_qs);
                                });
    report("person_grid_open", tag, grid, "before: 1.1-1.4 s");
    if (!app.isRunning())
        std::fprintf(stderr, "cinevue ended: %s\n", qPrintable(app.output()));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // This process only reads pictures; the programs it starts draw on the X server.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (QStandardPaths::findExecutable(u"Xvfb"_qs).isEmpty()) {
        std::printf("BENCH realdisplay: skipped (Xvfb is not installed)\n");
        return 0;
    }
    const QString top = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(u".."_qs);
    const QString cinevue = QDir(top).absoluteFilePath(u"cinevue"_qs);
    const QString floorWindow = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(u"cv_floorwindow"_qs);
    QString error;
    const QString database = cachedDatabase(BenchTitles(), &error);
    if (database.isEmpty()) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(error));
        return 1;
    }
    bool ok = true;
    for (const QSize size : {QSize(1920, 1080), QSize(3840, 2160)})
        ok = runSize(cinevue, floorWindow, database, size) && ok;
    return ok ? 0 : 1;
}

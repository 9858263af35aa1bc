// The window while it syncs a 10,000-title tree (see benchsize.h) from an
// empty collection, with a key arriving every 5 ms as a held remote button
// sends them: how long a key waits for the event loop (worst and 99th
// percentile), how many turns of the loop took longer than 33 and 100 ms,
// which the screen would show as a stalled frame, and how many frames of an
// animation running meanwhile (one due every 16 ms, the surface rendered for
// each) came out later than 16.7 ms after they were due. The tree is the one bench_sync
// writes (/tmp/cinevue-bench-tree), made here when missing. With BENCH_GAPS
// set, every turn over 40 ms is printed with the labels shown at the time, to
// find the step that holds the loop.

#include "bench/benchsize.h"
#include "bench/benchtree.h"
#include "app/collection.h"
#include "model/config.h"
#include "ui/app/tform1.h"
#include "ui/messages.h"
#include "ui/scene.h"

#include <QApplication>
#include <QPainter>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// Times from posting a key to its delivery, and the longest waits between
// turns of the event loop.
class KeyClock : public QObject
{
public:
    QElapsedTimer clock;
    QHash<quint32, qint64> postedAt;
    QList<qint64> latencies;

    KeyClock() { clock.start(); }

    void post(QObject *window, quint32 sequence)
    {
        postedAt.insert(sequence, clock.nsecsElapsed());
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, sequence, 0, 0));
        QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, sequence, 0, 0));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto it = postedAt.constFind(static_cast<QKeyEvent *>(event)->nativeScanCode());
            if (it != postedAt.cend())
                latencies.append(clock.nsecsElapsed() - it.value());
        }
        return false;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    messages::SetHeadless(true);
    const int titles = BenchTitles();
    const QString tree = BenchCacheFolder(QStringLiteral("tree"), titles);
    if (!EnsureBenchTree(tree, titles))
        return 1;

    QTemporaryDir home;
    qputenv("CINEVUE_HOME", QFile::encodeName(home.path()));
    tSettings settings;
    settings.Folders.append({tree, false});
    settings.AutoScan = true;
    settings.ScreenSaver = false;
    QString error;
    if (!SaveConfig(settings, home.path(), &error)) {
        std::fprintf(stderr, "bench_syncwindow: %s\n", qUtf8Printable(error));
        return 1;
    }

    TForm1 form;
    KeyClock keys;
    form.installEventFilter(&keys);
    quint32 sequence = 0;
    qint64 worstGapNs = 0;
    int longGaps = 0;
    int gapsOver33 = 0;
    // The animation: a frame due every 16 ms while the sync runs; each is
    // the surface rendered at 1080p, late by what the loop held it back.
    QImage surface(Scene::kWidth, Scene::kHeight, QImage::Format_ARGB32_Premultiplied);
    QElapsedTimer frameClock;
    frameClock.start();
    qint64 nextFrameNs = -1;
    int frames = 0, lateFrames = 0;
    double worstFrameMs = 0;
    QTimer animation;
    animation.setTimerType(Qt::PreciseTimer);
    animation.setInterval(2);
    QObject::connect(&animation, &QTimer::timeout, &form, [&] {
        if (form.collection().job() != Collection::Job::Syncing) {
            nextFrameNs = -1;
            return;
        }
        const qint64 now = frameClock.nsecsElapsed();
        if (nextFrameNs < 0)
            nextFrameNs = now;
        if (now < nextFrameNs)
            return;
        QPainter painter(&surface);
        form.scene().render(&painter, QRectF(0, 0, Scene::kWidth, Scene::kHeight), form.scene().sceneRect());
        painter.end();
        const double ms = double(frameClock.nsecsElapsed() - nextFrameNs) / 1e6;
        ++frames;
        worstFrameMs = std::max(worstFrameMs, ms);
        if (ms > 16.7)
            ++lateFrames;
        nextFrameNs += 16'000'000;
        if (nextFrameNs < frameClock.nsecsElapsed())
            nextFrameNs = frameClock.nsecsElapsed();
    });
    qint64 lastTurn = -1;
    QTimer typist;
    typist.setInterval(5);
    QObject::connect(&typist, &QTimer::timeout, &form, [&] {
        if (form.collection().job() != Collection::Job::Syncing) {
            lastTurn = -1;
            return;
        }
        const qint64 now = keys.clock.nsecsElapsed();
        if (lastTurn >= 0) {
            worstGapNs = std::max(worstGapNs, now - lastTurn);
            if (now - lastTurn > 100'000'000)
                ++longGaps;
            if (now - lastTurn > 33'000'000)
                ++gapsOver33;
            if (qEnvironmentVariableIsSet("BENCH_GAPS") && now - lastTurn > 40'000'000)
                std::fprintf(stderr, "gap %.1f ms before: %s | %s\n", double(now - lastTurn) / 1e6,
                             qUtf8Printable(form.label(u"LabelProcessing"_qs)->text()),
                             qUtf8Printable(form.label(u"LabelProcessingStatus"_qs)->text()));
        }
        lastTurn = now;
        keys.post(&form, ++sequence);
    });
    typist.start();
    QElapsedTimer run;
    run.start();
    form.resize(Scene::kWidth / 2, Scene::kHeight / 2);
    form.show();
    while (!form.isStartupFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    typist.stop();
    QCoreApplication::processEvents();
    const qint64 runMs = run.elapsed();

    QList<qint64> l = keys.latencies;
    std::sort(l.begin(), l.end());
    if (l.isEmpty() || form.Titles.Title.size() < titles / 2) {
        std::fprintf(stderr, "bench_syncwindow: the sync gave %lld titles and %lld keys\n",
                     qlonglong(form.Titles.Title.size()), qlonglong(l.size()));
        return 1;
    }
    const double p99 = double(l.at(qMin(l.size() - 1, l.size() * 99 / 100))) / 1e6;
    std::printf("BENCH %s: %.1f ms worst, %.1f ms p99, %lld of %u keys delivered, start-up with the sync %lld ms\n",
                BenchSized("sync_window_key_latency", titles).c_str(), double(l.last()) / 1e6, p99,
                qlonglong(l.size()), sequence, runMs);
    std::printf("BENCH %s: %d turns of the event loop over 33 ms, %d over 100 ms, worst %.1f ms (target: none over 33 ms)\n",
                BenchSized("sync_window_stalls", titles).c_str(), gapsOver33, longGaps, double(worstGapNs) / 1e6);

    // A second full sync, the animation running through it (no keys).
    QFile::remove(form.SmartSyncFile);
    animation.start();
    form.SyncFolders();
    while (form.collection().isBusy())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    animation.stop();
    std::printf("BENCH %s: %d of %d frames later than 16.7 ms, worst %.1f ms (target 0 on a quiet machine)\n",
                BenchSized("sync_window_frames_over_16.7ms", titles).c_str(), lateFrames, frames, worstFrameMs);

    // Closing the window in the middle of a third full sync: from the close
    // until the window has let go of the job (what the exit path waits for).
    QFile::remove(form.SmartSyncFile);
    form.SyncFolders();
    QElapsedTimer midway;
    midway.start();
    while (form.collection().isBusy() && midway.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const bool wasBusy = form.collection().isBusy();
    QElapsedTimer closing;
    closing.start();
    form.FormDestroy();
    std::printf("BENCH %s: %lld ms from the close to the job's end%s (target <= 2000 ms)\n",
                BenchSized("sync_window_close_during_sync", titles).c_str(), closing.elapsed(),
                wasBusy ? "" : " (the sync had ended before the close)");
    return 0;
}

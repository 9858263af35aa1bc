// The person grid over a 10,000-title collection whose covers are 1000 x 1400
// JPEG files, for a person named by 500 of the titles:
// - finding the person among every title's actors and crew, through the
//   view list's folded texts and, for comparison, name by name;
// - opening the grid (list, 500 cover elements, the covers on screen
//   composed) and the time until every cover has arrived from the worker;
// - holding Right for 5 seconds from the moment the grid opens: a frame is
//   drawn every 17 ms, a key arrives every 33 ms. For each frame, the time
//   the main thread spent on events since the last frame (keys, animation
//   frames, arriving covers) and that plus rendering the surface, on the
//   clock and, as a figure that other programs on the machine do not
//   inflate, in processor time of the main thread.

#include "bench/benchart.h"
#include "bench/benchsize.h"
#include "bench/benchtiming.h"
#include "app/collection.h"
#include "model/config.h"
#include "ui/app/tform1.h"
#include "ui/fanartview.h"
#include "ui/messages.h"
#include "ui/scene.h"
#include "ui/titlegrid.h"
#include "model/viewlist.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGraphicsView>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

const int kTitles = BenchTitles();
constexpr int kPersonEvery = 20; // 500 titles name the person
constexpr int kArtFiles = 64;
constexpr int kFrameIntervalMs = 17;
constexpr int kRepeatMs = 33;
constexpr int kHeldMs = 5000;
constexpr double kFrameMs = 1000.0 / 60;

// The calling thread's processor time: unlike the time on the clock, it
// does not grow while other programs have the processor.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Both clocks at once.
struct Span {
    double wall = 0;
    double cpu = 0;
};

class Stopwatch
{
public:
    Stopwatch() { m_wall.start(); }
    Span elapsed() const { return {double(m_wall.nsecsElapsed()) / 1e6, threadCpuMs() - m_cpu}; }

private:
    QElapsedTimer m_wall;
    double m_cpu = threadCpuMs();
};

// Measures the main thread's time in event handlers, outermost calls only.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        const Stopwatch t;
        const bool result = QApplication::notify(receiver, event);
        const Span spent = t.elapsed();
        m_busy.wall += spent.wall;
        m_busy.cpu += spent.cpu;
        --m_depth;
        return result;
    }
    // Time spent since the last call.
    Span takeBusy() { return std::exchange(m_busy, Span{}); }

private:
    int m_depth = 0;
    Span m_busy;
};

double percentile(std::vector<double> v, double q)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
}

QString name(const char *first, int i)
{
    static const char *const last[] = {"Berg", "Lind", "Moss", "Hale", "Kerr", "Vane", "Rowe", "Pike"};
    return QString::fromLatin1(first) + u' ' + QString::fromLatin1(last[i % 8]) + QString::number(i);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    messages::SetHeadless(true);

    QTemporaryDir home;
    qputenv("CINEVUE_HOME", QFile::encodeName(home.path()));
    tSettings settings;
    settings.ScreenSaver = false;
    settings.ShowClock = false;
    QString error;
    if (!SaveConfig(settings, home.path() + u'/', &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    QStringList folders;
    for (int i = 0; i < kArtFiles; ++i) {
        const QString folder = QDir(home.path()).filePath(u"Movies/Art%1"_qs.arg(i));
        QDir().mkpath(folder);
        writeArt(folder + u"/folder.jpg"_qs, i);
        folders << folder;
    }

    // Twelve actors and a crew of eight per title; every 20th title names
    // the person, as an actor or (every 40th) as its sound engineer.
    const QString person = u"Jon Gridley"_qs;
    tTitles titles;
    titles.Title.reserve(kTitles);
    for (int i = 0; i < kTitles; ++i) {
        tTitle t;
        t.ID = u"T%1"_qs.arg(i, 5, 10, QChar(u'0'));
        t.Title = u"Title %1"_qs.arg(i, 5, 10, QChar(u'0'));
        t.SortTitle = t.Title;
        t.Year = 1950 + i % 70;
        t.Runtime = 80 + i % 90;
        t.Stars = i % 11;
        t.Rated = u"PG13"_qs;
        t.MediaType = mtMovie;
        t.DiscType = tDiscTypes(i % 3);
        t.Directory = folders.at(i % kArtFiles);
        t.ImgFolder = u"folder.jpg"_qs;
        for (int a = 0; a < 12; ++a)
            t.Actors.append({name("Actor", i * 12 + a), u"Role"_qs});
        t.Crew.Director = {name("Director", i)};
        t.Crew.Writer = {name("Writer", i), name("Writer", i + 1)};
        t.Crew.Producer = {name("Producer", i)};
        t.Crew.Cinematography = {name("Camera", i)};
        t.Crew.Editor = {name("Editor", i)};
        t.Crew.Music = {name("Composer", i)};
        t.Crew.Sound = {name("Sound", i)};
        t.Crew.Art = {name("Designer", i)};
        if (i % kPersonEvery == 0) {
            if (i % (2 * kPersonEvery) == 0)
                t.Actors[5].Actor = person;
            else
                t.Crew.Sound = {person};
        }
        titles.Title.append(t);
    }

    // ---- person matching
    const ViewListIndex index(titles);
    qsizetype found = 0;
    const double matchMs = bestMs(10, [&] { found = index.titlesWithPerson(u"jon gridley"_qs).size(); });
    const double plainMs = bestMs(3, [&] {
        qsizetype n = 0;
        for (const tTitle &t : titles.Title)
            n += TitleHasPerson(t, u"jon gridley"_qs);
        Q_UNUSED(n);
    });

    // ---- the window
    TForm1 form;
    form.resize(Scene::kWidth, Scene::kHeight);
    form.show();
    while (!form.isStartupFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    form.collection().setTitles(titles, true);
    form.SortItems();
    // The rest of the view-list index (the folded names the person match
    // reads), which a start makes in the background, is ready before timing.
    form.collection().viewIndex().prepare();
    form.screen<FanArtView>()->OpenFromCarousel();
    while (Element::runningFades() > 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    TitleGrid &grid = *form.screen<TitleGrid>();
    // The frames below are the surface rendered once per tick; the window's
    // own repaint would draw each of them a second time.
    form.ScaledLayout()->viewport()->setUpdatesEnabled(false);

    QImage surface(Scene::kWidth, Scene::kHeight, QImage::Format_ARGB32_Premultiplied);
    const auto renderSurface = [&] {
        surface.fill(Qt::black);
        QPainter painter(&surface);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        form.scene().render(&painter, QRectF(0, 0, Scene::kWidth, Scene::kHeight), form.scene().sceneRect());
    };

    QElapsedTimer opening;
    opening.start();
    grid.OpenPersonTitles(person);
    const double openMs = opening.nsecsElapsed() / 1e6;
    renderSurface();
    const double firstFrameMs = opening.nsecsElapsed() / 1e6;
    const qsizetype listed = grid.entries().size();

    // ---- Right held from the moment the grid is shown
    std::vector<double> busy, frames, busyCpu, framesCpu;
    double allCoversMs = -1;
    QEventLoop loop;
    QTimer display;
    display.setTimerType(Qt::PreciseTimer);
    display.setInterval(kFrameIntervalMs);
    QElapsedTimer held;
    qint64 nextKeyMs = 0;
    Span lastTick;
    app.takeBusy();
    QObject::connect(&display, &QTimer::timeout, [&] {
        const Stopwatch tick;
        // Events since the last tick (the last tick itself is counted there
        // too, once it has returned).
        const Span since = app.takeBusy();
        const Span events{std::max(0.0, since.wall - lastTick.wall), std::max(0.0, since.cpu - lastTick.cpu)};
        if (held.elapsed() >= kHeldMs) {
            loop.quit();
            return;
        }
        if (held.elapsed() >= nextKeyMs) {
            nextKeyMs += kRepeatMs;
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier, {}, true);
            QApplication::sendEvent(&form, &down);
            QKeyEvent up(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier, {}, true);
            QApplication::sendEvent(&form, &up);
        }
        const Span keys = tick.elapsed();
        renderSurface();
        lastTick = tick.elapsed();
        busy.push_back(events.wall + keys.wall);
        busyCpu.push_back(events.cpu + keys.cpu);
        frames.push_back(events.wall + lastTick.wall);
        framesCpu.push_back(events.cpu + lastTick.cpu);
    });
    held.start();
    display.start();
    loop.exec();
    display.stop();
    // The covers still on their way.
    grid.waitForCovers();
    allCoversMs = opening.nsecsElapsed() / 1e6;

    const long over = std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > kFrameMs; });
    std::printf("BENCH %s: %.2f ms for %lld titles (target < 16 ms)\n", BenchFigure("grid_person_match_10000_titles").c_str(), matchMs,
                static_cast<long long>(found));
    std::printf("BENCH %s: %.2f ms\n", BenchFigure("grid_person_match_name_by_name").c_str(), plainMs);
    std::printf("BENCH %s: %.1f ms for %lld titles (target < 1000 ms)\n", BenchFigure("grid_open_500_titles").c_str(), openMs,
                static_cast<long long>(listed));
    std::printf("BENCH %s: %.1f ms\n", BenchFigure("grid_open_to_first_frame").c_str(), firstFrameMs);
    std::printf("BENCH %s: %.0f ms\n", BenchFigure("grid_all_covers_composed_after").c_str(), allCoversMs);
    std::printf("BENCH %s: %.2f ms (target < 8 ms)\n", BenchFigure("grid_held_right_main_thread_per_frame_median").c_str(), percentile(busy, 0.5));
    std::printf("BENCH %s: %.2f ms (target < 8 ms)\n", BenchFigure("grid_held_right_main_thread_per_frame_p99").c_str(), percentile(busy, 0.99));
    std::printf("BENCH %s: %.2f ms\n", BenchFigure("grid_held_right_main_thread_per_frame_cpu_p99").c_str(), percentile(busyCpu, 0.99));
    std::printf("BENCH %s: %.2f ms\n", BenchFigure("grid_held_right_frame_median").c_str(), percentile(frames, 0.5));
    std::printf("BENCH %s: %.2f ms\n", BenchFigure("grid_held_right_frame_cpu_median").c_str(), percentile(framesCpu, 0.5));
    std::printf("BENCH %s: %.2f ms\n", BenchFigure("grid_held_right_frame_cpu_p99").c_str(), percentile(framesCpu, 0.99));
    std::printf("BENCH %s: %ld of %zu (target 0)\n", BenchFigure("grid_held_right_frames_over_16.7ms").c_str(), over, frames.size());
    std::printf("BENCH %s: %d of %lld\n", BenchFigure("grid_held_right_position").c_str(), form.GridIndex + 1, static_cast<long long>(listed));
    return 0;
}

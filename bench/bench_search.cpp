// Real-time search: the view-list rebuild after each key released while a
// term is typed into each of the six boxes, over 10,000 titles, next to a
// bare memmem scan of the same folded text; and one screensaver cross-fade
// frame at 1920 x 1080 next to one opaque full-surface blit.

#include "bench/benchsize.h"
#include "bench/benchtiming.h"
#include "tools/collectiongen.h"
#include "model/viewlist.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

const int kTitles = BenchTitles();
constexpr int kRuns = 15;

struct Box {
    const char *name;
    QString ViewFilter::*text;
    // The box's searched text of one title, as one folded buffer.
    std::function<QString(const tTitle &)> field;
    // A term typed letter by letter, taken from the collection.
    std::function<QString(const tTitles &)> term;
};

QString joinNames(const QStringList &names) { return names.join(u'\n'); }

} // namespace

int main()
{
    CollectionGenOptions options;
    options.titleCount = kTitles;
    const tTitles titles = GenerateCollection(options);
    const ViewListIndex index(titles);

    auto midTitle = [](const tTitles &t) -> const tTitle & { return t.Title.at(t.Title.size() / 2); };
    const std::vector<Box> boxes = {
        {"name", &ViewFilter::SearchName, [](const tTitle &t) { return t.Title; },
         [&](const tTitles &t) { return midTitle(t).Title.left(8); }},
        {"synopsis", &ViewFilter::SearchDesc, [](const tTitle &t) { return t.Description; },
         [&](const tTitles &t) { return midTitle(t).Description.mid(20, 8); }},
        {"actors", &ViewFilter::SearchActors,
         [](const tTitle &t) {
             QStringList names;
             for (const tActor &a : t.Actors)
                 names << a.Actor;
             return joinNames(names);
         },
         [&](const tTitles &t) { return midTitle(t).Actors.value(0).Actor.left(8); }},
        {"directors", &ViewFilter::SearchDirectors, [](const tTitle &t) { return joinNames(t.Crew.Director); },
         [&](const tTitles &t) { return midTitle(t).Crew.Director.value(0).left(8); }},
        {"writers", &ViewFilter::SearchWriters, [](const tTitle &t) { return joinNames(t.Crew.Writer); },
         [&](const tTitles &t) { return midTitle(t).Crew.Writer.value(0).left(8); }},
        {"producers", &ViewFilter::SearchProducers, [](const tTitle &t) { return joinNames(t.Crew.Producer); },
         [&](const tTitles &t) { return midTitle(t).Crew.Producer.value(0).left(8); }},
    };

    for (const Box &box : boxes) {
        const QString term = box.term(titles);
        std::vector<QByteArray> folded;
        folded.reserve(titles.Title.size());
        for (const tTitle &t : titles.Title)
            folded.push_back(foldForSearch(box.field(t)).toUtf8());

        // One rebuild per key-up: every prefix of the term in turn.
        ViewFilter filter;
        qsizetype matches = 0;
        const double rebuild = medianMs(kRuns, [&] {
            for (qsizetype n = 1; n <= term.size(); ++n) {
                filter.*box.text = term.left(n);
                matches += index.build(filter).ViewList.size();
            }
        }) / double(qMax<qsizetype>(1, term.size()));
        const double scan = medianMs(kRuns, [&] {
            for (qsizetype n = 1; n <= term.size(); ++n) {
                const QByteArray needle = foldForSearch(term.left(n)).toUtf8();
                for (const QByteArray &hay : folded)
                    matches += memmem(hay.constData(), size_t(hay.size()), needle.constData(), size_t(needle.size())) != nullptr;
            }
        }) / double(qMax<qsizetype>(1, term.size()));
        std::printf("BENCH %s: %.2f ms per key-up (target < 16 ms; memmem scan %.2f ms, ratio %.2f, target <= 2.0) [%lld]\n",
                    BenchFigure(std::string("search_keyup_") + box.name).c_str(), rebuild, scan, scan > 0 ? rebuild / scan : 0.0, (long long)(matches % 10));
    }

    // Cross-fade frame: the first picture opaque, the second over it at a
    // partial opacity, both already at surface size as the screensaver keeps them.
    QImage surface(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    QImage first(1920, 1080, QImage::Format_RGB32);
    QImage second(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < 1080; ++y) {
        auto *a = reinterpret_cast<QRgb *>(first.scanLine(y));
        auto *b = reinterpret_cast<QRgb *>(second.scanLine(y));
        for (int x = 0; x < 1920; ++x) {
            a[x] = qRgb(x % 256, y % 256, (x + y) % 256);
            b[x] = qRgb((x * 3) % 256, (y * 5) % 256, 128);
        }
    }
    int step = 0;
    const double frame = medianMs(61, [&] {
        QPainter p(&surface);
        p.drawImage(0, 0, first);
        p.setOpacity(((step++ % 99) + 1) / 100.0);
        p.drawImage(0, 0, second);
    });
    const double blit = medianMs(61, [&] {
        QPainter p(&surface);
        p.drawImage(0, 0, first);
    });
    std::printf("BENCH %s: %.2f ms (target < 4 ms; opaque blit %.2f ms, ratio %.2f, about 3x expected)\n", BenchFigure("screensaver_crossfade_frame").c_str(),
                frame, blit, blit > 0 ? frame / blit : 0.0);
    return 0;
}

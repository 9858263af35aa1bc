// View list rebuild over a synthetic collection of 10,000 titles: the index
// build, a three-box search next to a bare memmem scan of the same folded
// text, and the slowest plain rebuild over the fourteen sort orders.

#include "bench/benchsize.h"
#include "bench/benchtiming.h"
#include "tools/collectiongen.h"
#include "model/viewlist.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// The collection size comes from BenchTitles, and the same count is printed beside the search's
// match count.
const int kTitles = BenchTitles();
// Repetitions behind each median for the search, the memmem scan and every sort order; the two
// index builds use 5.
constexpr int kRuns = 31;

// The same three field groups, folded once, one buffer per title.
struct FoldedTitle {
    // The folded title, the folded actor names joined by commas and the folded description, each
    // as UTF-8 so that memmem can compare raw bytes.
    QByteArray name;
    QByteArray actors;
    QByteArray desc;
};

// A byte-level substring test, so the needle and the haystack must be folded and encoded the same
// way for a byte match to mean a text match.
bool has(const QByteArray &hay, const QByteArray &needle)
{
    return memmem(hay.constData(), size_t(hay.size()), needle.constData(), size_t(needle.size())) != nullptr;
}

const char *sortName(tSort s)
{
    // Indexed by the tSort value, so the order must follow the enumeration from SortTitleAsc to
    // SortColNumDes; the loop in main passes only values in that range.
    static const char *const names[] = {
        "SortTitleAsc",    "SortTitleDes",    "SortStarsAsc",    "SortStarsDes",    "SortRuntimeAsc",
        "SortRuntimeDes",  "SortProdYearAsc", "SortProdYearDes", "SortReleasedAsc", "SortReleasedDes",
        "SortAddedAsc",    "SortAddedDes",    "SortColNumAsc",   "SortColNumDes"};
    return names[s];
}

} // namespace

int main()
{
    CollectionGenOptions options;
    options.titleCount = kTitles;
    // A fixed seed makes every run generate the same collection, so timings from different runs
    // compare like with like.
    options.seed = 42;
    const tTitles titles = GenerateCollection(options);

    // Every timed result is added into this volatile, so the compiler cannot drop the work inside
    // the lambdas as unused.
    volatile qsizetype sink = 0;
    // The whole index, and what the first view list of a start waits for:
    // the index made for one sort order only.
    const double buildMs = medianMs(5, [&] {
        const ViewListIndex index(titles);
        index.prepare();
        sink = sink + index.titles().Title.size();
    });
    // A fresh index each round, so this time covers construction plus one build with the default
    // filter.
    const double firstViewMs = medianMs(5, [&] { sink = sink + ViewListIndex(titles).build(ViewFilter()).ViewList.size(); });
    std::printf("BENCH %s: %.2f ms\n", BenchSized("viewlist_index_build").c_str(), buildMs);
    std::printf("BENCH %s: %.2f ms\n", BenchSized("viewlist_first_view").c_str(), firstViewMs);

    // Made once and reused, so the search and sort timings below measure build calls on an index
    // that already exists.
    const ViewListIndex index(titles);

    // Terms that most titles match, so that every field is scanned.
    ViewFilter search;
    search.SearchName = u"e"_s;
    search.SearchDesc = u"the"_s;
    search.SearchActors = u"son"_s;
    // Counted once outside the timing, for the printed line.
    const qsizetype matched = index.build(search).ViewList.size();
    const double searchMs = medianMs(kRuns, [&] { sink = sink + index.build(search).ViewList.size(); });

    // The folding is done here, outside the timed lambda, so the scan's time is only the
    // searching.
    std::vector<FoldedTitle> folded;
    folded.reserve(titles.Title.size());
    for (const tTitle &t : titles.Title) {
        QStringList actors;
        for (const tActor &a : t.Actors)
            actors.append(a.Actor);
        folded.push_back({foldForSearch(t.Title).toUtf8(), foldForSearch(actors.join(u',')).toUtf8(),
                          foldForSearch(t.Description).toUtf8()});
    }
    const QByteArray nameTerm = foldForSearch(search.SearchName).toUtf8();
    const QByteArray descTerm = foldForSearch(search.SearchDesc).toUtf8();
    const QByteArray actorTerm = foldForSearch(search.SearchActors).toUtf8();
    qsizetype scanMatched = 0;
    const double scanMs = medianMs(kRuns, [&] {
        // Reserved inside each round, so the scan pays for an allocation as the view list build
        // may.
        std::vector<qint32> hits;
        hits.reserve(folded.size());
        for (size_t i = 0; i < folded.size(); ++i) {
            const FoldedTitle &f = folded[i];
            // Box-set children are skipped, and a title counts only when all three terms occur,
            // each in its own field; && stops at the first field that misses.
            if (!titles.Title[qsizetype(i)].SeriesBoxSetChild && has(f.name, nameTerm) && has(f.actors, actorTerm) && has(f.desc, descTerm))
                hits.push_back(qint32(i));
        }
        scanMatched = qsizetype(hits.size());
        sink = sink + scanMatched;
    });
    std::printf("BENCH %s: %.2f ms (target < 16 ms; %lld of %d titles match)\n", BenchSized("viewlist_search3").c_str(), searchMs,
                static_cast<long long>(matched), kTitles);
    std::printf("BENCH %s: %.2f ms (%lld match)\n", BenchSized("viewlist_memmem_scan").c_str(), scanMs,
                static_cast<long long>(scanMatched));
    // For example, a search of 8 ms against a scan of 5 ms prints 1.60x, inside the 2x target.
    std::printf("BENCH %s: %.2fx (target <= 2x)\n", BenchFigure("viewlist_search3_vs_memmem").c_str(), searchMs / scanMs);

    double slowestMs = 0;
    tSort slowest = SortTitleAsc;
    // Each of the fourteen orders is timed with no search terms; the strict > below keeps the
    // first order when two tie.
    for (int s = SortTitleAsc; s <= SortColNumDes; ++s) {
        ViewFilter plain;
        plain.CurrentSort = tSort(s);
        const double ms = medianMs(kRuns, [&] { sink = sink + index.build(plain).ViewList.size(); });
        if (ms > slowestMs) {
            slowestMs = ms;
            slowest = tSort(s);
        }
    }
    std::printf("BENCH %s: %.2f ms (%s)\n", BenchSized("viewlist_rebuild_slowest_sort").c_str(), slowestMs, sortName(slowest));
    return 0;
}

/*
 * Exercises the view-list rules with Qt Test: filtering by flags, media type, genres and
 * categories, comma-separated search boxes, sort keys and collation, the letter index, and the
 * ViewListIndex that caches these for repeated builds. Small hand-made collections come from
 * movie(), which fills each field the way a title without optional data has it. Each data-driven
 * test pairs a FilterEdit, which changes a default ViewFilter, with the names expected in ViewList
 * order. Most checks hold buildViewList or ViewListIndex::build against ViewFilter::matches plus
 * sortViewIndices, so the per-title rule and the list builder must agree. Later tests press that
 * agreement with random collections, concurrent first use and incremental updates.
 */
#include "model/viewlist.h"

#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every call that sorts or builds a list gets this fixed locale, so the collation behind the
// expected orders does not depend on the machine's system locale.
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

// A title as the import leaves one without optional data.
tTitle movie(const QString &name)
{
    tTitle t;
    // ID, Title and SortTitle all take the name, so sorting and name searching see the same text
    // unless a test overrides SortTitle.
    t.ID = name;
    t.Title = name;
    t.SortTitle = name;
    t.MediaType = mtMovie;
    // The sort rows treat these as missing values: CollectionNum -1 keys as 000-1, Runtime 999
    // keys as 0999 and sorts before 1000, and Year 9999 comes first when descending.
    t.CollectionNum = -1;
    t.Year = 9999;
    t.Runtime = 999;
    t.ReleaseDate = u"99990101"_s;
    t.AddedDate = u"99990101"_s;
    t.Description = u"Description Missing"_s;
    return t;
}

tActor actor(const QString &name) { return tActor{name, QString()}; }

// Maps indices back to display titles so expectations read as names; every index must be a valid
// position in titles.Title.
QStringList namesOf(const tTitles &titles, const QList<qint32> &indices)
{
    QStringList names;
    for (qint32 i : indices)
        names.append(titles.Title.at(i).Title);
    return names;
}

QStringList viewNames(const tTitles &titles, const ViewFilter &filter)
{
    // Builds with the fixed English locale and keeps only the ordered ViewList, dropping the
    // letter index and the result flags.
    return namesOf(titles, buildViewList(titles, filter, kEnglish).ViewList);
}

using FilterEdit = std::function<void(ViewFilter &)>;

// Flags, media types, genres and categories.
tTitles filterCollection()
{
    tTitles c;
    tTitle a = movie(u"Alpha"_s);
    // Genres and categories compare without letter case in the rows below, so Charlie's "drama"
    // counts as Alpha's "Drama".
    a.Genres = {u"Action"_s, u"Drama"_s};
    a.Cats = {u"Kids"_s};
    tTitle b = movie(u"Bravo"_s);
    b.WatchedCVB = true;
    b.Genres = {u"Action"_s};
    tTitle ch = movie(u"Charlie"_s);
    ch.MediaType = mtTV;
    ch.WatchList = true;
    ch.Genres = {u"drama"_s};
    ch.Cats = {u"Kids"_s, u"Family"_s};
    tTitle d = movie(u"Delta"_s);
    d.WatchList = true;
    d.WatchedCVB = true;
    d.Genres = {u"Comedy"_s};
    tTitle e = movie(u"Echo"_s); // a box-set member: never listed
    e.SeriesBoxSetChild = true;
    e.PID = u"Box"_s;
    e.Genres = {u"Action"_s};
    tTitle f = movie(u"Foxtrot"_s);
    f.MediaType = mtTV;
    f.Cats = {u"Family"_s};
    // The default ViewFilter orders by SortTitle ascending, as the expected lists show, so they
    // read alphabetically whatever this collection order is.
    c.Title = {a, b, ch, d, e, f};
    return c;
}

// Names, synopses and people for the search boxes.
tTitles searchCollection()
{
    tTitles c;
    tTitle matrix = movie(u"The Matrix"_s);
    // SortTitle differs from Title here, so a name search for "the" still matching proves the name
    // box reads Title.
    matrix.SortTitle = u"Matrix, The"_s;
    matrix.Description = u"A hacker learns the TRUTH about reality."_s;
    matrix.Actors = {actor(u"Keanu Reeves"_s), actor(u"Carrie-Anne Moss"_s)};
    matrix.Crew.Director = {u"Lana Wachowski"_s, u"Lilly Wachowski"_s};
    matrix.Crew.Writer = {u"Lana Wachowski"_s};
    matrix.Crew.Producer = {u"Joel Silver"_s};
    tTitle speed = movie(u"Speed"_s);
    speed.Description = u"A bus must stay above fifty miles an hour."_s;
    // Keanu and Reeves are split across two of Speed's actors, which the actor rows use to show
    // that one term never spans two names.
    speed.Actors = {actor(u"Keanu"_s), actor(u"Reeves Sandra"_s)};
    // The year appears only in SortTitle, so a name search for 1994 must find nothing.
    speed.SortTitle = u"Speed (1994)"_s;
    speed.Crew.Director = {u"Jan de Bont"_s};
    tTitle ecole = movie(u"L'École des femmes"_s);
    // Capitals in accented Latin here and in Greek below check case folding beyond ASCII for the
    // synopsis box.
    ecole.Description = u"Une ÉCOLE, un mariage."_s;
    ecole.Actors = {actor(u"Éric Élmosnino"_s)};
    tTitle polis = movie(u"Πόλις"_s); // ends in a final sigma
    polis.Description = u"Μια ΠΌΛΙΣ."_s;
    tTitle quoted = movie(u"\"Quoted\" Matters"_s); // no actors, no crew
    // In default order the quotation mark comes first and the Greek title last, giving the all
    // list in search_data.
    c.Title = {matrix, speed, ecole, polis, quoted};
    return c;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot named x_data feeds slot x one row at a time
// through QFETCH.
class TestViewList : public QObject
{
    Q_OBJECT
private slots:
    // Each row holds a closure that edits a default ViewFilter, together with the names expected
    // in title order.
    void filters_data()
    {
        QTest::addColumn<FilterEdit>("edit");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{u"Alpha"_s, u"Bravo"_s, u"Charlie"_s, u"Delta"_s, u"Foxtrot"_s};
        // With a default filter every condition is open; only Echo, the box-set child, drops out.
        QTest::newRow("no filter lists all but box-set members") << FilterEdit([](ViewFilter &) {}) << all;
        // Bravo and Delta carry WatchedCVB, so hiding watched leaves the other three.
        QTest::newRow("watched hidden")
            << FilterEdit([](ViewFilter &f) { f.ShowWatched = false; })
            << QStringList{u"Alpha"_s, u"Charlie"_s, u"Foxtrot"_s};
        // Only titles with WatchList set pass; Delta passes because ShowWatched keeps its default
        // here.
        QTest::newRow("watch list only")
            << FilterEdit([](ViewFilter &f) { f.ShowWatchListOnly = true; })
            << QStringList{u"Charlie"_s, u"Delta"_s};
        QTest::newRow("media type TV")
            << FilterEdit([](ViewFilter &f) { f.MediaTypeFilter = mtTV; })
            << QStringList{u"Charlie"_s, u"Foxtrot"_s};
        // No title is mtMusic, so the list is empty rather than falling back to all titles.
        QTest::newRow("media type with no titles")
            << FilterEdit([](ViewFilter &f) { f.MediaTypeFilter = mtMusic; }) << QStringList{};
        // ShowAnyOf passes a title with any selected genre: DRAMA matches Alpha and Charlie's
        // lower-case drama, Comedy matches Delta, and Bravo has only Action.
        QTest::newRow("genres any of, letter case ignored")
            << FilterEdit([](ViewFilter &f) {
                   f.GenreMode = u"ShowAnyOf"_s;
                   f.SelectedGenres = {u"DRAMA"_s, u"Comedy"_s};
               })
            << QStringList{u"Alpha"_s, u"Charlie"_s, u"Delta"_s};
        // ShowOnly needs every selected genre: Alpha has both Action and Drama, while Bravo lacks
        // Drama.
        QTest::newRow("genres show only needs every genre")
            << FilterEdit([](ViewFilter &f) {
                   f.GenreMode = u"ShowOnly"_s;
                   f.SelectedGenres = {u"Action"_s, u"Drama"_s};
               })
            << QStringList{u"Alpha"_s};
        // ShowAll, like the unset mode in the next row, leaves the genre selection unused.
        QTest::newRow("genre selection ignored in ShowAll mode")
            << FilterEdit([](ViewFilter &f) {
                   f.GenreMode = u"ShowAll"_s;
                   f.SelectedGenres = {u"Comedy"_s};
               })
            << all;
        QTest::newRow("genre selection ignored with empty mode")
            << FilterEdit([](ViewFilter &f) { f.SelectedGenres = {u"Comedy"_s}; }) << all;
        // A restricting mode with an empty selection lets every title through rather than
        // rejecting all.
        QTest::newRow("genre mode without selection tests nothing")
            << FilterEdit([](ViewFilter &f) { f.GenreMode = u"ShowOnly"_s; }) << all;
        // "family" matches "Family" regardless of case; Charlie and Foxtrot carry it.
        QTest::newRow("categories any of")
            << FilterEdit([](ViewFilter &f) {
                   f.CatMode = u"ShowAnyOf"_s;
                   f.SelectedCats = {u"family"_s};
               })
            << QStringList{u"Charlie"_s, u"Foxtrot"_s};
        // Charlie alone has both Kids and Family; Alpha has only Kids and Foxtrot only Family.
        QTest::newRow("categories show only")
            << FilterEdit([](ViewFilter &f) {
                   f.CatMode = u"ShowOnly"_s;
                   f.SelectedCats = {u"Kids"_s, u"Family"_s};
               })
            << QStringList{u"Charlie"_s};
        // A genre selection narrows but never re-admits: Bravo has Action but is watched, so only
        // Alpha remains.
        QTest::newRow("hidden watched title stays hidden with a selected genre")
            << FilterEdit([](ViewFilter &f) {
                   f.ShowWatched = false;
                   f.GenreMode = u"ShowAnyOf"_s;
                   f.SelectedGenres = {u"Action"_s};
               })
            << QStringList{u"Alpha"_s};
        // Every condition must hold: Charlie is on the watch list, TV and in Kids, while Delta
        // fails TV and Foxtrot fails the watch list.
        QTest::newRow("watch list, TV and category together")
            << FilterEdit([](ViewFilter &f) {
                   f.ShowWatchListOnly = true;
                   f.MediaTypeFilter = mtTV;
                   f.CatMode = u"ShowAnyOf"_s;
                   f.SelectedCats = {u"Kids"_s};
               })
            << QStringList{u"Charlie"_s};
        // Delta is on the watch list but watched, so hiding watched removes it.
        QTest::newRow("watch list with watched hidden")
            << FilterEdit([](ViewFilter &f) {
                   f.ShowWatchListOnly = true;
                   f.ShowWatched = false;
               })
            << QStringList{u"Charlie"_s};
    }
    void filters()
    {
        QFETCH(FilterEdit, edit);
        QFETCH(QStringList, expected);
        const tTitles c = filterCollection();
        ViewFilter f;
        edit(f);
        // The built list is checked in order, then the loop checks ViewFilter::matches title by
        // title against the same expectation, so matches also rejects the box-set child.
        QCOMPARE(viewNames(c, f), expected);
        for (const tTitle &t : c.Title)
            QCOMPARE(f.matches(t), expected.contains(t.Title));
    }

    // Rows pin how splitSearchTerms cuts on commas: terms keep their blanks, one trailing empty
    // piece is dropped, and other empty pieces stay as empty terms.
    void splitTerms_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("terms");
        QTest::newRow("empty text") << QString() << QStringList{};
        QTest::newRow("one term") << u"keanu"_s << QStringList{u"keanu"_s};
        // The blank after the comma survives here; removing it is trimSearchTerm's job.
        QTest::newRow("two terms keep their blanks") << u"a, b"_s << QStringList{u"a"_s, u" b"_s};
        // Only the last empty piece is dropped: "a," gives one term, but "a,," in a later row
        // keeps one empty term.
        QTest::newRow("final comma adds nothing") << u"a,"_s << QStringList{u"a"_s};
        QTest::newRow("leading comma gives empty first term") << u",a"_s << QStringList{QString(), u"a"_s};
        QTest::newRow("double comma gives empty middle term")
            << u"a,,b"_s << QStringList{u"a"_s, QString(), u"b"_s};
        QTest::newRow("only a comma") << u","_s << QStringList{QString()};
        QTest::newRow("two final commas") << u"a,,"_s << QStringList{u"a"_s, QString()};
        // There is no quoting, so a comma inside quotation marks still splits.
        QTest::newRow("quotation marks are plain characters")
            << u"\"a,b\""_s << QStringList{u"\"a"_s, u"b\""_s};
    }
    void splitTerms()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, terms);
        QCOMPARE(splitSearchTerms(text), terms);
    }

    // trimSearchTerm strips blanks, tabs and control characters from both ends but keeps inner
    // blanks.
    void trimTerm_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("trimmed");
        QTest::newRow("blanks and tabs") << u" \tab c\t "_s << u"ab c"_s;
        QTest::newRow("control characters") << u"\x01x\x1f"_s << u"x"_s;
        // An all-blank term trims to an empty string; each search box then decides what an empty
        // term means.
        QTest::newRow("only blanks") << u"   "_s << QString();
        // U+00A0 is not stripped, unlike the ASCII blanks and control characters above.
        QTest::newRow("no-break space is kept") << u"\u00a0x"_s << u"\u00a0x"_s;
    }
    void trimTerm()
    {
        QFETCH(QString, term);
        QFETCH(QString, trimmed);
        QCOMPARE(trimSearchTerm(term), trimmed);
    }

    // The search rows run against searchCollection; all is its default title order.
    void search_data()
    {
        QTest::addColumn<FilterEdit>("edit");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{u"\"Quoted\" Matters"_s, u"L'École des femmes"_s, u"The Matrix"_s,
                              u"Speed"_s, u"Πόλις"_s};
        // Each helper returns a FilterEdit that sets one search box, capturing the text by value
        // so the closure outlives the helper's argument.
        auto name = [](const QString &s) { return FilterEdit([s](ViewFilter &f) { f.SearchName = s; }); };
        auto desc = [](const QString &s) { return FilterEdit([s](ViewFilter &f) { f.SearchDesc = s; }); };
        auto actors = [](const QString &s) { return FilterEdit([s](ViewFilter &f) { f.SearchActors = s; }); };
        auto directors = [](const QString &s) {
            return FilterEdit([s](ViewFilter &f) { f.SearchDirectors = s; });
        };

        QTest::newRow("name, letter case ignored") << name(u"MATRIX"_s) << QStringList{u"The Matrix"_s};
        // Each comma term must appear somewhere in Title, in any order.
        QTest::newRow("name, two terms in any order")
            << name(u"matrix,the"_s) << QStringList{u"The Matrix"_s};
        QTest::newRow("name, both terms must match") << name(u"matrix,speed"_s) << QStringList{};
        QTest::newRow("name, terms are trimmed") << name(u"  speed\t"_s) << QStringList{u"Speed"_s};
        // In the name box an empty term is skipped; the synopsis and director rows below show that
        // those boxes reject every title on an empty term instead.
        QTest::newRow("name, empty middle term changes nothing")
            << name(u"matrix,,the"_s) << QStringList{u"The Matrix"_s};
        // Blank text trims to nothing, so the name box matches every title.
        QTest::newRow("name, blank text matches all") << name(u"  "_s) << all;
        QTest::newRow("name, Title is searched, not SortTitle") << name(u"1994"_s) << QStringList{};
        QTest::newRow("name, quotation marks are plain characters")
            << name(u"\"quoted\""_s) << QStringList{u"\"Quoted\" Matters"_s};
        // Case folding covers accented capitals: ÉCOLE matches École.
        QTest::newRow("name, accented capitals") << name(u"ÉCOLE"_s) << QStringList{u"L'École des femmes"_s};
        // The Greek capital sigma must match the word-final form as well as the ordinary small
        // sigma.
        QTest::newRow("name, final sigma folds like sigma")
            << name(u"ΠΌΛΙΣ"_s) << QStringList{u"Πόλις"_s};

        // TRUTH in the synopsis matches the lower-case term truth.
        QTest::newRow("synopsis, lower-cased text") << desc(u"truth"_s) << QStringList{u"The Matrix"_s};
        QTest::newRow("synopsis, two terms") << desc(u"bus, fifty"_s) << QStringList{u"Speed"_s};
        QTest::newRow("synopsis, non-ASCII") << desc(u"école"_s) << QStringList{u"L'École des femmes"_s};
        // Unlike the name box, an empty or blank term in the synopsis box makes every title fail.
        QTest::newRow("synopsis, empty term matches none") << desc(u"bus,,fifty"_s) << QStringList{};
        QTest::newRow("synopsis, blank term matches none") << desc(u"bus, "_s) << QStringList{};

        // Actor terms match part of one actor's name; Reeves appears in Keanu Reeves and in Reeves
        // Sandra.
        QTest::newRow("actor, part of a name")
            << actors(u"reeves"_s) << QStringList{u"The Matrix"_s, u"Speed"_s};
        // In Speed, Keanu and Reeves are separate actors, so a term with both words matches only
        // The Matrix's Keanu Reeves.
        QTest::newRow("actor, a term never spans two names")
            << actors(u"keanu reeves"_s) << QStringList{u"The Matrix"_s};
        // Separate terms may each be met by a different actor of the same title.
        QTest::newRow("actor, terms may match different actors")
            << actors(u"keanu,sandra"_s) << QStringList{u"Speed"_s};
        QTest::newRow("actor, non-ASCII") << actors(u"élmosnino"_s) << QStringList{u"L'École des femmes"_s};
        // The empty terms each match any actor, so only titles with no actors, Πόλις and the
        // quoted one, fail.
        QTest::newRow("actor, empty term needs at least one actor")
            << actors(u","_s) << QStringList{u"L'École des femmes"_s, u"The Matrix"_s, u"Speed"_s};

        QTest::newRow("director") << directors(u"wachowski"_s) << QStringList{u"The Matrix"_s};
        // Like the synopsis box, the director box fails on an empty term even when the other terms
        // match.
        QTest::newRow("director, empty term matches none")
            << directors(u"wachowski,,lana"_s) << QStringList{};
        // A blank director text gives no matches, unlike a blank name text.
        QTest::newRow("director, blank text matches none") << directors(u" "_s) << QStringList{};
        QTest::newRow("writer") << FilterEdit([](ViewFilter &f) { f.SearchWriters = u"LANA"_s; })
                                << QStringList{u"The Matrix"_s};
        // Joel Silver is only a producer, so the writers box misses him.
        QTest::newRow("writer, not the other crew lists")
            << FilterEdit([](ViewFilter &f) { f.SearchWriters = u"silver"_s; }) << QStringList{};
        QTest::newRow("producer") << FilterEdit([](ViewFilter &f) { f.SearchProducers = u"silver"_s; })
                                  << QStringList{u"The Matrix"_s};
        // Both Matrix and Speed have a Keanu, but only Speed has de Bont as director, so only
        // Speed passes both boxes.
        QTest::newRow("boxes combine by and")
            << FilterEdit([](ViewFilter &f) {
                   f.SearchActors = u"keanu"_s;
                   f.SearchDirectors = u"bont"_s;
               })
            << QStringList{u"Speed"_s};
        // No search title is TV, so the media-type filter cuts the actor matches to nothing.
        QTest::newRow("search and filter combine by and")
            << FilterEdit([](ViewFilter &f) {
                   f.SearchActors = u"keanu"_s;
                   f.MediaTypeFilter = mtTV;
               })
            << QStringList{};
    }
    void search()
    {
        QFETCH(FilterEdit, edit);
        QFETCH(QStringList, expected);
        const tTitles c = searchCollection();
        ViewFilter f;
        edit(f);
        // Same two checks as filters: built list order, then matches for each title.
        QCOMPARE(viewNames(c, f), expected);
        for (const tTitle &t : c.Title)
            QCOMPARE(f.matches(t), expected.contains(t.Title));
    }

    // Rows pin the text keys viewSortKey makes: numbers are zero-padded to a fixed width and cut
    // to their last digits, while dates and titles pass as stored.
    void sortKeys_data()
    {
        QTest::addColumn<int>("sort");
        QTest::addColumn<std::function<void(tTitle &)>>("set");
        QTest::addColumn<QString>("key");
        using Set = std::function<void(tTitle &)>;
        // Stars pads to two digits, so 5 keys as 05.
        QTest::newRow("stars padded") << int(SortStarsAsc) << Set([](tTitle &t) { t.Stars = 5; }) << u"05"_s;
        QTest::newRow("stars ten") << int(SortStarsDes) << Set([](tTitle &t) { t.Stars = 10; }) << u"10"_s;
        QTest::newRow("runtime missing") << int(SortRuntimeAsc) << Set([](tTitle &t) { t.Runtime = 999; })
                                         << u"0999"_s;
        // Runtime keeps the last four digits: 12345 keys as 2345.
        QTest::newRow("runtime last four digits")
            << int(SortRuntimeAsc) << Set([](tTitle &t) { t.Runtime = 12345; }) << u"2345"_s;
        // Year is not padded, so 999 keys as 999 and, as text, sorts after 1999 in the sorts rows.
        QTest::newRow("year not padded") << int(SortProdYearAsc) << Set([](tTitle &t) { t.Year = 999; })
                                         << u"999"_s;
        QTest::newRow("release date as stored")
            << int(SortReleasedAsc) << Set([](tTitle &t) { t.ReleaseDate = u"19960704"_s; }) << u"19960704"_s;
        QTest::newRow("added date as stored")
            << int(SortAddedDes) << Set([](tTitle &t) { t.AddedDate = u"99990101"_s; }) << u"99990101"_s;
        // Collection number pads to five digits: 42 keys as 00042, and 123456 keeps its last five
        // as 23456.
        QTest::newRow("collection number padded")
            << int(SortColNumAsc) << Set([](tTitle &t) { t.CollectionNum = 42; }) << u"00042"_s;
        QTest::newRow("collection number last five digits")
            << int(SortColNumAsc) << Set([](tTitle &t) { t.CollectionNum = 123456; }) << u"23456"_s;
        // -1 is padded as text, giving 000-1, which the ascending collection-number row places
        // first.
        QTest::newRow("collection number missing")
            << int(SortColNumDes) << Set([](tTitle &t) { t.CollectionNum = -1; }) << u"000-1"_s;
        // Title sorts key on SortTitle, not Title.
        QTest::newRow("sort title") << int(SortTitleDes) << Set([](tTitle &t) { t.SortTitle = u"Matrix, The"_s; })
                                    << u"Matrix, The"_s;
    }
    void sortKeys()
    {
        // The sort travels as int in the data table and is cast back to tSort for the call.
        QFETCH(int, sort);
        QFETCH(std::function<void(tTitle &)>, set);
        QFETCH(QString, key);
        tTitle t = movie(u"x"_s);
        set(t);
        QCOMPARE(viewSortKey(t, tSort(sort)), key);
    }

    // Four titles with ties and missing values in every field.
    void sorts_data()
    {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QStringList>("order");
        // Ascending title ignores case, so A's banana and D's Banana tie and keep collection
        // order, giving Apple, banana, Banana, cherry.
        QTest::newRow("title ascending ignores case, ties in collection order")
            << int(SortTitleAsc) << QStringList{u"B"_s, u"A"_s, u"D"_s, u"C"_s};
        // Descending separates case: D's Banana comes before A's banana, capitals first as
        // titleCollation also shows.
        QTest::newRow("title descending respects case")
            << int(SortTitleDes) << QStringList{u"C"_s, u"D"_s, u"A"_s, u"B"_s};
        // Stars keys 00, 07, 07, 10 put D first, then A and C tied in collection order, then B.
        QTest::newRow("stars ascending") << int(SortStarsAsc) << QStringList{u"D"_s, u"A"_s, u"C"_s, u"B"_s};
        // Descending reverses the keys, but the tie between A and C still keeps collection order
        // rather than flipping.
        QTest::newRow("stars descending, tie in collection order")
            << int(SortStarsDes) << QStringList{u"B"_s, u"A"_s, u"C"_s, u"D"_s};
        // Keys 0095, 0120, 0999 and 1000 put B's 999 before D's 1000.
        QTest::newRow("runtime ascending, missing 999 before 1000")
            << int(SortRuntimeAsc) << QStringList{u"C"_s, u"A"_s, u"B"_s, u"D"_s};
        QTest::newRow("runtime descending") << int(SortRuntimeDes) << QStringList{u"D"_s, u"B"_s, u"A"_s, u"C"_s};
        // Year keys compare as text: "1999" < "2005" < "999" < "9999", so A, D, B, C.
        QTest::newRow("year ascending sorts as text, 999 after 1999")
            << int(SortProdYearAsc) << QStringList{u"A"_s, u"D"_s, u"B"_s, u"C"_s};
        QTest::newRow("year descending, missing 9999 first")
            << int(SortProdYearDes) << QStringList{u"C"_s, u"B"_s, u"D"_s, u"A"_s};
        // Release dates compare as stored text, so B's 99990101 sorts last.
        QTest::newRow("released ascending, missing last")
            << int(SortReleasedAsc) << QStringList{u"C"_s, u"A"_s, u"D"_s, u"B"_s};
        QTest::newRow("released descending") << int(SortReleasedDes) << QStringList{u"B"_s, u"D"_s, u"A"_s, u"C"_s};
        // A and C share 20100101 and stay in collection order in both directions.
        QTest::newRow("added ascending, tie in collection order")
            << int(SortAddedAsc) << QStringList{u"B"_s, u"A"_s, u"C"_s, u"D"_s};
        QTest::newRow("added descending, tie in collection order")
            << int(SortAddedDes) << QStringList{u"D"_s, u"A"_s, u"C"_s, u"B"_s};
        // Keys are B 000-1, A 00003, D 00012 and C 23457, the last five digits of 123457.
        QTest::newRow("collection number ascending, -1 first, last five digits")
            << int(SortColNumAsc) << QStringList{u"B"_s, u"A"_s, u"D"_s, u"C"_s};
        QTest::newRow("collection number descending")
            << int(SortColNumDes) << QStringList{u"C"_s, u"D"_s, u"A"_s, u"B"_s};
    }
    void sorts()
    {
        QFETCH(int, sort);
        QFETCH(QStringList, order);
        // Builds a title with every sort field given; ID and Title stay the letter so results read
        // A to D.
        auto make = [](const QString &id, const QString &sortTitle, int stars, int runtime, int year,
                       const QString &released, const QString &added, int colNum) {
            tTitle t = movie(id);
            t.SortTitle = sortTitle;
            t.Stars = stars;
            t.Runtime = runtime;
            t.Year = year;
            t.ReleaseDate = released;
            t.AddedDate = added;
            t.CollectionNum = colNum;
            return t;
        };
        tTitles c;
        c.Title = {
            make(u"A"_s, u"banana"_s, 7, 120, 1999, u"20010305"_s, u"20100101"_s, 3),
            make(u"B"_s, u"Apple"_s, 10, 999, 999, u"99990101"_s, u"20090101"_s, -1),
            make(u"C"_s, u"cherry"_s, 7, 95, 9999, u"19991231"_s, u"20100101"_s, 123457),
            make(u"D"_s, u"Banana"_s, 0, 1000, 2005, u"20050101"_s, u"99990101"_s, 12),
        };
        ViewFilter f;
        f.CurrentSort = tSort(sort);
        const ViewListResult r = buildViewList(c, f, kEnglish);
        QCOMPARE(namesOf(c, r.ViewList), order);
        // With nothing filtered out, sortViewIndices over all four indices must give the same
        // order as buildViewList.
        QCOMPARE(namesOf(c, sortViewIndices(c, {0, 1, 2, 3}, tSort(sort), kEnglish)), order);
    }

    // With the English locale, accented letters sort with their base letter rather than after Z.
    void titleCollation_data()
    {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("order");
        const QStringList accented{u"Zorro"_s, u"Émile"_s, u"eagle"_s, u"Apple"_s, u"Ångström"_s};
        QTest::newRow("accents sort with their letter, ascending")
            << int(SortTitleAsc) << accented
            << QStringList{u"Ångström"_s, u"Apple"_s, u"eagle"_s, u"Émile"_s, u"Zorro"_s};
        QTest::newRow("accents sort with their letter, descending")
            << int(SortTitleDes) << accented
            << QStringList{u"Zorro"_s, u"Émile"_s, u"eagle"_s, u"Apple"_s, u"Ångström"_s};
        const QStringList cased{u"apple"_s, u"APPLE"_s, u"Apple"_s};
        // Ascending treats apple, APPLE and Apple as equal, so collection order stands.
        QTest::newRow("ascending: case-only differences tie")
            << int(SortTitleAsc) << cased << QStringList{u"apple"_s, u"APPLE"_s, u"Apple"_s};
        // Descending puts capitals before small letters, so case decides the order among these
        // otherwise equal titles.
        QTest::newRow("descending: capitals before small letters")
            << int(SortTitleDes) << cased << QStringList{u"APPLE"_s, u"Apple"_s, u"apple"_s};
    }
    void titleCollation()
    {
        QFETCH(int, sort);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, order);
        tTitles c;
        for (const QString &t : titles)
            c.Title.append(movie(t));
        ViewFilter f;
        f.CurrentSort = tSort(sort);
        QCOMPARE(viewNames(c, f), order);
    }

    void letterIndex_data()
    {
        QTest::addColumn<int>("sort");
        QTest::addColumn<QString>("letters"); // one character per entry, in ViewList order
        QTest::addColumn<QList<qint32>>("positions");
        // Ascending: "", "[Rec]", "@Home", "2001", "2012", "alien", "Aliens", "Émile", "Zulu";
        // "[" lies above "Z" and "É" outside the range, so neither gets an entry.
        QTest::newRow("title ascending") << int(SortTitleAsc) << u"@2AZ"_s << QList<qint32>{2, 3, 5, 8};
        // Descending: "Zulu", "Émile", "Aliens", "alien", "2012", "2001", "@Home", "[Rec]", ""
        QTest::newRow("title descending") << int(SortTitleDes) << u"ZA2@"_s << QList<qint32>{0, 2, 4, 6};
        // A stars sort gets no letter index.
        QTest::newRow("other sorts have none") << int(SortStarsAsc) << QString() << QList<qint32>{};
    }
    void letterIndex()
    {
        QFETCH(int, sort);
        QFETCH(QString, letters);
        QFETCH(QList<qint32>, positions);
        tTitles c;
        // Nine titles, given out of order, cover an empty one, punctuation, digits, an accented
        // capital and a case pair.
        for (const QString &t : {u"Zulu"_s, u"alien"_s, u"2012"_s, u"@Home"_s, u"Émile"_s, QString(),
                                 u"[Rec]"_s, u"Aliens"_s, u"2001"_s})
            c.Title.append(movie(t));
        ViewFilter f;
        f.CurrentSort = tSort(sort);
        const ViewListResult r = buildViewList(c, f, kEnglish);
        // No filter is set, so all nine must be listed before the positions mean anything.
        QCOMPARE(r.ViewList.size(), c.Title.size());
        QList<LetterIndexEntry> expected;
        // The letters and positions columns are zipped into the expected entries, so both must
        // have the same length.
        for (qsizetype k = 0; k < letters.size(); ++k)
            expected.append({letters.at(k), positions.at(k)});
        QCOMPARE(r.LetterIndex, expected);
        // Every entry points at the first title of its character.
        for (const LetterIndexEntry &e : r.LetterIndex) {
            // Compares against SortTitle's first character upper-cased; movie() makes SortTitle
            // equal to the title.
            const QString key = c.Title.at(r.ViewList.at(e.Position)).SortTitle;
            QCOMPARE(key.front().toUpper(), e.Letter);
        }
    }

    void letterLookup()
    {
        ViewListResult r;
        // letterPosition matches letters without case and returns -1 for a character with no
        // entry, even one lying between listed entries such as B.
        r.LetterIndex = {{u'2', 0}, {u'A', 3}, {u'M', 7}};
        QCOMPARE(r.letterPosition(u'a'), 3);
        QCOMPARE(r.letterPosition(u'A'), 3);
        QCOMPARE(r.letterPosition(u'm'), 7);
        QCOMPARE(r.letterPosition(u'2'), 0);
        QCOMPARE(r.letterPosition(u'b'), -1);
        QCOMPARE(r.letterPosition(u'['), -1);
    }

    // Rows separate an empty collection from one where the filter hides every title: HasTitles
    // follows the collection, and FocusIndex is 0 when the list has rows and -1 otherwise.
    void results_data()
    {
        QTest::addColumn<int>("titleCount");
        QTest::addColumn<bool>("hideAll");
        QTest::addColumn<bool>("hasTitles");
        QTest::addColumn<int>("focus");
        QTest::newRow("empty collection") << 0 << false << false << -1;
        QTest::newRow("titles, none passing") << 3 << true << true << -1;
        QTest::newRow("titles passing") << 3 << false << true << 0;
    }
    void results()
    {
        QFETCH(int, titleCount);
        QFETCH(bool, hideAll);
        QFETCH(bool, hasTitles);
        QFETCH(int, focus);
        tTitles c;
        for (int i = 0; i < titleCount; ++i)
            c.Title.append(movie(QString::number(i)));
        ViewFilter f;
        // A name no title contains hides all of them.
        if (hideAll)
            f.SearchName = u"nothing like it"_s;
        const ViewListResult r = ViewListIndex(c, kEnglish).build(f);
        QCOMPARE(r.HasTitles, hasTitles);
        QCOMPARE(r.FocusIndex, focus);
        // FocusIndex is negative exactly when ViewList is empty.
        QCOMPARE(r.ViewList.isEmpty(), focus < 0);
    }

    // The index must give exactly what the plain rules give, for any
    // collection and filter state.
    void indexAgreesWithPlainRules()
    {
        // A fixed seed makes every run draw the same collection and filters, so a failure repeats.
        QRandomGenerator rng(7);
        // The words mix case pairs, accents, Greek capitals and ß so that case folding is tested
        // past ASCII.
        const QStringList words{u"night"_s, u"Élan"_s, u"ΣΟΦΙΑ"_s, u"star"_s, u"STAR"_s, u"war"_s,
                                u"straße"_s, u"Ørsted"_s, u"moon"_s, u"a"_s, u"the"_s, u"river"_s,
                                u"\U00010400x"_s}; // a letter outside the BMP, with a case pair
        // Joins zero to maxWords random words; zero gives an empty string, so titles and texts may
        // be empty.
        auto phrase = [&](int maxWords) {
            QStringList p;
            const int n = rng.bounded(maxWords + 1);
            for (int k = 0; k < n; ++k)
                p.append(words.at(rng.bounded(words.size())));
            return p.join(u' ');
        };
        // Draws zero to max names, each of up to two words.
        auto people = [&](int max) {
            QStringList p;
            const int n = rng.bounded(max + 1);
            for (int k = 0; k < n; ++k)
                p.append(phrase(2));
            return p;
        };
        tTitles c;
        // Three hundred titles with random fields; about a quarter get the missing values for
        // runtime, year and release date, and about a tenth are box-set children.
        for (int i = 0; i < 300; ++i) {
            tTitle t = movie(phrase(3));
            // A quarter of the titles get a SortTitle that differs from Title, so sorting and name
            // search read different text.
            t.SortTitle = rng.bounded(4) == 0 ? phrase(2) : t.Title;
            t.Description = phrase(12);
            for (const QString &name : people(4))
                t.Actors.append(actor(name));
            t.Crew.Director = people(2);
            t.Crew.Writer = people(2);
            t.Crew.Producer = people(2);
            t.Stars = rng.bounded(11);
            t.Runtime = rng.bounded(4) == 0 ? 999 : rng.bounded(200);
            t.Year = rng.bounded(4) == 0 ? 9999 : 1900 + rng.bounded(120);
            t.CollectionNum = rng.bounded(5) == 0 ? -1 : rng.bounded(200000);
            t.ReleaseDate = rng.bounded(4) == 0 ? u"99990101"_s : QString::number(19500101 + rng.bounded(700000));
            t.AddedDate = QString::number(20000101 + rng.bounded(200000));
            t.WatchedCVB = rng.bounded(3) == 0;
            t.WatchList = rng.bounded(3) == 0;
            t.SeriesBoxSetChild = rng.bounded(10) == 0;
            // tMediaType is drawn from 0 to 5.
            t.MediaType = tMediaType(rng.bounded(6));
            c.Title.append(t);
        }
        // One index serves all 400 rounds, so work done for one filter is reused by the next.
        const ViewListIndex index(c, kEnglish);
        // A third of terms come from awkward extras (empty, blank, a lone comma, an inner blank,
        // single Greek or accented letters, a letter outside the BMP); the rest are prefixes of
        // one to four characters of the words.
        auto term = [&] {
            static const QStringList extra{u""_s, u" "_s, u","_s, u"ar"_s, u"r s"_s, u"Σ"_s, u"é"_s, u"\U00010428"_s};
            return rng.bounded(3) == 0 ? extra.at(rng.bounded(extra.size()))
                                       : words.at(rng.bounded(words.size())).left(1 + rng.bounded(4));
        };
        // Two boxes in three stay empty; a filled box holds one term, or two joined by a comma.
        auto box = [&] {
            if (rng.bounded(3) != 0)
                return QString();
            QString text = term();
            if (rng.bounded(3) == 0)
                text += u',' + term();
            return text;
        };
        for (int round = 0; round < 400; ++round) {
            ViewFilter f;
            // Sort values 0 to 13 are drawn.
            f.CurrentSort = tSort(rng.bounded(14));
            f.ShowWatched = rng.bounded(2);
            f.ShowWatchListOnly = rng.bounded(4) == 0;
            f.MediaTypeFilter = rng.bounded(3) == 0 ? tMediaType(rng.bounded(6)) : mtNotSet;
            f.SearchName = box();
            f.SearchDesc = box();
            f.SearchActors = box();
            f.SearchDirectors = box();
            f.SearchWriters = box();
            f.SearchProducers = box();
            // The reference answer: matches on every title, then sortViewIndices over the passing
            // indices.
            QList<qint32> passing;
            for (qint32 i = 0; i < c.Title.size(); ++i) {
                if (f.matches(c.Title.at(i)))
                    passing.append(i);
            }
            const QList<qint32> expected = sortViewIndices(c, passing, f.CurrentSort, kEnglish);
            const ViewListResult r = index.build(f);
            // On a mismatch the filter is logged first, since QCOMPARE prints only the two lists.
            if (r.ViewList != expected)
                qWarning() << "sort" << f.CurrentSort << f.SearchName << f.SearchDesc << f.SearchActors
                           << f.SearchDirectors << f.SearchWriters << f.SearchProducers;
            QCOMPARE(r.ViewList, expected);
        }
    }

    // The index makes its parts when first needed; threads that need them at
    // once, each for another sort or search, all get what a prepared index gives.
    void firstUsesFromManyThreadsAgree()
    {
        tTitles c = searchCollection();
        // Forty renamed copies grow the collection to 205 titles, giving the threads enough work
        // to overlap.
        for (int copy = 0; copy < 40; ++copy)
            for (const tTitle &t : searchCollection().Title) {
                tTitle more = t;
                more.Title += QString::number(copy);
                c.Title.append(more);
            }
        QList<ViewFilter> filters;
        // One filter per sort from SortTitleAsc to SortColNumDes, with an actor or synopsis search
        // on two in every three.
        for (int s = SortTitleAsc; s <= SortColNumDes; ++s) {
            ViewFilter f;
            f.CurrentSort = tSort(s);
            f.SearchActors = s % 3 == 0 ? u"keanu"_s : QString();
            f.SearchDesc = s % 3 == 1 ? u"a"_s : QString();
            filters.append(f);
        }
        // prepare() builds everything up front, so this index serves as the reference.
        const ViewListIndex prepared(c, kEnglish);
        prepared.prepare();
        for (int round = 0; round < 5; ++round) {
            // A fresh index each round starts unbuilt, so the concurrent calls all hit its first
            // use at once.
            const ViewListIndex fresh(c, kEnglish);
            QList<QFuture<ViewListResult>> results;
            for (const ViewFilter &f : std::as_const(filters))
                results.append(QtConcurrent::run([&fresh, f] { return fresh.build(f); }));
            // titlesWithPerson runs alongside the builds so it shares the first use too.
            const QFuture<QList<qint32>> person =
                QtConcurrent::run([&fresh] { return fresh.titlesWithPerson(u"Reeves"_s); });
            // result() blocks until each thread finishes.
            for (qsizetype k = 0; k < filters.size(); ++k)
                QCOMPARE(results[k].result(), prepared.build(filters.at(k)));
            QCOMPARE(person.result(), prepared.titlesWithPerson(u"Reeves"_s));
        }
    }

    void updateFollowsCollection()
    {
        tTitles c = searchCollection();
        ViewListIndex index(c, kEnglish);
        // isBuiltFrom checks the index against a collection; it is true right after construction
        // from c.
        QVERIFY(index.isBuiltFrom(c));
        ViewFilter hideWatched;
        hideWatched.ShowWatched = false;
        // Nothing is watched yet, so all five titles show with watched hidden.
        QCOMPARE(index.build(hideWatched).ViewList.size(), 5);

        // A watched toggle: only a flag changes.
        c.Title[2].WatchedCVB = true;
        // Changing one flag is enough for isBuiltFrom to report the index out of date until
        // update.
        QVERIFY(!index.isBuiltFrom(c));
        index.update(c);
        QVERIFY(index.isBuiltFrom(c));
        QCOMPARE(namesOf(c, index.build(hideWatched).ViewList).contains(u"L'École des femmes"_s), false);

        // A renamed title must be found under its new name and sorted by it.
        c.Title[1].Title = u"Aardvark"_s;
        // Both Title and SortTitle change, so search and sort must both see the rename after
        // update.
        c.Title[1].SortTitle = u"Aardvark"_s;
        index.update(c);
        ViewFilter byName;
        byName.SearchName = u"aardvark"_s;
        QCOMPARE(namesOf(c, index.build(byName).ViewList), QStringList{u"Aardvark"_s});
        // '"' sorts before letters and Greek after Latin.
        QCOMPARE(index.build(ViewFilter()).ViewList, (QList<qint32>{4, 1, 2, 0, 3}));

        // A sync appends a title.
        c.Title.append(movie(u"Zebra"_s));
        // Zebra at index 5 sorts after The Matrix at 0 and before Πόλις at 3.
        index.update(c);
        QCOMPARE(index.build(ViewFilter()).ViewList, (QList<qint32>{4, 1, 2, 0, 5, 3}));

        c.Title.clear();
        // An emptied collection leaves HasTitles false after update.
        index.update(c);
        QVERIFY(!index.build(ViewFilter()).HasTitles);
    }

    // startViewFilter takes the saved sort and watched setting only when the configuration was
    // read; otherwise it starts at title ascending with watched shown.
    void startState_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("sort");
        QTest::addColumn<bool>("showWatched");
        QTest::newRow("configuration read") << true << int(SortAddedDes) << false;
        QTest::newRow("first run") << false << int(SortTitleAsc) << true;
    }
    void startState()
    {
        QFETCH(bool, loaded);
        QFETCH(int, sort);
        QFETCH(bool, showWatched);
        // Both rows hold non-default settings, so the first-run row proves they are ignored when
        // Loaded is false.
        tSettings s;
        s.Loaded = loaded;
        s.DefaultSort = SortAddedDes;
        s.DefaultShowWatched = false;
        const ViewFilter f = startViewFilter(s);
        QCOMPARE(int(f.CurrentSort), sort);
        QCOMPARE(f.ShowWatched, showWatched);
        // Neither row brings back watch-list, media-type or search state.
        QVERIFY(!f.ShowWatchListOnly);
        QCOMPARE(f.MediaTypeFilter, mtNotSet);
        QVERIFY(!f.hasSearch());
    }
};

// Runs the tests under QCoreApplication, so no display is needed; the moc include supplies the
// Q_OBJECT code for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestViewList)
#include "tst_viewlist.moc"

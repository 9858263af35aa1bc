// The icon bar driven through the real window: which icons can be reached
// with and without titles and folders, their pictures, brightness and the
// clock, the backdrop, and Enter on the icons (a sync over a generated tree).

#include "model/config.h"
#include "ui/app/tform1.h"
#include "tests/ui/windowfixture.h"
#include "model/localdatabase.h"
#include "tools/mmtreegen.h"
#include "ui/elements.h"
#include "ui/iconbar.h"
#include "ui/mainlayout.h"
#include "ui/messages.h"
#include "ui/scene.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct ConfigOptions {
    QStringList folders;
    bool showHelp = true;
    bool showClock = false;
    QString fanArtBackground;
};

// Builds settings from the options and saves them into the home at appPath. AutoScan and
// ScreenSaver are always turned off, so start-up runs no scan by itself. QVERIFY2 fails by
// returning from this helper only, so a caller goes on after a failed save and fails later.
void writeConfig(const QString &appPath, const ConfigOptions &o)
{
    tSettings s;
    for (const QString &f : o.folders)
        s.Folders.append({f, false});
    s.AutoScan = false;
    s.ScreenSaver = false;
    s.ShowHelp = o.showHelp;
    s.ShowClock = o.showClock;
    s.FanArtBackground = o.fanArtBackground;
    QString error;
    QVERIFY2(SaveConfig(s, appPath, &error), qPrintable(error));
}

// Year, runtime, media type and both dates are the same for every title, so titles made here
// differ only by ID and name. SortTitle copies the name, so sorting follows the name.
tTitle makeTitle(const QString &id, const QString &name)
{
    tTitle t;
    t.ID = id;
    t.Title = name;
    t.SortTitle = name;
    t.Year = 2000;
    t.Runtime = 100;
    t.MediaType = mtMovie;
    t.ReleaseDate = u"20000101"_qs;
    t.AddedDate = u"20000101"_qs;
    return t;
}

// Title i gets ID "T<i>" and a name with the letter i places after 'A'; a count of 3 gives T0
// "Title A", T1 "Title B" and T2 "Title C".
void writeTitles(const QString &appPath, int count)
{
    QList<tTitle> list;
    for (int i = 0; i < count; ++i)
        list.append(makeTitle(u"T%1"_qs.arg(i), u"Title %1"_qs.arg(QChar(u'A' + i))));
    writeDatabase(appPath, list);
}

// Looks the element up by the name at position i of kIconNames; i is not range-checked here, so
// callers keep it below iconbar::kIconCount.
ImageElement *icon(TForm1 &form, int i)
{
    return form.image(QString::fromUtf16(mainlayout::kIconNames[i]));
}

// Returns the indexes of shown icons in ascending order, so a test can compare it directly with a
// literal list such as {0, 1, 10}.
QList<int> visibleIcons(TForm1 &form)
{
    QList<int> shown;
    for (int i = 0; i < iconbar::kIconCount; ++i)
        if (icon(form, i)->isShown())
            shown.append(i);
    return shown;
}

// Moves the icon bar's selection to `target` with Left and Right from where
// it is (a database load leaves it on the categories icon).
void selectIcon(TForm1 &form, int target)
{
    // Each loop is capped at kIconCount presses, so a target the keys cannot reach ends the loop
    // instead of spinning. If Left overshoots past a hidden icon, the Right loop then walks back
    // up.
    for (int i = 0; i < iconbar::kIconCount && form.IconIndex > target; ++i)
        QTest::keyClick(&form, Qt::Key_Left);
    for (int i = 0; i < iconbar::kIconCount && form.IconIndex < target; ++i)
        QTest::keyClick(&form, Qt::Key_Right);
}

} // namespace

// Each test gets a fresh home from init, writes settings and often a database into it, then opens
// a real TForm1 and drives it with key clicks.
class TestIconBar : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void reachability_data();
    void reachability();
    void leftoverIndexMovesToNeighbour_data();
    void leftoverIndexMovesToNeighbour();
    void databaseLoadSelectsCategories_data();
    void databaseLoadSelectsCategories();
    void brightOnlyWithFocus();
    void watchedIconFollowsFilter();
    void backdrop_data();
    void backdrop();
    void enterDoesNothing_data();
    void enterDoesNothing();
    void keysDuringSyncDoNothing();
    void syncIconRunsSync();
    void jobsShowOnThePlainBackdrop_data();
    void jobsShowOnThePlainBackdrop();

private:
    // Replaced before every test function by init, so no test sees another's settings, database or
    // logs.
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestIconBar::initTestCase()
{
    // Set once before any test, so every window created later runs with messages in headless mode.
    messages::SetHeadless(true);
}

void TestIconBar::init()
{
    makeWindowHome(m_home);
    // Drains what earlier tests left, so a later check of messages::Shown() sees only messages
    // from the current test.
    messages::TakeShown();
}

void TestIconBar::reachability_data()
{
    QTest::addColumn<bool>("titles");
    QTest::addColumn<bool>("folders");
    QTest::addColumn<QList<int>>("shown");
    QTest::addColumn<QList<int>>("rightPath"); // IconIndex after each Right from 0
    QTest::addColumn<QList<int>>("leftPath");  // then after each Left

    // Each list has eleven entries, one more than the steps between the ends. From 0, ten Rights
    // reach exit (10) and the eleventh proves it stays at 10; back goes the same way down to 0.
    const QList<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10};
    const QList<int> back = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0};
    QTest::newRow("titles and folders: every icon")
        << true << true << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10} << all << back;
    // Icon 1 is hidden without folders, yet the walk still steps 0, 1, 2, so hiding it does not
    // remove it from the path.
    QTest::newRow("titles, no folders: hidden sync icon still selectable")
        << true << false << QList<int>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10} << all << back;
    // Only three icons are reachable: from 0 Right gives 1, then jumps to 10 and stays. Left from
    // 10 gives 1, then 0, then 0.
    QTest::newRow("no titles, folders: settings, sync, exit")
        << false << true << QList<int>{0, 1, 10} << QList<int>{1, 10, 10} << QList<int>{1, 0, 0};
    QTest::newRow("no titles, no folders: settings and exit")
        << false << false << QList<int>{0, 10} << QList<int>{10, 10} << QList<int>{0, 0};
}

void TestIconBar::reachability()
{
    QFETCH(bool, titles);
    QFETCH(bool, folders);
    QFETCH(QList<int>, shown);
    QFETCH(QList<int>, rightPath);
    QFETCH(QList<int>, leftPath);
    ConfigOptions o;
    if (folders)
        o.folders = {m_home->filePath(u"movies"_qs)};
    writeConfig(m_home->path(), o);
    if (titles)
        writeTitles(m_home->path(), 3);

    TForm1 form;
    showAndWait(form);
    // With titles, start-up puts focus on the carousel. Up moves to the icon bar, where the
    // selection sits on categories, so selectIcon walks it back to 0. Without titles the window
    // already starts on the bar at 0.
    if (titles) {
        QCOMPARE(form.ScreenMode, smRowA);
        QTest::keyClick(&form, Qt::Key_Up);
        selectIcon(form, 0); // the walk starts at the settings icon

    }
    QCOMPARE(form.ScreenMode, smIconBar);
    QCOMPARE(form.IconIndex, 0);
    QCOMPARE(visibleIcons(form), shown);

    QList<int> visited;
    for (qsizetype i = 0; i < rightPath.size(); ++i) {
        QTest::keyClick(&form, Qt::Key_Right);
        visited.append(form.IconIndex);
    }
    QCOMPARE(visited, rightPath);
    visited.clear();
    // The Left walk starts where the Right walk ended, the last reachable icon, not at 0.
    for (qsizetype i = 0; i < leftPath.size(); ++i) {
        QTest::keyClick(&form, Qt::Key_Left);
        visited.append(form.IconIndex);
    }
    QCOMPARE(visited, leftPath);
    QCOMPARE(form.ScreenMode, smIconBar);
}

void TestIconBar::leftoverIndexMovesToNeighbour_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("titles");
    QTest::addColumn<bool>("folders");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    // A sync run that ends without titles leaves IconIndex at 5.
    QTest::newRow("5 without titles, with folders") << 5 << false << true << 1 << 10;
    // Without folders icon 1 is skipped as well, so Left from 5 falls through to 0.
    QTest::newRow("5 without titles or folders") << 5 << false << false << 0 << 10;
    QTest::newRow("ends of the bar stay") << 0 << true << true << 0 << 1;
    QTest::newRow("exit is the last") << 10 << true << true << 9 << 10;
}

void TestIconBar::leftoverIndexMovesToNeighbour()
{
    QFETCH(int, start);
    QFETCH(bool, titles);
    QFETCH(bool, folders);
    QFETCH(int, left);
    QFETCH(int, right);
    // Both functions are pure: they take the index and the two flags and need no window. A start
    // that is not reachable snaps to the nearest reachable icon on that side.
    QCOMPARE(iconbar::MoveLeft(start, titles, folders), left);
    QCOMPARE(iconbar::MoveRight(start, titles, folders), right);
}

void TestIconBar::databaseLoadSelectsCategories_data()
{
    QTest::addColumn<QByteArray>("database"); // empty: a current one with three titles
    QTest::addColumn<int>("iconIndex");
    // After a load the selection is on icon 5, categories.
    QTest::newRow("database loaded") << QByteArray() << 5;
    // Nothing was loaded: the selection stays where a new user starts.
    QTest::newRow("older database, not loaded")
        << QByteArray("<?xml version=\"1.0\"?><CVB_Database Titles=\"0\" CVBVer=\"1.7.2017.0005\"><Titles/>"
                      "</CVB_Database>")
        << 0;
}

void TestIconBar::databaseLoadSelectsCategories()
{
    QFETCH(QByteArray, database);
    QFETCH(int, iconIndex);
    ConfigOptions o;
    o.folders = {m_home->filePath(u"movies"_qs)}; // AutoScan is off: no sync
    writeConfig(m_home->path(), o);
    if (database.isEmpty()) {
        writeTitles(m_home->path(), 3);
    } else {
        // The row's bytes go straight to the database file instead of a generated database; the
        // row name records that start-up does not load this older kind.
        QFile f(DatabaseFilePath(m_home->path()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(database);
    }

    TForm1 form;
    showAndWait(form);
    // No SmartSync file means start-up ran no sync, as AutoScan is off.
    QVERIFY(!QFile::exists(form.SmartSyncFile));
    // Only a loaded collection puts focus on the carousel; when nothing loads the window is
    // already on the icon bar.
    if (form.ScreenMode == smRowA)
        QTest::keyClick(&form, Qt::Key_Up);
    QCOMPARE(form.ScreenMode, smIconBar);
    QCOMPARE(form.IconIndex, iconIndex);
    // Exactly one picture name ends in "White", the selected icon's; every other icon must not.
    for (int i = 0; i < iconbar::kIconCount; ++i)
        QVERIFY2(icon(form, i)->pictureName().endsWith(u"White"_qs) == (i == iconIndex),
                 qPrintable(icon(form, i)->pictureName()));
}

void TestIconBar::brightOnlyWithFocus()
{
    ConfigOptions o;
    o.showClock = true;
    writeConfig(m_home->path(), o);
    writeTitles(m_home->path(), 3);
    TForm1 form;
    showAndWait(form);
    ImageElement *bar = form.image(u"ImageIconBar"_qs);
    LabelElement *clock = form.label(u"LabelClock"_qs);

    // Focus on the carousel: dimmed, every icon blue, the clock in exit's place.
    QCOMPARE(form.ScreenMode, smRowA);
    // QCOMPARE on doubles is a fuzzy compare, so 0.12 matches the opacity without exact binary
    // equality.
    QCOMPARE(bar->opacity(), 0.12);
    QVERIFY(clock->isShown());
    // While the clock is shown the exit icon is hidden; on the bar the two swap back.
    QVERIFY(!icon(form, 10)->isShown());
    for (int i = 0; i < iconbar::kIconCount; ++i)
        QVERIFY2(icon(form, i)->pictureName().endsWith(u"Blue"_qs), qPrintable(icon(form, i)->pictureName()));

    QTest::keyClick(&form, Qt::Key_Up);
    QCOMPARE(bar->opacity(), 1.0);
    QVERIFY(!clock->isShown());
    QVERIFY(icon(form, 10)->isShown());
    selectIcon(form, 0);
    QCOMPARE(icon(form, 0)->pictureName(), u"PngSettingsWhite"_qs);
    // Two Rights from 0 land on 2: settings loses the highlight and icon 2 gains it.
    QTest::keyClick(&form, Qt::Key_Right);
    QTest::keyClick(&form, Qt::Key_Right);
    QCOMPARE(icon(form, 0)->pictureName(), u"PngSettingsBlue"_qs);
    QCOMPARE(icon(form, 2)->pictureName(), u"PngMovieTVWhite"_qs);
    // A non-null picture shows the named image was actually loaded, not just named.
    QVERIFY(!icon(form, 2)->picture().isNull());

    // Back on the carousel the bar keeps its selection for the next visit.
    QTest::keyClick(&form, Qt::Key_Down);
    QCOMPARE(form.ScreenMode, smRowA);
    QCOMPARE(icon(form, 2)->pictureName(), u"PngMovieTVBlue"_qs);
    QTest::keyClick(&form, Qt::Key_Up);
    // The round trip through the carousel keeps IconIndex at 2.
    QCOMPARE(form.IconIndex, 2);
    QCOMPARE(icon(form, 2)->pictureName(), u"PngMovieTVWhite"_qs);
}

void TestIconBar::watchedIconFollowsFilter()
{
    // Empty braces give the defaults: no folders, help on, clock off, no fan art.
    writeConfig(m_home->path(), {});
    writeTitles(m_home->path(), 3);
    TForm1 form;
    showAndWait(form);
    QTest::keyClick(&form, Qt::Key_Up);
    selectIcon(form, 3);
    QCOMPARE(icon(form, 3)->pictureName(), u"PngWatchedWhite"_qs);
    form.Filter.ShowWatched = false;
    // Changing the filter alone does not repaint; UpdateIcons is called directly to make icon 3
    // follow ShowWatched.
    form.UpdateIcons();
    QCOMPARE(icon(form, 3)->pictureName(), u"PngUnwatchedWhite"_qs);
    // After Right icon 3 loses the selection and shows the unwatched picture in blue, so filter
    // state and selection colour combine in one name.
    QTest::keyClick(&form, Qt::Key_Right);
    QCOMPARE(icon(form, 3)->pictureName(), u"PngUnwatchedBlue"_qs);
}

void TestIconBar::backdrop_data()
{
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("folders");
    QTest::addColumn<bool>("titles");
    QTest::addColumn<QString>("fanArtBackground");
    QTest::addColumn<QString>("expected"); // picture name; "fanart" for the title's file
    // With help on, the number grows with setup: 1 with nothing, 2 with folders only, 3 with
    // folders and titles. Titles without folders still give 1.
    QTest::newRow("help, nothing set up") << true << false << false << QString() << u"PngHelpBackground1"_qs;
    QTest::newRow("help, folders, no titles") << true << true << false << QString() << u"PngHelpBackground2"_qs;
    QTest::newRow("help, folders and titles") << true << true << true << QString() << u"PngHelpBackground3"_qs;
    QTest::newRow("help, titles without folders") << true << false << true << QString() << u"PngHelpBackground1"_qs;
    QTest::newRow("help wins over fan art") << true << true << true << u"Title A"_qs << u"PngHelpBackground3"_qs;
    QTest::newRow("no help") << false << true << true << QString() << u"PngMainBackground"_qs;
    QTest::newRow("no help, fan art of a title") << false << true << true << u"Title A"_qs << u"fanart"_qs;
    // The name is compared exactly; without a title of that name the plain
    // backdrop shows, not an empty screen.
    QTest::newRow("no help, fan art name not in the collection")
        << false << true << true << u"title a"_qs << u"PngMainBackground"_qs;
}

void TestIconBar::backdrop()
{
    QFETCH(bool, help);
    QFETCH(bool, folders);
    QFETCH(bool, titles);
    QFETCH(QString, fanArtBackground);
    QFETCH(QString, expected);
    ConfigOptions o;
    o.showHelp = help;
    o.fanArtBackground = fanArtBackground;
    if (folders)
        o.folders = {m_home->filePath(u"movies"_qs)};
    writeConfig(m_home->path(), o);
    // The fan art file is written whether or not titles exist, so only the database decides if a
    // title points at it.
    const QString titleDir = m_home->filePath(u"movies/Title A"_qs);
    QVERIFY(QDir().mkpath(titleDir));
    // The odd 64x36 size lets the check below tell this file from any built-in picture.
    QImage fanArt(64, 36, QImage::Format_RGB32);
    fanArt.fill(Qt::darkRed);
    QVERIFY(fanArt.save(titleDir + u"/fanart.jpg"_qs));
    if (titles) {
        tTitle t = makeTitle(u"T0"_qs, u"Title A"_qs);
        t.Directory = titleDir;
        t.ImgFanArt = u"fanart.jpg"_qs;
        // Only Title A has a directory and fan art; Title B is there so the name must pick one
        // title among several.
        writeDatabase(m_home->path(), {t, makeTitle(u"T1"_qs, u"Title B"_qs)});
    }

    TForm1 form;
    showAndWait(form);
    // Start-up puts the named fan art up whatever the help setting; the icon
    // bar decides from the first key on.
    QTest::keyClick(&form, titles ? Qt::Key_Up : Qt::Key_Right);
    // With titles the first key is Up, from carousel to bar. Without titles the window is already
    // on the bar, so Right serves as the first key.
    ImageElement *background = form.image(u"ImageBackground"_qs);
    if (expected == u"fanart"_qs) {
        QVERIFY2(background->pictureName().endsWith(u"fanart.jpg"_qs), qPrintable(background->pictureName()));
        QCOMPARE(background->picture().size(), QSize(64, 36));
    } else {
        QCOMPARE(background->pictureName(), expected);
    }
    // An icon move keeps the backdrop.
    const QImage before = background->picture();
    QTest::keyClick(&form, Qt::Key_Right);
    QTest::keyClick(&form, Qt::Key_Left);
    QVERIFY(background->picture().cacheKey() == before.cacheKey());
}

void TestIconBar::enterDoesNothing_data()
{
    QTest::addColumn<bool>("folders");
    QTest::addColumn<int>("iconIndex");
    // With folders set, Enter on icon 7 must change nothing.
    QTest::newRow("filter icon") << true << 7;
    // No folder is monitored: a sync would empty the collection.
    QTest::newRow("hidden sync icon") << false << 1;
}

void TestIconBar::enterDoesNothing()
{
    QFETCH(bool, folders);
    QFETCH(int, iconIndex);
    ConfigOptions o;
    if (folders)
        o.folders = {m_home->filePath(u"movies"_qs)};
    writeConfig(m_home->path(), o);
    writeTitles(m_home->path(), 3);
    TForm1 form;
    showAndWait(form);
    QTest::keyClick(&form, Qt::Key_Up);
    selectIcon(form, iconIndex);
    QCOMPARE(form.IconIndex, iconIndex);
    // Titles and the view list are copied before Enter so any change it makes would show in the
    // comparisons below.
    const tTitles titlesBefore = form.Titles;
    const QList<qint32> viewBefore = form.ViewList;

    QTest::keyClick(&form, Qt::Key_Return);
    QCOMPARE(form.ScreenMode, smIconBar);
    QCOMPARE(form.IconIndex, iconIndex);
    QCOMPARE(form.ViewList, viewBefore);
    QVERIFY(form.Titles == titlesBefore);
    // No sync file and no message prove Enter neither started a sync nor reported anything.
    QVERIFY(!QFile::exists(form.SmartSyncFile));
    QVERIFY(messages::Shown().isEmpty());
}

void TestIconBar::keysDuringSyncDoNothing()
{
    writeConfig(m_home->path(), {});
    writeTitles(m_home->path(), 3);
    TForm1 form;
    showAndWait(form);
    // The syncing state is forced directly, with no job running, and IconIndex is set to 2 so a
    // move in either direction would show.
    form.ScreenMode = smSyncing;
    form.IconIndex = 2;
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Return, Qt::Key_Backspace}) {
        QTest::keyClick(&form, key);
        QCOMPARE(form.ScreenMode, smSyncing);
        QCOMPARE(form.IconIndex, 2);
        // Each key must also leave carousel focus at 0 and the details timer stopped.
        QCOMPARE(form.FocusIndex, 0);
        QVERIFY(!form.TimerShowDetails.isActive());
    }
}

void TestIconBar::syncIconRunsSync()
{
    const QString root = m_home->filePath(u"movies"_qs);
    MMTreeOptions tree;
    tree.root = root;
    // A fixed seed makes the generated tree the same on every run; 8 titles are generated under
    // root.
    tree.titles = 8;
    tree.seed = 7;
    const MMTreeResult generated = GenerateMyMoviesTree(tree);
    QVERIFY2(generated.ok, qPrintable(generated.error));
    ConfigOptions o;
    // The folder is given with a trailing slash, as a user might enter it.
    o.folders = {root + u"/"_qs};
    writeConfig(m_home->path(), o);

    TForm1 form;
    showAndWait(form);
    QCOMPARE(form.ScreenMode, smIconBar);
    QVERIFY(form.ViewList.isEmpty());
    // Before the sync there are no titles, so only settings, sync and exit are shown.
    QCOMPARE(visibleIcons(form), (QList<int>{0, 1, 10}));

    QTest::keyClick(&form, Qt::Key_Right);
    QCOMPARE(form.IconIndex, 1);
    QTest::keyClick(&form, Qt::Key_Return);
    // QTRY polls, processing events, for up to 20 seconds until the collection's job ends.
    QTRY_VERIFY_WITH_TIMEOUT(!form.collection().isBusy(), 20000);

    QVERIFY(!form.Titles.Title.isEmpty());
    QVERIFY(form.HasTitles);
    QVERIFY(!form.ViewList.isEmpty());
    QCOMPARE(form.ScreenMode, smRowA);
    QCOMPARE(form.FocusIndex, 0);
    // After the sync the selection is on icon 5 and focus is on the carousel at its first item.
    QCOMPARE(form.IconIndex, 5);
    QVERIFY(form.image(u"ImageCovers"_qs)->isShown());
    QVERIFY(form.image(u"ImageIconBar"_qs)->isShown());
    QVERIFY(!form.label(u"LabelProcessing"_qs)->isShown());
    // The title label shows the focused title, looked up through FocusTitle in the loaded list.
    QCOMPARE(form.label(u"LabelTitle"_qs)->text(), form.Titles.Title.at(form.FocusTitle).Title);
    // The total label is "| " followed by the view list's size, e.g. "| 8" when all eight titles
    // are in view.
    QCOMPARE(form.label(u"LabelTotalTitles"_qs)->text(), u"| %1"_qs.arg(form.ViewList.size()));
    // With titles and a folder, all 11 icons are shown.
    QCOMPARE(visibleIcons(form).size(), 11);
    QVERIFY(QFile::exists(form.SmartSyncFile));
    // The backdrop now carries the help for a loaded collection.
    QCOMPARE(form.image(u"ImageBackground"_qs)->pictureName(), u"PngHelpBackground3"_qs);
}

void TestIconBar::jobsShowOnThePlainBackdrop_data()
{
    QTest::addColumn<bool>("sync");       // a new user's first sync; else a database load at start-up
    QTest::addColumn<bool>("folders");
    QTest::addColumn<int>("readable");    // title folders
    QTest::addColumn<int>("unreadable");  // title folders whose title XML is not well-formed
    QTest::addColumn<QString>("heading"); // while the job works
    QTest::addColumn<QString>("backdrop"); // afterwards
    QTest::addColumn<QString>("shownHeading"); // afterwards; empty: the labels are hidden
    QTest::addColumn<QString>("shownStatus");  // afterwards, up to the error log's path

    // A clean sync leaves no heading or status behind once the job ends.
    QTest::newRow("clean first sync") << true << true << 2 << 0 << u"Syncing Titles"_qs << u"PngHelpBackground3"_qs
                                      << QString() << QString();
    QTest::newRow("first sync, one unreadable title")
        << true << true << 2 << 1 << u"Syncing Titles"_qs << u"PngHelpBackground3"_qs << u"Sync Complete"_qs
        << u"1 title could not be read. Its folder is listed in "_qs;
    // With only unreadable titles the count is 2 and the wording turns plural.
    QTest::newRow("first sync, unreadable titles only")
        << true << true << 0 << 2 << u"Syncing Titles"_qs << u"PngHelpBackground3"_qs << u"Sync Complete"_qs
        << u"2 titles could not be read. Their folders are listed in "_qs;
    QTest::newRow("database load") << false << true << 2 << 0 << u"Loading Titles"_qs << u"PngHelpBackground3"_qs
                                   << QString() << QString();
    // Nothing loaded and nothing set up: the guide and its panel come back.
    QTest::newRow("empty database, no folders") << false << false << 0 << 0 << u"Loading Titles"_qs
                                                << u"PngHelpBackground1"_qs << u"Quick Start Guide"_qs
                                                << u"1) Do NOT use your mouse"_qs;
}

// The quick start guide's panel and the backdrop's hints stand behind the
// processing labels; while a job writes its texts there the backdrop is the
// plain one, and afterwards the hints come back only where they still apply.
// Unreadable titles are told at the end, with the log that lists them.
void TestIconBar::jobsShowOnThePlainBackdrop()
{
    QFETCH(bool, sync);
    QFETCH(bool, folders);
    QFETCH(int, readable);
    QFETCH(int, unreadable);
    QFETCH(QString, heading);
    QFETCH(QString, backdrop);
    QFETCH(QString, shownHeading);
    QFETCH(QString, shownStatus);
    const QString root = m_home->filePath(u"movies"_qs);
    // Makes a title folder with an empty VIDEO_TS directory and the given title XML beside it.
    // QVERIFY here returns from the lambda only.
    const auto titleFolder = [&](const QString &name, const QByteArray &xml) {
        QVERIFY(QDir().mkpath(root + u'/' + name + u"/VIDEO_TS"_qs));
        QFile f(root + u'/' + name + u"/mymovies.xml"_qs);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(xml);
    };
    // Readable folders get a complete XML with ID "T<i>".
    for (int i = 0; i < readable; ++i)
        titleFolder(u"Title %1"_qs.arg(i), "<?xml version=\"1.0\"?><Title><ID>T" + QByteArray::number(i)
                                               + "</ID><LocalTitle>Title</LocalTitle></Title>");
    // The broken XML stops after "<ID>B", so it is not well-formed.
    for (int i = 0; i < unreadable; ++i)
        titleFolder(u"Broken %1"_qs.arg(i), "<?xml version=\"1.0\"?><Title><ID>B");
    ConfigOptions o;
    if (folders)
        o.folders = {root + u"/"_qs};
    writeConfig(m_home->path(), o);
    // Database-load rows write `readable` titles instead of syncing; with 0 readable the database
    // is empty.
    if (!sync)
        writeTitles(m_home->path(), readable);

    TForm1 form;
    ImageElement *background = form.image(u"ImageBackground"_qs);
    LabelElement *headingLabel = form.label(u"LabelProcessing"_qs);
    LabelElement *statusLabel = form.label(u"LabelProcessingStatus"_qs);
    // The screen as the job leaves it, before the window shows the result.
    QStringList atEnd;
    // busyChanged(false) is caught before the window shows the result. It is connected before
    // showAndWait, so a load run during start-up is caught too.
    connect(&form.collection(), &Collection::busyChanged, &form, [&](bool busy) {
        if (!busy)
            atEnd = {background->pictureName(), headingLabel->isShown() ? headingLabel->text() : u"<hidden>"_qs};
    });
    showAndWait(form);
    if (sync) {
        // Before the sync the backdrop is the folders-only help.
        QCOMPARE(background->pictureName(), u"PngHelpBackground2"_qs); // "Ready for SmartSync"
        QTest::keyClick(&form, Qt::Key_Right);
        QCOMPARE(form.IconIndex, 1);
        QTest::keyClick(&form, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!form.collection().isBusy(), 20000);
    }
    // Both kinds of job end on the plain backdrop with their own heading still shown.
    QCOMPARE(atEnd, (QStringList{u"PngMainBackground"_qs, heading}));

    // Unreadable titles still count: 2 readable plus 1 unreadable gives 3 entries in Titles.
    QCOMPARE(form.Titles.Title.size(), readable + unreadable);
    QCOMPARE(background->pictureName(), backdrop);
    // Heading and status labels are shown or hidden together, decided by whether the row expects a
    // heading.
    QCOMPARE(headingLabel->isShown(), !shownHeading.isEmpty());
    QCOMPARE(statusLabel->isShown(), !shownHeading.isEmpty());
    if (shownHeading.isEmpty())
        return;
    QCOMPARE(headingLabel->shownText(), shownHeading);
    // Only a prefix is checked, as the status ends with the error log's path.
    QVERIFY2(statusLabel->shownText().startsWith(shownStatus), qPrintable(statusLabel->shownText()));
    if (sync) {
        const QString errorLog = m_home->path() + u"/Logs/Cinevue Sync Error Log.txt"_qs;
        // For sync rows the full text is the prefix followed by the path of the error log under
        // the home's Logs folder.
        QCOMPARE(statusLabel->shownText(), shownStatus + errorLog);
        QFile log(errorLog);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray lines = log.readAll();
        // encodeName turns each broken folder's full path into local file-name bytes so it can be
        // matched in the raw log.
        for (int i = 0; i < unreadable; ++i)
            QVERIFY2(lines.contains(QFile::encodeName(root + u"/Broken %1"_qs.arg(i))), lines.constData());
        // Until the next key, or the next rebuild of the view list.
        if (unreadable == 1) {
            // One row clears the labels with a key and the others through SortItems, so both ways
            // of clearing are covered. Down also moves focus to the second row.
            QTest::keyClick(&form, Qt::Key_Down);
            QCOMPARE(form.ScreenMode, smRowB); // the key does its own work as well
        } else {
            form.SortItems();
        }
        QVERIFY(!headingLabel->isShown());
        QVERIFY(!statusLabel->isShown());
    }
}

QTEST_MAIN(TestIconBar)
#include "tst_iconbar.moc"

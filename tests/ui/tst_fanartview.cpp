// The fan-art view through the real window and real key events: opening from
// either carousel row and returning there, the menu bar and page limits, the
// lowered panel, the synopsis and extras scrolling, the cast + crew columns,
// the details page texts and location lines, the cover enlargement, the
// action page's marker toggles and background choice, and the backdrop when
// a fan art is missing.

#include "app/collection.h"
#include "model/config.h"
#include "ui/app/tform1.h"
#include "ui/play/playscreen.h"
#include "tests/ui/windowfixture.h"
#include "model/localdatabase.h"
#include "ui/elements.h"
#include "ui/fanartview.h"
#include "ui/messages.h"
#include "ui/scene.h"
#include "ui/titlegrid.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Keys by name; "Down*5" presses Down five times.
void pressKeys(QWidget *window, const QString &keys)
{
    // Each name maps to a key code and the text sent with the event. Only Enter, Backspace and
    // Star carry text.
    static const QHash<QString, std::pair<int, QString>> named = {
        {u"Left"_qs, {Qt::Key_Left, {}}},          {u"Right"_qs, {Qt::Key_Right, {}}},
        {u"Up"_qs, {Qt::Key_Up, {}}},              {u"Down"_qs, {Qt::Key_Down, {}}},
        {u"Enter"_qs, {Qt::Key_Return, u"\r"_qs}}, {u"Backspace"_qs, {Qt::Key_Backspace, u"\b"_qs}},
        {u"Escape"_qs, {Qt::Key_Escape, {}}},      {u"Star"_qs, {Qt::Key_Asterisk, u"*"_qs}},
        {u"Play"_qs, {Qt::Key_MediaPlay, {}}},
    };
    // Words are split on spaces, with empty ones skipped, so a trailing space as in "Enter " +
    // keys is harmless and an empty string presses nothing.
    for (const QString &word : keys.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList parts = word.split(u'*');
        // A count after "*" repeats the key, and no count means one press. A count that is not a
        // number gives 0 through toInt, so the key is not pressed.
        const int times = parts.size() > 1 ? parts.at(1).toInt() : 1;
        // An unknown name records a failure and leaves the helper, so none of the later keys are
        // pressed.
        QVERIFY2(named.contains(parts.first()), qPrintable(word));
        for (int i = 0; i < times; ++i)
            press(window, named[parts.first()].first, named[parts.first()].second);
    }
}

// The hue is (seed*53) mod 360, so seed 2 gives 106 degrees. A white rectangle covers the middle
// quarter. A failed JPEG save fails the test.
void writePicture(const QString &path, QSize size, int seed)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor::fromHsv((seed * 53) % 360, 180, 160));
    QPainter p(&img);
    p.fillRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2, Qt::white);
    p.end();
    QVERIFY(img.save(path, "JPEG"));
}

tDiscInfo disc(const QString &loc, tContainers container)
{
    tDiscInfo d;
    d.Loc = loc;
    d.Container = container;
    return d;
}

// IDs are zero-padded (T00, T01 and so on), and directories sit under Movies/<ID> in root. Year
// and runtime rise with i, so title 0 has 1990 and 90 minutes. The only disc is a VIDEO_TS folder
// inside the directory, and the front cover shares folder.jpg with the folder picture.
tTitle makeTitle(const QString &root, int i, const QString &name)
{
    tTitle t;
    t.ID = u"T%1"_qs.arg(i, 2, 10, QChar(u'0'));
    t.Title = name;
    t.SortTitle = name;
    t.Year = 1990 + i;
    t.Runtime = 90 + i;
    t.ReleaseDate = u"20010915"_qs;
    t.Genres = QStringList{u"Drama"_qs, u"Thriller"_qs};
    t.Rated = u"PG13"_qs;
    t.Stars = 7;
    t.MediaType = mtMovie;
    t.Online = true;
    t.Directory = QDir(root).filePath(u"Movies/"_qs + t.ID);
    t.DiscInfo = {disc(t.Directory + u"/VIDEO_TS"_qs, ctFolder)};
    t.ImgFolder = u"folder.jpg"_qs;
    t.ImgCoverFront = u"folder.jpg"_qs;
    t.ImgCoverBack = u"back.jpg"_qs;
    t.ImgFanArt = u"fanart.jpg"_qs;
    t.Description = u"A synopsis."_qs;
    t.ExtraFeatures = u"Commentary."_qs;
    t.Actors = {{u"First Actor"_qs, u"Hero"_qs}, {u"Second Actor"_qs, u"Villain"_qs}};
    t.Crew.Director = {u"A Director"_qs};
    return t;
}

// The path expected as the picture name of a fan-art backdrop for this title.
QString fanArtFile(const tTitle &t)
{
    return QDir(t.Directory).filePath(t.ImgFanArt);
}

// Returns the file's lines with carriage returns removed. A file that cannot be opened gives an
// empty list.
QStringList fileLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(f.readAll()).remove(u'\r').split(u'\n');
}

} // namespace

// Each test makes its window through openWindow, or directly when it needs its own configuration
// or database, and drives it with pressKeys. cleanup destroys the window before its folder.
class TestFanArtView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensFromEitherRowAndReturns_data();
    void opensFromEitherRowAndReturns();
    void cursorKeys_data();
    void cursorKeys();
    void menuNamesClearTheCovers_data();
    void menuNamesClearTheCovers();
    void panelSlidesInStepsAndKeysStillAct();
    void castCrewColumns_data();
    void castCrewColumns();
    void manyActorsShowFiveHundredRows();
    void detailsTexts_data();
    void detailsTexts();
    void locationLines_data();
    void locationLines();
    void coverZoom_data();
    void coverZoom();
    void boxSetStatesReturnToTheirGrid();
    void personGridAndBack();
    void playKeys_data();
    void playKeys();
    void actionToggles_data();
    void actionToggles();
    void backgroundChoiceIsSaved();
    void missingFanArtShowsPlainBackdrop_data();
    void missingFanArtShowsPlainBackdrop();

private:
    // A window on a fresh program folder showing `titles` (sorted by title),
    // with cover, back cover and fan-art files written for every title.
    void openWindow(QList<tTitle> titles);
    void openWindow(int count);
    QList<tTitle> titles(int count) const;
    FanArtView &view() { return *m_form->screen<FanArtView>(); }
    ImageElement *image(const QString &name) { return m_form->scene().image(name); }
    LabelElement *label(const QString &name) { return m_form->scene().label(name); }
    // The title the view shows. It is valid only while a view is open, since FanArtTitle is -1
    // otherwise.
    const tTitle &shown() { return m_form->Titles.Title.at(m_form->FanArtTitle); }
    // Waits until the panel has stopped sliding, retrying within QTRY's default timeout.
    void waitForPanel() { QTRY_VERIFY(!view().isSliding()); }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<TForm1> m_form;
};

void TestFanArtView::initTestCase()
{
    messages::SetHeadless(true);
}

void TestFanArtView::init()
{
    makeWindowHome(m_home);
    // The saved configuration turns the screen saver and help off before any window is built.
    tSettings s;
    s.ScreenSaver = false;
    s.ShowHelp = false;
    QString error;
    QVERIFY2(SaveConfig(s, m_home->path() + u'/', &error), qPrintable(error));
    messages::TakeShown();
}

void TestFanArtView::cleanup()
{
    // The window goes before the folder its files live in.
    m_form.reset();
    m_home.reset();
}

QList<tTitle> TestFanArtView::titles(int count) const
{
    QList<tTitle> list;
    for (int i = 0; i < count; ++i)
        list << makeTitle(m_home->path(), i, u"Title %1"_qs.arg(i, 2, 10, QChar(u'0')));
    return list;
}

void TestFanArtView::openWindow(QList<tTitle> list)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        const tTitle &t = list.at(i);
        QVERIFY(QDir().mkpath(t.Directory));
        writePicture(QDir(t.Directory).filePath(u"folder.jpg"_qs), {200, 280}, int(i));
        writePicture(QDir(t.Directory).filePath(u"back.jpg"_qs), {280, 200}, int(i) + 7);
        writePicture(QDir(t.Directory).filePath(u"fanart.jpg"_qs), {320, 180}, int(i) + 3);
    }
    // Picture files are written before the window is built. The titles are then set on the
    // collection and sorted, and the window must rest on row A.
    m_form = std::make_unique<TForm1>();
    showAndWait(*m_form);
    tTitles all;
    all.Title = list;
    m_form->collection().setTitles(all, true);
    // Sorting by title keeps Title 00, Title 01 and so on in the order of their index.
    m_form->SortItems();
    QCOMPARE(m_form->ScreenMode, smRowA);
}

void TestFanArtView::openWindow(int count)
{
    openWindow(titles(count));
}

// ---------------------------------------------------------------- opening

void TestFanArtView::opensFromEitherRowAndReturns_data()
{
    QTest::addColumn<QString>("toCover");
    QTest::addColumn<int>("row");

    // toCover moves the carousel before Enter. row is the screen mode that Backspace must return
    // to.
    QTest::newRow("row A") << QString() << int(smRowA);
    QTest::newRow("row B") << u"Down"_qs << int(smRowB);
    QTest::newRow("row B of the third column") << u"Right Right Down"_qs << int(smRowB);
    QTest::newRow("row A of the second column") << u"Down Down"_qs << int(smRowA);
}

void TestFanArtView::opensFromEitherRowAndReturns()
{
    QFETCH(QString, toCover);
    QFETCH(int, row);
    openWindow(8);
    TForm1 &f = *m_form;
    pressKeys(&f, toCover);
    QCOMPARE(int(f.ScreenMode), row);
    // The carousel focus before opening, to check that it comes back unchanged.
    const qint32 focusIndex = f.FocusIndex;
    const qint32 focusTitle = f.FocusTitle;

    // A page, a level and a column left behind do not carry over to the next opening.
    pressKeys(&f, u"Enter Right Right Down Down"_qs);
    // Enter opens the view on the focused title and records the row to return to.
    QCOMPARE(f.ScreenMode, smFanArt);
    QCOMPARE(f.FanArtTitle, focusTitle);
    QCOMPARE(int(f.FanArtReturnState), row);
    QVERIFY(image(u"ImageFanArtBackground"_qs)->isShown());
    QCOMPARE(image(u"ImageFanArtBackground"_qs)->pictureName(), fanArtFile(shown()));

    // Backspace closes the view from any page and level. It resets FanArtTitle and GridIndex to -1
    // and leaves the carousel focus as it was.
    pressKeys(&f, u"Backspace"_qs);
    QCOMPARE(int(f.ScreenMode), row);
    QCOMPARE(f.FanArtTitle, -1);
    QCOMPARE(f.GridIndex, -1);
    QCOMPARE(f.FocusIndex, focusIndex);
    QCOMPARE(f.FocusTitle, focusTitle);
    QVERIFY(!image(u"ImageFanArtBackground"_qs)->isShown());
    QCOMPARE(label(u"LabelTitle"_qs)->text(), f.Titles.Title.at(focusTitle).Title);

    // A second opening starts on page 0 at level 0 and column 0, with the panel raised to
    // kPanelTop.
    pressKeys(&f, u"Enter"_qs);
    QCOMPARE(f.ScreenMode, smFanArt);
    QCOMPARE(f.FanArtMenu, 0);
    QCOMPARE(f.FanArtLevel, 0);
    QCOMPARE(f.FanArtColumn, 0);
    QVERIFY(image(u"FanArt_Image_Details"_qs)->isShown());
    QCOMPARE(image(u"FanArt_Image_Details_Frame"_qs)->y(), qreal(FanArtView::kPanelTop));
    // No message was shown during the whole sequence.
    QVERIFY(messages::TakeShown().isEmpty());
}

// ---------------------------------------------------------------- cursor

void TestFanArtView::cursorKeys_data()
{
    // The keys follow the Enter that opens the view. Menu is the page index, 0 for details up to 6
    // for actions. Level -1 means the panel is lowered, 0 means the menu bar, and higher values
    // are steps inside a page.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("menu");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("page"); // the page element shown, empty for none

    const QString details = u"FanArt_Image_Details"_qs;
    QTest::newRow("left on the first page stays") << u"Left"_qs << 0 << 0 << 0 << details;
    QTest::newRow("right to the last page") << u"Right*6"_qs << 6 << 0 << 0 << u"FanArt_Image_Actions"_qs;
    QTest::newRow("right beyond the last page stays") << u"Right*9"_qs << 6 << 0 << 0 << u"FanArt_Image_Actions"_qs;
    // Page 3 has none of the six page elements, so page is empty, and Down leaves the focus on the
    // menu bar.
    QTest::newRow("audio + subs has no content") << u"Right*3"_qs << 3 << 0 << 0 << QString();
    QTest::newRow("down on audio + subs does nothing") << u"Right*3 Down"_qs << 3 << 0 << 0 << QString();
    QTest::newRow("down on similar movies does nothing")
        << u"Right*5 Down"_qs << 5 << 0 << 0 << u"FanArt_Image_SimilarMovies"_qs;
    QTest::newRow("details: into the page on play") << u"Down"_qs << 0 << 1 << 0 << details;
    QTest::newRow("details: down inside the page does nothing") << u"Down Down"_qs << 0 << 1 << 0 << details;
    QTest::newRow("details: columns stop at the front cover") << u"Down Right*5"_qs << 0 << 1 << 3 << details;
    QTest::newRow("details: columns stop at play") << u"Down Right Left*3"_qs << 0 << 1 << 0 << details;
    QTest::newRow("details: up resets the column") << u"Down Right Right Up"_qs << 0 << 0 << 0 << details;
    // Synopsis levels count scroll steps, and 35 presses stop at 30.
    QTest::newRow("synopsis: scrolls to 30 and stops")
        << u"Right Down*35"_qs << 1 << 30 << 0 << u"FanArt_Image_Synopsis_Parent"_qs;
    QTest::newRow("synopsis: up from a scroll goes to the menu bar")
        << u"Right Down*4 Up"_qs << 1 << 0 << 0 << u"FanArt_Image_Synopsis_Parent"_qs;
    QTest::newRow("extras: stops at level 3") << u"Right*4 Down*5"_qs << 4 << 3 << 0 << u"FanArt_Image_Extras"_qs;
    QTest::newRow("extras: up from level 3 goes to the menu bar")
        << u"Right*4 Down*3 Up"_qs << 4 << 0 << 0 << u"FanArt_Image_Extras"_qs;
    QTest::newRow("action: stops at level 3") << u"Right*6 Down*4"_qs << 6 << 3 << 0 << u"FanArt_Image_Actions"_qs;
    QTest::newRow("action: left and right inside do nothing")
        << u"Right*6 Down Left Right"_qs << 6 << 1 << 0 << u"FanArt_Image_Actions"_qs;
    // Up from the menu bar lowers the panel to level -1. While it is lowered, Down raises it again
    // to level 0 on the same page, as the rows after this one show.
    QTest::newRow("up at the menu bar lowers the panel") << u"Right Up"_qs << 1 << -1 << 0
                                                         << u"FanArt_Image_Synopsis_Parent"_qs;
    QTest::newRow("lowered panel: left, right, up and enter do nothing")
        << u"Right Up Left Right Up Enter"_qs << 1 << -1 << 0 << u"FanArt_Image_Synopsis_Parent"_qs;
    QTest::newRow("down raises the panel on the same page")
        << u"Right Right Up Down"_qs << 2 << 0 << 0 << u"FanArt_Image_CastCrewParent"_qs;
    QTest::newRow("escape and star do nothing") << u"Down Escape Star"_qs << 0 << 1 << 0 << details;
}

void TestFanArtView::cursorKeys()
{
    QFETCH(QString, keys);
    QFETCH(int, menu);
    QFETCH(int, level);
    QFETCH(int, column);
    QFETCH(QString, page);
    openWindow(3);
    TForm1 &f = *m_form;
    // Enter opens the view on the first of the three titles, and the row's keys follow it.
    pressKeys(&f, u"Enter "_qs + keys);
    waitForPanel();

    QCOMPARE(f.ScreenMode, smFanArt);
    QCOMPARE(f.FanArtMenu, menu);
    QCOMPARE(f.FanArtLevel, level);
    QCOMPARE(f.FanArtColumn, column);
    const QStringList pages = {u"FanArt_Image_Details"_qs,  u"FanArt_Image_Synopsis_Parent"_qs,
                               u"FanArt_Image_CastCrewParent"_qs, u"FanArt_Image_Extras"_qs,
                               u"FanArt_Image_SimilarMovies"_qs, u"FanArt_Image_Actions"_qs};
    // Exactly one page element, the one named in the row, is visible in the scene, or none when
    // page is empty.
    for (const QString &name : pages)
        QVERIFY2(image(name)->isVisibleTo(nullptr) == (name == page), qPrintable(name));
    // The frame sits at kPanelTop while raised and at 1080, the bottom of the 1080-high surface,
    // while lowered.
    QCOMPARE(image(u"FanArt_Image_Details_Frame"_qs)->y(), level < 0 ? 1080.0 : qreal(FanArtView::kPanelTop));

    // The selected name is the large one; it fades while the focus is inside the page.
    const QString bar = image(u"FanArt_Image_MenuBar"_qs)->pictureName();
    // The bar's picture is named after the page index, with " faded" added whenever the level is
    // not 0, including when the panel is lowered.
    QCOMPARE(bar, u"MenuBar %1%2"_qs.arg(menu).arg(level == 0 ? u"" : u" faded"));
    if (menu == FanArtView::PageSynopsis) {
        // The synopsis moves up 253 per level after level 1, so level 30 gives 253 * (1 - 30) =
        // -7337. Its text turns white once the focus is inside the page.
        QCOMPARE(image(u"FanArt_Image_Synopsis"_qs)->y(), level <= 1 ? 0.0 : 253.0 * (1 - level));
        QCOMPARE(label(u"FanArt_Synopsis_Label_Description"_qs)->color(),
                 level >= 1 ? QColor(Qt::white) : QColor(0x87, 0xCE, 0xFA));
    }
    if (menu == FanArtView::PageExtras) {
        // The extras text has three resting places: top up to level 1, centred at level 2 and
        // bottom at level 3.
        const Qt::Alignment expected = level <= 1 ? Qt::AlignTop : level == 2 ? Qt::AlignVCenter : Qt::AlignBottom;
        QCOMPARE(label(u"FanArt_Extras_Label_Extras"_qs)->alignment() & Qt::AlignVertical_Mask, expected);
    }
}

void TestFanArtView::menuNamesClearTheCovers_data()
{
    // One row per page with the PG13 badge, plus a details row with the narrow R badge.
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("rated");
    // PG13 has the widest badge.
    for (int page = 0; page < FanArtView::kPageCount; ++page)
        QTest::addRow("%s", qPrintable(FanArtView::PageName(page))) << page << u"PG13"_qs;
    QTest::newRow("details, a narrow badge") << 0 << u"R"_qs;
}

// The details page's front cover and rating badge reach up into the menu
// bar: no page name is drawn under them, and the names stay in their order
// without running into each other, on every page.
void TestFanArtView::menuNamesClearTheCovers()
{
    QFETCH(int, page);
    QFETCH(QString, rated);
    // titles() sets PG13. The row may override it before the window is built.
    QList<tTitle> list = titles(1);
    list.first().Rated = rated;
    openWindow(list);
    pressKeys(m_form.get(), u"Enter Right*%1"_qs.arg(page));
    QCOMPARE(m_form->FanArtMenu, page);
    waitForPanel();

    // The scene rectangles of the page names the bar draws for this page.
    const QList<QRectF> boxes = view().MenuNameBoxes(page);
    QVERIFY(!boxes.isEmpty());
    // Neighbouring names may touch but may not overlap.
    for (qsizetype i = 1; i < boxes.size(); ++i)
        QVERIFY2(boxes.at(i - 1).right() <= boxes.at(i).left(), qPrintable(u"name %1"_qs.arg(i)));

    ImageElement *bar = image(u"FanArt_Image_MenuBar"_qs);
    QVERIFY(bar->isVisible());
    const QRectF barArea = bar->mapRectToScene(bar->boundingRect());
    for (const QRectF &box : boxes)
        QVERIFY(barArea.contains(box));
    // The bar's drawn picture, whose pixels are checked under each cover.
    const QImage drawn = bar->picture();
    for (const QString &name : {u"FanArt_Details_Image_FrontCover"_qs, u"FanArt_Details_Image_Rated"_qs}) {
        ImageElement *cover = image(name);
        // The cover and badge show only on the details page. On the other pages the loop moves on.
        QCOMPARE(cover->isVisible(), page == FanArtView::PageDetails);
        if (!cover->isVisible())
            continue;
        const QRectF area = cover->surfaceGeometry();
        QVERIFY2(area.intersects(barArea), qPrintable(name)); // it does reach into the bar
        for (const QRectF &box : boxes)
            QVERIFY2(!box.intersects(area), qPrintable(name));
        // And nothing of the bar's picture is drawn there.
        const QRect under = bar->mapRectFromScene(area).toAlignedRect() & drawn.rect();
        for (int y = under.top(); y <= under.bottom(); ++y)
            for (int x = under.left(); x <= under.right(); ++x)
                QVERIFY2(qAlpha(drawn.pixel(x, y)) == 0, qPrintable(u"%1 at %2,%3"_qs.arg(name).arg(x).arg(y)));
    }
    // The page's own name and every name to its right, none pushed off the bar.
    QCOMPARE(boxes.size(), FanArtView::kPageCount - page);
}

void TestFanArtView::panelSlidesInStepsAndKeysStillAct()
{
    openWindow(3);
    TForm1 &f = *m_form;
    pressKeys(&f, u"Enter"_qs);
    ImageElement *frame = image(u"FanArt_Image_Details_Frame"_qs);
    QList<qreal> positions;
    // Records each y the frame passes through while sliding.
    connect(frame, &QGraphicsObject::yChanged, this, [&] { positions << frame->y(); });

    pressKeys(&f, u"Up"_qs);
    QCOMPARE(f.FanArtLevel, -1);
    // The key returns at once; the panel moves on the event loop.
    QVERIFY(view().isSliding());
    // Waits for the slide to end before checking where the frame came to rest.
    waitForPanel();
    QCOMPARE(frame->y(), 1080.0);
    // The slide took between one and ten moves, each landing on kPanelTop plus a whole number of
    // kSlideStep.
    QVERIFY(!positions.isEmpty() && positions.size() <= 10);
    for (qreal y : positions)
        QVERIFY2(int(y - FanArtView::kPanelTop) % FanArtView::kSlideStep == 0, qPrintable(QString::number(y)));

    // A key during the slide turns it round from where it is.
    pressKeys(&f, u"Down"_qs);
    // Waits until the frame has started to rise before reversing it.
    QTRY_VERIFY(frame->y() < 1080.0);
    pressKeys(&f, u"Up"_qs);
    // Up during the rise sends the panel back down from where it is, and the level returns to -1.
    QCOMPARE(f.FanArtLevel, -1);
    waitForPanel();
    QCOMPARE(frame->y(), 1080.0);
    pressKeys(&f, u"Down"_qs);
    waitForPanel();
    QCOMPARE(frame->y(), qreal(FanArtView::kPanelTop));
    QCOMPARE(f.FanArtLevel, 0);
}

// ---------------------------------------------------------------- cast + crew

void TestFanArtView::castCrewColumns_data()
{
    // Level 1 is the first person row, since level 0 is the menu bar. Column 0 holds actors and
    // column 1 crew. selected is the expected person name, empty on the menu bar.
    QTest::addColumn<int>("actors");
    QTest::addColumn<int>("crew");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("selected");

    QTest::newRow("more crew: right from an actor row") << 2 << 5 << u"Down Down Right"_qs << 2 << 1 << u"Crew 1"_qs;
    // The crew column stops at its last entry: with five crew, six Downs from row 1 stop at level
    // 5, Crew 4.
    QTest::newRow("more crew: down the crew column past the actors")
        << 2 << 5 << u"Down Right Down*6"_qs << 5 << 1 << u"Crew 4"_qs;
    // Left from a crew row below the last actor has no actor to go to, so the focus stays in the
    // crew column.
    QTest::newRow("more crew: left from a crew row past the actors stays")
        << 2 << 5 << u"Down Right Down*3 Left"_qs << 4 << 1 << u"Crew 3"_qs;
    QTest::newRow("more crew: left from a crew row beside an actor")
        << 2 << 5 << u"Down Right Down Left"_qs << 2 << 0 << u"Actor 1"_qs;
    QTest::newRow("more actors: right from an actor row past the crew stays")
        << 5 << 2 << u"Down*4 Right"_qs << 4 << 0 << u"Actor 3"_qs;
    QTest::newRow("more actors: down stops at the last actor") << 5 << 2 << u"Down*9"_qs << 5 << 0 << u"Actor 4"_qs;
    QTest::newRow("up from level 3 goes to level 2") << 5 << 2 << u"Down*3 Up"_qs << 2 << 0 << u"Actor 1"_qs;
    QTest::newRow("up from the first row goes to the menu bar and resets the column")
        << 2 << 5 << u"Down Right Up"_qs << 0 << 0 << QString();
    QTest::newRow("no actors: down from the menu bar does nothing") << 0 << 3 << u"Down"_qs << 0 << 0 << QString();
    QTest::newRow("no crew: right does nothing") << 2 << 0 << u"Down Right"_qs << 1 << 0 << u"Actor 0"_qs;
}

void TestFanArtView::castCrewColumns()
{
    QFETCH(int, actors);
    QFETCH(int, crew);
    QFETCH(QString, keys);
    QFETCH(int, level);
    QFETCH(int, column);
    QFETCH(QString, selected);
    QList<tTitle> list = titles(1);
    tTitle &t = list.first();
    t.Actors.clear();
    for (int i = 0; i < actors; ++i)
        t.Actors.append({u"Actor %1"_qs.arg(i), u"Role %1"_qs.arg(i)});
    // The crew column runs through the lists in their order: directors
    // first, then writers.
    t.Crew = {};
    // Crew i goes to the directors while i < (crew+1)/2. So five crew give three directors, Crew 0
    // to 2, and two writers, Crew 3 and 4.
    for (int i = 0; i < crew; ++i)
        (i < (crew + 1) / 2 ? t.Crew.Director : t.Crew.Writer).append(u"Crew %1"_qs.arg(i));
    openWindow(list);
    TForm1 &f = *m_form;
    // Enter, then two Rights to reach the cast + crew page.
    pressKeys(&f, u"Enter Right Right "_qs + keys);

    QCOMPARE(f.FanArtMenu, int(FanArtView::PageCastCrew));
    QCOMPARE(f.FanArtLevel, level);
    QCOMPARE(f.FanArtColumn, column);
    QCOMPARE(view().SelectedPerson(), selected);
    // The selected row stays in view, at the second row's place.
    QCOMPARE(image(u"FanArt_Image_CastCrew"_qs)->y(), level == 0 ? 0.0 : 100.0 - 100.0 * level);
    // The list is 100 high per actor, whatever the crew count, so two actors give 200 even beside
    // five crew.
    QCOMPARE(image(u"FanArt_Image_CastCrew"_qs)->size().height(), 100.0 * actors);
}

void TestFanArtView::manyActorsShowFiveHundredRows()
{
    QList<tTitle> list = titles(1);
    list.first().Actors.clear();
    // 600 actors are stored, but only 500 rows are built. 505 Downs stop at level 500, the row of
    // Actor 499, and the list is 500 * 100 = 50000 high.
    for (int i = 0; i < 600; ++i)
        list.first().Actors.append({u"Actor %1"_qs.arg(i), u"Role %1"_qs.arg(i)});
    openWindow(list);
    TForm1 &f = *m_form;
    pressKeys(&f, u"Enter Right Right Down*505"_qs);

    QCOMPARE(f.FanArtLevel, 500);
    QCOMPARE(view().SelectedPerson(), u"Actor 499"_qs);
    QJsonObject state;
    view().dumpState(state);
    QCOMPARE(state.value(u"FanArtActorRows"_qs).toInt(), 500);
    // makeTitle's single director gives one crew row.
    QCOMPARE(state.value(u"FanArtCrewRows"_qs).toInt(), 1);
    QCOMPARE(image(u"FanArt_Image_CastCrew"_qs)->size().height(), 50000.0);

    // Leaving frees the rows.
    pressKeys(&f, u"Backspace"_qs);
    state = {};
    view().dumpState(state);
    QCOMPARE(state.value(u"FanArtActorRows"_qs).toInt(), 0);
    // Leaving the view frees the rows, so the list keeps only its two header children.
    QCOMPARE(image(u"FanArt_Image_CastCrew"_qs)->childItems().size(), 2); // the two headers
}

// ---------------------------------------------------------------- details page

void TestFanArtView::detailsTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("releaseDate");
    QTest::addColumn<QString>("titleLine");
    QTest::addColumn<QString>("dateLine");

    // The date line is the ReleaseDate as MM/DD/YYYY, then the runtime (90 for title 0), then the
    // genres.
    QTest::newRow("plain title") << u"Alien"_qs << u"20010915"_qs << u"Alien"_qs
                                 << u"09/15/2001, 90 min, Drama, Thriller"_qs;
    // The label draws its text as it is: one "&" on screen.
    QTest::newRow("an ampersand shows once") << u"Tom & Jerry"_qs << u"20010915"_qs << u"Tom & Jerry"_qs
                                             << u"09/15/2001, 90 min, Drama, Thriller"_qs;
    // A release date of 99990101 is still printed as a date.
    QTest::newRow("missing release date") << u"Alien"_qs << u"99990101"_qs << u"Alien"_qs
                                          << u"01/01/9999, 90 min, Drama, Thriller"_qs;
}

void TestFanArtView::detailsTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, releaseDate);
    QFETCH(QString, titleLine);
    QFETCH(QString, dateLine);
    QList<tTitle> list = titles(1);
    list.first().Title = name;
    list.first().ReleaseDate = releaseDate;
    openWindow(list);
    TForm1 &f = *m_form;
    pressKeys(&f, u"Enter"_qs);

    QCOMPARE(label(u"FanArt_Details_Label_Title"_qs)->text(), titleLine);
    // The year label shows Year, 1990 for title 0, not the year of ReleaseDate.
    QCOMPARE(label(u"FanArt_Details_Label_Year"_qs)->text(), u"1990"_qs);
    QCOMPARE(label(u"FanArt_Details_Label_DateRuntimeGenre"_qs)->text(), dateLine);
    QCOMPARE(label(u"FanArt_Details_Label_Play"_qs)->text(), u"play"_qs);
    QCOMPARE(label(u"FanArt_Details_Label_Trailer"_qs)->text(), u"trailer"_qs);
    QCOMPARE(image(u"FanArt_Details_Image_Stars"_qs)->pictureName(), u"PngStars7_White"_qs);
    // The badge at two thirds of its size, centred on x 1150.
    ImageElement *rated = image(u"FanArt_Details_Image_Rated"_qs);
    QCOMPARE(rated->pictureName(), u"PngRatedPG13_White"_qs);
    QCOMPARE(rated->size(), QSizeF(248 * 0.66, 70 * 0.66));
    QCOMPARE(rated->x() + rated->size().width() / 2, 1150.0);
    QVERIFY(!image(u"FanArt_Details_Image_FrontCover"_qs)->picture().isNull());
    QVERIFY(!image(u"FanArt_Details_Image_BackCover"_qs)->picture().isNull());

    // Focus colours: play white, trailer grey.
    pressKeys(&f, u"Down"_qs);
    QCOMPARE(label(u"FanArt_Details_Label_Play"_qs)->color(), QColor(Qt::white));
    pressKeys(&f, u"Right"_qs);
    // At column 1, play turns light blue (0x87CEFA) and the trailer is grey.
    QCOMPARE(label(u"FanArt_Details_Label_Play"_qs)->color(), QColor(0x87, 0xCE, 0xFA));
    QCOMPARE(label(u"FanArt_Details_Label_Trailer"_qs)->color(), QColor(0x80, 0x80, 0x80));
    // Enter on the trailer does nothing.
    pressKeys(&f, u"Enter"_qs);
    QCOMPARE(f.ScreenMode, smFanArt);
    // No processing message appears, so Enter started nothing.
    QVERIFY(!label(u"LabelProcessing"_qs)->isShown());
}

void TestFanArtView::locationLines_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("discs");
    QTest::addColumn<int>("container");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("pathShown");

    // An offline title shows no path. An online title without discs shows "Online file(s) missing"
    // as its path. More than one disc adds the count and the plural, and folders use different
    // wording from file containers.
    QTest::newRow("offline") << false << 1 << int(ctFolder) << u"Located offline on disc"_qs << false;
    QTest::newRow("online without discs") << true << 0 << int(ctFolder) << u"No digital media available"_qs
                                          << false;
    QTest::newRow("one disc file") << true << 1 << int(ctISO) << u"Located online on disc"_qs << true;
    QTest::newRow("three disc files") << true << 3 << int(ctMKV) << u"Located online on 3 discs"_qs << true;
    QTest::newRow("one disc folder") << true << 1 << int(ctFolder) << u"Located online in a DVD Folder"_qs << true;
    QTest::newRow("two disc folders") << true << 2 << int(ctFolder) << u"Located online in 2 DVD Folders"_qs
                                      << true;
}

void TestFanArtView::locationLines()
{
    QFETCH(bool, online);
    QFETCH(int, discs);
    QFETCH(int, container);
    QFETCH(QString, line);
    QFETCH(bool, pathShown);
    QList<tTitle> list = titles(1);
    tTitle &t = list.first();
    t.Online = online;
    t.DiscInfo.clear();
    // Discs are named disc1.iso, disc2.iso and so on. Only the first disc's location is expected
    // in the path line.
    for (int i = 0; i < discs; ++i)
        t.DiscInfo.append(disc(u"/srv/movies/Alien/disc%1.iso"_qs.arg(i + 1), tContainers(container)));
    openWindow(list);
    pressKeys(m_form.get(), u"Enter"_qs);

    QCOMPARE(label(u"FanArt_Details_Label_DiscLocation"_qs)->text(), line);
    const QString path = label(u"FanArt_Details_Label_DiscPath"_qs)->text();
    if (pathShown)
        QCOMPARE(path, u"/srv/movies/Alien/disc1.iso"_qs);
    else
        QCOMPARE(path, online ? u"Online file(s) missing"_qs : QString());
}

// ---------------------------------------------------------------- covers

void TestFanArtView::coverZoom_data()
{
    // Column 2 is the back cover and 3 the front cover. from names the folder the enlarged picture
    // must come from.
    QTest::addColumn<bool>("localArt");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("from"); // "cache", "folder" or "" (nothing enlarged)

    QTest::newRow("front cover from the title folder") << false << false << 3 << u"folder"_qs;
    QTest::newRow("back cover from the title folder") << false << false << 2 << u"folder"_qs;
    // The copy in Cache/<ID> under the program folder is used only when LocalArt is on and the
    // file exists there. Otherwise the title's own folder is used.
    QTest::newRow("local art: the cached copy first") << true << true << 3 << u"cache"_qs;
    QTest::newRow("local art without a cached copy") << true << false << 2 << u"folder"_qs;
    QTest::newRow("cache ignored without local art") << false << true << 3 << u"folder"_qs;
    QTest::newRow("no cover file: nothing enlarged") << false << false << -3 << QString();
}

void TestFanArtView::coverZoom()
{
    QFETCH(bool, localArt);
    QFETCH(bool, cached);
    QFETCH(int, column);
    QFETCH(QString, from);
    // A negative column selects the same column with the front cover file renamed to one that does
    // not exist.
    const bool missing = column < 0;
    column = qAbs(column);
    tSettings s;
    s.ScreenSaver = false;
    // This configuration replaces the one from init, with LocalArt taken from the row.
    s.LocalArt = localArt;
    QVERIFY(SaveConfig(s, m_home->path() + u'/'));
    QList<tTitle> list = titles(2);
    if (missing)
        list.first().ImgCoverFront = u"gone.jpg"_qs;
    const QString cacheDir = QDir(m_home->path()).filePath(u"Cache/"_qs + list.first().ID);
    const QString name = column == 2 ? list.first().ImgCoverBack : list.first().ImgCoverFront;
    if (cached) {
        QVERIFY(QDir().mkpath(cacheDir));
        // The cached picture is 100x400, unlike the 200x280 and 280x200 folder pictures, so the
        // width check below also tells which file was loaded.
        writePicture(QDir(cacheDir).filePath(name), {100, 400}, 9);
    }
    openWindow(list);
    TForm1 &f = *m_form;
    ImageElement *zoom = image(u"FanArt_Details_Image_CoverZoom"_qs);
    // Down reaches the play row, then Right is pressed column times to reach the cover.
    pressKeys(&f, u"Enter Down"_qs + u" Right"_qs.repeated(column));
    QCOMPARE(f.FanArtColumn, column);

    if (from.isEmpty()) {
        QVERIFY(!zoom->isShown());
        QVERIFY(image(u"FanArt_Image_MenuBar"_qs)->isShown());
    } else {
        const QString expected = from == u"cache" ? QDir(cacheDir).filePath(name)
                                                  : QDir(shown().Directory).filePath(name);
        QVERIFY(zoom->isShown());
        QCOMPARE(zoom->pictureName(), expected);
        QVERIFY(!image(u"FanArt_Image_MenuBar"_qs)->isShown());
        // Full screen height, aspect kept, centred on the screen.
        const QSize size = QImage(expected).size();
        QCOMPARE(zoom->size().height(), 1080.0);
        // The width keeps the picture's aspect: the 200x280 front cover gives 200*1080/280 =
        // 771.4, and both sides are rounded to 771.
        QCOMPARE(qRound(zoom->size().width()), qRound(size.width() * 1080.0 / size.height()));
        // Centred on x 960, half of the 1920 design width.
        QCOMPARE(zoom->x() + zoom->size().width() / 2, 960.0);
    }

    // Enter holds the enlargement; only Enter and Play act then.
    pressKeys(&f, u"Enter"_qs);
    QCOMPARE(f.ScreenMode, smFanArtZoom);
    // Left, Up, Backspace and Escape are ignored while the enlargement is held, and the column and
    // level stay.
    pressKeys(&f, u"Left Up Backspace Escape"_qs);
    QCOMPARE(f.ScreenMode, smFanArtZoom);
    QCOMPARE(f.FanArtColumn, column);
    QCOMPARE(f.FanArtLevel, 1);
    pressKeys(&f, u"Enter"_qs);
    QCOMPARE(f.ScreenMode, smFanArt);
    QVERIFY(!zoom->isShown());
    QCOMPARE(f.FanArtColumn, column);

    // Up leaves the play row, which hides the enlargement and shows the menu bar again.
    pressKeys(&f, u"Up"_qs);
    QVERIFY(!zoom->isShown());
    QVERIFY(image(u"FanArt_Image_MenuBar"_qs)->isShown());
}

void TestFanArtView::boxSetStatesReturnToTheirGrid()
{
    QList<tTitle> list = titles(4);
    // Title 00 becomes a box-set parent, and the three others become its children through PID.
    list[0].SeriesBoxSetParent = true;
    for (int i = 1; i < 4; ++i) {
        list[i].PID = list[0].ID;
        list[i].SeriesBoxSetChild = true;
    }
    openWindow(list);
    TForm1 &f = *m_form;
    QCOMPARE(f.FocusTitle, 0);
    // Enter on the box set opens its grid; the grid opens the view of its second title.
    TitleGrid *grid = f.screen<TitleGrid>();
    // OpenBoxSet is called directly on the grid screen, for the box set focused in the carousel.
    grid->OpenBoxSet();
    QCOMPARE(f.ScreenMode, smBoxSetTitles);
    pressKeys(&f, u"Right Enter"_qs);
    QCOMPARE(f.ScreenMode, smBoxSetFanArt);
    // Right moves to the grid's second entry. FanArtTitle is that entry's index into Titles.
    QCOMPARE(f.FanArtTitle, grid->entries().at(1));
    QCOMPARE(f.GridIndex, 1);
    QVERIFY(image(u"FanArt_Image_Details_Frame"_qs)->isShown());

    // A cover enlarged and closed again stays in the box-set states.
    pressKeys(&f, u"Down Right Right Right Enter"_qs);
    // The three Rights reach the front cover. Enter then holds it in the box-set state
    // smBoxSetZoom rather than smFanArtZoom.
    QCOMPARE(f.ScreenMode, smBoxSetZoom);
    QVERIFY(image(u"FanArt_Details_Image_CoverZoom"_qs)->isShown());
    pressKeys(&f, u"Right Backspace"_qs);
    QCOMPARE(f.ScreenMode, smBoxSetZoom);
    pressKeys(&f, u"Enter"_qs);
    QCOMPARE(f.ScreenMode, smBoxSetFanArt);
    QVERIFY(!image(u"FanArt_Details_Image_CoverZoom"_qs)->isShown());

    // Backspace leads back to the grid on the same title, then to the carousel.
    pressKeys(&f, u"Backspace"_qs);
    // Backspace from the view returns to the grid on the same entry, with the view's frame hidden.
    QCOMPARE(f.ScreenMode, smBoxSetTitles);
    QVERIFY(grid->isShown());
    QCOMPARE(f.GridIndex, 1);
    QVERIFY(!image(u"FanArt_Image_Details_Frame"_qs)->isShown());
    pressKeys(&f, u"Backspace"_qs);
    QCOMPARE(f.ScreenMode, smRowA);
    QCOMPARE(f.FanArtTitle, -1);
    QVERIFY(!image(u"ImageFanArtBackground"_qs)->isShown());
}

void TestFanArtView::personGridAndBack()
{
    QList<tTitle> list = titles(4);
    // The last title names a different actor, so only the three titles naming First Actor fill the
    // person grid.
    list[3].Actors = {{u"Someone Else"_qs, u"Lead"_qs}};
    openWindow(list);
    TForm1 &f = *m_form;
    // Enter, then two Rights to the cast + crew page, then Down to the first actor row.
    pressKeys(&f, u"Enter Right Right Down"_qs);
    QCOMPARE(view().SelectedPerson(), u"First Actor"_qs);

    const qint32 title = f.FanArtTitle;

    // Enter on a person opens a grid of the titles naming that person and hides the view's panel.
    pressKeys(&f, u"Enter"_qs);
    QCOMPARE(f.ScreenMode, smPersonTitles);
    TitleGrid *grid = f.screen<TitleGrid>();
    QVERIFY(grid->isShown());
    QCOMPARE(grid->entries().size(), 3); // the titles that name the actor
    QVERIFY(!image(u"FanArt_Image_Details_Frame"_qs)->isShown());

    // Back on the same row of the same view.
    pressKeys(&f, u"Backspace"_qs);
    // Backspace from the person grid restores the view's title, page and level.
    QCOMPARE(f.ScreenMode, smFanArt);
    QCOMPARE(f.FanArtTitle, title);
    QCOMPARE(f.FanArtMenu, int(FanArtView::PageCastCrew));
    QCOMPARE(f.FanArtLevel, 1);
    QVERIFY(!grid->isShown());
    QVERIFY(image(u"FanArt_Image_Details_Frame"_qs)->isShown());
    QVERIFY(image(u"FanArt_Image_CastCrewParent"_qs)->isShown());
    QCOMPARE(view().SelectedPerson(), u"First Actor"_qs);

    pressKeys(&f, u"Backspace"_qs);
    QCOMPARE(f.ScreenMode, smRowA);
    QVERIFY(!grid->isShown());
    QVERIFY(!image(u"ImageFanArtBackground"_qs)->isShown());
}

void TestFanArtView::playKeys_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("mode");

    QTest::newRow("the details page's play entry") << u"Down Enter"_qs << int(smFanArt);
    QTest::newRow("play key on the menu bar") << u"Right Play"_qs << int(smFanArt);
    QTest::newRow("play key with the panel lowered") << u"Up Play"_qs << int(smFanArt);
    QTest::newRow("play key with a cover enlarged") << u"Down Right Right Enter Play"_qs << int(smFanArtZoom);
}

void TestFanArtView::playKeys()
{
    QFETCH(QString, keys);
    QFETCH(int, mode);
    openWindow(3);
    TForm1 &f = *m_form;
    f.play().setHoldMs(50);
    // Down and Enter open the view from row B on the second title, Title 01.
    pressKeys(&f, u"Down Enter"_qs);
    // The shown title's disc is removed, so the launch stops at the check for
    // a missing disc and names it.
    QCOMPARE(shown().Title, u"Title 01"_qs);
    const QString loc = shown().DiscInfo.first().Loc;
    // The title's only disc is its VIDEO_TS folder, so removing it leaves nothing to play.
    QDir(loc).removeRecursively();
    pressKeys(&f, keys);
    // The title shown, not the carousel's, is played; the message shows over the view.
    QVERIFY(f.play().isBusy());
    QVERIFY(label(u"LabelProcessing"_qs)->isVisibleTo(nullptr));
    QCOMPARE(label(u"LabelProcessing"_qs)->text(), u"ERROR: Disc not found"_qs);
    QCOMPARE(label(u"LabelProcessingStatus"_qs)->text(), loc);
    // The message must lie above the fan-art backdrop to be seen.
    QVERIFY(label(u"LabelProcessing"_qs)->zValue() > image(u"ImageFanArtBackground"_qs)->zValue());
    QTRY_VERIFY(!f.play().isBusy());
    // Once the play screen is no longer busy, the view is back in its earlier mode, or in the held
    // enlargement.
    QCOMPARE(int(f.ScreenMode), mode);
}

// ---------------------------------------------------------------- action page

void TestFanArtView::actionToggles_data()
{
    // Entry 1 is the watched flag and entry 2 the watch list. before and after are the entry's
    // texts before and after one Enter, and marker is the file that Enter creates.
    QTest::addColumn<QString>("toCover");
    QTest::addColumn<bool>("xmlWatched");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("entryLabel");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    QTest::newRow("row A: mark as watched") << QString() << false << 1 << u"CVB_Watched.txt"_qs
                                            << u"FanArt_Actions_Label_SetWatchedFlag"_qs << u"Mark as Watched"_qs
                                            << u"Mark as Not Watched"_qs;
    QTest::newRow("row B: mark as watched") << u"Down"_qs << false << 1 << u"CVB_Watched.txt"_qs
                                            << u"FanArt_Actions_Label_SetWatchedFlag"_qs << u"Mark as Watched"_qs
                                            << u"Mark as Not Watched"_qs;
    // Titles already marked watched get the not-watched marker when toggled.
    QTest::newRow("watched in My Movies: mark as not watched")
        << QString() << true << 1 << u"CVB_NotWatched.txt"_qs << u"FanArt_Actions_Label_SetWatchedFlag"_qs
        << u"Mark as Not Watched"_qs << u"Mark as Watched"_qs;
    QTest::newRow("row A: add to the watch list") << QString() << false << 2 << u"CVB_WatchList.txt"_qs
                                                  << u"FanArt_Actions_Label_SetWatchList"_qs << u"Add to WatchList"_qs
                                                  << u"Remove from WatchList"_qs;
    // Right and Down move to row B of the second column.
    QTest::newRow("row B: add to the watch list") << u"Right Down"_qs << false << 2 << u"CVB_WatchList.txt"_qs
                                                  << u"FanArt_Actions_Label_SetWatchList"_qs << u"Add to WatchList"_qs
                                                  << u"Remove from WatchList"_qs;
}

void TestFanArtView::actionToggles()
{
    QFETCH(QString, toCover);
    QFETCH(bool, xmlWatched);
    QFETCH(int, entry);
    QFETCH(QString, marker);
    QFETCH(QString, entryLabel);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QList<tTitle> list = titles(6);
    // Watched and WatchedCVB are set alike in every title, so each row starts from one known
    // state.
    for (tTitle &t : list)
        t.Watched = t.WatchedCVB = xmlWatched;
    openWindow(list);
    TForm1 &f = *m_form;
    pressKeys(&f, toCover);
    const bool rowB = f.ScreenMode == smRowB;
    // Cover slot 5 of the row the view came from. Its Big copy must show the same picture.
    ImageElement *slot = image(rowB ? u"ImageCoverB5"_qs : u"ImageCoverA5"_qs);
    ImageElement *big = image(rowB ? u"ImageCoverB5Big"_qs : u"ImageCoverA5Big"_qs);
    const QImage plain = slot->picture();
    const qint32 index = f.FocusTitle;
    const QString markerFile = QDir(f.Titles.Title.at(index).Directory).filePath(marker);
    // Reads the flag from Titles on each call, since the toggle changes the stored title.
    auto flag = [&] {
        const tTitle &t = f.Titles.Title.at(index);
        return entry == 1 ? t.WatchedCVB : t.WatchList;
    };
    const bool initial = flag();

    // Six Rights reach the action page. A first Down and then entry - 1 more select the entry.
    pressKeys(&f, u"Enter Right*6 Down"_qs + u" Down"_qs.repeated(entry - 1));
    QCOMPARE(label(entryLabel)->text(), before);
    QCOMPARE(label(entryLabel)->color(), QColor(Qt::white));

    pressKeys(&f, u"Enter"_qs);
    QCOMPARE(flag(), !initial);
    // The marker file appears in the title's directory after the first toggle and is gone after
    // the second.
    QVERIFY(QFile::exists(markerFile));
    QCOMPARE(label(entryLabel)->text(), after);
    QCOMPARE(f.ScreenMode, smFanArt);
    QCOMPARE(f.FanArtLevel, entry);
    // The carousel's centre cover of the row the view came from follows.
    QVERIFY(slot->picture() != plain);
    QCOMPARE(big->picture(), slot->picture());
    QVERIFY(messages::TakeShown().isEmpty());
    // The database file is checked only after waitForStored returns.
    f.collection().waitForStored();
    QVERIFY(QFile::exists(DatabaseFilePath(f.AppPath)));

    pressKeys(&f, u"Enter"_qs);
    QCOMPARE(flag(), initial);
    QVERIFY(!QFile::exists(markerFile));
    QCOMPARE(label(entryLabel)->text(), before);
    // The second toggle brings the cover back to its plain picture.
    QCOMPARE(slot->picture(), plain);

    pressKeys(&f, u"Backspace"_qs);
    QCOMPARE(f.ScreenMode, rowB ? smRowB : smRowA);
    // After returning to the carousel, the big cover shows the plain picture too.
    QCOMPARE(big->picture(), plain);
}

void TestFanArtView::backgroundChoiceIsSaved()
{
    QList<tTitle> list = titles(3);
    // A title name with an ampersand, to check that it reaches the configuration file unchanged.
    list[1].Title = u"Tom & Jerry"_qs;
    openWindow(list);
    TForm1 &f = *m_form;
    // Down and Enter open the second title's view. Six Rights then reach the action page, and
    // three Downs reach its third entry.
    pressKeys(&f, u"Down Enter Right*6 Down*3"_qs);
    QCOMPARE(shown().Title, u"Tom & Jerry"_qs);
    QCOMPARE(label(u"FanArt_Actions_Label_SetBackground"_qs)->text(),
             u"Set this Fan Art image as Cinevue background image"_qs);
    QCOMPARE(label(u"FanArt_Actions_Label_SetBackground"_qs)->color(), QColor(Qt::white));

    pressKeys(&f, u"Enter"_qs);
    QCOMPARE(f.Settings.FanArtBackground, u"Tom & Jerry"_qs);
    QCOMPARE(image(u"ImageBackground"_qs)->pictureName(), fanArtFile(shown()));
    // The configuration stores the chosen title's name, not a file path.
    QVERIFY(fileLines(QDir(m_home->path()).filePath(u"Cinevue.cfg"_qs)).contains(u"FanArtBackground=Tom & Jerry"_qs));
    QVERIFY(messages::TakeShown().isEmpty());

    // The next start shows it as the backdrop.
    pressKeys(&f, u"Backspace"_qs);
    // The expected path is built from the list before the window is destroyed.
    const QString expected = fanArtFile(list.at(1));
    m_form.reset();
    // A database is written for the next window so it holds the title the setting names.
    writeDatabase(m_home->path() + u'/', list);
    m_form = std::make_unique<TForm1>();
    showAndWait(*m_form);
    QCOMPARE(image(u"ImageBackground"_qs)->pictureName(), expected);
}

void TestFanArtView::missingFanArtShowsPlainBackdrop_data()
{
    // The setting holds a title name. The plain PngMainBackground is expected when no title has
    // that name, when that title's fan-art file is missing, or when the setting is empty.
    QTest::addColumn<QString>("background");
    QTest::addColumn<bool>("fileMissing");

    QTest::newRow("no title of that name") << u"Not In The Collection"_qs << false;
    QTest::newRow("its fan art file is missing") << u"Title 01"_qs << true;
    QTest::newRow("no fan-art background chosen") << QString() << false;
}

void TestFanArtView::missingFanArtShowsPlainBackdrop()
{
    QFETCH(QString, background);
    QFETCH(bool, fileMissing);
    tSettings s;
    s.ScreenSaver = false;
    s.ShowHelp = false;
    s.FanArtBackground = background;
    QVERIFY(SaveConfig(s, m_home->path() + u'/'));
    QList<tTitle> list = titles(3);
    if (fileMissing)
        list[1].ImgFanArt = u"gone.jpg"_qs;
    for (const tTitle &t : list) {
        QVERIFY(QDir().mkpath(t.Directory));
        writePicture(QDir(t.Directory).filePath(u"fanart.jpg"_qs), {320, 180}, 1);
    }
    writeDatabase(m_home->path() + u'/', list);
    m_form = std::make_unique<TForm1>();
    showAndWait(*m_form);
    TForm1 &f = *m_form;
    QCOMPARE(f.Titles.Title.size(), 3);
    // Three titles are loaded, yet the startup backdrop is the plain one in every row.
    QCOMPARE(image(u"ImageBackground"_qs)->pictureName(), u"PngMainBackground"_qs);

    // The view of a title without fan art shows the plain backdrop too.
    if (fileMissing) {
        // Down and Enter open Title 01, whose view falls back to the plain backdrop as well.
        pressKeys(&f, u"Down Enter"_qs);
        QCOMPARE(shown().ImgFanArt, u"gone.jpg"_qs);
        QCOMPARE(image(u"ImageFanArtBackground"_qs)->pictureName(), u"PngMainBackground"_qs);
    }
}

QTEST_MAIN(TestFanArtView)
#include "tst_fanartview.moc"

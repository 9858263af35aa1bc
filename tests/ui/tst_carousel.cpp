// The cover carousel through the real window and real key events: which
// view-list position every slot shows after refills and steps, the enlarged
// cover and its shadow, the ends of the list, page and media jumps, letter
// and digit jumps with multi-tap, and the watched and watch-list toggles.

#include "app/collection.h"
#include "model/config.h"
#include "ui/app/tform1.h"
#include "tests/ui/windowfixture.h"
#include "model/localdatabase.h"
#include "ui/carousel.h"
#include "ui/multitap.h"
#include "ui/elements.h"
#include "ui/messages.h"
#include "ui/scene.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// One key press and release as the platform delivers them.
// Key names as the tables below write them.
void pressNamed(QWidget *window, const QString &name)
{
    // Maps each name the tables use to a Qt key code and the text that goes with it; keys that
    // type nothing carry an empty text.
    static const QHash<QString, std::pair<int, QString>> keys = {
        {u"Left"_qs, {Qt::Key_Left, {}}},       {u"Right"_qs, {Qt::Key_Right, {}}},
        {u"Up"_qs, {Qt::Key_Up, {}}},           {u"Down"_qs, {Qt::Key_Down, {}}},
        {u"Escape"_qs, {Qt::Key_Escape, {}}},   {u"Star"_qs, {Qt::Key_Asterisk, u"*"_qs}},
        {u"Next"_qs, {Qt::Key_MediaNext, {}}},  {u"Prev"_qs, {Qt::Key_MediaPrevious, {}}},
        {u"Comma"_qs, {Qt::Key_Comma, u","_qs}}, {u"Period"_qs, {Qt::Key_Period, u"."_qs}},
        {u"["_qs, {Qt::Key_BracketLeft, u"["_qs}}, {u"]"_qs, {Qt::Key_BracketRight, u"]"_qs}},
    };
    // Names in the table win, so "Star" or "Period" is never read as a single character below.
    if (keys.contains(name)) {
        press(window, keys[name].first, keys[name].second);
        return;
    }
    // A single character: letters and digits.
    QVERIFY2(name.size() == 1, qPrintable(name));
    const QChar c = name.at(0);
    // A letter is offset from Key_A by its upper-case form, and a digit from Key_0, while the text
    // keeps the name as written: "b" gives Key_B with text "b", and "4" gives Key_4 with text "4".
    const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A') : Qt::Key_0 + (c.unicode() - u'0');
    press(window, key, name);
}

// A small cover picture, different for every seed.
void writeCover(const QString &path, int seed)
{
    QImage img(100, 140, QImage::Format_RGB32);
    // The hue moves 47 degrees per seed and wraps at 360, so seed 0 gives hue 0 and seed 8 gives
    // 376 % 360 = 16; neighbouring titles get visibly different covers.
    img.fill(QColor::fromHsv((seed * 47) % 360, 200, 200));
    QPainter p(&img);
    p.fillRect(10, 10, 40, 40, Qt::white);
    p.end();
    // QVERIFY returns only from this helper on failure, so the test that called it goes on
    // running.
    QVERIFY(img.save(path, "JPEG"));
}

// The name each slot's picture carries, in fill order (A0, B0, A1, ...),
// "-" for a blank slot.
QStringList slotNames(TForm1 &form)
{
    QStringList names;
    // The outer loop runs over columns and the inner one over rows, which gives the A0, B0, A1,
    // ... order that expectedNames and slotName also use.
    for (int c = 0; c < Carousel::kColumns; ++c) {
        for (const QChar row : {u'A', u'B'}) {
            const QString name = form.image(u"ImageCover"_qs + row + QString::number(c))->pictureName();
            // The blank picture name becomes "-" so it compares directly with the "-" entries of
            // expectedNames.
            names << (name == Carousel::blankName() ? u"-"_qs : name);
        }
    }
    return names;
}

// The expected slot names from view-list positions written per row, e.g.
// "- - - - - 0 2 - - - -" for row A ("-" is a blank slot).
QStringList expectedNames(TForm1 &form, const QString &rowA, const QString &rowB)
{
    const QStringList a = rowA.split(u' ');
    const QStringList b = rowB.split(u' ');
    // Each row string must hold one entry per column; the tables below write 11 entries per row,
    // and the 22-slot loops in arrowSteps rely on the same count.
    Q_ASSERT(a.size() == Carousel::kColumns && b.size() == Carousel::kColumns);
    // A position is looked up in ViewList, which gives a title index, and then in Titles.Title for
    // its ID. With openWindow(count), title order is collection order, so position "5" gives
    // "T05".
    auto idAt = [&form](const QString &position) {
        return position == u"-" ? position : form.Titles.Title.at(form.ViewList.at(position.toInt())).ID;
    };
    QStringList names;
    for (int c = 0; c < Carousel::kColumns; ++c)
        names << idAt(a.at(c)) << idAt(b.at(c));
    return names;
}

// Slot i in fill order: A0, B0, A1, B1, ...
QString slotName(int i)
{
    // Odd slots are row B and even slots are row A, and i / 2 is the column, so slot 5 is
    // ImageCoverB2.
    return (i % 2 ? u"ImageCoverB"_qs : u"ImageCoverA"_qs) + QString::number(i / 2);
}

QString focusedId(TForm1 &form)
{
    // FocusIndex is a view-list position, not a title index, so it goes through ViewList first.
    return form.Titles.Title.at(form.ViewList.at(form.FocusIndex)).ID;
}

} // namespace

// Each test opens its own window on a fresh program folder, drives it with real key events, and
// compares slot picture names and pixels with what a refill at the focus produces.
class TestCarousel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once, and init and cleanup around every test function and every
    // data row.
    void initTestCase();
    void init();
    void cleanup();

    void refillAroundPosition_data();
    void refillAroundPosition();
    void arrowSteps_data();
    void arrowSteps();
    void pageAndMediaJumps_data();
    void pageAndMediaJumps();
    void letterAndDigitJumps_data();
    void letterAndDigitJumps();
    void lettersDoNothingOutsideTitleSort();
    void multiTap_data();
    void multiTap();
    void markerToggles_data();
    void markerToggles();
    void markerFailureShowsError();

private:
    // A window on a fresh program folder showing `names` as its collection
    // (sorted by title); titles get cover art when `withArt`.
    void openWindow(const QStringList &names, bool withArt = true);
    void openWindow(int count, bool withArt = true);

    // Declared before m_form, and cleanup resets the form first, so the window is gone before its
    // folder is deleted.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<TForm1> m_form;
};

void TestCarousel::initTestCase()
{
    // Messages are collected instead of shown, so tests can read them with TakeShown.
    messages::SetHeadless(true);
}

void TestCarousel::init()
{
    makeWindowHome(m_home);
    tSettings s;
    // The settings are written in init, before openWindow creates the window that starts on this
    // folder.
    s.ScreenSaver = false;
    QString error;
    QVERIFY2(SaveConfig(s, m_home->path() + u'/', &error), qPrintable(error));
    // Drops anything collected before the test, so each later TakeShown sees only that test's
    // messages.
    messages::TakeShown();
}

void TestCarousel::cleanup()
{
    m_form.reset();
    m_home.reset();
}

void TestCarousel::openWindow(const QStringList &names, bool withArt)
{
    m_form = std::make_unique<TForm1>();
    // A quarter-size window keeps the test light; slot contents do not depend on the window size.
    m_form->resize(Scene::kWidth / 4, Scene::kHeight / 4);
    m_form->show();
    // Titles are replaced only after startup has finished, waiting up to 20 seconds for it.
    QTRY_VERIFY_WITH_TIMEOUT(m_form->isStartupFinished(), 20000);

    tTitles titles;
    for (qsizetype i = 0; i < names.size(); ++i) {
        tTitle t;
        // IDs are zero-padded to two digits (T00, T01, ...), matching the "T05" style that
        // expectedNames returns.
        t.ID = u"T%1"_qs.arg(i, 2, 10, QChar(u'0'));
        t.Title = names.at(i);
        t.SortTitle = names.at(i);
        t.Year = 2000;
        t.Runtime = 90;
        t.MediaType = mtMovie;
        // Each title gets its own folder under the program folder; the marker tests write into it,
        // and markerFailureShowsError deletes it.
        t.Directory = QDir(m_home->path()).filePath(u"Movies/"_qs + t.ID);
        QVERIFY(QDir().mkpath(t.Directory));
        if (withArt) {
            t.ImgFolder = u"folder.jpg"_qs;
            // The title's index is the seed, so every cover's pixels differ and a slot showing the
            // wrong cover is caught by picture comparison.
            writeCover(t.Directory + u"/folder.jpg"_qs, int(i));
        }
        titles.Title.append(t);
    }
    m_form->collection().setTitles(titles, false);
    // SortItems builds ViewList from the new titles; the checks below confirm it leaves focus on
    // position 0 of row A, which every table assumes.
    m_form->SortItems();
    QCOMPARE(m_form->ScreenMode, smRowA);
    QCOMPARE(m_form->FocusIndex, 0);
}

void TestCarousel::openWindow(int count, bool withArt)
{
    // "Title 00", "Title 01", ...: title order is collection order.
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << u"Title %1"_qs.arg(i, 2, 10, QChar(u'0'));
    openWindow(names, withArt);
}

// ---------------------------------------------------------------- refill

void TestCarousel::refillAroundPosition_data()
{
    // In these tables, mode 1 is row A, 2 is row B, and 0 is the icon bar, as the later checks
    // against smRowA and smRowB show.
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("coverIndex");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("rowA");
    QTest::addColumn<QString>("rowB");

    // The focused position sits in column 5 of its row, with even positions on row A and odd ones
    // on row B: 0 and 1 fill column 5, 2 goes to column 6 row A, and everything else is blank.
    QTest::newRow("three titles, focus on the first")
        << 3 << 0 << 1 << u"- - - - - 0 2 - - - -"_qs << u"- - - - - 1 - - - - -"_qs;
    // Focus 7 puts 6 and 7 in column 5, so column 0 would need -4 and -3; columns 0 and 1 are
    // therefore blank.
    QTest::newRow("focus on row B: the window starts four positions before the list")
        << 30 << 7 << 2 << u"- - 0 2 4 6 8 10 12 14 16"_qs << u"- - 1 3 5 7 9 11 13 15 17"_qs;
    // 28 and 29 fill column 5, and the five columns to the right have nothing left to show.
    QTest::newRow("last title of the list")
        << 30 << 29 << 2 << u"18 20 22 24 26 28 - - - - -"_qs << u"19 21 23 25 27 29 - - - - -"_qs;
    // 30 and 31 fill column 5, so the window runs from 20 in column 0 to 41 in column 10, with no
    // blanks.
    QTest::newRow("middle of a long list")
        << 60 << 30 << 1 << u"20 22 24 26 28 30 32 34 36 38 40"_qs << u"21 23 25 27 29 31 33 35 37 39 41"_qs;
}

void TestCarousel::refillAroundPosition()
{
    QFETCH(int, count);
    QFETCH(int, coverIndex);
    QFETCH(int, mode);
    QFETCH(QString, rowA);
    QFETCH(QString, rowB);
    openWindow(count, false);
    TForm1 &f = *m_form;
    // Focus and row are set directly rather than by keys, and LoadCoverArt then refills every slot
    // around that position.
    f.FocusIndex = coverIndex;
    f.ScreenMode = tScreenMode(mode);
    f.LoadCoverArt(coverIndex);

    QCOMPARE(slotNames(f), expectedNames(f, rowA, rowB));
    const bool rowBFocused = mode == smRowB;
    // Only the focused row's big image holds the focused cover and shows its shadow; the other
    // row's big image is blank with its shadow hidden.
    QCOMPARE(f.image(u"ImageCoverA5Big"_qs)->pictureName(), rowBFocused ? Carousel::blankName() : focusedId(f));
    QCOMPARE(f.image(u"ImageCoverB5Big"_qs)->pictureName(), rowBFocused ? focusedId(f) : Carousel::blankName());
    QCOMPARE(f.image(u"ImageCoverA5BigShadow"_qs)->isShown(), !rowBFocused);
    QCOMPARE(f.image(u"ImageCoverB5BigShadow"_qs)->isShown(), rowBFocused);
}

// ---------------------------------------------------------------- arrows

void TestCarousel::arrowSteps_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("focus");
    QTest::addColumn<int>("mode");

    // Splits a space-separated key list into the names pressNamed understands.
    const auto keys = [](const char *text) { return QString::fromLatin1(text).split(u' '); };
    // One column holds two positions, so one step right from 0 lands on 2.
    QTest::newRow("right on row A moves one column") << 30 << keys("Right") << 2 << 1;
    QTest::newRow("right twice, left once") << 30 << keys("Right Right Left") << 2 << 1;
    QTest::newRow("left at the first column does not wrap") << 30 << keys("Left") << 0 << 1;
    QTest::newRow("down moves to row B") << 30 << keys("Down") << 1 << 2;
    // 0, then 1 on row B, then 2 at the top of the next column.
    QTest::newRow("down on row B goes to the top of the next column") << 30 << keys("Down Down") << 2 << 1;
    QTest::newRow("up on row B goes to row A") << 30 << keys("Down Up") << 0 << 1;
    // Right gives 2, and Up leaves that focus in place while the mode becomes the icon bar (0).
    QTest::newRow("up on row A goes to the icon bar, focus kept") << 30 << keys("Right Up") << 2 << 0;
    QTest::newRow("back down from the icon bar") << 30 << keys("Right Up Down") << 2 << 1;
    QTest::newRow("right on row B moves along the bottom row") << 30 << keys("Down Right Right") << 5 << 2;
    // With 5 titles, column 2 holds only position 4, on row A.
    QTest::newRow("right on row A into a column with only a top title") << 5 << keys("Right Right") << 4 << 1;
    QTest::newRow("right at the last column does not wrap") << 5 << keys("Right Right Right") << 4 << 1;
    // Right gives 2 and Down gives 3; a further Right would need position 5, which does not exist,
    // so focus stays on 3.
    QTest::newRow("right on row B into a column without a bottom title") << 5 << keys("Right Down Right") << 3 << 2;
    // With 4 titles, the second Down from 3 would need position 4, so focus stays on 3.
    QTest::newRow("down on the last title does nothing") << 4 << keys("Right Down Down") << 3 << 2;
    QTest::newRow("down on row A when the column has no bottom title") << 5 << keys("Right Right Down") << 4 << 1;
    // Twelve steps right reach 24, and five steps left return to 14.
    QTest::newRow("a long walk right and back")
        << 40 << keys("Right Right Right Right Right Right Right Right Right Right Right Right Left Left Left Left Left")
        << 14 << 1;
    // Right Right gives 4, Down gives 5, and Left gives 3, still on row B.
    QTest::newRow("left from the bottom row keeps the row") << 40 << keys("Right Right Down Left") << 3 << 2;
}

void TestCarousel::arrowSteps()
{
    QFETCH(int, count);
    QFETCH(QStringList, keys);
    QFETCH(int, focus);
    QFETCH(int, mode);
    openWindow(count);
    TForm1 &f = *m_form;
    for (const QString &key : keys)
        pressNamed(&f, key);

    QCOMPARE(f.FocusIndex, focus);
    QCOMPARE(int(f.ScreenMode), mode);

    // Steps move the pictures the slots hold and compose only the new edge
    // column; the result must be what a full refill at the focus gives.
    const QStringList stepped = slotNames(f);
    QList<QImage> pictures;
    // 22 slots: 11 columns times two rows.
    for (int i = 0; i < 22; ++i) {
        const QImage picture = f.image(slotName(i))->picture();
        // A cover that was not ready ahead of time is composed, not left blank.
        QCOMPARE(picture.width() > 1, stepped.at(i) != u"-");
        pictures << picture;
    }
    const QString bigA = f.image(u"ImageCoverA5Big"_qs)->pictureName();
    const QString bigB = f.image(u"ImageCoverB5Big"_qs)->pictureName();
    const bool shadowA = f.image(u"ImageCoverA5BigShadow"_qs)->isShown();
    const bool shadowB = f.image(u"ImageCoverB5BigShadow"_qs)->isShown();

    // Exactly the focused row's cover is enlarged, with its shadow.
    QCOMPARE(bigA, mode == smRowA ? focusedId(f) : Carousel::blankName());
    QCOMPARE(bigB, mode == smRowB ? focusedId(f) : Carousel::blankName());
    QCOMPARE(shadowA, mode == smRowA);
    QCOMPARE(shadowB, mode == smRowB);

    // A full refill at the same focus must reproduce both the names and the exact pixels left by
    // the steps.
    f.LoadCoverArt(f.FocusIndex);
    QCOMPARE(stepped, slotNames(f));
    for (int i = 0; i < 22; ++i)
        QCOMPARE(pictures.at(i), f.image(slotName(i))->picture());
}

// ---------------------------------------------------------------- jumps

void TestCarousel::pageAndMediaJumps_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("focus");

    // 100 titles: positions 0 to 99.
    const auto keys = [](const char *text) { return QString::fromLatin1(text).split(u' '); };
    // 10 columns are 20 positions, so 0 becomes 20.
    QTest::newRow("] moves 10 columns") << keys("]") << 20;
    QTest::newRow("[ moves back 10 columns") << keys("] ] [") << 20;
    // Right gives 2; 2 minus 20 would be negative, so focus clamps to 0.
    QTest::newRow("[ at the start stays at the first title") << keys("Right [") << 0;
    QTest::newRow("full stop moves 30 columns") << keys("Period") << 60;
    // 60 plus 60 is 120, past the end, so focus clamps to 99, an odd position on row B.
    QTest::newRow("full stop past the end stops at the last title") << keys("Period Period") << 99;
    // Period gives 60, Right gives 62, and Comma gives 62 minus 60, which is 2.
    QTest::newRow("comma moves back 30 columns") << keys("Period Right Comma") << 2;
    // Down gives 1 and ] gives 21, so the jump stays on row B.
    QTest::newRow("a jump from row B keeps the odd position") << keys("Down ]") << 21;
    QTest::newRow("next track jumps to the last title") << keys("Next") << 99;
    QTest::newRow("previous track jumps to the first title") << keys("Next Prev") << 0;
    // ] gives 20, Right gives 22, and Down gives 23.
    QTest::newRow("steps after a jump continue from there") << keys("] Right Down") << 23;
}

void TestCarousel::pageAndMediaJumps()
{
    QFETCH(QStringList, keys);
    QFETCH(int, focus);
    openWindow(100, false);
    TForm1 &f = *m_form;
    for (const QString &key : keys)
        pressNamed(&f, key);

    QCOMPARE(f.FocusIndex, focus);
    // After a jump the row follows the parity of the position: even is row A, odd is row B.
    QCOMPARE(f.ScreenMode, focus % 2 ? smRowB : smRowA);
    QCOMPARE(f.FocusTitle, f.ViewList.at(focus));
    // The whole carousel is refilled around the new focus.
    const QString focusSlot = focus % 2 ? u"ImageCoverB5"_qs : u"ImageCoverA5"_qs;
    QCOMPARE(f.image(focusSlot)->pictureName(), focusedId(f));
    // The names after the jump must equal those of a fresh refill at the same focus.
    const QStringList around = slotNames(f);
    f.LoadCoverArt(f.FocusIndex);
    QCOMPARE(around, slotNames(f));
    QCOMPARE(f.image(focus % 2 ? u"ImageCoverB5Big"_qs : u"ImageCoverA5Big"_qs)->pictureName(), focusedId(f));
}

void TestCarousel::letterAndDigitJumps_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("focus");

    // Title order: 0 "2001", 1 "42nd Street", 2 "Alien", 3 "Amelie", 4 "Batman",
    // 5 "Brazil", 6 "Casablanca", 7 "Chinatown", 8 "Dune", 9 "Psycho", 10 "Zodiac".
    const auto keys = [](const char *text) { return QString::fromLatin1(text).split(u' '); };
    // b lands on Batman at position 4, the first title starting with B.
    QTest::newRow("a letter jumps to its first title") << keys("b") << 4;
    QTest::newRow("letter case does not matter") << keys("C") << 6;
    QTest::newRow("a digit jumps to titles starting with it") << keys("4") << 1;
    // d lands on Dune at 8; no title starts with x, so focus stays on 8.
    QTest::newRow("a letter without titles leaves the focus") << keys("d x") << 8;
    // The first 2 types the digit and jumps to "2001" at 0; the second types A and jumps to Alien
    // at 2.
    QTest::newRow("2 twice is A") << keys("2 2") << 2;
    QTest::newRow("2 three times is B") << keys("2 2 2") << 4;
    QTest::newRow("2 four times is C") << keys("2 2 2 2") << 6;
    // The fifth press cycles back to the digit, and with it back to "2001".
    QTest::newRow("2 five times is the digit again") << keys("2 2 2 2 2") << 0;
    // No title starts with 7, so focus stays at 0; P reaches Psycho at 9, and Q, R and S find
    // nothing, leaving focus there.
    QTest::newRow("7 has four letters: P, then Q R S find nothing") << keys("7 7 7 7 7") << 9;
    // The presses give 9, W, X, Y and then Z, which reaches Zodiac at 10.
    QTest::newRow("9 five times is Z") << keys("9 9 9 9 9") << 10;
    // b gives 4, and Right steps one column to 6.
    QTest::newRow("arrows after a jump step from there") << keys("b Right") << 6;
}

void TestCarousel::letterAndDigitJumps()
{
    QFETCH(QStringList, keys);
    QFETCH(int, focus);
    // Names are given out of order, so IDs follow this list (Casablanca is T00) while view
    // positions follow title order; the two differ.
    openWindow({u"Casablanca"_qs, u"Alien"_qs, u"Zodiac"_qs, u"2001"_qs, u"Batman"_qs, u"Dune"_qs,
                u"42nd Street"_qs, u"Amelie"_qs, u"Psycho"_qs, u"Brazil"_qs, u"Chinatown"_qs},
               false);
    TForm1 &f = *m_form;
    for (const QString &key : keys)
        pressNamed(&f, key);

    QCOMPARE(f.FocusIndex, focus);
    QCOMPARE(f.ScreenMode, focus % 2 ? smRowB : smRowA);
    QCOMPARE(f.image(focus % 2 ? u"ImageCoverB5"_qs : u"ImageCoverA5"_qs)->pictureName(), focusedId(f));
}

void TestCarousel::lettersDoNothingOutsideTitleSort()
{
    openWindow({u"Alien"_qs, u"Batman"_qs, u"Casablanca"_qs}, false);
    TForm1 &f = *m_form;
    // Under a sort other than by title, letter keys must leave both focus and slots unchanged.
    f.Filter.CurrentSort = SortStarsAsc;
    f.SortItems();
    const QStringList before = slotNames(f);
    pressNamed(&f, u"b"_qs);
    pressNamed(&f, u"c"_qs);
    QCOMPARE(f.FocusIndex, 0);
    QCOMPARE(slotNames(f), before);
}

void TestCarousel::multiTap_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QList<qint64>>("times");
    QTest::addColumn<QString>("expected");

    // The times are in milliseconds: presses 500 ms apart step from the digit through A, B and C.
    QTest::newRow("quick presses step through the letters")
        << u"2222"_qs << QList<qint64>{0, 500, 1000, 1500} << u"2ABC"_qs;
    // The gap from 1000 to 3592 is exactly 2592, so the third press starts again at "2", and the
    // fourth, 8 ms later, gives A.
    QTest::newRow("a pause of 2.592 s or more starts again")
        << u"2222"_qs << QList<qint64>{0, 1000, 3592, 3600} << u"2A2A"_qs;
    // A gap of 2591 is one below the limit, so the second press still gives A.
    QTest::newRow("just below the limit still counts")
        << u"22"_qs << QList<qint64>{0, 2591} << u"2A"_qs;
    // Six quick presses of 7 give the digit, four letters, and then the digit again.
    QTest::newRow("four-letter keys") << u"777777"_qs << QList<qint64>{0, 1, 2, 3, 4, 5} << u"7PQRS7"_qs;
    // A press of another digit between them does not reset the count: the second 2 still gives A,
    // and the second 3 gives D.
    QTest::newRow("each digit counts on its own")
        << u"2323"_qs << QList<qint64>{0, 10, 20, 30} << u"23AD"_qs;
    QTest::newRow("0, 1 and letters are taken as they are")
        << u"00b1"_qs << QList<qint64>{0, 1, 2, 3} << u"00b1"_qs;
}

void TestCarousel::multiTap()
{
    QFETCH(QString, digits);
    QFETCH(QList<qint64>, times);
    QFETCH(QString, expected);
    // MultiTap is tested on its own, with no window and explicit timestamps, so timing does not
    // depend on the clock.
    MultiTap tap;
    QString typed;
    for (qsizetype i = 0; i < digits.size(); ++i)
        typed += tap.press(digits.at(i), times.at(i));
    QCOMPARE(typed, expected);
}

// ---------------------------------------------------------------- markers

void TestCarousel::markerToggles_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<QString>("marker");

    // No keys leave focus on 0 (row A), Down gives 1 (row B), and Right Down gives 3 (row B).
    QTest::newRow("escape on row A: watched") << QStringList() << u"Escape"_qs << u"CVB_Watched.txt"_qs;
    QTest::newRow("escape on row B: watched") << QStringList{u"Down"_qs} << u"Escape"_qs << u"CVB_Watched.txt"_qs;
    QTest::newRow("star on row A: watch list") << QStringList() << u"Star"_qs << u"CVB_WatchList.txt"_qs;
    QTest::newRow("star on row B: watch list") << QStringList{u"Right"_qs, u"Down"_qs} << u"Star"_qs
                                               << u"CVB_WatchList.txt"_qs;
}

void TestCarousel::markerToggles()
{
    QFETCH(QStringList, before);
    QFETCH(QString, toggle);
    QFETCH(QString, marker);
    openWindow(6);
    TForm1 &f = *m_form;
    for (const QString &key : before)
        pressNamed(&f, key);
    const bool rowB = f.ScreenMode == smRowB;
    ImageElement *slot = f.image(rowB ? u"ImageCoverB5"_qs : u"ImageCoverA5"_qs);
    ImageElement *big = f.image(rowB ? u"ImageCoverB5Big"_qs : u"ImageCoverA5Big"_qs);
    const tTitle &title = f.Titles.Title.at(f.FocusTitle);
    const QString markerFile = QDir(title.Directory).filePath(marker);
    // The flag is read again through FocusTitle on each call, so it reflects the state after each
    // toggle.
    auto flag = [&f, &toggle] {
        const tTitle &t = f.Titles.Title.at(f.FocusTitle);
        return toggle == u"Escape" ? t.WatchedCVB : t.WatchList;
    };
    // The unmarked picture is kept so the second toggle can be shown to restore it pixel for
    // pixel.
    const QImage plain = slot->picture();

    pressNamed(&f, toggle);
    QVERIFY(flag());
    QVERIFY(QFile::exists(markerFile));
    // The focused cover is composed again with its mark, and enlarged.
    QVERIFY(slot->picture() != plain);
    // The enlarged cover must match the marked slot picture exactly and be named after the focused
    // title.
    QCOMPARE(big->picture(), slot->picture());
    QCOMPARE(big->pictureName(), title.ID);
    QVERIFY(messages::TakeShown().isEmpty());
    // The store runs after the toggle returns; waiting for it makes the database file's presence a
    // firm check.
    f.collection().waitForStored();
    QVERIFY(QFile::exists(DatabaseFilePath(f.AppPath)));

    // The second press clears the flag, removes the marker file, and restores both pictures to the
    // unmarked one.
    pressNamed(&f, toggle);
    QVERIFY(!flag());
    QVERIFY(!QFile::exists(markerFile));
    QCOMPARE(slot->picture(), plain);
    QCOMPARE(big->picture(), plain);
    // Other titles are left alone.
    for (qsizetype i = 0; i < f.Titles.Title.size(); ++i) {
        QVERIFY(!f.Titles.Title.at(i).WatchedCVB);
        QVERIFY(!f.Titles.Title.at(i).WatchList);
    }
}

void TestCarousel::markerFailureShowsError()
{
    openWindow(3);
    TForm1 &f = *m_form;
    // The folder went away (an unplugged disk): no marker can be written.
    QVERIFY(QDir(f.Titles.Title.at(f.FocusTitle).Directory).removeRecursively());
    const QImage before = f.image(u"ImageCoverA5"_qs)->picture();

    pressNamed(&f, u"Escape"_qs);
    const QStringList shown = messages::TakeShown();
    // One message naming the marker file is shown, and both the flag and the cover stay as they
    // were.
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(u"CVB_Watched.txt"_qs), qPrintable(shown.first()));
    QVERIFY(!f.Titles.Title.at(f.FocusTitle).WatchedCVB);
    QCOMPARE(f.image(u"ImageCoverA5"_qs)->picture(), before);

    // The watch-list toggle fails the same way, with one message and its flag unchanged.
    pressNamed(&f, u"Star"_qs);
    QCOMPARE(messages::TakeShown().size(), 1);
    QVERIFY(!f.Titles.Title.at(f.FocusTitle).WatchList);
}

// QTEST_MAIN supplies main() to run every slot; the .moc include is needed because the Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(TestCarousel)
#include "tst_carousel.moc"

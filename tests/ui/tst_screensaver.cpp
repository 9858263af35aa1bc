// The clock text and the fan-art screensaver of the real window: idle start,
// the cross-fade order, caption colours, the title draw and the key that
// ends it.

#include "model/config.h"
#include "ui/app/tform1.h"
#include "tests/ui/windowfixture.h"
#include "ui/clock.h"
#include "ui/messages.h"
#include "ui/scene.h"
#include "ui/screensaver.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a movie title with only the fields the screensaver code reads: ID, the three name fields,
// the folder and the fan-art file name. Both dates are fixed at the same value for every title.
tTitle makeTitle(const QString &id, const QString &name, const QString &directory, const QString &fanArt)
{
    tTitle t;
    t.ID = id;
    t.Title = name;
    t.SortTitle = name;
    t.MediaType = mtMovie;
    t.Directory = directory;
    t.ImgFanArt = fanArt;
    t.ReleaseDate = u"20000101"_qs;
    t.AddedDate = u"20000101"_qs;
    return t;
}

// A fan-art picture of one colour in its own title folder.
QString writeFanArt(const QString &root, const QString &folder, const QColor &color, const QString &name = u"fanart.jpg"_qs)
{
    // Returns the folder, not the picture's path, so callers can put the result straight into a
    // title's Directory field.
    const QString dir = QDir(root).filePath(folder);
    // mkpath creates every missing level, so a folder such as "Cache/T1" creates both Cache and
    // T1.
    QDir().mkpath(dir);
    // Every pixel of the picture has the one colour, so any sample or average of it gives that
    // colour back. The caption-colour checks depend on this.
    QImage image(320, 180, QImage::Format_RGB32);
    image.fill(color);
    const QString file = QDir(dir).filePath(name);
    // Written as PNG, a lossless format, under whatever file name was given; the result of save is
    // not checked here.
    image.save(file, "PNG");
    return dir;
}

} // namespace

class TestScreenSaver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clockText_data();
    void clockText();
    void clockFollowsTheSetting();

    void fanArtFile_data();
    void fanArtFile();
    void drawReachesEveryTitle();

    void startsAfterTheIdleDelay();
    void crossFadeOrder();
    void captionColour_data();
    void captionColour();
    void keyEndingTheScreenSaverIsUsedUp();
    void emptyCollectionShowsTransparentPictures();

private:
    // Saves the settings, builds and shows the window, waits for startup, then installs the given
    // titles. With screenSaver false the idle timer is not armed by the configuration.
    void openForm(const QList<tTitle> &titles, bool screenSaver = false);

    // Replaced for each test by makeWindowHome in init; openForm writes the configuration into it.
    std::unique_ptr<QTemporaryDir> m_home;
    // Destroyed in cleanup, so every test starts from a freshly built window.
    std::unique_ptr<TForm1> m_form;
};

void TestScreenSaver::initTestCase()
{
    // Set once for the whole run, before any window is built.
    messages::SetHeadless(true);
}

void TestScreenSaver::init()
{
    makeWindowHome(m_home);
}

void TestScreenSaver::cleanup()
{
    // The window goes here, before the next init replaces the home folder it was built over.
    m_form.reset();
}

void TestScreenSaver::openForm(const QList<tTitle> &titles, bool screenSaver)
{
    tSettings s;
    // Only startsAfterTheIdleDelay and keyEndingTheScreenSaverIsUsedUp pass true. The other tests
    // drive the screensaver by calling Tick themselves.
    s.ScreenSaver = screenSaver;
    // Captions are switched on so the tests can read the title labels the screensaver fills.
    s.ScreenSaverTitle = true;
    QString error;
    // The configuration is on disk before TForm1 is created, so the window starts with these
    // settings.
    QVERIFY2(SaveConfig(s, m_home->path(), &error), qPrintable(error));
    m_form = std::make_unique<TForm1>();
    m_form->resize(Scene::kWidth / 4, Scene::kHeight / 4);
    m_form->show();
    // Startup can take a while on a slow machine, so the wait allows up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(m_form->isStartupFinished(), 20000);
    // With no delay between fade steps, each Tick finishes its fade at once. That is why the tests
    // can read opacities of exactly 0.0 or 1.0 right after a tick.
    m_form->screenSaver().setFadeStepDelay(0);
    // The titles are replaced after startup, and SortItems then rebuilds the view from them.
    replaceTitles(*m_form, titles);
    m_form->SortItems();
}

// ---------------------------------------------------------------- clock

void TestScreenSaver::clockText_data()
{
    // Only text that starts with hours, a colon, minutes, a colon and seconds gives a result. The
    // seconds and anything after them are dropped, and every other form gives an empty string.
    QTest::addColumn<QString>("timeText");
    QTest::addColumn<QString>("expected");
    // A day period after the seconds is dropped along with them: "9:05:30 PM" becomes "9:05".
    QTest::newRow("12-hour with day period") << u"9:05:30 PM"_qs << u"9:05"_qs;
    QTest::newRow("24-hour") << u"21:05:30"_qs << u"21:05"_qs;
    QTest::newRow("two-digit morning hour") << u"10:05:30"_qs << u"10:05"_qs;
    QTest::newRow("with a time zone") << u"21:05:30 CET"_qs << u"21:05"_qs;
    QTest::newRow("dots as separators") << u"21.05.30"_qs << QString();
    // Without the seconds part the text is rejected, even though it already reads like a clock.
    QTest::newRow("hours and minutes only") << u"9:05"_qs << QString();
    QTest::newRow("empty") << QString() << QString();
}

void TestScreenSaver::clockText()
{
    QFETCH(QString, timeText);
    QFETCH(QString, expected);
    QCOMPARE(ClockText(timeText), expected);
}

void TestScreenSaver::clockFollowsTheSetting()
{
    // An empty collection is enough here; the clock does not depend on titles.
    openForm({});
    LabelElement *clock = m_form->label(u"LabelClock"_qs);
    // Switched directly on the settings, without going through the settings screen.
    m_form->Settings.ShowClock = true;
    const QTime evening(21, 5, 30);
    // Time and locale are passed in, so the result does not depend on the machine's clock or
    // language. The US locale gives a 12-hour text, which ClockText cuts to "9:05".
    m_form->clock().UpdateClock(evening, QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(clock->text(), u"9:05"_qs);
    // The German locale formats the same time as 24-hour, giving "21:05".
    m_form->clock().UpdateClock(evening, QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(clock->text(), u"21:05"_qs);
    // With the clock off the label keeps its last text.
    m_form->Settings.ShowClock = false;
    // 7:00 would have shown as "7:00"; the unchanged "21:05" proves the update was skipped.
    m_form->clock().UpdateClock(QTime(7, 0, 0), QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(clock->text(), u"21:05"_qs);
}

// ---------------------------------------------------------------- fan-art choice

void TestScreenSaver::fanArtFile_data()
{
    QTest::addColumn<bool>("localArt");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<bool>("inFolder");
    // Names which of the two written files the function must return.
    QTest::addColumn<QString>("expected"); // "cache", "folder" or empty
    QTest::newRow("local art prefers the cache") << true << true << true << u"cache"_qs;
    QTest::newRow("local art without a cache file uses the folder") << true << false << true << u"folder"_qs;
    QTest::newRow("without local art the cache is ignored") << false << true << true << u"folder"_qs;
    // Local art is on but neither place has a file, so the result must be empty.
    QTest::newRow("no file anywhere") << true << false << false << QString();
}

void TestScreenSaver::fanArtFile()
{
    QFETCH(bool, localArt);
    QFETCH(bool, cached);
    QFETCH(bool, inFolder);
    QFETCH(QString, expected);
    QTemporaryDir root;
    // The cache path ends with a separator; the title's ID is placed after it.
    const QString cachePath = root.filePath(u"Cache"_qs) + QDir::separator();
    const QString folder = QDir(root.path()).filePath(u"Movie"_qs);
    // The title's folder exists in every row, even when no picture is written into it.
    QDir().mkpath(folder);
    if (inFolder)
        writeFanArt(root.path(), u"Movie"_qs, Qt::red);
    if (cached)
        writeFanArt(root.path(), u"Cache/T1"_qs, Qt::blue);
    // The fan-art name matches the default file name writeFanArt uses, so a written picture is
    // found under it.
    const tTitle t = makeTitle(u"T1"_qs, u"Movie"_qs, folder, u"fanart.jpg"_qs);
    // Worked out before the Outside folder exists, so the climbing check below cannot change this
    // result.
    const QString file = ScreenSaverFanArtFile(t, cachePath, localArt);
    // An ID that climbs out of the cache never reaches a file there.
    writeFanArt(root.path(), u"Outside"_qs, Qt::green);
    tTitle climbing = t;
    climbing.ID = u"../Outside"_qs;
    const QString climbed = ScreenSaverFanArtFile(climbing, cachePath, localArt);
    QVERIFY2(!climbed.contains(u"Outside"_qs), qPrintable(climbed));
    // An empty expectation means no file was found; otherwise the row picks the cache or the
    // folder path.
    if (expected.isEmpty())
        QVERIFY(file.isEmpty());
    else if (expected == u"cache"_qs)
        QCOMPARE(file, QDir(root.path()).filePath(u"Cache/T1/fanart.jpg"_qs));
    else
        QCOMPARE(file, QDir(folder).filePath(u"fanart.jpg"_qs));
    // A title without fan art is passed over whatever files exist.
    tTitle none = t;
    // Without a fan-art file name the title is passed over, even though pictures exist in both
    // places.
    none.ImgFanArt.clear();
    QVERIFY(ScreenSaverFanArtFile(none, cachePath, localArt).isEmpty());
}

void TestScreenSaver::drawReachesEveryTitle()
{
    // Only the last title has fan art: a draw that left the last title out
    // would never find a picture.
    QTemporaryDir root;
    QList<tTitle> titles;
    for (int i = 0; i < 3; ++i)
        titles << makeTitle(u"T%1"_qs.arg(i), u"Title %1"_qs.arg(i), root.path(), QString());
    // Only the last title gets its own folder with a real picture and the matching file name.
    titles.last().Directory = writeFanArt(root.path(), u"Last"_qs, Qt::green);
    titles.last().ImgFanArt = u"fanart.jpg"_qs;
    openForm(titles);
    // The only title that can be drawn is index 2. Twenty draws in a row must all return it,
    // whatever order the draw tries the titles in.
    for (int round = 0; round < 20; ++round)
        QCOMPARE(m_form->screenSaver().PickTitle(nullptr), std::optional<qint32>(2));

    // One title alone is found too.
    replaceTitles(*m_form, {titles.last()});
    QCOMPARE(m_form->screenSaver().PickTitle(nullptr), std::optional<qint32>(0));

    // Without any fan art the draw gives up.
    for (tTitle &t : titles)
        t.ImgFanArt.clear();
    replaceTitles(*m_form, titles);
    // No title can give a picture, so PickTitle returns no index at all.
    QCOMPARE(m_form->screenSaver().PickTitle(nullptr), std::nullopt);
}

// ---------------------------------------------------------------- showing

void TestScreenSaver::startsAfterTheIdleDelay()
{
    QTemporaryDir root;
    // The one title has a picture, and the screensaver is switched on in the configuration.
    openForm({makeTitle(u"T0"_qs, u"Only"_qs, writeFanArt(root.path(), u"A"_qs, Qt::red), u"fanart.jpg"_qs)}, true);
    // Armed by the configuration with the idle delay in minutes.
    QVERIFY(m_form->TimerSlideShow.isActive());
    // The delay is in minutes: one minute gives 60000 ms.
    QCOMPARE(m_form->TimerSlideShow.interval(), 60000);
    ImageElement *first = m_form->image(u"ImageScreenSaver1"_qs);
    QVERIFY(!first->isShown());
    // A short idle delay: the screensaver starts without a key.
    m_form->TimerSlideShow.start(30);
    // The timer fires on the event loop, so the checks wait rather than read at once.
    QTRY_VERIFY_WITH_TIMEOUT(first->isShown(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(first->opacity(), 1.0, 5000);
    QCOMPARE(m_form->label(u"ScreenSaver_Label_Title1"_qs)->text(), u"Only"_qs);
    // Further pictures follow at the picture interval.
    QCOMPARE(m_form->TimerSlideShow.interval(), m_form->Settings.ScreenSaverInterval * 1000);
    QVERIFY(m_form->TimerSlideShow.isActive());
}

void TestScreenSaver::crossFadeOrder()
{
    QTemporaryDir root;
    QList<tTitle> titles;
    // Hues 0, 100 and 200 give three pictures that differ from each other.
    for (int i = 0; i < 3; ++i)
        titles << makeTitle(u"T%1"_qs.arg(i), u"Title %1"_qs.arg(i),
                            writeFanArt(root.path(), u"F%1"_qs.arg(i), QColor::fromHsv(i * 100, 200, 200)),
                            u"fanart.jpg"_qs);
    openForm(titles);
    ScreenSaver &saver = m_form->screenSaver();
    ImageElement *first = m_form->image(u"ImageScreenSaver1"_qs);
    ImageElement *second = m_form->image(u"ImageScreenSaver2"_qs);
    LabelElement *caption1 = m_form->label(u"ScreenSaver_Label_Title1"_qs);
    LabelElement *caption2 = m_form->label(u"ScreenSaver_Label_Title2"_qs);
    // Each tick draws from a collection of the one title wanted.
    auto tickWith = [&](int title) {
        replaceTitles(*m_form, {titles.at(title)});
        saver.Tick();
    };

    // Ticks alternate between the two image elements. The first tick fades ImageScreenSaver1 in,
    // and ImageScreenSaver2 stays transparent.
    tickWith(0); // the first picture fades in from the browser screen
    QVERIFY(first->isShown());
    QCOMPARE(first->opacity(), 1.0);
    QCOMPARE(second->opacity(), 0.0);
    QCOMPARE(caption1->text(), u"Title 0"_qs);
    QVERIFY(caption1->isShown());

    // The second picture now covers the first. Both are fully opaque, and the first keeps its
    // caption.
    tickWith(1); // the second fades in over it
    QCOMPARE(first->opacity(), 1.0);
    QCOMPARE(second->opacity(), 1.0);
    QCOMPARE(caption2->text(), u"Title 1"_qs);
    QCOMPARE(caption1->text(), u"Title 0"_qs);

    // The new picture is loaded into the first element behind the second, and the second fades out
    // to show it. The first element's caption changes with it.
    tickWith(2); // the first, loaded behind, is revealed as the second fades out
    QCOMPARE(first->opacity(), 1.0);
    QCOMPARE(second->opacity(), 0.0);
    QCOMPARE(caption1->text(), u"Title 2"_qs);
    // pictureName holds the full path of the title's folder joined with the fan-art file name.
    QCOMPARE(first->pictureName(), QDir(titles.at(2).Directory).filePath(u"fanart.jpg"_qs));

    // The fourth tick repeats the second: the second element fades in again with the new caption.
    tickWith(0); // and the second fades in again
    QCOMPARE(second->opacity(), 1.0);
    QCOMPARE(caption2->text(), u"Title 0"_qs);
}

void TestScreenSaver::captionColour_data()
{
    QTest::addColumn<QColor>("picture");
    QTest::addColumn<QColor>("text");
    // Bright pictures get black text and dark ones white text. The sum of the three channels
    // decides: 230+240+255 = 725 gives black, and 20+20+40 = 80 gives white.
    QTest::newRow("bright sky: black text") << QColor(230, 240, 255) << QColor(Qt::black);
    QTest::newRow("dark scene: white text") << QColor(20, 20, 40) << QColor(Qt::white);
    // 126+126+126 = 378 still gives black, while one less, 377, gives white. These two rows pin
    // where the switch happens.
    QTest::newRow("sum 378: black text") << QColor(126, 126, 126) << QColor(Qt::black);
    QTest::newRow("sum 377: white text") << QColor(126, 126, 125) << QColor(Qt::white);
}

void TestScreenSaver::captionColour()
{
    QFETCH(QColor, picture);
    QFETCH(QColor, text);
    QTemporaryDir root;
    // The ampersand in the title checks that captions show the name without doubling it.
    openForm({makeTitle(u"T0"_qs, u"Tom & Jerry"_qs, writeFanArt(root.path(), u"A"_qs, picture), u"fanart.jpg"_qs)});
    // A single tick draws the only title, so caption 1 carries its name.
    m_form->screenSaver().Tick();
    LabelElement *caption = m_form->label(u"ScreenSaver_Label_Title1"_qs);
    // Shown with a single ampersand.
    QCOMPARE(caption->text(), u"Tom & Jerry"_qs);
    QCOMPARE(caption->color(), text);
    QVERIFY(caption->hasGlow());
    // The glow behind the text is opaque and takes the picture's colour. Each channel may be one
    // step off, which allows for rounding.
    const QColor glow = caption->glowColor();
    QCOMPARE(glow.alpha(), 255);
    QVERIFY2(qAbs(glow.red() - picture.red()) <= 1 && qAbs(glow.green() - picture.green()) <= 1
                 && qAbs(glow.blue() - picture.blue()) <= 1,
             qPrintable(glow.name()));
}

void TestScreenSaver::keyEndingTheScreenSaverIsUsedUp()
{
    QTemporaryDir root;
    QList<tTitle> titles;
    // Six titles, so that moving the focus to the right has somewhere to go.
    for (int i = 0; i < 6; ++i)
        titles << makeTitle(u"T%1"_qs.arg(i), u"Title %1"_qs.arg(i), writeFanArt(root.path(), u"F%1"_qs.arg(i), Qt::gray),
                            u"fanart.jpg"_qs);
    openForm(titles, true);
    // The window starts on row A with the first cover focused.
    QCOMPARE(m_form->ScreenMode, smRowA);
    QCOMPARE(m_form->FocusIndex, 0);
    // Tick starts the screensaver at once, without waiting out the idle delay.
    m_form->screenSaver().Tick();
    ImageElement *first = m_form->image(u"ImageScreenSaver1"_qs);
    QVERIFY(first->isShown());

    // The first key only ends the screensaver: the picture hides and the focus stays at 0.
    QTest::keyClick(m_form.get(), Qt::Key_Right);
    QVERIFY(!first->isShown());
    QCOMPARE(m_form->FocusIndex, 0); // the key only ended the screensaver
    // The idle countdown starts again with the delay.
    QVERIFY(m_form->TimerSlideShow.isActive());
    // The timer goes back to the idle delay in minutes, not the picture interval. With a delay of
    // 1 that is 60000 ms.
    QCOMPARE(m_form->TimerSlideShow.interval(), m_form->Settings.ScreenSaverDelay * 60000);
    // The next Right reaches the browser and moves the focus, here from 0 to 2.
    QTest::keyClick(m_form.get(), Qt::Key_Right);
    QCOMPARE(m_form->FocusIndex, 2);

    // While typing into a search box the key is not typed either.
    m_form->ScreenMode = smIconBar;
    // Icon 8 opens the search overlay, and Return then opens its name box in smSearchEdit.
    m_form->OpenIconMenu(8);
    QTest::keyClick(m_form.get(), Qt::Key_Return);
    QCOMPARE(m_form->ScreenMode, smSearchEdit);
    m_form->screenSaver().Tick();
    QVERIFY(first->isShown());
    // The letter only ends the screensaver: it is not typed into the box, and the search name
    // stays empty.
    QTest::keyClick(m_form.get(), 'x');
    QVERIFY(!first->isShown());
    QVERIFY(m_form->Filter.SearchName.isEmpty());
    QCOMPARE(m_form->ScreenMode, smSearchEdit);
    m_form->screenSaver().Tick();
    // Enter in the box would normally close it; here it is used up by the screensaver just like
    // the letter.
    QTest::keyClick(m_form.get(), Qt::Key_Return);
    QCOMPARE(m_form->ScreenMode, smSearchEdit); // Enter too only ended the screensaver
}

void TestScreenSaver::emptyCollectionShowsTransparentPictures()
{
    openForm({});
    // With no titles, Tick still shows the first element, but with no picture and at opacity 0.
    m_form->screenSaver().Tick();
    ImageElement *first = m_form->image(u"ImageScreenSaver1"_qs);
    QVERIFY(first->isShown());
    QCOMPARE(first->opacity(), 0.0);
    QVERIFY(first->picture().isNull());
    const tScreenMode mode = m_form->ScreenMode;
    const int icon = m_form->IconIndex;
    // The key ends this empty screensaver too, and the screen mode and icon stay as they were.
    QTest::keyClick(m_form.get(), Qt::Key_Right);
    QVERIFY(!first->isShown());
    QCOMPARE(m_form->ScreenMode, mode);
    QCOMPARE(m_form->IconIndex, icon);
}

// The test class is declared in this .cpp file, so its moc output is included below for Q_OBJECT
// to link.
QTEST_MAIN(TestScreenSaver)
#include "tst_screensaver.moc"

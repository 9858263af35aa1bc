// The Play key through the real window: the player is a recorder program
// that writes the arguments it gets, so each test sees the command line the
// player would receive, the labels of each step, and the screen restored.

#include "model/config.h"
#include "ui/app/tform1.h"
#include "ui/play/discselection.h"
#include "ui/play/playscreen.h"
#include "tests/ui/windowfixture.h"
#include "ui/elements.h"
#include "ui/messages.h"
#include "ui/remotekeys.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>

namespace {

// The recorder is the fake player; it writes the arguments it receives to the file named by
// CINEVUE_RECORDER_OUT, which init sets for each test.
QString recorder()
{
    return qEnvironmentVariable("CINEVUE_BUILD_DIR") + u"/tests/cv_argrecorder"_qs;
}

// Directory is the disc location itself for a folder container and the file's parent otherwise;
// for example, disc /m/Film/film.mkv as ctMKV gives /m/Film, where the watched marker is later
// written.
tTitle titleWith(const QString &id, const QString &name, const QList<tDiscInfo> &discs)
{
    tTitle t;
    t.ID = id;
    t.Title = t.SortTitle = name;
    t.Year = 2001;
    t.Runtime = 90;
    t.MediaType = mtMovie;
    t.ReleaseDate = t.AddedDate = u"20010101"_qs;
    t.DiscInfo = discs;
    if (!discs.isEmpty())
        t.Directory = discs.first().Container == ctFolder ? discs.first().Loc : QFileInfo(discs.first().Loc).path();
    return t;
}

tDiscInfo disc(const QString &name, const QString &loc, tContainers container)
{
    tDiscInfo d;
    d.Name = name;
    d.Loc = loc;
    d.Container = container;
    return d;
}

// Each argument is one percent-encoded line, decoded here so that spaces, ampersands and
// semicolons come back intact; if the file is missing, the sentinel "<not started>" shows that the
// player never ran.
QStringList recorded(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {u"<not started>"_qs};
    QStringList args;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.isEmpty())
            args << QString::fromUtf8(QByteArray::fromPercentEncoding(line));
    return args;
}

// Only a key press is sent, synchronously, so the play screen has reacted before the function
// returns.
void pressPlay(QWidget *window)
{
    QKeyEvent down(QEvent::KeyPress, Qt::Key_MediaPlay, Qt::NoModifier);
    QApplication::sendEvent(window, &down);
}

} // namespace

class TestPlayScreen : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_home;
    // Holds the media files and the recorder output; it is recreated in each init.
    std::unique_ptr<QTemporaryDir> m_media;
    std::unique_ptr<TForm1> m_form;
    QString m_out;

    // Config and database are written to the home before the form is created, so the form starts
    // with them; the PowerDVD path is the recorder and OtherOptions is cleared so the recorded
    // command line holds only the expected arguments.
    void open(const QList<tTitle> &titles, tPlayers mediaFilePlayer = tPlayers::PDVD)
    {
        tSettings s;
        s.ScreenSaver = false;
        s.PDVD.Filepath = recorder();
        s.PDVD.OtherOptions.clear();
        s.Player4EncMedia = mediaFilePlayer;
        QVERIFY(SaveConfig(s, m_home->path()));
        writeDatabase(m_home->path(), titles);
        m_form = std::make_unique<TForm1>();
        showAndWait(*m_form);
        // Short hold and poll times let the QTRY waits below finish quickly.
        m_form->play().setHoldMs(50);
        m_form->play().setPollPauseMs(10);
    }

private slots:
    void initTestCase()
    {
        messages::SetHeadless(true);
        // Fails at once with the path if the recorder was not built, instead of letting every test
        // time out.
        QVERIFY2(QFileInfo(recorder()).isExecutable(), qPrintable(recorder()));
    }
    void init()
    {
        makeWindowHome(m_home);
        m_media = std::make_unique<QTemporaryDir>();
        m_out = m_media->filePath(u"args.txt"_qs);
        // A fresh output path per test means recorded() sees only this test's launch.
        qputenv("CINEVUE_RECORDER_OUT", QFile::encodeName(m_out));
        messages::TakeShown();
    }
    void cleanup()
    {
        // The form is destroyed before its home and media directories are deleted.
        m_form.reset();
        m_home.reset();
        m_media.reset();
    }

    // A one-disc folder title goes straight to the player; the covers are
    // dimmed while the label shows and restored afterwards.
    void playOneFolder()
    {
        // The semicolon and $(...) would act if the path went through a shell; the recorded
        // argument being exactly this path shows it was passed as one argument.
        const QString folder = m_media->filePath(u"Alien; rm -rf $(echo x)"_qs);
        QVERIFY(QDir().mkpath(folder + u"/VIDEO_TS"_qs));
        open({titleWith(u"A"_qs, u"Alien"_qs, {disc(u"Disc 1"_qs, folder, ctFolder)})});
        QCOMPARE(m_form->ScreenMode, smRowA);
        pressPlay(m_form.get());
        QCOMPARE(m_form->label(u"LabelProcessing"_qs)->text(), u"Launching PowerDVD"_qs);
        QVERIFY(m_form->label(u"LabelProcessing"_qs)->isShown());
        QVERIFY(!m_form->label(u"LabelProcessingStatus"_qs)->isShown());
        // The covers are dimmed to 0.1 while the label shows and return to 1.0 once the play
        // screen is no longer busy.
        QCOMPARE(m_form->image(u"ImageCovers"_qs)->opacity(), 0.1);
        QTRY_COMPARE(recorded(m_out), (QStringList{folder, u"/LaunchProgram"_qs, u"PowerDVDCinema"_qs}));
        QTRY_VERIFY(!m_form->play().isBusy());
        QCOMPARE(m_form->ScreenMode, smRowA);
        QCOMPARE(m_form->image(u"ImageCovers"_qs)->opacity(), 1.0);
        QVERIFY(!m_form->label(u"LabelProcessing"_qs)->isShown());
        QVERIFY(QFileInfo::exists(folder)); // the hostile name ran nothing
    }

    // "Movies & TV" is a menu text, written with a doubled ampersand; the
    // label shows one. Paths are shown as they are, doubled ampersands and
    // all. The desktop's opener is the recorder here.
    void launchLabels_data()
    {
        // The player is stored as an int and turned back into tPlayers when the form is opened.
        QTest::addColumn<int>("player");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("heading"); // as shown
        QTest::addColumn<QString>("status");  // as shown; empty: hidden
        // The heading shows one ampersand; in the third row the status shows the doubled
        // ampersands unchanged because it is a path.
        QTest::newRow("Movies & TV") << int(W10MTV) << u"Alien.mkv"_qs << true << u"Launching 'Movies & TV'"_qs
                                     << QString();
        QTest::newRow("PowerDVD") << int(PDVD) << u"Alien.mkv"_qs << true << u"Launching PowerDVD"_qs << QString();
        QTest::newRow("a missing file keeps its name") << int(W10MTV) << u"Tom && Jerry.mkv"_qs << false
                                                       << u"ERROR: Disc not found"_qs << u"Tom && Jerry.mkv"_qs;
    }
    void launchLabels()
    {
        QFETCH(int, player);
        QFETCH(QString, file);
        QFETCH(bool, present);
        QFETCH(QString, heading);
        QFETCH(QString, status);
        const QString bin = m_media->filePath(u"bin"_qs);
        QVERIFY(QDir().mkpath(bin));
        // A link named xdg-open that points at the recorder is put first on PATH, so the desktop
        // opener is the recorder; the guard restores PATH afterwards.
        QVERIFY(QFile::link(recorder(), bin + u"/xdg-open"_qs));
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(bin) + ':' + path);
        const auto restorePath = qScopeGuard([path] { qputenv("PATH", path); });
        const QString loc = m_media->filePath(file);
        // Only rows marked present create the file; the missing row leaves it absent so the error
        // path runs.
        if (present) {
            QFile media(loc);
            QVERIFY(media.open(QIODevice::WriteOnly));
        }
        open({titleWith(u"A"_qs, u"Alien"_qs, {disc(u"Disc 1"_qs, loc, ctMKV)})}, tPlayers(player));
        pressPlay(m_form.get());
        LabelElement *shownHeading = m_form->label(u"LabelProcessing"_qs);
        LabelElement *shownStatus = m_form->label(u"LabelProcessingStatus"_qs);
        QVERIFY(shownHeading->isShown());
        QCOMPARE(shownHeading->shownText(), heading);
        QCOMPARE(shownStatus->isShown(), !status.isEmpty());
        if (!status.isEmpty())
            QCOMPARE(shownStatus->shownText(), m_media->filePath(status));
        if (present)
            QTRY_COMPARE(recorded(m_out).value(0), loc);
        QTRY_VERIFY(!m_form->play().isBusy());
        QVERIFY(!shownHeading->isShown());
    }

    // A disc that vanished is not handed to the player: the user sees which.
    void missingDiscIsShown()
    {
        // The Gone directory is never created, so the disc is missing.
        const QString gone = m_media->filePath(u"Gone/movie.mkv"_qs);
        open({titleWith(u"G"_qs, u"Gone"_qs, {disc(u"Disc 1"_qs, gone, ctMKV)})});
        pressPlay(m_form.get());
        QCOMPARE(m_form->label(u"LabelProcessingStatus"_qs)->text(), gone);
        QVERIFY(m_form->label(u"LabelProcessingStatus"_qs)->isShown());
        QTRY_VERIFY(!m_form->play().isBusy());
        QCOMPARE(recorded(m_out), QStringList{u"<not started>"_qs});
    }

    // Two discs: the selection asks; the chosen disc is played, Cancel plays
    // nothing, and the carousel comes back either way.
    void multiDiscAsks_data()
    {
        QTest::addColumn<int>("downs");
        QTest::addColumn<QString>("played"); // empty: nothing
        // One Down press selects Part 2; in this selection two Down presses reach Cancel.
        QTest::newRow("second disc") << 1 << u"two.mkv"_qs;
        QTest::newRow("cancel") << 2 << QString();
    }
    void multiDiscAsks()
    {
        QFETCH(int, downs);
        QFETCH(QString, played);
        for (const QString &name : {u"one.mkv"_qs, u"two.mkv"_qs}) {
            QFile f(m_media->filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        open({titleWith(u"M"_qs, u"Two Parts"_qs,
                        {disc(u"Part 1"_qs, m_media->filePath(u"one.mkv"_qs), ctMKV),
                         disc(u"Part 2"_qs, m_media->filePath(u"two.mkv"_qs), ctMKV)})});
        pressPlay(m_form.get());
        // With two discs the screen switches to disc selection instead of launching.
        QCOMPARE(m_form->ScreenMode, smSelectDisc);
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(m_form.get(), Qt::Key_Down);
        QTest::keyClick(m_form.get(), Qt::Key_Return);
        QTRY_VERIFY(!m_form->play().isBusy());
        QCOMPARE(m_form->ScreenMode, smRowA);
        if (played.isEmpty())
            QCOMPARE(recorded(m_out), QStringList{u"<not started>"_qs});
        else
            QTRY_COMPARE(recorded(m_out).value(0), m_media->filePath(played));
    }

    // A player that cannot play says why, on the screen.
    void playerErrorIsShown()
    {
        open({});
        // No player is running here; the report is delivered directly with an empty library.
        m_form->play().PlayerReportedError(u"mpv cannot play \"x.iso\": no DVD structure"_qs);
        QVERIFY(m_form->label(u"LabelProcessing"_qs)->isShown());
        QCOMPARE(m_form->label(u"LabelProcessingStatus"_qs)->text(), u"mpv cannot play \"x.iso\": no DVD structure"_qs);
        // The error label hides itself after its hold time without any key press.
        QTRY_VERIFY(!m_form->label(u"LabelProcessing"_qs)->isShown());
    }

    // The player reports a disc played to its end: its title is marked
    // watched once, by the marker file, and the carousel shows it.
    void playerFeedbackMarksWatched()
    {
        const QString folder = m_media->filePath(u"Film"_qs);
        QVERIFY(QDir().mkpath(folder));
        QFile media(folder + u"/film.mkv"_qs);
        QVERIFY(media.open(QIODevice::WriteOnly));
        open({titleWith(u"F"_qs, u"Film"_qs, {disc(u"Disc 1"_qs, folder + u"/film.mkv"_qs, ctMKV)})});
        QVERIFY(!m_form->Titles.Title.at(0).WatchedCVB);
        // The path matches the title's disc, so the title is marked watched and CVB_Watched.txt is
        // written in its Directory.
        m_form->play().PlayerReportedWatched(folder + u"/film.mkv"_qs);
        QVERIFY(m_form->Titles.Title.at(0).WatchedCVB);
        QVERIFY(QFileInfo::exists(folder + u"/CVB_Watched.txt"_qs));
        m_form->play().PlayerReportedWatched(folder + u"/film.mkv"_qs); // already watched: no toggle back
        QVERIFY(m_form->Titles.Title.at(0).WatchedCVB);
        // A path that belongs to no title changes nothing.
        m_form->play().PlayerReportedWatched(u"/elsewhere/other.mkv"_qs);
        QVERIFY(m_form->Titles.Title.at(0).WatchedCVB);
    }
};

// QTEST_MAIN creates a full application object, which the real widgets of the form need.
QTEST_MAIN(TestPlayScreen)
#include "tst_playscreen.moc"

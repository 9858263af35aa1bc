// The real cinevue on a real X server, looked at from where the user sits:
// keys go in through XTEST, and what reached the screen is read back from
// the X server (window geometry, the keyboard focus, pixels). Each case runs
// without a window manager (Cinevue as the whole TV session) and with one.
// Playback uses the real player with real media, and a stand-in for the
// desktop's opener that shows a plain window and ends.

#include "tests/realdisplay.h"
#include "tests/xdisplay.h"
#include "tools/mmtreegen.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Where a step of the carousel, the fan-art view and the title summary show
// on the 1920 x 1080 surface.
const QRect kCoversArea(0, 150, 1920, 740);

bool programsPresent(const QStringList &programs, QString *missing)
{
    for (const QString &program : programs) {
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            *missing = program;
            return false;
        }
    }
    return true;
}

} // namespace

class TestRealDisplay : public QObject
{
    Q_OBJECT

    QString m_build;
    QTemporaryDir m_browse; // a collection to browse: covers and fan art
    QTemporaryDir m_media;  // two titles with real media: an MKV file and a DVD folder
    QString m_mediaError;   // why the media could not be made
    int m_mkvIndex = 0;     // its place in the carousel (title order)
    int m_dvdIndex = 1;

    // A session: an X server, perhaps a window manager, and Cinevue on it.
    struct Session {
        XServerProcess x;
        XClientProcess wm;
        XClientProcess cinevue;
        QTemporaryDir home;
        XDisplay display;
        quint32 window = 0;
        QRect screen;
    };

    void start(Session &s, const QString &windowManager, const QString &collection, const QStringList &configLines,
               const QProcessEnvironment &extra = {})
    {
        QString error;
        QVERIFY2(s.x.startXvfb(1280, 720, &error), qPrintable(error));
        if (!windowManager.isEmpty()) {
            QVERIFY2(StartWindowManager(s.wm, windowManager, s.x.display(), &error), qPrintable(error));
        }
        QVERIFY(s.home.isValid());
        QVERIFY(WriteCinevueConfig(s.home.path(), collection, configLines, &error));
        QProcessEnvironment env = CinevueEnvironment(s.home.path());
        for (const QString &key : extra.keys())
            env.insert(key, extra.value(key));
        QVERIFY2(s.cinevue.start(m_build + u"/cinevue"_qs, {}, env, s.x.display(), &error), qPrintable(error));
        QVERIFY2(s.display.open(s.x.display(), &error), qPrintable(error));
        s.screen = QRect(QPoint(0, 0), s.display.screenSize());
        s.window = s.display.waitForWindow(u"Cinevue"_qs, 30000);
        QVERIFY2(s.window, qPrintable(u"no Cinevue window; cinevue said: "_qs + s.cinevue.output()));
        // Covering the screen, with and without a window manager.
        QTRY_COMPARE_WITH_TIMEOUT(s.display.geometry(s.window), s.screen, 10000);
        // The sync has stored the collection, and the screen has settled.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(s.home.filePath(u"CVB_SmartSync.bin"_qs)), 60000);
        QVERIFY2(WaitForStillScreen(s.display, 400, 20000), "the screen does not settle after the sync");
        QTRY_VERIFY2_WITH_TIMEOUT(s.display.hasFocus(s.window), "Cinevue does not have the keyboard", 10000);
        QVERIFY(s.display.watchDamage(s.window));
    }

    // The screen rectangle of a design-surface rectangle.
    static QRect onScreen(const Session &s, const QRect &design)
    {
        const qreal fx = qreal(s.screen.width()) / 1920, fy = qreal(s.screen.height()) / 1080;
        return QRect(qRound(design.x() * fx), qRound(design.y() * fy), qRound(design.width() * fx),
                     qRound(design.height() * fy));
    }

    // The screen as it is, for a look at what went wrong: into the folder
    // CINEVUE_E2E_SHOTS names, else the temporary folder.
    static void keepScreen(Session &s, const QString &what)
    {
        const QString folder = qEnvironmentVariableIsEmpty("CINEVUE_E2E_SHOTS") ? QDir::tempPath()
                                                                                : qEnvironmentVariable("CINEVUE_E2E_SHOTS");
        const QString path = QDir(folder).filePath(u"realdisplay-%1-%2.png"_qs.arg(
            QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression(u"[^A-Za-z0-9]+"_qs), u"-"_qs), what));
        s.display.grab().save(path);
        qWarning("screen kept in %s", qPrintable(path));
    }

    // Presses `key` and waits until `area` shows the change.
    void pressAndSee(Session &s, const QString &key, const QRect &area, int minChanged)
    {
        s.display.drainDamage();
        const QImage before = s.display.grab(area);
        QElapsedTimer since;
        since.start();
        QVERIFY2(s.display.key(key), qPrintable(u"the X server has no key "_qs + key));
        const std::optional<double> ms = s.display.waitForChange(before, area, since, 10000, minChanged);
        if (!ms)
            keepScreen(s, key);
        QVERIFY2(ms, qPrintable(key + u" changed nothing on the screen"_qs));
    }

private slots:
    void initTestCase()
    {
        m_build = qEnvironmentVariable("CINEVUE_BUILD_DIR");
        QVERIFY2(!m_build.isEmpty(), "CINEVUE_BUILD_DIR is not set (run the test through ctest)");
        QString missing;
        if (!programsPresent({u"Xvfb"_qs}, &missing))
            QSKIP(qPrintable(missing + u" is not installed (scripts/deps installs it)"_qs));

        MMTreeOptions browse;
        browse.root = m_browse.path();
        browse.titles = 24;
        browse.seed = 7;
        browse.stubImages = true;
        const MMTreeResult tree = GenerateMyMoviesTree(browse);
        QVERIFY2(tree.ok, qPrintable(tree.error));

        const MediaCollection media = MakeMediaCollection(m_media.path(), m_build);
        m_mediaError = media.error;
        m_mkvIndex = media.mkvIndex;
        m_dvdIndex = media.dvdIndex;
    }

    // The first screen after a sync, the carousel moving, the fan-art view
    // opening and closing; also with an X server that offers no OpenGL.
    void browsing_data()
    {
        QTest::addColumn<QString>("windowManager");
        QTest::addColumn<bool>("noOpenGL");
        QTest::newRow("no window manager") << QString() << false;
        QTest::newRow("openbox") << u"openbox"_qs << false;
        QTest::newRow("matchbox") << u"matchbox-window-manager"_qs << false;
        QTest::newRow("no window manager, no OpenGL") << QString() << true;
    }
    void browsing()
    {
        QFETCH(QString, windowManager);
        QFETCH(bool, noOpenGL);
        QString missing;
        if (!windowManager.isEmpty() && !programsPresent({windowManager}, &missing))
            QSKIP(qPrintable(missing + u" is not installed (scripts/deps installs it)"_qs));
        QProcessEnvironment extra;
        if (noOpenGL)
            extra.insert(u"QT_XCB_GL_INTEGRATION"_qs, u"none"_qs);
        Session s;
        start(s, windowManager, m_browse.path(), {u"AutoScan=True"_qs}, extra);
        if (QTest::currentTestFailed())
            return;

        // Covers, not a black or empty screen.
        QVERIFY2(ColoursIn(s.display.grab(onScreen(s, kCoversArea))) > 16, "the carousel area shows no covers");

        pressAndSee(s, u"Right"_qs, onScreen(s, kCoversArea), 200);
        pressAndSee(s, u"Return"_qs, s.screen, s.screen.width() * s.screen.height() / 64 / 4);
        pressAndSee(s, u"BackSpace"_qs, s.screen, s.screen.width() * s.screen.height() / 64 / 4);
        QVERIFY2(s.cinevue.isRunning(), qPrintable(s.cinevue.output()));
        const QString said = s.cinevue.output();
        QVERIFY2(said.contains(u"drawing without OpenGL"_qs), qPrintable(u"cinevue said: "_qs + said));
    }

    // Play hands the title to the player, which covers the screen; when it
    // ends, Cinevue is in front with the keyboard again, whichever player it was.
    void playback_data()
    {
        QTest::addColumn<QString>("windowManager");
        QTest::addColumn<QString>("kind");
        for (const QString &wm : {QString(), u"openbox"_qs}) {
            const QString name = wm.isEmpty() ? u"no window manager"_qs : wm;
            QTest::newRow(qPrintable(name + u", MKV with our player"_qs)) << wm << u"mkv"_qs;
            QTest::newRow(qPrintable(name + u", DVD folder with our player"_qs)) << wm << u"dvd"_qs;
            QTest::newRow(qPrintable(name + u", MKV with the desktop's opener"_qs)) << wm << u"opener"_qs;
        }
    }
    void playback()
    {
        QFETCH(QString, windowManager);
        QFETCH(QString, kind);
        if (!m_mediaError.isEmpty())
            QSKIP(qPrintable(u"no real media: "_qs + m_mediaError));
        QString missing;
        if (!programsPresent({u"mpv"_qs}, &missing)
            || (!windowManager.isEmpty() && !programsPresent({windowManager}, &missing)))
            QSKIP(qPrintable(missing + u" is not installed (scripts/deps installs it)"_qs));

        // The opener stands in for xdg-open: it shows a plain window for a
        // moment and ends, as a desktop's player does when it is closed.
        QTemporaryDir bin;
        QProcessEnvironment extra;
        QStringList config = {u"AutoScan=True"_qs, u"PDVDFilePath="_qs + m_build + u"/cinevue-play"_qs,
                              u"VCDFilePath="_qs + m_build + u"/cinevue-mount"_qs, u"VCDDriveLetter=V"_qs,
                              u"Player4EncMedia=PDVD"_qs};
        QString playerTitle = u" - Cinevue Player (PowerDVD)"_qs;
        if (kind == u"opener"_qs) {
            QVERIFY(WriteStandInOpener(bin.filePath(u"xdg-open"_qs), m_build + u"/tests/cv_titledwindow"_qs,
                                       u"Stand-in player"_qs, 3));
            extra.insert(u"PATH"_qs, bin.path() + u':' + qEnvironmentVariable("PATH"));
            config.last() = u"Player4EncMedia=W10MTV"_qs;
            playerTitle = u"Stand-in player"_qs;
        }
        Session s;
        start(s, windowManager, m_media.path(), config, extra);
        if (QTest::currentTestFailed())
            return;

        if ((kind == u"dvd"_qs ? m_dvdIndex : m_mkvIndex) == 1)
            pressAndSee(s, u"Down"_qs, s.screen, 50);
        QVERIFY(s.display.key(u"XF86AudioPlay"_qs));
        const quint32 player = s.display.waitForWindow(playerTitle, 30000, true);
        if (!player)
            keepScreen(s, u"no-player"_qs);
        QVERIFY2(player, qPrintable(u"no player window; cinevue said: "_qs + s.cinevue.output()));
        if (kind != u"opener"_qs) {
            // Our player covers the screen Cinevue is on.
            QTRY_COMPARE_WITH_TIMEOUT(s.display.geometry(player), s.screen, 10000);
            QTest::qWait(1000);
            QVERIFY(s.display.key(u"Escape"_qs));
        }
        QTRY_VERIFY2_WITH_TIMEOUT(!s.display.isMapped(player) || !s.display.findWindow(playerTitle, true),
                                  "the player does not end", 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(s.display.hasFocus(s.window), "Cinevue does not get the keyboard back", 10000);
        // The launch's hold is over, and keys work again.
        QVERIFY2(WaitForStillScreen(s.display, 400, 20000), "the screen does not settle after the player");
        QTest::qWait(5500);
        pressAndSee(s, (kind == u"dvd"_qs ? m_dvdIndex : m_mkvIndex) == 1 ? u"Up"_qs : u"Down"_qs, s.screen, 50);
        QVERIFY2(s.cinevue.isRunning(), qPrintable(s.cinevue.output()));
    }
};

QTEST_GUILESS_MAIN(TestRealDisplay)
#include "tst_realdisplay.moc"

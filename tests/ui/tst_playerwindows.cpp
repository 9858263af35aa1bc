// Closing player windows on a real X server (Xvfb): without a window manager
// a real window is asked to close itself and its program ends; with an EWMH
// window manager (played here by the test, which takes the root's redirect)
// every matching window is minimised and then closed, topmost first.

#include "ui/platform/playerwindows.h"
#include "tests/xserverfixture.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <cstring>

namespace {

// Helper programs and cinevue-play are looked up under the directory named by CINEVUE_BUILD_DIR;
// when the variable is unset the result is empty, so the paths built from it start at the file
// system root.
QString buildDir() { return qEnvironmentVariable("CINEVUE_BUILD_DIR"); }

// Interns the atom with only_if_exists set to 0, so the server creates it when it is new, and
// blocks for the reply; if the request fails the reply is null and XCB_ATOM_NONE is returned.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    // xcb allocates replies with malloc, so they are released with free; free on a null reply does
    // nothing.
    std::free(reply);
    return a;
}

} // namespace

// One Xvfb server is started for the whole run, and every test below talks to its display.
class TestPlayerWindows : public QObject
{
    Q_OBJECT

    XServerProcess m_server;

private slots:
    // An 800x600 Xvfb is started once for all tests; if it cannot start, the whole test case is
    // skipped with the reason instead of failing.
    void initTestCase()
    {
        QString error;
        if (!m_server.startXvfb(800, 600, &error))
            QSKIP(qPrintable(error));
    }

    void withoutWindowManager();
    void playerWindowClosesKeepingThePosition();
    void windowManagerRequests_data();
    void windowManagerRequests();
    void nothingToDo();
};

// Two helper programs each open a titled window; only the one whose title contains the name, in
// any letter case, may be asked to close.
void TestPlayerWindows::withoutWindowManager()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Forcing the xcb platform makes the helpers open X windows on the Xvfb display rather than on
    // another platform.
    env.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
    const QString helper = buildDir() + u"/tests/cv_titledwindow"_qs;
    XClientProcess player;
    XClientProcess other;
    QString error;
    QVERIFY2(player.start(helper, {u"Alien (1979) - Cinevue Player (PowerDVD)"_qs}, env, m_server.display(), &error),
             qPrintable(error));
    QVERIFY2(other.start(helper, {u"Notes"_qs}, env, m_server.display(), &error), qPrintable(error));

    const QByteArray display = m_server.display().toLatin1();
    // The window appears when its program is up: ask until it is found.
    int asked = 0;
    // The asked > 0 test short-circuits the retry, so once a request has been sent the function is
    // not called again; the assignment keeps the count for the check below.
    QTRY_VERIFY_WITH_TIMEOUT(asked > 0 || (asked = ClosePlayerWindows(u"powerdvd"_qs, display)) > 0, 20000);
    QCOMPARE(asked, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!player.isRunning(), 10000);
    // The pause gives a close wrongly sent to the Notes window time to end its program before it
    // is checked.
    QTest::qWait(300);
    QVERIFY(other.isRunning());
    // With the player window gone nothing matches any more, and the different letter case also
    // exercises case-insensitive matching.
    QCOMPARE(ClosePlayerWindows(u"PowerDVD"_qs, display), 0);
}

void TestPlayerWindows::playerWindowClosesKeepingThePosition()
{
    // cinevue-play's window carries the name the start-up shutdown looks for;
    // closing it ends playback the way the Stop key does.
    for (const char *tool : {"ffmpeg", "mpv"}) {
        // Both tools are needed: ffmpeg makes the clip and mpv plays it, so the test is skipped if
        // either is absent.
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QString::fromLatin1(tool) + u" is not installed (scripts/deps installs it)"_qs));
    }
    QTemporaryDir dir;
    const QString movie = dir.filePath(u"Long Movie.mkv"_qs);
    QProcess ffmpeg;
    // Produces a 30-second 160x120 test pattern encoded as MPEG-4, long enough that playback is
    // still running when the window is closed.
    ffmpeg.start(u"ffmpeg"_qs, {u"-v"_qs, u"error"_qs, u"-y"_qs, u"-f"_qs, u"lavfi"_qs, u"-i"_qs,
                                u"testsrc=duration=30:size=160x120:rate=25"_qs, u"-c:v"_qs, u"mpeg4"_qs, movie});
    QVERIFY(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0);

    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // DISPLAY points at Xvfb, HOME and CINEVUE_HOME point into the temporary directory so the
    // saved position lands there, and WAYLAND_DISPLAY is removed so the player uses X.
    env.insert(u"DISPLAY"_qs, m_server.display());
    env.insert(u"CINEVUE_HOME"_qs, dir.path());
    env.insert(u"HOME"_qs, dir.path());
    env.remove(u"WAYLAND_DISPLAY"_qs);
    player.setProcessEnvironment(env);
    // The arguments are the same command line the Play key gives PowerDVD for a folder title in
    // the play screen tests.
    player.start(buildDir() + u"/cinevue-play"_qs, {movie, u"/LaunchProgram"_qs, u"PowerDVDCinema"_qs});
    QVERIFY(player.waitForStarted(10000));

    const QByteArray display = m_server.display().toLatin1();
    int asked = 0;
    QTRY_VERIFY_WITH_TIMEOUT(asked > 0 || (asked = ClosePlayerWindows(u"PowerDVD"_qs, display)) > 0, 20000);
    QCOMPARE(asked, 1);
    QTRY_COMPARE_WITH_TIMEOUT(player.state(), QProcess::NotRunning, 15000);
    QCOMPARE(player.exitCode(), 0);
    // Exit code 0 plus exactly one file in Cache/watch_later shows that the position was saved
    // when the window was closed.
    QCOMPARE(QDir(dir.filePath(u"Cache/watch_later"_qs)).entryList(QDir::Files).size(), 1);
}

void TestPlayerWindows::windowManagerRequests_data()
{
    // Titles are listed bottom to top, which is the order written to _NET_CLIENT_LIST_STACKING, so
    // the last title is the topmost window.
    QTest::addColumn<QStringList>("titles"); // bottom to top
    QTest::addColumn<QString>("progName");
    QTest::addColumn<QList<int>>("closed");  // indices into titles, in request order

    // Both PowerDVD titles match regardless of case and Notes does not; the topmost match, index
    // 2, must be asked before index 0.
    QTest::newRow("PowerDVD, any letter case, topmost first")
        << QStringList{u"Alien - PowerDVD 18"_qs, u"Notes"_qs, u"powerdvd cinema"_qs} << u"PowerDVD"_qs
        << QList<int>{2, 0};
    // A match needs the whole name: "Films & TV" does not contain "Movies & TV", so only window 0
    // is closed.
    QTest::newRow("Movies & TV") << QStringList{u"Movies & TV"_qs, u"Films & TV"_qs} << u"Movies & TV"_qs
                                 << QList<int>{0};
    // The title goes out as UTF-8 _NET_WM_NAME with non-ASCII letters, and the all-capitals name
    // still matches it.
    QTest::newRow("non-Latin title") << QStringList{u"Amélie – PowerDVD"_qs} << u"POWERDVD"_qs << QList<int>{0};
    QTest::newRow("nothing matches") << QStringList{u"Terminal"_qs, u"Browser"_qs} << u"PowerDVD"_qs << QList<int>();
}

// The test plays the window manager on its own connection and records the client messages that
// ClosePlayerWindows sends.
void TestPlayerWindows::windowManagerRequests()
{
    QFETCH(QStringList, titles);
    QFETCH(QString, progName);
    QFETCH(QList<int>, closed);

    const QByteArray display = m_server.display().toLatin1();
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(display.constData(), &screenNumber);
    QVERIFY(!xcb_connection_has_error(c));
    // The scope guards disconnect and wipe the EWMH state even when a QVERIFY below returns early.
    const auto disconnect = qScopeGuard([c] { xcb_disconnect(c); });
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_ewmh_connection_t ewmh;
    QVERIFY(xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr));
    const auto wipe = qScopeGuard([&ewmh] { xcb_ewmh_connection_wipe(&ewmh); });

    // Act as the window manager: take the root's redirect and announce support.
    const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    // Only one client can hold SubstructureRedirect on the root, so the checked request returns an
    // error if a window manager is already running.
    xcb_generic_error_t *taken = xcb_request_check(
        c, xcb_change_window_attributes_checked(c, screen->root, XCB_CW_EVENT_MASK, &redirect));
    QVERIFY2(!taken, "another client manages the windows");
    // These two atoms are announced in _NET_SUPPORTED on the root.
    xcb_atom_t supported[] = {ewmh._NET_CLOSE_WINDOW, ewmh._NET_CLIENT_LIST_STACKING};
    xcb_ewmh_set_supported(&ewmh, screenNumber, 2, supported);

    QList<xcb_window_t> windows;
    for (const QString &title : titles) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, 0, 0, 100, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        const QByteArray utf8 = title.toUtf8();
        xcb_ewmh_set_wm_name(&ewmh, w, uint32_t(utf8.size()), utf8.constData());
        windows.append(w);
    }
    // The stacking list is what gives the windows their order.
    xcb_ewmh_set_client_list_stacking(&ewmh, screenNumber, uint32_t(windows.size()), windows.data());
    // Flushing makes the properties exist on the server before the function under test reads them
    // over its own connection.
    xcb_flush(c);

    QCOMPARE(ClosePlayerWindows(progName, display), int(closed.size()));

    // Every closed window gets an iconify request and then a close request.
    QList<std::pair<xcb_window_t, QString>> expected;
    // For the first row this gives (w2, iconify), (w2, close), (w0, iconify), (w0, close).
    for (const int i : closed)
        expected << std::pair{windows.at(i), u"iconify"_qs} << std::pair{windows.at(i), u"close"_qs};
    // A WM_CHANGE_STATE message whose first value is 3 (IconicState in ICCCM) is a request to
    // iconify.
    const xcb_atom_t changeState = atom(c, "WM_CHANGE_STATE");
    QList<std::pair<xcb_window_t, QString>> received;
    QElapsedTimer clock;
    clock.start();
    // Polls without blocking for up to 5 s until as many messages as expected have arrived,
    // waiting 10 ms between empty polls.
    while (received.size() < expected.size() && clock.elapsed() < 5000) {
        xcb_generic_event_t *event = xcb_poll_for_event(c);
        if (!event) {
            QTest::qWait(10);
            continue;
        }
        // The high bit of response_type marks events delivered by SendEvent; masking it off lets
        // those client messages be recognised.
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
            const auto *message = reinterpret_cast<xcb_client_message_event_t *>(event);
            // Any other client message is recorded as "other", so an unexpected request makes the
            // final comparison fail.
            if (message->type == changeState && message->data.data32[0] == 3)
                received << std::pair{message->window, u"iconify"_qs};
            else if (message->type == ewmh._NET_CLOSE_WINDOW)
                received << std::pair{message->window, u"close"_qs};
            else
                received << std::pair{message->window, u"other"_qs};
        }
        std::free(event);
    }
    QTest::qWait(100); // nothing more arrives
    // Anything still queued is recorded as "late", so duplicate or extra requests also fail the
    // comparison.
    while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
        if ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE)
            received << std::pair{reinterpret_cast<xcb_client_message_event_t *>(event)->window, u"late"_qs};
        std::free(event);
    }
    QCOMPARE(received, expected);

    // Destroys the windows, gives up the redirect and deletes the root properties, so later rows
    // and tests start from a root with no window manager.
    for (const xcb_window_t w : windows)
        xcb_destroy_window(c, w);
    const uint32_t none = 0;
    xcb_change_window_attributes(c, screen->root, XCB_CW_EVENT_MASK, &none);
    xcb_delete_property(c, screen->root, ewmh._NET_SUPPORTED);
    xcb_delete_property(c, screen->root, ewmh._NET_CLIENT_LIST_STACKING);
    xcb_flush(c);
}

void TestPlayerWindows::nothingToDo()
{
    const QByteArray display = m_server.display().toLatin1();
    QCOMPARE(ClosePlayerWindows(QString(), display), 0);            // an empty name matches every title
    // Nothing listens on display :4999, so the connection fails and the count is zero rather than
    // an error.
    QCOMPARE(ClosePlayerWindows(u"PowerDVD"_qs, QByteArrayLiteral(":4999")), 0); // no such server
    const QByteArray saved = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    // ClosePDVD takes no display; with DISPLAY removed from the environment the test expects it to
    // ask no windows.
    QCOMPARE(ClosePDVD(u"PowerDVD"_qs), 0);
    // DISPLAY is put back only if it held a value; a variable that was unset before stays unset.
    if (!saved.isEmpty())
        qputenv("DISPLAY", saved);
}

// No application object with widgets is needed: the windows come from helper programs and from raw
// xcb calls.
QTEST_GUILESS_MAIN(TestPlayerWindows)
#include "tst_playerwindows.moc"

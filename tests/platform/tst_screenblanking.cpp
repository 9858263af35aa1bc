// Screen blanking inhibition against a private session bus with a stand-in
// for the desktop's org.freedesktop.ScreenSaver service, and against a real
// X server whose screensaver comes on after one second of idleness.

#include "ui/platform/screenblanking.h"
#include "tests/xserverfixture.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <memory>

namespace {

// Bus name and object path the fake registers and the ScreenBlanking code is expected to call.
const QString kServiceName = u"org.freedesktop.ScreenSaver"_qs;
const QString kObjectPath = u"/org/freedesktop/ScreenSaver"_qs;

// The desktop side. Lives on its own thread so that a blocking call from the
// code under test (the release at destruction) is answered.
class FakeScreenSaver : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // Set before the service is offered. Each Inhibit then answers with a NotSupported error
    // instead of a cookie; the returned 0 is not sent, because sendErrorReply replaces the reply.
    bool refuse = false;

    // Both accessors hand out copies under the mutex, because the slots run on the service thread
    // while the test thread reads.
    QStringList calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    QSet<uint> active() const
    {
        QMutexLocker lock(&m_mutex);
        return m_active;
    }

public slots:
    uint Inhibit(const QString &application, const QString &reason)
    {
        QMutexLocker lock(&m_mutex);
        if (refuse) {
            sendErrorReply(QDBusError::NotSupported, u"inhibiting is switched off"_qs);
            return 0;
        }
        // m_lastCookie starts at 40, so the first cookie is 41 and each successful Inhibit adds
        // one. That is why the tests expect 41 and then 42. Every test gets a new fake, so the
        // count restarts.
        const uint cookie = ++m_lastCookie;
        m_calls << u"Inhibit %1 (%2) -> %3"_qs.arg(application, reason).arg(cookie);
        m_active.insert(cookie);
        return cookie;
    }
    void UnInhibit(uint cookie)
    {
        QMutexLocker lock(&m_mutex);
        m_calls << u"UnInhibit %1"_qs.arg(cookie);
        // Any UnInhibit is logged, even for an unknown cookie. Removing such a cookie from the set
        // changes nothing.
        m_active.remove(cookie);
    }

private:
    mutable QMutex m_mutex;
    QStringList m_calls;
    QSet<uint> m_active;
    uint m_lastCookie = 40;
};

// A session bus of the test's own, with no service but the ones it registers.
class PrivateBus
{
public:
    bool start(const QString &folder, QString *error)
    {
        // The configuration listens on a Unix socket in the given folder, authenticates with
        // EXTERNAL, and lets any connection own any name and send anywhere. The test's own
        // connections can therefore both register the service and call it.
        const QString config = folder + u"/bus.conf"_qs;
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    "<busconfig><type>session</type><listen>unix:dir="
                    + QFile::encodeName(folder)
                    + "</listen><auth>EXTERNAL</auth>"
                      "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                      "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n"));
        file.close();
        const QString program = QStandardPaths::findExecutable(u"dbus-daemon"_qs);
        if (program.isEmpty()) {
            *error = u"dbus-daemon is not installed (scripts/deps installs it)"_qs;
            return false;
        }
        // --nofork keeps the daemon as this QProcess's child so the destructor can end it.
        // --print-address=1 writes the bus address as one line on standard output.
        m_daemon.start(program, {u"--config-file="_qs + config, u"--nofork"_qs, u"--print-address=1"_qs});
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        // Output is gathered until a newline arrives, the daemon exits, or ten seconds pass. Each
        // wait is capped at 200 ms so all three conditions are checked regularly.
        while (!out.contains('\n') && clock.elapsed() < 10000 && m_daemon.state() != QProcess::NotRunning) {
            m_daemon.waitForReadyRead(200);
            out += m_daemon.readAllStandardOutput();
        }
        // An empty address covers every way the start can fail, and the daemon's standard error
        // then says why.
        m_address = QString::fromUtf8(out.trimmed());
        if (m_address.isEmpty()) {
            *error = u"dbus-daemon gave no address: "_qs + QString::fromLocal8Bit(m_daemon.readAllStandardError());
            return false;
        }
        return true;
    }
    // The daemon gets up to five seconds to end after the terminate request.
    ~PrivateBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    QString address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

// The X server's own screensaver state, on or off.
bool screenSaverOn(xcb_connection_t *c)
{
    // Queries the screensaver info for the first screen's root window. A failed query gives a null
    // reply, which counts as off. xcb allocates the reply with malloc, so it is released with
    // free, which also accepts null.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_screensaver_query_info_reply_t *info =
        xcb_screensaver_query_info_reply(c, xcb_screensaver_query_info(c, screen->root), nullptr);
    const bool on = info && info->state == XCB_SCREENSAVER_STATE_ON;
    free(info);
    return on;
}

} // namespace

class TestScreenBlanking : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    PrivateBus m_bus;
    QThread m_serviceThread;
    // Created anew by each offerService and deleted on its own thread in cleanup.
    FakeScreenSaver *m_fake = nullptr; // on m_serviceThread
    QString m_serviceConnection;
    // Numbers every connection made, so each connectToBus gets a fresh name. connectToBus with a
    // name already in use would hand back the existing connection instead.
    int m_connections = 0;

    // A new client connection to the private bus.
    QDBusConnection clientBus()
    {
        return QDBusConnection::connectToBus(m_bus.address(), u"client-%1"_qs.arg(++m_connections));
    }

    // Puts the stand-in service on the bus.
    void offerService(bool refuse)
    {
        m_serviceConnection = u"service-%1"_qs.arg(++m_connections);
        QDBusConnection service = QDBusConnection::connectToBus(m_bus.address(), m_serviceConnection);
        QVERIFY2(service.isConnected(), qPrintable(service.lastError().message()));
        // The fake is moved to the service thread, so calls to its exported slots run there and
        // not on the test thread.
        m_fake = new FakeScreenSaver;
        m_fake->refuse = refuse;
        m_fake->moveToThread(&m_serviceThread);
        QVERIFY(service.registerObject(kObjectPath, m_fake, QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService(kServiceName));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        QString error;
        if (!m_bus.start(m_tmp.path(), &error))
            QSKIP(qPrintable(error));
        // Started only after the bus is up. A skipped initTestCase leaves the thread unstarted.
        m_serviceThread.start();
    }
    void cleanupTestCase()
    {
        m_serviceThread.quit();
        m_serviceThread.wait();
    }
    void cleanup()
    {
        // Each test offers the service anew on a new connection; the old one goes.
        if (!m_serviceConnection.isEmpty()) {
            // The name and object are unregistered and the connection dropped, so the next test's
            // offerService can own the service name again.
            QDBusConnection service(m_serviceConnection);
            service.unregisterService(kServiceName);
            service.unregisterObject(kObjectPath);
            QDBusConnection::disconnectFromBus(m_serviceConnection);
            m_serviceConnection.clear();
        }
        if (m_fake) {
            // deleteLater is queued to the service thread, where the object lives, so it is
            // destroyed there and not from the test thread.
            QMetaObject::invokeMethod(m_fake, &QObject::deleteLater);
            m_fake = nullptr;
        }
    }

    void inhibitsThroughTheSession()
    {
        offerService(false);
        // No X connection is given, so the session interface is the only way available.
        auto blanking = std::make_unique<ScreenBlanking>(clientBus(), nullptr, 200);
        blanking->inhibit();
        // inhibit() does not wait for the answer. The method becomes SessionInterface only once
        // the cookie arrives, hence the polling compare.
        QTRY_COMPARE(blanking->method(), ScreenBlanking::Method::SessionInterface);
        // The call carries the application name and reason text and gets the first cookie, 41.
        QCOMPARE(m_fake->calls(), QStringList{u"Inhibit Cinevue (Showing the movie collection) -> 41"_qs});

        blanking->release();
        // release() clears the method at once, while the UnInhibit reaches the fake later; that is
        // why active is polled.
        QCOMPARE(blanking->method(), ScreenBlanking::Method::None);
        QTRY_COMPARE(m_fake->active(), QSet<uint>());
        QCOMPARE(m_fake->calls().last(), u"UnInhibit 41"_qs);

        // Inhibited again, then ended: the release reaches the session before
        // the destructor returns, so an exit right after it leaks nothing.
        blanking->inhibit();
        QTRY_COMPARE(m_fake->active(), QSet<uint>{42});
        QTRY_COMPARE(blanking->method(), ScreenBlanking::Method::SessionInterface);
        blanking.reset();
        // A plain compare without polling: by the time reset() returns, cookie 42 must already be
        // released.
        QCOMPARE(m_fake->active(), QSet<uint>());
        QCOMPARE(m_fake->calls().last(), u"UnInhibit 42"_qs);
    }

    void releaseBeforeTheAnswerLeaksNothing()
    {
        offerService(false);
        ScreenBlanking blanking(clientBus(), nullptr, 200);
        blanking.inhibit();
        blanking.release(); // the answer to Inhibit has not been read yet
        // The release must wait for cookie 41 and then send UnInhibit for it. The fake therefore
        // ends with exactly two calls and nothing active.
        QTRY_COMPARE(m_fake->calls().size(), qsizetype(2));
        QCOMPARE(m_fake->calls().last(), u"UnInhibit 41"_qs);
        QCOMPARE(m_fake->active(), QSet<uint>());
        QCOMPARE(blanking.method(), ScreenBlanking::Method::None);
    }

    void followsApplicationState_data()
    {
        // Each row feeds its states in order, and only the end state counts. Inhibition is wanted
        // while the application is active and dropped once it is inactive or hidden; a first state
        // of inactive never asks for it.
        QTest::addColumn<QList<int>>("states");
        QTest::addColumn<bool>("inhibited");
        QTest::newRow("active") << QList<int>{Qt::ApplicationActive} << true;
        QTest::newRow("another program in front") << QList<int>{Qt::ApplicationActive, Qt::ApplicationInactive}
                                                   << false;
        QTest::newRow("hidden") << QList<int>{Qt::ApplicationActive, Qt::ApplicationHidden} << false;
        QTest::newRow("back in front") << QList<int>{Qt::ApplicationActive, Qt::ApplicationInactive,
                                                     Qt::ApplicationActive}
                                       << true;
        QTest::newRow("never active") << QList<int>{Qt::ApplicationInactive} << false;
    }
    void followsApplicationState()
    {
        QFETCH(QList<int>, states);
        QFETCH(bool, inhibited);
        offerService(false);
        ScreenBlanking blanking(clientBus(), nullptr, 200);
        for (int state : states) {
            blanking.applicationStateChanged(Qt::ApplicationState(state));
            // The pause runs the event loop between changes, so each change's bus traffic can go
            // out before the next one.
            QTest::qWait(50);
        }
        QCOMPARE(blanking.isWanted(), inhibited);
        // After the changes, exactly one cookie is active when inhibition is wanted and none
        // otherwise. An inhibit followed by a release must leave nothing behind.
        QTRY_COMPARE(m_fake->active().size(), qsizetype(inhibited ? 1 : 0));
        QTRY_COMPARE(blanking.method(),
                     inhibited ? ScreenBlanking::Method::SessionInterface : ScreenBlanking::Method::None);
    }

    void withoutTheSessionTheXScreenSaverIsReset_data()
    {
        // "none" uses a bus connection that was never made, "bus" a private bus with no service,
        // and "refusing" the fake that returns errors. Whenever an X connection exists, the
        // screensaver reset is expected; without one, None is.
        QTest::addColumn<QString>("session");
        QTest::addColumn<bool>("x11");
        QTest::addColumn<ScreenBlanking::Method>("method");
        QTest::newRow("no session bus") << u"none"_qs << true << ScreenBlanking::Method::ScreenSaverReset;
        QTest::newRow("bus without the interface") << u"bus"_qs << true << ScreenBlanking::Method::ScreenSaverReset;
        QTest::newRow("interface refuses") << u"refusing"_qs << true << ScreenBlanking::Method::ScreenSaverReset;
        QTest::newRow("no session bus, no X server") << u"none"_qs << false << ScreenBlanking::Method::None;
    }
    void withoutTheSessionTheXScreenSaverIsReset()
    {
        QFETCH(QString, session);
        QFETCH(bool, x11);
        QFETCH(ScreenBlanking::Method, method);

        XServerProcess x;
        xcb_connection_t *c = nullptr;
        // The guard closes the X connection on every way out, including a skip or a failed check.
        const auto closeX = qScopeGuard([&c] {
            if (c)
                xcb_disconnect(c);
        });
        if (x11) {
            QString error;
            if (!x.startXvfb(640, 480, &error))
                QSKIP(qPrintable(error));
            c = xcb_connect(qPrintable(x.display()), nullptr);
            QVERIFY(!xcb_connection_has_error(c));
            // Blank after one second without input.
            xcb_set_screen_saver(c, 1, 0, XCB_BLANKING_PREFERRED, XCB_EXPOSURES_ALLOWED);
            xcb_force_screen_saver(c, XCB_SCREEN_SAVER_RESET);
            xcb_flush(c);
        }
        // Also confirms the private bus accepts clients before the bus rows continue.
        if (session != u"none"_qs)
            QVERIFY(clientBus().isConnected());
        if (session == u"refusing"_qs)
            offerService(true);

        // A connection name that was never connected gives a disconnected QDBusConnection: the
        // case of no session bus.
        const QDBusConnection bus = session == u"none"_qs ? QDBusConnection(u"not-connected"_qs) : clientBus();
        ScreenBlanking blanking(bus, c, 200);
        blanking.inhibit();
        QTRY_COMPARE(blanking.method(), method);
        if (!x11)
            return;

        // 2.5 s is well past the 1 s timeout. The saver would be on by now unless ScreenBlanking
        // kept resetting it.
        QTest::qWait(2500);
        QVERIFY2(!screenSaverOn(c), "the X screensaver came on while inhibited");
        blanking.release();
        QCOMPARE(blanking.method(), ScreenBlanking::Method::None);
        // After release nothing resets the idle count any more, so the saver must come on within
        // five seconds.
        QTRY_VERIFY_WITH_TIMEOUT(screenSaverOn(c), 5000);
    }
};

QTEST_GUILESS_MAIN(TestScreenBlanking)
#include "tst_screenblanking.moc"

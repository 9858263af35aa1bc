/*
 * Keeps screen blanking off while it is wanted, either by holding a session inhibit cookie or by
 * resetting the X screensaver on a timer. inhibit and release only flip m_wanted and act on that
 * change. The D-Bus Inhibit call is asynchronous: m_requestPending covers the wait, and
 * sessionAnswered settles whatever m_wanted says when the answer arrives. A failed or missing
 * session is marked unusable for good, and the reset timer is used from then on. Each change of
 * the active method is emitted once through methodChanged.
 */
#include "ui/platform/screenblanking.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kApplication = QStringLiteral("Cinevue");
const QString kReason = QStringLiteral("Showing the movie collection");
// Long enough for a slow session at shutdown, short enough not to be noticed.
constexpr int kReleaseTimeoutMs = 1000;

xcb_connection_t *applicationX11Connection()
{
#if QT_CONFIG(xcb)
    // Qt offers the X11 native interface only on the xcb platform; elsewhere, or without a
    // QGuiApplication, there is no connection and so no reset fallback.
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
#endif
    return nullptr;
}

} // namespace

ScreenBlanking::ScreenBlanking(QObject *parent)
    : ScreenBlanking(QDBusConnection::sessionBus(), applicationX11Connection(), kDefaultResetIntervalMs, parent)
{
}

ScreenBlanking::ScreenBlanking(const QDBusConnection &bus, xcb_connection_t *x11, int resetIntervalMs, QObject *parent)
    : QObject(parent), m_bus(bus), m_x11(x11)
{
    // With an unconnected bus, the first inhibit goes straight to the resets without any D-Bus
    // call.
    m_sessionUnusable = !m_bus.isConnected();
    m_resetTimer.setInterval(resetIntervalMs);
    connect(&m_resetTimer, &QTimer::timeout, this, &ScreenBlanking::resetScreenSaver);
}

ScreenBlanking::~ScreenBlanking()
{
    // m_wanted is cleared first so that no answer starts anything again. The release then blocks
    // because no later answer can reach this object.
    m_wanted = false;
    m_resetTimer.stop();
    releaseSession(true);
}

void ScreenBlanking::followApplicationState()
{
    // UniqueConnection lets this call be repeated without connecting the slot twice.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ScreenBlanking::applicationStateChanged,
            Qt::UniqueConnection);
    applicationStateChanged(QGuiApplication::applicationState());
}

void ScreenBlanking::applicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        inhibit();
    else
        release();
}

void ScreenBlanking::inhibit()
{
    // Repeated calls do nothing, and a cookie already held or a request still in flight already
    // covers the new want.
    if (m_wanted)
        return;
    m_wanted = true;
    if (m_cookie || m_requestPending)
        return;
    if (m_sessionUnusable)
        startResets();
    else
        requestSessionInhibit();
}

void ScreenBlanking::release()
{
    if (!m_wanted)
        return;
    m_wanted = false;
    m_resetTimer.stop();
    // A request still on its way is released when its answer comes.
    releaseSession(false);
    report();
}

ScreenBlanking::Method ScreenBlanking::method() const
{
    if (m_cookie)
        return Method::SessionInterface;
    if (m_resetTimer.isActive())
        return Method::ScreenSaverReset;
    return Method::None;
}

void ScreenBlanking::requestSessionInhibit()
{
    // Asynchronous: the session may take its time, and the window must not
    // wait for it at start-up.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << kApplication << kReason;
    // Set before the call, so an inhibit that comes in meanwhile sends no second request.
    m_requestPending = true;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<quint32> reply = *w;
        if (reply.isError())
            sessionAnswered(std::nullopt, reply.error().name() + u": "_qs + reply.error().message());
        else
            sessionAnswered(reply.value(), QString());
    });
}

void ScreenBlanking::sessionAnswered(std::optional<quint32> cookie, const QString &error)
{
    m_requestPending = false;
    if (!cookie) {
        // No desktop that offers the interface (a bare X session): from now
        // on the X server's screensaver is reset instead.
        m_sessionUnusable = true;
        qInfo("Cinevue: the session cannot inhibit screen blanking (%s); resetting the X screensaver instead",
              qPrintable(error));
        if (m_wanted)
            startResets();
        return;
    }
    m_cookie = cookie;
    // The want ended while the request was out, so the new cookie is handed back at once, without
    // waiting.
    if (!m_wanted)
        releaseSession(false);
    report();
}

void ScreenBlanking::releaseSession(bool wait)
{
    if (!m_cookie)
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << *m_cookie;
    // The cookie is dropped before UnInhibit is sent, so method() reports it gone whether or not
    // the call succeeds.
    m_cookie.reset();
    if (wait)
        m_bus.call(call, QDBus::Block, kReleaseTimeoutMs);
    else
        m_bus.asyncCall(call);
}

void ScreenBlanking::startResets()
{
    // Without a usable X connection nothing can inhibit, and the method stays or becomes None.
    if (!m_x11 || xcb_connection_has_error(m_x11)) {
        report();
        return;
    }
    // One reset now, then one per interval (10 s by default).
    resetScreenSaver();
    m_resetTimer.start();
    report();
}

void ScreenBlanking::resetScreenSaver()
{
    if (!m_x11 || xcb_connection_has_error(m_x11)) {
        m_resetTimer.stop();
        report();
        return;
    }
    xcb_force_screen_saver(m_x11, XCB_SCREEN_SAVER_RESET);
    // Flushed so that the request reaches the server now instead of waiting in xcb's output
    // buffer.
    xcb_flush(m_x11);
}

void ScreenBlanking::report()
{
    const Method now = method();
    // Only a change is emitted, so a call that leaves the method as it was sends nothing.
    if (now == m_reported)
        return;
    m_reported = now;
    emit methodChanged(now);
}

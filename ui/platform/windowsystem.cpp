#include "ui/platform/windowsystem.h"

#include "platform/processes.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

constexpr int kFocusCheckMs = 250;

xcb_connection_t *x11Connection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(qstrlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

xcb_window_t rootOf(xcb_connection_t *c, xcb_window_t window)
{
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    const xcb_window_t root = g ? g->root : XCB_NONE;
    std::free(g);
    return root;
}

// A window manager that follows the desktop conventions names its check
// window on the root window.
bool hasWindowManager(xcb_connection_t *c, xcb_window_t root)
{
    const xcb_atom_t check = internAtom(c, "_NET_SUPPORTING_WM_CHECK");
    xcb_get_property_reply_t *p =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool found = p && xcb_get_property_value_length(p) >= 4;
    std::free(p);
    return found;
}

// Qt asks for the focus with the time of the last event it saw, and the X
// server ignores a request older than the last change of focus, which a
// player that ended since has made. Without a window manager the focus is
// set at the current time; a window manager is asked as a pager would (its
// focus-stealing rules let that through).
void activateOnX11(QWidget *window)
{
    xcb_connection_t *c = x11Connection();
    if (!c || !window->windowHandle())
        return;
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_window_t root = rootOf(c, id);
    if (root == XCB_NONE)
        return;
    if (hasWindowManager(c, root)) {
        xcb_client_message_event_t event = {};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = internAtom(c, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2; // source: a pager
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
    } else {
        const quint32 above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
}

// Whether nobody holds the keyboard: no focus, the root window (where the
// focus falls when its window goes away), or the pointer's window.
bool keyboardHasNoWindow(xcb_window_t root)
{
    xcb_connection_t *c = x11Connection();
    if (!c)
        return false;
    xcb_get_input_focus_reply_t *r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const xcb_window_t focus = r ? r->focus : root;
    std::free(r);
    return focus == XCB_NONE || focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus == root;
}

// Checks the focus while the window is not active (see KeepKeyboardFocus).
class FocusKeeper : public QObject
{
public:
    // Found by this name: the class has no meta-object of its own, so a
    // look-up by type would take any child of the window for it.
    static constexpr const char *kName = "cinevue-focus-keeper";

    explicit FocusKeeper(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(QLatin1StringView(kName));
        m_timer.setInterval(kFocusCheckMs);
        connect(&m_timer, &QTimer::timeout, this, &FocusKeeper::check);
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &FocusKeeper::follow);
        follow(QGuiApplication::applicationState());
    }

private:
    void follow(Qt::ApplicationState state)
    {
        if (state == Qt::ApplicationActive)
            m_timer.stop();
        else
            m_timer.start();
    }

    void check()
    {
        if (!m_window->isVisible() || m_window->isMinimized() || m_window->isActiveWindow())
            return;
        xcb_connection_t *c = x11Connection();
        const xcb_window_t root = c ? rootOf(c, xcb_window_t(m_window->winId())) : XCB_NONE;
        if (root != XCB_NONE && keyboardHasNoWindow(root))
            BringWindowToFront(m_window);
    }

    QWidget *m_window;
    QTimer m_timer;
};

// Follows the screen of a covering window: a new resolution of that screen,
// or the window being moved to another one (a screen replaced when an output
// is switched), sets the window's geometry again.
class ScreenCover : public QObject
{
public:
    explicit ScreenCover(QWidget *window)
        : QObject(window), m_window(window)
    {
        setObjectName(kName);
        connect(window->windowHandle(), &QWindow::screenChanged, this, &ScreenCover::follow);
        follow(window->windowHandle()->screen());
    }

    static constexpr const char *kName = "CinevueScreenCover";

private:
    void follow(QScreen *screen)
    {
        if (m_screen)
            m_screen->disconnect(this);
        m_screen = screen;
        if (!screen)
            return;
        connect(screen, &QScreen::geometryChanged, this, [this] { CoverScreen(m_window); });
        connect(screen, &QScreen::virtualGeometryChanged, this, [this] { CoverScreen(m_window); });
        CoverScreen(m_window);
    }

    QWidget *m_window;
    QPointer<QScreen> m_screen;
};

bool isCovering(const QWidget *window)
{
    return window->findChild<QObject *>(QLatin1String(ScreenCover::kName), Qt::FindDirectChildrenOnly) != nullptr;
}

} // namespace

void CoverScreen(QWidget *window)
{
    if (!window || !window->screen())
        return;
    QScreen *screen = window->screen();
    const QRect area = screen->geometry();
    if (window->geometry() != area)
        window->setGeometry(area);
    // A player started from here covers the same screen, in the display's
    // own pixels.
    const qreal ratio = screen->devicePixelRatio();
    const QRect native(qRound(area.x() * ratio), qRound(area.y() * ratio), qRound(area.width() * ratio),
                       qRound(area.height() * ratio));
    qputenv(kScreenGeometryVariable, u"%1x%2%3%4%5%6"_qs
                                         .arg(native.width())
                                         .arg(native.height())
                                         .arg(native.x() < 0 ? u"-"_qs : u"+"_qs)
                                         .arg(qAbs(native.x()))
                                         .arg(native.y() < 0 ? u"-"_qs : u"+"_qs)
                                         .arg(qAbs(native.y()))
                                         .toLatin1());
}

void ShowCoveringScreen(QWidget *window)
{
    if (!window)
        return;
    window->winId(); // the native window and its QWindow, whose screen is followed
    if (!isCovering(window))
        new ScreenCover(window);
    CoverScreen(window);
    window->showFullScreen();
}

void BringWindowToFront(QWidget *window)
{
    if (!window)
        return;
    if (isCovering(window)) {
        CoverScreen(window);
        if (window->isMinimized() || !window->isVisible() || !(window->windowState() & Qt::WindowFullScreen))
            window->showFullScreen();
    } else if (window->isMinimized() || !window->isVisible()) {
        if (window->windowState() & Qt::WindowFullScreen)
            window->showFullScreen();
        else
            window->showMaximized();
    } else if (!(window->windowState() & (Qt::WindowFullScreen | Qt::WindowMaximized))) {
        window->showMaximized();
    }
    window->raise();
    window->activateWindow();
    activateOnX11(window);
    window->setFocus(Qt::OtherFocusReason);
}

void TakeScreenBack(QWidget *window)
{
    if (!window)
        return;
    if (xcb_connection_t *c = x11Connection()) {
        const xcb_window_t id = xcb_window_t(window->winId());
        const xcb_window_t root = rootOf(c, id);
        xcb_get_input_focus_reply_t *r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        xcb_window_t focus = r ? r->focus : XCB_NONE;
        std::free(r);
        // Ours: the window itself or a window inside it.
        bool ours = false;
        for (xcb_window_t w = focus; w != XCB_NONE && w != root && w != XCB_INPUT_FOCUS_POINTER_ROOT && !ours;) {
            ours = w == id;
            xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
            w = tree ? tree->parent : XCB_NONE;
            std::free(tree);
        }
        if (!ours && !keyboardHasNoWindow(root))
            return;
    }
    BringWindowToFront(window);
}

void KeepKeyboardFocus(QWidget *window)
{
    if (!window || !x11Connection()
        || window->findChild<QObject *>(QLatin1StringView(FocusKeeper::kName), Qt::FindDirectChildrenOnly))
        return;
    new FocusKeeper(window);
}

bool IsSoftwareRenderer(const QString &renderer)
{
    for (const QString &name : {u"llvmpipe"_qs, u"softpipe"_qs, u"swrast"_qs, u"software rasterizer"_qs})
        if (renderer.contains(name, Qt::CaseInsensitive))
            return true;
    return false;
}

ViewportChoice ChooseViewport()
{
    if (qEnvironmentVariableIsSet("CINEVUE_NO_OPENGL"))
        return {false, u"CINEVUE_NO_OPENGL is set"_qs};
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen"_qs || platform == u"minimal"_qs)
        return {false, u"the "_qs + platform + u" platform draws into memory"_qs};
    // A context that cannot be made (no GL driver, an X server without GLX,
    // QT_XCB_GL_INTEGRATION=none) means raster; an OpenGL viewport would
    // only fail later, in the middle of a frame.
    QOpenGLContext context;
    if (!context.create())
        return {false, u"no OpenGL context can be made"_qs};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {false, u"the OpenGL context cannot be used"_qs};
    const auto *text = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = text ? QString::fromLatin1(text) : QString();
    context.doneCurrent();
    if (renderer.isEmpty())
        return {false, u"the OpenGL renderer does not say what it is"_qs};
    if (IsSoftwareRenderer(renderer))
        return {false, u"the OpenGL renderer \""_qs + renderer + u"\" runs on the processor"_qs};
    return {true, QString()};
}

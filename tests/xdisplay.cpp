/*
 * Drives a real X server over one XCB connection for tests. open() connects, records the chosen
 * screen's root and size, interns the two title atoms and requires XTEST; every other call then
 * sends requests on that connection and blocks for their replies. Windows are found by walking the
 * window tree and reading title properties, and keys go out as XTEST fake input. Frames are
 * detected either by DAMAGE events on a watched window or by grabbing the root window and counting
 * changed pixels. The key symbol table, the damage object and its event code are shared state, and
 * waitForDamage() sees nothing until watchDamage() has run.
 */
#include "tests/xdisplay.h"

#include <QHash>
#include <QThread>

#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <poll.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// XCB allocates every reply with malloc and leaves freeing it to the caller, so replies are held
// in a unique_ptr whose deleter calls free.
struct FreeReply {
    void operator()(void *p) const { std::free(p); }
};
template<class T> using Reply = std::unique_ptr<T, FreeReply>;

// Interns the atom and returns it, creating it if the server lacks it since only_if_exists is 0;
// returns XCB_ATOM_NONE when no reply comes.
quint32 internAtom(xcb_connection_t *c, const char *name)
{
    const Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, quint16(qstrlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

// Either pointer may be null when open() failed early or was never called, hence the checks.
XDisplay::~XDisplay()
{
    if (m_keySymbols)
        xcb_key_symbols_free(m_keySymbols);
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool XDisplay::open(const QString &display, QString *error)
{
    int screenNumber = 0;
    // xcb_connect stores in screenNumber the screen named by the display string, e.g. 0 for ":12",
    // which selects the root below.
    m_connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    // xcb_connect returns an object even on failure, so its error flag is checked as well as the
    // pointer, and the failed object is still disconnected to free it.
    if (!m_connection || xcb_connection_has_error(m_connection)) {
        *error = u"Cannot connect to the X server "_qs + display;
        if (m_connection)
            xcb_disconnect(m_connection);
        m_connection = nullptr;
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
    // Steps the roots iterator forward screenNumber times to reach the display's screen.
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    m_root = it.data->root;
    m_screenSize = QSize(it.data->width_in_pixels, it.data->height_in_pixels);
    // Loads the server's keymap once; key() looks keycodes up in it.
    m_keySymbols = xcb_key_symbols_alloc(m_connection);
    // The atoms are looked up once here, so findWindow() asks for title properties without a round
    // trip per name.
    m_atomNetWmName = internAtom(m_connection, "_NET_WM_NAME");
    m_atomUtf8 = internAtom(m_connection, "UTF8_STRING");

    // A missing reply means the server has no XTEST, without which key() cannot send input.
    const Reply<xcb_test_get_version_reply_t> xtest(
        xcb_test_get_version_reply(m_connection, xcb_test_get_version(m_connection, 2, 2), nullptr));
    if (!xtest) {
        *error = u"The X server "_qs + display + u" has no XTEST extension"_qs;
        return false;
    }
    return true;
}

// GetInputFocus serves only as a cheap round trip: once its reply arrives, the server has handled
// every request sent before it, and a null reply means the connection failed.
bool XDisplay::sync()
{
    const Reply<xcb_get_input_focus_reply_t> r(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    return r != nullptr;
}

quint32 XDisplay::findWindow(const QString &title, bool contains)
{
    // Tries _NET_WM_NAME as UTF8_STRING first, then WM_NAME as STRING. A property of another type
    // comes back with no value, so only a pair whose type matches yields text. At most 1024 32-bit
    // units, i.e. 4096 bytes of title, are read.
    const auto titleOf = [this](xcb_window_t w) -> QString {
        for (const auto &[atom, type] : {std::pair{m_atomNetWmName, m_atomUtf8},
                                         std::pair{quint32(XCB_ATOM_WM_NAME), quint32(XCB_ATOM_STRING)}}) {
            const Reply<xcb_get_property_reply_t> p(xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, w, atom, type, 0, 1024), nullptr));
            if (p && xcb_get_property_value_length(p.get()) > 0) {
                const auto *bytes = static_cast<const char *>(xcb_get_property_value(p.get()));
                const int length = xcb_get_property_value_length(p.get());
                return type == m_atomUtf8 ? QString::fromUtf8(bytes, length) : QString::fromLatin1(bytes, length);
            }
        }
        return {};
    };
    // A window manager puts the client window into a frame of its own, so the
    // tree is walked two levels down (root, frame, client) and a bit more.
    std::function<quint32(xcb_window_t, int)> search = [&](xcb_window_t parent, int depth) -> quint32 {
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent), nullptr));
        if (!tree)
            return 0;
        const xcb_window_t *children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int i = count - 1; i >= 0; --i) { // topmost first
            const QString name = titleOf(children[i]);
            // A window matches only with a non-empty title and while it is viewable, so an
            // unmapped window with the same title is passed over. All children at one level are
            // checked before any is descended into.
            if (!name.isEmpty() && (contains ? name.contains(title) : name == title) && isMapped(children[i]))
                return children[i];
        }
        // Recursion stops at depth 0, so search(m_root, 3) checks windows down to four levels
        // below the root.
        if (depth > 0) {
            for (int i = count - 1; i >= 0; --i)
                if (const quint32 found = search(children[i], depth - 1))
                    return found;
        }
        return 0;
    };
    return search(m_root, 3);
}

quint32 XDisplay::waitForWindow(const QString &title, int timeoutMs, bool contains)
{
    QElapsedTimer clock;
    clock.start();
    // The do-while tries at least once, so a timeout of 0 still gives one search; with 20 ms
    // sleeps, a 1000 ms timeout makes at most about 50 searches.
    do {
        if (const quint32 w = findWindow(title, contains))
            return w;
        QThread::msleep(20);
    } while (clock.elapsed() < timeoutMs);
    return 0;
}

bool XDisplay::isMapped(quint32 window)
{
    const Reply<xcb_get_window_attributes_reply_t> a(xcb_get_window_attributes_reply(
        m_connection, xcb_get_window_attributes(m_connection, window), nullptr));
    // Only VIEWABLE counts, so a mapped window whose ancestor is unmapped is reported as not
    // mapped.
    return a && a->map_state == XCB_MAP_STATE_VIEWABLE;
}

QRect XDisplay::geometry(quint32 window)
{
    const Reply<xcb_get_geometry_reply_t> g(
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    if (!g)
        return {};
    // GetGeometry's x and y are relative to the parent, e.g. a window manager's frame, so the
    // window's origin is translated into root coordinates instead; only the size comes from
    // GetGeometry.
    const Reply<xcb_translate_coordinates_reply_t> t(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!t)
        return {};
    return QRect(t->dst_x, t->dst_y, g->width, g->height);
}

quint32 XDisplay::focus()
{
    const Reply<xcb_get_input_focus_reply_t> r(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    // Gives 0 when the reply fails; the server's None and PointerRoot values pass through
    // unchanged.
    return r ? r->focus : 0;
}

bool XDisplay::hasFocus(quint32 window)
{
    const xcb_window_t focused = focus();
    // None and PointerRoot are no window at all.
    if (focused == XCB_NONE || focused == XCB_INPUT_FOCUS_POINTER_ROOT || focused == m_root)
        return false;
    const auto isAncestor = [this](xcb_window_t ancestor, xcb_window_t w) {
        // Walks up the parent chain from w until the root or None. A failed QueryTree, e.g. for a
        // window that is gone, ends the walk as not found.
        while (w != XCB_NONE && w != m_root) {
            if (w == ancestor)
                return true;
            const Reply<xcb_query_tree_reply_t> tree(
                xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, w), nullptr));
            if (!tree)
                return false;
            w = tree->parent;
        }
        return false;
    };
    // The focus inside the window, or on the frame a window manager put it in.
    return isAncestor(window, focused) || isAncestor(focused, window);
}

QImage XDisplay::grab(const QRect &area)
{
    // An empty area means the whole screen, from (0,0) at m_screenSize.
    const QRect r = area.isEmpty() ? QRect(QPoint(0, 0), m_screenSize) : area;
    // ZPixmap with an all-ones plane mask returns every plane, packed per pixel.
    const Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, qint16(r.x()), qint16(r.y()),
                      quint16(r.width()), quint16(r.height()), ~0u),
        nullptr));
    if (!image)
        return {};
    // A 24-bit screen's pixels come as 32-bit words, blue first: RGB32.
    const int length = xcb_get_image_data_length(image.get());
    // A reply shorter than four bytes per pixel, e.g. under 1920*1080*4 = 8,294,400 bytes for a
    // full-HD grab, is refused rather than read past its end.
    if (length < r.width() * r.height() * 4)
        return {};
    // This QImage only points into the reply buffer, which is freed when image leaves scope, so
    // the caller gets the copy.
    const QImage view(xcb_get_image_data(image.get()), r.width(), r.height(), r.width() * 4, QImage::Format_RGB32);
    return view.copy();
}

quint32 XDisplay::keysymFor(const QString &name)
{
    // Named keys map to their X key symbols; any other name must be a single ASCII lowercase
    // letter or digit.
    static const QHash<QString, quint32> named = {
        {u"Right"_qs, 0xff53},          {u"Left"_qs, 0xff51},         {u"Up"_qs, 0xff52},
        {u"Down"_qs, 0xff54},           {u"Return"_qs, 0xff0d},       {u"BackSpace"_qs, 0xff08},
        {u"Escape"_qs, 0xff1b},         {u"Tab"_qs, 0xff09},          {u"Page_Up"_qs, 0xff55},
        {u"Page_Down"_qs, 0xff56},      {u"Home"_qs, 0xff50},         {u"End"_qs, 0xff57},
        {u"space"_qs, 0x20},            {u"XF86AudioPlay"_qs, 0x1008ff14}, {u"XF86AudioStop"_qs, 0x1008ff15},
        {u"XF86AudioPause"_qs, 0x1008ff31}, {u"XF86Back"_qs, 0x1008ff26},
    };
    if (const auto it = named.constFind(name); it != named.constEnd())
        return *it;
    // ASCII letters and digits have key symbols equal to their character codes, so "a" gives 0x61
    // and "7" gives 0x37; uppercase letters and other characters give 0.
    if (name.size() == 1 && name.at(0).unicode() < 0x80 && (name.at(0).isLower() || name.at(0).isDigit()))
        return name.at(0).unicode();
    return 0;
}

bool XDisplay::key(quint32 keysym)
{
    if (!keysym)
        return false;
    // The lookup returns a malloc'd list of keycodes ending in XCB_NO_SYMBOL. A list that starts
    // with it means the keymap has no key for the symbol; otherwise only the first keycode is
    // used.
    const std::unique_ptr<xcb_keycode_t, FreeReply> codes(xcb_key_symbols_get_keycode(m_keySymbols, keysym));
    if (!codes || codes.get()[0] == XCB_NO_SYMBOL)
        return false;
    const xcb_keycode_t code = codes.get()[0];
    // Press and release are queued back to back at the current time. Fake input has no reply, so
    // the flush is what sends them.
    xcb_test_fake_input(m_connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(m_connection);
    return true;
}

bool XDisplay::watchDamage(quint32 window)
{
    // The extension data comes from the connection's cached QueryExtension; present is false when
    // the server lacks DAMAGE.
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(m_connection, &xcb_damage_id);
    if (!ext || !ext->present)
        return false;
    const Reply<xcb_damage_query_version_reply_t> version(
        xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
    if (!version)
        return false;
    // An earlier watch is destroyed first, so only one window is watched at a time.
    if (m_damage)
        xcb_damage_destroy(m_connection, m_damage);
    // Damage notify events are numbered from the extension's first event code, so the code to
    // match is stored for waitForDamage().
    m_damageEvent = ext->first_event + XCB_DAMAGE_NOTIFY;
    m_damage = xcb_generate_id(m_connection);
    xcb_damage_create(m_connection, m_damage, window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    // The round trip ensures the create request was handled before the caller starts drawing;
    // false means the connection failed.
    return sync();
}

void XDisplay::drainDamage()
{
    // Discards every queued event, not only damage reports.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
        std::free(event);
    if (m_damage) {
        // Subtracting all damage empties the region, so the non-empty level can report again on
        // the next drawing. The round trip then lets any report already sent arrive, and that
        // report is discarded too.
        xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
        sync();
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            std::free(event);
    }
}

bool XDisplay::waitForDamage(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
            // The top bit of response_type marks an event sent with SendEvent, so it is masked off
            // before the comparison; events that are not damage notifies are dropped.
            const bool damaged = (event->response_type & 0x7f) == m_damageEvent;
            std::free(event);
            if (damaged) {
                // Level "non-empty" reports again only once the damage is
                // taken away.
                xcb_damage_subtract(m_connection, m_damage, XCB_NONE, XCB_NONE);
                xcb_flush(m_connection);
                return true;
            }
        }
        // The remaining time bounds the poll on the connection's socket, which wakes as soon as
        // data arrives; e.g. with 500 ms allowed and 120 ms gone, it waits at most 380 ms. A
        // broken connection ends the wait with false.
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0 || xcb_connection_has_error(m_connection))
            return false;
        pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
        ::poll(&fd, 1, int(left));
    }
}

int XDisplay::changedPixels(const QImage &a, const QImage &b, int step)
{
    // Images of different sizes count as entirely changed: the result is a's pixel count, e.g.
    // 5000 for a 100x50 image.
    if (a.size() != b.size())
        return a.width() * a.height();
    // Converting both to RGB32 gives one 32-bit word per pixel. The mask below ignores the top
    // byte, which RGB32 fills with 0xff rather than colour.
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    int changed = 0;
    // Samples every step-th row and column, so a 100x100 image with step 4 compares 25 x 25 = 625
    // pixels and returns at most 625.
    for (int row = 0; row < x.height(); row += step) {
        const auto *p = reinterpret_cast<const quint32 *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const quint32 *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); col += step)
            changed += (p[col] & 0xffffff) != (q[col] & 0xffffff);
    }
    return changed;
}

std::optional<double> XDisplay::waitForChange(const QImage &before, const QRect &area, const QElapsedTimer &since,
                                              int timeoutMs, int minChangedPixels, int step)
{
    // The deadline is counted on the caller's since clock, so time spent before this call does not
    // shorten timeoutMs.
    const qint64 deadline = since.elapsed() + timeoutMs;
    for (;;) {
        const qint64 left = deadline - since.elapsed();
        if (left <= 0)
            return std::nullopt;
        // With a damage watch, each pass waits for the watched window to draw; without one, the
        // screen is polled every 5 ms.
        if (m_damage) {
            if (!waitForDamage(int(left)))
                return std::nullopt;
        } else {
            QThread::msleep(5);
        }
        // The moment the frame was seen, before the grab that checks it.
        const double at = double(since.nsecsElapsed()) / 1e6;
        // minChangedPixels counts sampled points, not all pixels. Fewer changes than that send the
        // loop back to wait for the next frame.
        if (changedPixels(before, grab(area), step) >= minChangedPixels)
            return at;
    }
}

#pragma once
// A small X client for the tests and benchmarks that look at what reached a
// real X server: it finds windows by title, reads their geometry and the
// keyboard focus, grabs the screen, sends keys through XTEST (as a remote's
// receiver or a keyboard would) and waits for the frames a window draws
// (DAMAGE). One connection per object; everything is synchronous.

#include <QElapsedTimer>
#include <QImage>
#include <QRect>
#include <QString>

#include <optional>

struct xcb_connection_t;
struct _XCBKeySymbols;

class XDisplay
{
public:
    XDisplay() = default;
    XDisplay(const XDisplay &) = delete;
    XDisplay &operator=(const XDisplay &) = delete;
    ~XDisplay();

    // Connects to `display` (":12"); false with the reason.
    bool open(const QString &display, QString *error);
    bool isOpen() const { return m_connection != nullptr; }

    QSize screenSize() const { return m_screenSize; }
    quint32 root() const { return m_root; }

    // The top-level client window whose title (_NET_WM_NAME or WM_NAME) is
    // `title` exactly, or contains it with `contains`; 0 when there is none.
    quint32 findWindow(const QString &title, bool contains = false);
    // Waits up to `timeoutMs` for such a window to be mapped.
    quint32 waitForWindow(const QString &title, int timeoutMs, bool contains = false);
    bool isMapped(quint32 window);
    // The window's rectangle in root coordinates (empty when it is gone).
    QRect geometry(quint32 window);
    // The window that has the keyboard focus, and whether it is `window` or
    // lies inside it (Qt gives the focus to its top-level window, a window
    // manager may give it to its frame's child).
    quint32 focus();
    bool hasFocus(quint32 window);

    // The root window's pixels under `area` (the whole screen when empty).
    QImage grab(const QRect &area = {});

    // One press and release of the key with the X key symbol `keysym`
    // (XK_Right, ...). False when the server's keymap has no key for it.
    bool key(quint32 keysym);
    // By name: "Right", "Return", "BackSpace", "Escape", "XF86AudioPlay",
    // a letter or digit. 0 for an unknown name.
    static quint32 keysymFor(const QString &name);
    bool key(const QString &name) { return key(keysymFor(name)); }

    // Reports every change to what `window` shows from now on; a frame is
    // then waited for with waitForDamage().
    bool watchDamage(quint32 window);
    // Waits up to `timeoutMs` for the watched window to be drawn into; true
    // when it was. The pending report is consumed.
    bool waitForDamage(int timeoutMs);
    // Discards damage reports that have already arrived.
    void drainDamage();

    // Waits until `area` of the screen differs from `before` (at least
    // `minChangedPixels` pixels, sampled on a grid of `step`), polling after
    // every frame the watched window draws, or every 5 ms without a watch.
    // Returns the milliseconds from `since` to the frame that showed the
    // change, or nothing after `timeoutMs`.
    std::optional<double> waitForChange(const QImage &before, const QRect &area, const QElapsedTimer &since,
                                        int timeoutMs, int minChangedPixels = 50, int step = 4);

    // Counts the pixels of `a` and `b` that differ, sampled every `step` pixels.
    static int changedPixels(const QImage &a, const QImage &b, int step = 1);

private:
    bool sync();

    xcb_connection_t *m_connection = nullptr;
    _XCBKeySymbols *m_keySymbols = nullptr;
    quint32 m_root = 0;
    QSize m_screenSize;
    quint32 m_damage = 0;
    quint8 m_damageEvent = 0;
    quint32 m_atomNetWmName = 0;
    quint32 m_atomUtf8 = 0;
};

#pragma once
// Window operations of the platform that several parts need.

#include <QString>

class QWidget;

// Shows `window` full screen over the whole of its screen and keeps it so when
// the screen's resolution changes or the window moves to another screen.
// Without a window manager (Cinevue as the whole X session) nobody acts on
// the full-screen request, so the geometry is set here as well.
void ShowCoveringScreen(QWidget *window);
// Sets the geometry of `window` to that of its screen.
void CoverScreen(QWidget *window);

// Shows `window` maximised (a full-screen window stays full screen and covers
// its screen), raises it above other windows and gives it the keyboard focus.
void BringWindowToFront(QWidget *window);

// Brings `window` to the front as above, unless the keyboard is with a
// window of another program (on X): a program that ended may have handed its
// file to one that is still showing it.
void TakeScreenBack(QWidget *window);

// How the surface is drawn, chosen once at start: through OpenGL only when
// a context can be made and its renderer is hardware; otherwise (no GL at
// all, a software renderer such as llvmpipe, the offscreen platform) by the
// raster engine, which is faster than GL emulated on the processor.
struct ViewportChoice {
    bool openGL = false;
    QString reason; // why not OpenGL, for the log; empty when it is
};
ViewportChoice ChooseViewport();
// Whether `renderer` (GL_RENDERER) names a renderer that runs on the processor.
bool IsSoftwareRenderer(const QString &renderer);

// Keeps the keyboard with `window`: on X, when the window that held the focus
// goes away (a player that ended), the focus may fall back to the root window
// or to nobody, and no key reaches any program. While `window` is shown and
// not the active window, the focus is looked at a few times a second and
// taken back when nobody holds it. A window another program shows keeps it.
void KeepKeyboardFocus(QWidget *window);

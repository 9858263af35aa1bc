#pragma once
// What the tests and benchmarks on a real X server share: a window manager
// to start, Cinevue's program folder and environment, a collection with
// real media, a stand-in for the desktop's opener, and waiting for a still
// screen.

#include "tests/xserverfixture.h"

#include <QImage>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class XDisplay;

// Starts `program` (openbox, matchbox-window-manager) on `display` and waits
// until it manages the screen.
bool StartWindowManager(XClientProcess &wm, const QString &program, const QString &display, QString *error);

// Cinevue.cfg in `home` monitoring `collection`, with `lines` (key=value)
// after the folder.
bool WriteCinevueConfig(const QString &home, const QString &collection, const QStringList &lines, QString *error);

// The environment of a Cinevue with `home` as its program folder and home,
// drawn by the X server (xcb), without the session bus of the user running
// the tests.
QProcessEnvironment CinevueEnvironment(const QString &home);

// Waits until the screen stays the same for `stillMs`; false after `timeoutMs`.
bool WaitForStillScreen(XDisplay &display, int stillMs, int timeoutMs);

// The number of different colours in `image` (sampled), up to 1000.
int ColoursIn(const QImage &image);

// Two titles with real media below `root`: an MKV file and a DVD folder,
// made by scripts/demo-media. Their places in the carousel by title order.
struct MediaCollection {
    QString error; // empty when made
    int mkvIndex = 0;
    int dvdIndex = 1;
};
MediaCollection MakeMediaCollection(const QString &root, const QString &buildDir);

// An executable `path` that shows a plain window titled `title` (with the
// helper `titledWindow`), which takes the keyboard, for `seconds` and ends,
// whatever it is given.
bool WriteStandInOpener(const QString &path, const QString &titledWindow, const QString &title, int seconds);

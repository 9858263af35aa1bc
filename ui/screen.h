#pragma once
// The shape of every screen of the window.
//
// A screen (icon bar, carousel, details pop-up, option menus, search, fan-art
// view, title grids, disc selection, settings, ...) is one ScreenComponent in
// its own file pair. It creates or looks up its elements once and keeps them
// as typed members, keeps its own cursor state, and registers the key tables
// of the screen modes it owns. It reaches the rest of the window only through
// ScreenHost: the shared browser state (view list, filter, focus, mode) and a
// short list of shared services; other screens only through the requests it
// declares. Adding a screen means writing a component, registering it once in
// the window (TForm1::addScreen) and connecting its requests there.

#include "model/settings.h"
#include "model/titles.h"
#include "ui/screenmode.h"
#include "model/viewlist.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class Collection;
class ImageElement;
class ImageResources;
class KeyDispatcher;
class QWidget;
class Scene;
class ScreenComponent;

// How a text for the processing labels is written. The program's menu texts
// write a literal "&" as "&&"; titles, folder names and paths are shown as
// they are, and may hold "&&" themselves.
enum class ProcessingText { AsIs, MenuText };

// The state the screens share. The names are the ones the rest of the
// program (and the script driver's state) use.
struct BrowserState {
    tScreenMode ScreenMode = smIconBar;
    qint32 IconIndex = 0;
    ViewFilter Filter;      // CurrentSort, ShowWatched, ShowWatchListOnly, MediaTypeFilter, ...
    QList<qint32> ViewList; // collection indices in display order
    QList<LetterIndexEntry> LetterIndex;
    qint32 FocusIndex = -1;
    qint32 FocusTitle = -1;
    bool HasTitles = false;

    // Title views: the fan-art view and the title grids.
    qint32 FanArtTitle = -1;
    qint32 FanArtMenu = 0;
    qint32 FanArtLevel = 0;
    qint32 FanArtColumn = 0;
    tScreenMode FanArtReturnState = smRowA;
    qint32 GridIndex = -1;
};

// What every screen may use of the window: the shared state and services.
// Anything one screen wants of another is a request (a signal) of its own.
class ScreenHost
{
public:
    virtual ~ScreenHost() = default;

    virtual BrowserState &browser() = 0;
    // The collection; screens read it, and change it only through the
    // collection's own operations (marker toggles).
    virtual Collection &collection() = 0;
    virtual tSettings &settings() = 0;
    // The copy of the settings taken when the settings screen opened; its
    // DISCARD puts it back.
    virtual tSettings &settingsBackup() = 0;
    // Writes the live settings to Cinevue.cfg and applies their timer
    // settings. False with the reason in `error`.
    virtual bool SaveConfig(QString *error) = 0;
    virtual Scene &scene() const = 0;
    virtual ImageResources &images() const = 0;
    virtual KeyDispatcher &dispatcher() = 0;
    // Parent of message boxes.
    virtual QWidget *window() = 0;
    virtual QString appPath() const = 0;
    virtual QString cachePath() const = 0;

    // Loads a title's fan art (or the plain backdrop for -1 or a title
    // without usable fan art) into `target`.
    virtual void LoadFanArt(ImageElement *target, qint32 titleIndex) = 0;
    // Every screen recolours its captions for the current backdrop
    // (ScreenComponent::recolor). Runs no events.
    virtual void RecolorScreens() = 0;
};

// A screen reaches another screen only through the requests it declares as
// signals (a person's grid, the fan-art view, a folder browser, ...); the
// window connects them once, where it registers the screens. No screen knows
// the type of another.
class ScreenComponent : public QObject
{
    Q_OBJECT
public:
    explicit ScreenComponent(ScreenHost &host) : m_host(host) {}
    ~ScreenComponent() override = default;

    // The key tables of the screen modes this screen owns.
    virtual void registerKeys(KeyDispatcher &dispatcher) = 0;
    // UpdateGlowEffect: recolour the captions this screen shows for the
    // backdrop under them.
    virtual void recolor() {}
    // The collection was replaced or changed (load, sync, marker toggle).
    virtual void collectionChanged() {}
    // This screen's part of the script driver's state.
    virtual void dumpState(QJsonObject &) const {}

protected:
    ScreenHost &host() const { return m_host; }
    BrowserState &browser() const { return m_host.browser(); }

private:
    ScreenHost &m_host;
};

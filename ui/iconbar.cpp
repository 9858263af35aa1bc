/*
 * Drives the row of icons along the top of the main screen: which icons can be selected, their
 * pictures and visibility, the backdrop behind them and what Enter does on each. The free
 * functions in iconbar decide reachability and movement from the icon index, whether titles exist
 * and whether folders are set. The key handlers store the result in the shared browser state and
 * call UpdateIcons, which first refreshes the backdrop (recolouring the screens when it changed)
 * and then sets icon visibility and pictures from the screen mode. Enter either emits a request
 * signal for another component or toggles a filter and asks for a re-sort.
 */
#include "ui/iconbar.h"

#include "app/collection.h"
#include "art/imageresources.h"
#include "ui/glow.h"
#include "ui/keydispatcher.h"
#include "ui/mainlayout.h"
#include "ui/scene.h"

namespace iconbar {

// An index outside 0..kIconCount-1 is never reachable; without titles only Settings and Exit are,
// plus Sync when folders exist.
bool IsReachable(int icon, bool hasTitles, bool hasFolders)
{
    if (icon < 0 || icon >= kIconCount)
        return false;
    if (hasTitles || icon == kSettingsIcon || icon == kExitIcon)
        return true;
    return icon == kSyncIcon && hasFolders;
}

int MoveLeft(int icon, bool hasTitles, bool hasFolders)
{
    // qMin makes an index past the end start at the last icon. When nothing to the left is
    // reachable the index comes back unchanged, so the selection stops at the end instead of
    // wrapping.
    for (int i = qMin(icon, kIconCount) - 1; i >= 0; --i)
        if (IsReachable(i, hasTitles, hasFolders))
            return i;
    return icon;
}

int MoveRight(int icon, bool hasTitles, bool hasFolders)
{
    // qMax makes a negative index (none selected) start the search at icon 0, e.g. -1 gives the
    // first reachable icon.
    for (int i = qMax(icon, -1) + 1; i < kIconCount; ++i)
        if (IsReachable(i, hasTitles, hasFolders))
            return i;
    return icon;
}

} // namespace iconbar

using namespace iconbar;

namespace {

QString iconPicture(int icon, bool showWatched, bool selected)
{
    QString base = QString::fromUtf16(mainlayout::kIconNames[icon]).mid(5); // without "Image"
    // Icon 3 is the one OpenIconMenu uses to toggle ShowWatched, so its picture follows that
    // filter.
    if (icon == 3 && !showWatched)
        base = u"Unwatched"_qs;
    // A picture name is "Png", the stem, then "White" for the selected icon or "Blue" for the
    // others.
    return u"Png"_qs + base + (selected ? u"White"_qs : u"Blue"_qs);
}

} // namespace

IconBar::IconBar(ScreenHost &host)
    : ScreenComponent(host), m_background(host.scene().image(u"ImageBackground"_qs)),
      m_bar(host.scene().image(u"ImageIconBar"_qs)), m_clock(host.scene().label(u"LabelClock"_qs))
{
    // Each element is looked up once by its layout name and kept for every later redraw.
    for (int i = 0; i < kIconCount; ++i)
        m_icons[i] = host.scene().image(QString::fromUtf16(mainlayout::kIconNames[i]));
}

void IconBar::registerKeys(KeyDispatcher &dispatcher)
{
    // Left and Right move the selection without wrapping, over the icons
    // that can be reached.
    ModeKeys k;
    k.Left = [this] {
        BrowserState &b = browser();
        b.IconIndex = MoveLeft(b.IconIndex, b.HasTitles, !host().settings().Folders.isEmpty());
        UpdateIcons();
    };
    k.Right = [this] {
        BrowserState &b = browser();
        b.IconIndex = MoveRight(b.IconIndex, b.HasTitles, !host().settings().Folders.isEmpty());
        UpdateIcons();
    };
    k.Down = [this] {
        BrowserState &b = browser();
        // A collection filtered down to nothing has no row to go to.
        if (!b.HasTitles || b.ViewList.isEmpty())
            return;
        b.ScreenMode = smRowA;
        UpdateIcons();
        emit coverShiftRequested(u"Down"_qs);
    };
    k.Enter = [this] { ActivateIcon(); };
    dispatcher.setMode(smIconBar, k);
    // While a sync runs every key has only the common effects.
    dispatcher.setMode(smSyncing, ModeKeys{});
}

bool IconBar::backdropIs(const QString &key) const
{
    // Comparing the picture name as well catches a backdrop replaced elsewhere since it was
    // remembered, so it is loaded again.
    return m_backdropKey == key && m_backdropPicture == m_background->pictureName();
}

void IconBar::rememberBackdrop(const QString &key)
{
    m_backdropKey = key;
    m_backdropPicture = m_background->pictureName();
}

// Returns whether the picture name changed, so callers recolour only then.
bool IconBar::updateBackdrop()
{
    const QString before = m_background->pictureName();
    const tSettings &s = host().settings();
    if (!s.ShowHelp && !s.FanArtBackground.isEmpty()) {
        const tTitles &titles = host().collection().titles();
        bool found = false;
        // Stops at the first title with the chosen name.
        for (qsizetype i = 0; i < titles.Title.size() && !found; ++i) {
            const tTitle &t = titles.Title.at(i);
            if (t.Title != s.FanArtBackground)
                continue;
            found = true;
            // The key joins directory and fan-art file, so a changed image for the same title
            // loads again.
            const QString key = u"fanart|"_qs + t.Directory + u'|' + t.ImgFanArt;
            if (!backdropIs(key)) {
                host().LoadFanArt(m_background, qint32(i));
                rememberBackdrop(key);
            }
        }
        // No title of that name: the backdrop stays as it is, and one that
        // never had a picture gets the plain backdrop rather than none.
        if (!found && m_background->picture().isNull())
            host().LoadFanArt(m_background, -1);
    } else {
        // The help backdrop is dropped while a job runs.
        const QString name =
            ImageResources::BackdropName(s.ShowHelp && !m_jobRunning, !s.Folders.isEmpty(), browser().HasTitles);
        if (!backdropIs(name)) {
            m_background->setPicture(host().images().image(name), name);
            rememberBackdrop(name);
        }
    }
    return m_background->pictureName() != before;
}

void IconBar::setJobRunning(bool running)
{
    // A job starting or ending can switch the help backdrop on or off.
    m_jobRunning = running;
    if (updateBackdrop())
        glow::RecolorScreens(host());
}

void IconBar::UpdateIcons()
{
    // A new backdrop takes new text colours (no events run here: this is
    // called from key handlers).
    if (updateBackdrop())
        glow::RecolorScreens(host());

    const tSettings &settings = host().settings();
    const BrowserState &b = browser();
    const bool hasFolders = !settings.Folders.isEmpty();
    // Only the icons strictly between Sync and Exit are handled here: Sync needs folders, the rest
    // need titles.
    for (int i = kSyncIcon; i < kExitIcon; ++i) {
        const bool present = i == kSyncIcon ? hasFolders : b.HasTitles;
        m_icons[i]->setVisible(present);
    }

    ImageElement *exit = m_icons[kExitIcon];
    const tScreenMode mode = b.ScreenMode;
    // Returning here leaves every icon picture and the bar's opacity as they were.
    if (mode == smSettingsFirst + 1) {
        // The settings screen has just opened on its folder row.
        m_clock->hide();
        exit->show();
        // The folder icon of that row is the settings screen's own.
        return;
    }

    const bool onBar = mode == smIconBar;
    ImageResources &images = host().images();
    for (int i = 0; i < kIconCount; ++i) {
        const QString name = iconPicture(i, b.Filter.ShowWatched, onBar && b.IconIndex == i);
        if (m_icons[i]->pictureName() != name)
            m_icons[i]->setPicture(images.image(name), name);
    }
    // The clock takes the exit icon's place while the focus is elsewhere.
    const bool clockShown = !onBar && settings.ShowClock;
    m_clock->setVisible(clockShown);
    exit->setVisible(!clockShown);
    // The bar dims to 0.12 opacity once the focus leaves it.
    m_bar->setOpacity(onBar ? 1.0 : 0.12);
}

void IconBar::ActivateIcon()
{
    const int icon = browser().IconIndex;
    // The reachability rules are checked again, so Enter on an icon that has since become
    // unreachable does nothing.
    const bool hasFolders = !host().settings().Folders.isEmpty();
    if (icon == kSettingsIcon) {
        emit settingsRequested();
    } else if (icon == kSyncIcon) {
        if (hasFolders)
            emit syncRequested();
    } else if (icon == kExitIcon) {
        OpenIconMenu(icon);
    } else if (icon > kSyncIcon && icon < kExitIcon && browser().HasTitles) {
        OpenIconMenu(icon);
    }
}

void IconBar::OpenIconMenu(int icon)
{
    BrowserState &b = browser();
    switch (icon) {
    case 2: emit mediaTypesMenuRequested(); break;
    case 3:
        // The picture is swapped at once through UpdateIcons, and sortRequested lets the list be
        // rebuilt with the new filter.
        b.Filter.ShowWatched = !b.Filter.ShowWatched;
        UpdateIcons();
        emit sortRequested();
        break;
    case 4: emit genresMenuRequested(); break;
    case 5: emit categoriesMenuRequested(); break;
    case 6: emit sortMenuRequested(); break;
    case 8: emit searchRequested(); break;
    case 9:
        b.Filter.ShowWatchListOnly = !b.Filter.ShowWatchListOnly;
        UpdateIcons();
        emit sortRequested();
        break;
    case 10: emit exitMenuRequested(); break;
    default: break; // 7, the filter icon, opens nothing
    }
}

/*
 * Lists folders for the remote-controlled folder browser and draws that browser. The free
 * functions build one listing: ListFolder either assembles the places list from the mounts table
 * (ParseMounts, IsNetworkFileSystem, FolderPlaces) or reads one folder, keeps its non-hidden
 * folders and the files matching the request's wildcards, and sorts both with NaturalCompare,
 * folders first. FolderBrowser runs that lister on its own thread pool through request(). A
 * generation number and a single-shot timer decide whether an answer still counts, and arrived()
 * or timedOut() then shows rows, sets the status line or climbs to a folder that can be read. The
 * keys, show(), moveCursor() and redraw() share the path, rows, cursor and top row; finish() hides
 * the panel and hands the choice to the Open() caller.
 */
#include "ui/settings/folderbrowser.h"

#include "platform/filesystem.h"
#include "ui/keydispatcher.h"
#include "ui/remotekeys.h"
#include "ui/scene.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

namespace {

const QString kVerdana = QString::fromUtf16(fonts::Verdana);
const QString kIconFont = u"Material Icons"_qs;
// Glyphs of the icon font: a folder, a file, the tick of "Select".
const QString kFolderGlyph = QString(QChar(0xE2C7));
const QString kFileGlyph = QString(QChar(0xE24D));
const QString kSelectGlyph = QString(QChar(0xE86C));
const QColor kPanel(0x0C, 0x1A, 0x30);
// Above the settings screen and its pop-up menus, below the screensaver.
constexpr qreal kBrowserZ = 96000;
// Fourteen rows of 44 starting at y 130 end at 746, just above the status line at 756.
constexpr qreal kRowHeight = 44;
constexpr qreal kRowsTop = 130;
const QString kWaiting = u"\u2026"_qs;

QString withoutTrailingSlash(const QString &path)
{
    // Only one trailing slash is removed and "/" itself is kept: "/data/" gives "/data", "/" stays
    // "/". The results serve as keys when places and focus paths are compared.
    return path.size() > 1 && path.endsWith(u'/') ? path.chopped(1) : path;
}

// "\040" and the other octal escapes the kernel writes for blanks in names.
QString unescapeMountField(const QByteArray &field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A backslash is decoded only when three octal digits follow it; any other backslash is
        // copied as it is.
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            const bool octal = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '7'; });
            if (octal) {
                // "040" read in base 8 is 32, the byte of a space; the three digits are then
                // skipped together with the backslash.
                const int value = digits.toInt(nullptr, 8);
                out.append(char(value));
                i += 3;
                continue;
            }
        }
        out.append(field.at(i));
    }
    // The decoded bytes are read as UTF-8, so a name that was escaped byte by byte comes back as
    // its characters.
    return QString::fromUtf8(out);
}

LabelElement *browserLabel(Scene &scene, const QString &name, const QRectF &geometry, int size, const QColor &color,
                           Element *parent)
{
    LabelElement *l = scene.addLabel(name, geometry, parent);
    l->setFont(fonts::Make(kVerdana, size));
    l->setColor(color);
    return l;
}

} // namespace

// ---------------------------------------------------------------- listings

QList<MountEntry> ParseMounts(const QByteArray &table)
{
    QList<MountEntry> mounts;
    for (const QByteArray &line : table.split('\n')) {
        // simplified() folds runs of blanks into one, so split(' ') gives the fields in order:
        // device, mount point, type, then options that are not used.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // Blank lines and lines with fewer than three fields are skipped.
        if (fields.size() < 3 || fields.at(0).isEmpty())
            continue;
        mounts.append({unescapeMountField(fields.at(0)), unescapeMountField(fields.at(1)),
                       QString::fromUtf8(fields.at(2))});
    }
    return mounts;
}

bool IsNetworkFileSystem(const QString &type)
{
    static const QSet<QString> network{
        u"nfs"_qs,         u"nfs4"_qs,       u"cifs"_qs,          u"smb3"_qs,           u"smbfs"_qs,
        u"fuse.sshfs"_qs,  u"sshfs"_qs,      u"9p"_qs,            u"afs"_qs,            u"ceph"_qs,
        u"glusterfs"_qs,   u"fuse.glusterfs"_qs, u"davfs"_qs,     u"fuse.davfs2"_qs,    u"fuse.rclone"_qs,
        u"fuse.s3fs"_qs,   u"ncpfs"_qs,      u"lustre"_qs,        u"fuse.smbnetfs"_qs,
    };
    // The type is lowercased before the lookup, so "NFS" counts as "nfs".
    return network.contains(type.toLower());
}

QList<FolderBrowserEntry> FolderPlaces(const QString &home, const QList<MountEntry> &mounts,
                                       const std::function<bool(const QString &)> &isFolder)
{
    QList<FolderBrowserEntry> places;
    QSet<QString> seen;
    // Every entry goes through this: paths are compared without a trailing slash and a path
    // already listed is dropped, so the first name given to a path wins.
    const auto add = [&](const QString &path, const QString &name) {
        const QString key = withoutTrailingSlash(path);
        if (key.isEmpty() || seen.contains(key))
            return;
        seen.insert(key);
        places.append({name, key, false});
    };
    const QString homeFolder = withoutTrailingSlash(home);
    if (!homeFolder.isEmpty() && isFolder(homeFolder))
        add(homeFolder, u"Home folder  "_qs + homeFolder);
    // These are only tested with isFolder; nothing mounted below them is touched here.
    for (const QString &place : {u"/media"_qs, u"/mnt"_qs, u"/srv"_qs})
        if (isFolder(place))
            add(place, place);
    // Network mounts are added in the table's order, by name only, without asking whether the
    // mount point answers.
    for (const MountEntry &m : mounts)
        if (IsNetworkFileSystem(m.type))
            add(m.mountPoint, m.mountPoint + u"  ("_qs + m.type + u", "_qs + m.device + u')');
    // Last: the places above are where collections usually are and stay a
    // press or two away; the root reaches a collection anywhere else
    // (/data, /storage, a disk mounted elsewhere). A share mounted on the
    // root is listed already, and is not touched.
    if (!seen.contains(u"/"_qs) && isFolder(u"/"_qs))
        add(u"/"_qs, u"/  (whole file system)"_qs);
    return places;
}

QString ParentFolder(const QString &path)
{
    // Examples: "/data/films/" gives "/data", "/data" gives "/", and "/" or an empty text gives an
    // empty text.
    const QString folder = withoutTrailingSlash(path);
    if (folder.isEmpty() || folder == u"/"_qs)
        return {};
    return QFileInfo(folder).path();
}

int NaturalCompare(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    // Two indexes, because digit runs of different lengths ("007" against "7") advance each text
    // by its own amount.
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            // Whole numbers by value: the longer run without leading zeros is larger.
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            QStringView x = QStringView(a).sliced(i, ei - i);
            QStringView y = QStringView(b).sliced(j, ej - j);
            // Leading zeros are dropped but one digit stays, so "000" compares as "0".
            while (x.size() > 1 && x.front() == u'0')
                x = x.sliced(1);
            while (y.size() > 1 && y.front() == u'0')
                y = y.sliced(1);
            // A shorter run is a smaller number: "Disc 9" against "Disc 10" compares "9" with "10"
            // and gives -1. Runs of equal length are compared digit by digit.
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            if (const int c = x.compare(y); c != 0)
                return c < 0 ? -1 : 1;
            // Equal numbers ("07" and "7") continue after both runs; the texts then differ later
            // or not at all.
            i = ei;
            j = ej;
            continue;
        }
        // Case folding makes "a" and "A" equal; other characters compare by their UTF-16 value
        // after folding.
        const QChar ca = a.at(i).toCaseFolded();
        const QChar cb = b.at(j).toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // Once one text is used up, the longer one is larger: "Disc" comes before "Disc 2".
    if (i < a.size())
        return 1;
    return j < b.size() ? -1 : 0;
}

// Known errno values get a message of their own; any other value takes the system's text for it.
QString ListingErrorText(const QString &path, int errorNumber)
{
    switch (errorNumber) {
    case ENOENT:
        return u"The folder \u201C%1\u201D is no longer there."_qs.arg(path);
    case EACCES:
    case EPERM:
        return u"The folder \u201C%1\u201D cannot be read: permission denied."_qs.arg(path);
    case ENOTDIR:
        return u"\u201C%1\u201D is not a folder."_qs.arg(path);
    default:
        return u"The folder \u201C%1\u201D cannot be read: %2."_qs.arg(path, qt_error_string(errorNumber));
    }
}

// Uses only its arguments and the file system, so it can run on a worker thread.
FolderListing ListFolder(const QString &path, const QStringList &filePatterns)
{
    FolderListing result;
    if (path.isEmpty()) {
        // A mounts table that cannot be read gives an empty text; the list then has no network
        // shares but still the home folder, the usual places and the root.
        QFile table(u"/proc/self/mounts"_qs);
        const QByteArray text = table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
        result.entries = FolderPlaces(QDir::homePath(), ParseMounts(text),
                                      [](const QString &p) { return QFileInfo(p).isDir(); });
        return result;
    }

    const DirectoryListing listing = DirectoryListing::open(path);
    if (!listing.isOpen() || listing.error() != 0) {
        // A listing that did not open and gave no errno is reported as ENOENT, "no longer there".
        result.error = ListingErrorText(path, listing.isOpen() || listing.error() != 0 ? listing.error() : ENOENT);
        return result;
    }
    // Each wildcard becomes an anchored regular expression that ignores letter case, so
    // "PDVD*.exe" matches "pdvdlp.EXE" but not "PDVD.exe.bak".
    QList<QRegularExpression> patterns;
    for (const QString &p : filePatterns)
        patterns.append(QRegularExpression(QRegularExpression::wildcardToRegularExpression(p),
                                           QRegularExpression::CaseInsensitiveOption));
    // The path "/" already ends in a slash, so its entries become "/data" and not "//data".
    const QString prefix = path.endsWith(u'/') ? path : path + u'/';
    QList<FolderBrowserEntry> folders;
    QList<FolderBrowserEntry> files;
    for (const tDirEntry &e : listing.entries()) {
        // Hidden folders are settings and caches, never a collection.
        if (e.Name.startsWith(u'.'))
            continue;
        if (e.IsDirectory) {
            folders.append({e.Name, prefix + e.Name, false});
            continue;
        }
        // A file is listed once, for the first pattern it matches; with no patterns no file is
        // listed at all.
        for (const QRegularExpression &re : std::as_const(patterns)) {
            if (re.match(e.Name).hasMatch()) {
                files.append({e.Name, prefix + e.Name, true});
                break;
            }
        }
    }
    // A natural tie such as "07" and "7" falls back to the plain text order, so the sort gets a
    // strict order and the same names always come out in the same order.
    const auto byName = [](const FolderBrowserEntry &a, const FolderBrowserEntry &b) {
        const int order = NaturalCompare(a.name, b.name);
        return order != 0 ? order < 0 : a.name < b.name;
    };
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    result.entries = folders + files;
    return result;
}

// ---------------------------------------------------------------- the browser

FolderBrowser::FolderBrowser(ScreenHost &host)
    : ScreenComponent(host), m_lister(ListFolder), m_pool(new QThreadPool)
{
    // At most eight listings run at once; a thread held by a dead share leaves the others free for
    // new requests.
    m_pool->setMaxThreadCount(8);
    // One timer for the one listing that is awaited; request() restarts it, and an answer or
    // cancelPending() stops it.
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &FolderBrowser::timedOut);

    Scene &scene = host.scene();
    // A light frame around the browser sets it off from the settings under it.
    m_panel = scene.addImage(u"FolderBrowser_Image_Background"_qs, {300, 180, 1320, 860});
    m_panel->setBackground(colors::LightSkyBlue);
    m_panel->setZValue(kBrowserZ);
    m_panel->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    m_panel->hide();
    scene.addImage(u"FolderBrowser_Image_Inside"_qs, {2, 2, 1316, 856}, m_panel)->setBackground(kPanel);

    m_title = browserLabel(scene, u"FolderBrowser_Label_Title"_qs, {40, 22, 1240, 44}, 32, Qt::white, m_panel);
    m_pathLabel = browserLabel(scene, u"FolderBrowser_Label_Path"_qs, {40, 76, 1060, 32}, 24, colors::GhostWhite, m_panel);
    m_position = browserLabel(scene, u"FolderBrowser_Label_Position"_qs, {1100, 76, 180, 32}, 22, colors::LightSkyBlue,
                              m_panel);
    m_position->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The rows are fixed labels; scrolling only changes which entries redraw() writes into them.
    for (int i = 0; i < kVisibleRows; ++i) {
        const qreal y = kRowsTop + kRowHeight * i;
        LabelElement *icon = scene.addLabel(u"FolderBrowser_Label_Icon%1"_qs.arg(i), {40, y + 2, 40, 40}, m_panel);
        icon->setFont(fonts::Make(kIconFont, 34));
        m_icons[size_t(i)] = icon;
        m_labels[size_t(i)] = browserLabel(scene, u"FolderBrowser_Label_Entry%1"_qs.arg(i), {92, y + 5, 1188, 34}, 24,
                                           colors::LightSkyBlue, m_panel);
    }
    m_status = browserLabel(scene, u"FolderBrowser_Label_Status"_qs, {40, 756, 1240, 58}, 22, QColor(0xFF, 0xD0, 0x80),
                            m_panel);
    m_status->setWordWrap(true);
    m_keys = browserLabel(scene, u"FolderBrowser_Label_Keys"_qs, {40, 816, 1240, 30}, 20, colors::LightSkyBlue, m_panel);
}

FolderBrowser::~FolderBrowser()
{
    m_pending.reset();
    // A listing stuck on a dead share would hold the program's end for as long
    // as the share keeps it; its pool is left behind then.
    if (m_pool->waitForDone(0))
        delete m_pool;
}

void FolderBrowser::registerKeys(KeyDispatcher &dispatcher)
{
    ModeKeys k;
    // Up and Down do nothing while a listing is awaited, since only "…" is shown then.
    k.Up = [this] {
        if (!m_pending)
            moveCursor(m_cursor - 1);
    };
    k.Down = [this] {
        if (!m_pending)
            moveCursor(m_cursor + 1);
    };
    // Left goes up, or stops the wait; at the places it does nothing, so Left never closes the
    // browser.
    k.Left = [this] {
        if (m_pending || !m_path.isEmpty())
            goUp();
    };
    // Right only opens folders; Enter also takes files and the "Select" row.
    k.Right = [this] { openRow(); };
    k.Enter = [this] { enter(); };
    // Backspace at the places closes the browser with an empty choice; anywhere else, and while
    // waiting, it goes up or stops the wait.
    k.Backspace = [this] {
        if (!m_pending && m_path.isEmpty())
            finish({});
        else
            goUp();
    };
    // The remote's skip and channel keys page through long lists.
    k.MediaJump = [this](quint16 key) {
        if (m_pending)
            return;
        // Previous track jumps to the first row, next track to the last, "[" and "," page up, and
        // every other key of this group pages down. moveCursor clamps, so with 25 rows a page down
        // from row 20 lands on row 24.
        switch (key) {
        case vk::MediaPrevTrack: moveCursor(0); break;
        case vk::MediaNextTrack: moveCursor(int(m_rows.size()) - 1); break;
        case vk::LBracket:
        case vk::Comma: moveCursor(qMax(0, m_cursor - kVisibleRows)); break;
        default: moveCursor(m_cursor + kVisibleRows); break;
        }
    };
    dispatcher.setMode(smFolderBrowser, std::move(k));
}

void FolderBrowser::dumpState(QJsonObject &state) const
{
    state[u"FolderBrowserOpen"_qs] = isOpen();
    state[u"FolderBrowserPath"_qs] = m_path;
    state[u"FolderBrowserCursor"_qs] = m_cursor;
    state[u"FolderBrowserWaiting"_qs] = isWaiting();
    state[u"FolderBrowserStatus"_qs] = m_statusText;
    QJsonArray rows;
    for (const FolderBrowserEntry &e : m_rows)
        rows.append(e.name);
    state[u"FolderBrowserRows"_qs] = rows;
}

void FolderBrowser::Open(const FolderBrowserRequest &what, std::function<void(const QString &)> done)
{
    // Every opening starts over: a listing still awaited is dropped, the rows and status are
    // cleared and the callback is replaced.
    cancelPending();
    m_request = what;
    m_done = std::move(done);
    m_path.clear();
    m_rows.clear();
    m_cursor = 0;
    m_top = 0;
    m_statusText.clear();
    // A start inside a place climbs back to that place (the deepest one that
    // holds it); without one, up to the root.
    m_entryPlace.clear();
    // Example: with places "/" and "/media" and a start "/media/usb/films", both hold the start
    // and the longer "/media" wins, so Back from "/media" returns to the places. The places are
    // those of the last places listing shown; before there is one, none match and the climb runs
    // to the root.
    const QString start = withoutTrailingSlash(what.startPath);
    for (const FolderBrowserEntry &p : std::as_const(m_places)) {
        const QString place = withoutTrailingSlash(p.path);
        // "/" is tested as it is, since adding a slash would give "//"; other places need the
        // slash so that "/mediaX" does not count as inside "/media".
        const bool holds = start == place || start.startsWith(place == u"/"_qs ? place : place + u'/');
        if (!start.isEmpty() && holds && place.size() > m_entryPlace.size())
            m_entryPlace = place;
    }
    m_title->setText(what.title);
    m_keys->setText(choosesFolders()
                        ? u"ENTER opens a folder  \u2022  \u201CSelect\u201D takes the folder shown  \u2022  BACK goes up"_qs
                        : u"ENTER opens a folder or takes the program  \u2022  BACK goes up"_qs);
    browser().ScreenMode = smFolderBrowser;
    m_panel->show();
    request(what.startPath, Purpose::Open);
}

bool FolderBrowser::isOpen() const
{
    return m_panel->isShown();
}

QString FolderBrowser::status() const
{
    return m_statusText;
}

// Each call replaces any earlier request: the generation grows, the rows give way to "…" and the
// timer restarts.
void FolderBrowser::request(const QString &path, Purpose purpose, const QString &focusPath)
{
    m_timeout.stop();
    const Pending pending{++m_generation, path, purpose, focusPath};
    m_pending = pending;
    redraw();

    // The watcher is a child of the browser and deletes itself once its answer has come, whether
    // or not that answer still counts.
    auto *watcher = new QFutureWatcher<FolderListing>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, pending] {
        watcher->deleteLater();
        // An answer after the browser gave up on it, or after another request
        // replaced it, changes nothing.
        if (!m_pending || m_pending->generation != pending.generation)
            return;
        // The timer is stopped and the pending request cleared before arrived(), which may start
        // the next request itself.
        m_timeout.stop();
        m_pending.reset();
        arrived(pending, watcher->result());
    });
    // The lister, path and patterns are copied into the task, so the worker reads none of the
    // browser's members and a later setLister() or Open() does not affect a listing already
    // running.
    watcher->setFuture(QtConcurrent::run(m_pool, [lister = m_lister, path, patterns = m_request.filePatterns] {
        return lister(path, patterns);
    }));
    // Started after the task is queued; timedOut() gives up if no answer comes within m_timeoutMs.
    m_timeout.start(m_timeoutMs);
}

void FolderBrowser::arrived(const Pending &pending, const FolderListing &listing)
{
    // A "Select" only needed to know that the folder can still be read, and ends the browser with
    // it.
    if (listing.ok()) {
        if (pending.purpose == Purpose::Select) {
            finish(pending.path);
            return;
        }
        // Open and Up clear an old message; a Refresh keeps the message of the failure that caused
        // it.
        if (pending.purpose == Purpose::Open || pending.purpose == Purpose::Up)
            setStatus({});
        show(pending.path, listing.entries, pending.focusPath);
        return;
    }
    // On failure the message stays on screen whatever is listed next; a failing places list has no
    // fallback and leaves the rows as they were.
    setStatus(listing.error);
    if (pending.path.isEmpty()) {
        redraw();
        return;
    }
    // Every fallback below lists a folder higher up or the places, so repeated failures climb
    // until something can be read and stop at the places.
    const QString parent = upFrom(pending.path);
    // Example: an Open of "/mnt/share" failing while "/mnt" is shown lists "/mnt" again with the
    // cursor kept on "share"; a start "/srv/x/y" that no longer exists tries "/srv/x" and then
    // "/srv", each with the cursor on the path that failed if it is listed.
    if (pending.purpose == Purpose::Up) {
        // A parent that cannot be read must not trap the browser below it.
        request({}, Purpose::Refresh, pending.focusPath);
    } else if (pending.purpose == Purpose::Open && !m_path.isEmpty()) {
        // The folder shown may have lost the one that failed: list it again.
        request(m_path, Purpose::Refresh, m_rows.value(m_cursor).path);
    } else if (pending.purpose == Purpose::Open && !m_rows.isEmpty()) {
        redraw(); // a place that failed: the places stay
    } else {
        // The folder itself went away (or the start failed): its parent.
        request(parent, Purpose::Refresh, pending.path);
    }
}

void FolderBrowser::timedOut()
{
    if (!m_pending)
        return;
    // The copy keeps the path for the message after the request is dropped; the worker keeps
    // running, and its answer is then ignored.
    const Pending pending = *m_pending;
    m_pending.reset();
    // The seconds round up: 5000 ms gives 5, 1500 gives 2, and anything below 1000 still shows 1.
    setStatus(u"\u201C%1\u201D did not answer within %2 seconds; it may be a network share that is not available. "
              "Try again later or choose another place."_qs
                  .arg(pending.path.isEmpty() ? u"Places"_qs : pending.path)
                  .arg(qMax(1, (m_timeoutMs + 999) / 1000)));
    // If nothing has been shown yet (a start path that hung), the places are listed instead of an
    // empty browser; otherwise the folder shown before stays.
    if (m_rows.isEmpty() && m_path.isEmpty() && !pending.path.isEmpty())
        request({}, Purpose::Refresh); // nothing shown yet: the places
    else
        redraw();
}

void FolderBrowser::cancelPending()
{
    m_pending.reset();
    m_timeout.stop();
}

// Builds the rows for `path` from a listing that arrived and puts the cursor on `focusPath`, or on
// the first row when that path is not listed.
void FolderBrowser::show(const QString &path, const QList<FolderBrowserEntry> &entries, const QString &focusPath)
{
    m_path = path;
    m_rows.clear();
    // The "Select" row carries the folder's own path, so enter() can ask for it again.
    if (!path.isEmpty() && choosesFolders())
        m_rows.append({u"Select"_qs, path, false});
    m_rows += entries;
    // Kept so that Open() can find the place a start path lies in.
    if (path.isEmpty())
        m_places = entries;
    int cursor = 0;
    const QString focus = withoutTrailingSlash(focusPath);
    for (int i = 0; i < m_rows.size() && !focus.isEmpty(); ++i) {
        // Row 0 is skipped when it is the "Select" row, because its path equals the folder's own.
        if (withoutTrailingSlash(m_rows.at(i).path) == focus && !(i == 0 && !path.isEmpty() && choosesFolders())) {
            cursor = i;
            break;
        }
    }
    // The top row is reset so that moveCursor() scrolls from the start and brings the cursor into
    // view.
    m_top = 0;
    m_cursor = -1;
    moveCursor(cursor);
}

void FolderBrowser::moveCursor(int to)
{
    // Clamped to the rows; with no rows the cursor is 0.
    to = qBound(0, to, qMax(0, int(m_rows.size()) - 1));
    m_cursor = to;
    // The window of 14 rows follows the cursor: moving from 13 to 14 with top 0 gives top 1, and
    // jumping to 40 gives top 27.
    if (m_cursor < m_top)
        m_top = m_cursor;
    if (m_cursor >= m_top + kVisibleRows)
        m_top = m_cursor - kVisibleRows + 1;
    redraw();
}

void FolderBrowser::redraw()
{
    // While waiting, the path line already names the folder being asked for.
    const QString shownPath = m_pending ? m_pending->path : m_path;
    m_pathLabel->setText(shownPath.isEmpty() ? u"Places on this computer"_qs : shownPath);

    // The same condition under which show() put "Select" first.
    const bool selectRow = !m_path.isEmpty() && choosesFolders();
    for (int i = 0; i < kVisibleRows; ++i) {
        LabelElement *label = m_labels[size_t(i)];
        LabelElement *icon = m_icons[size_t(i)];
        const int index = m_top + i;
        if (m_pending) {
            label->setText(i == 0 ? kWaiting : QString());
            label->setColor(Qt::white);
            label->setVisible(i == 0);
            icon->hide();
            continue;
        }
        // Rows past the end are blanked; an empty listing says so in the first row, for the places
        // or for a folder.
        if (index >= m_rows.size()) {
            const bool empty = i == 0 && m_rows.isEmpty();
            label->setText(empty ? (m_path.isEmpty() ? u"No places found"_qs : u"(no folders here)"_qs) : QString());
            label->setColor(colors::LightSkyBlue);
            label->setVisible(empty);
            icon->hide();
            continue;
        }
        const FolderBrowserEntry &row = m_rows.at(index);
        const QColor color = index == m_cursor ? QColor(Qt::white) : colors::LightSkyBlue;
        label->setText(row.name);
        label->setColor(color);
        label->show();
        // The "Select" row gets the tick, files the file glyph, and everything else the folder
        // glyph.
        icon->setText(selectRow && index == 0 ? kSelectGlyph : row.isFile ? kFileGlyph : kFolderGlyph);
        icon->setColor(color);
        icon->show();
    }
    // "3 of 40" counts from 1; nothing is shown while waiting or when there are no rows.
    m_position->setText(m_pending || m_rows.isEmpty() ? QString()
                                                      : u"%1 of %2"_qs.arg(m_cursor + 1).arg(m_rows.size()));
    m_status->setText(m_statusText);
}

// Also sets the label at once, so a message shows even when no redraw follows.
void FolderBrowser::setStatus(const QString &text)
{
    m_statusText = text;
    m_status->setText(text);
}

void FolderBrowser::enter()
{
    // Does nothing while waiting or when the cursor is on no row.
    if (m_pending || m_cursor < 0 || m_cursor >= m_rows.size())
        return;
    // A copy, since request() and finish() below may change the rows.
    const FolderBrowserEntry row = m_rows.at(m_cursor);
    // The "Select" row is listed again before it is taken, and arrived() ends the browser only if
    // that listing works.
    if (m_cursor == 0 && !m_path.isEmpty() && choosesFolders())
        request(m_path, Purpose::Select); // it may have gone since it was listed
    else if (row.isFile)
        finish(row.path);
    else
        openFolder(row.path);
}

void FolderBrowser::openRow()
{
    if (m_pending || m_cursor < 0 || m_cursor >= m_rows.size())
        return;
    const FolderBrowserEntry &row = m_rows.at(m_cursor);
    // Right takes neither a file nor the "Select" row; those need Enter.
    if (row.isFile || (m_cursor == 0 && !m_path.isEmpty() && choosesFolders()))
        return;
    openFolder(row.path);
}

void FolderBrowser::openFolder(const QString &path)
{
    // A folder opened from the places becomes the entry place, so Back from it returns to the
    // places rather than to its parent.
    if (m_path.isEmpty())
        m_entryPlace = withoutTrailingSlash(path);
    request(path, Purpose::Open);
}

void FolderBrowser::goUp()
{
    if (m_pending) {
        // Back while waiting: stop waiting, the folder shown stays.
        cancelPending();
        redraw();
        return;
    }
    if (m_path.isEmpty())
        return;
    const QString from = m_path;
    // `from` becomes the focus, so the cursor lands on the folder just left.
    request(upFrom(from), Purpose::Up, from);
}

void FolderBrowser::finish(const QString &chosen)
{
    cancelPending();
    m_panel->hide();
    // The callback is taken out and m_done cleared before it runs, so a callback that opens the
    // browser again keeps the new callback it sets.
    const auto done = std::move(m_done);
    m_done = {};
    if (done)
        done(chosen);
}

QString FolderBrowser::upFrom(const QString &path) const
{
    const QString key = withoutTrailingSlash(path);
    // At the entry place Back leads to the places; anywhere else it leads to the parent, and from
    // "/" ParentFolder gives an empty text, which is the places too.
    return key == m_entryPlace ? QString() : ParentFolder(key);
}

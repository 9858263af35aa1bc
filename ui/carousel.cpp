/*
 * Keeps two rows of kColumns cover slots in step with the browser's view list and focus, and maps
 * the remote's keys for both carousel rows onto moves of that focus. A full load composes the
 * missing covers in parallel and hands them to the composer's LoadCoverArt; a one-column step
 * moves pictures already placed and fills only the new edge column. Every placement writes the
 * slot and its full-size copy in m_fullA or m_fullB together, and the enlarged covers are taken
 * from those copies. Covers ahead of the focus are queued through a one-thread pool and a
 * zero-delay timer, and both paths that clear the composer's cache first stop the timer and wait
 * for that pool and then the predecoder.
 */
#include "ui/carousel.h"

#include "app/collection.h"
#include "art/covercomposer.h"
#include "art/coverpredecoder.h"
#include "art/imageresources.h"
#include "ui/elements.h"
#include "ui/keydispatcher.h"
#include "ui/messages.h"
#include "ui/remotekeys.h"
#include "ui/scene.h"
#include "ui/screenmode.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPainterPath>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

namespace {

// Rounded down to even, also for negative positions.
qint32 evenPosition(qint32 p)
{
    // C++ % keeps the sign of the dividend, so p % 2 is -1 for an odd negative p; adding 2 and
    // taking % 2 again turns it into 1. For -3 that gives -3 - 1 = -4, for 5 it gives 4.
    return p - (((p % 2) + 2) % 2);
}

// A soft dark halo that fades out towards the element's edges: the shadow
// behind the enlarged cover.
QImage softShadow(QSize size, int spread)
{
    // Starts fully transparent, so anything outside the outermost rounded rectangle stays clear.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Nested rounded rectangles, each adding a little darkness: the centre
    // ends nearly opaque, the outer ring nearly clear.
    for (int i = 0; i < spread; ++i) {
        // Ring i is inset by i on every side and its corner radius shrinks with it, from spread +
        // 2 down to 3; a point d in from the edge lies under d + 1 rectangles, so darkness rises
        // towards the middle.
        const QRectF r = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(i, i, -i, -i);
        // Alpha 22 of 255 per layer: the fifteen layers the constructor asks for build up to
        // roughly three quarters opacity in the centre.
        p.setBrush(QColor(0, 0, 0, 22));
        p.drawRoundedRect(r, spread - i + 2, spread - i + 2);
    }
    return img;
}

qint64 steadyNowMs()
{
    // A function-local static, started on the first call and initialised only once, so the values
    // count milliseconds from that first call.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

Carousel::Carousel(ScreenHost &host) : ScreenComponent(host)
{
    const Scene &scene = host.scene();
    // Slot i of the composer's naming lies in column i / 2, on row B when i is odd, the same
    // mapping the SetSlot sink in LoadCoverArt uses.
    for (int c = 0; c < kColumns; ++c) {
        m_rowA[c] = scene.image(CoverComposer::CarouselSlotName(2 * c));
        m_rowB[c] = scene.image(CoverComposer::CarouselSlotName(2 * c + 1));
    }
    m_covers = scene.image(u"ImageCovers"_qs);
    m_bigA = scene.image(u"ImageCoverA5Big"_qs);
    m_bigB = scene.image(u"ImageCoverB5Big"_qs);
    m_shadowA = scene.image(u"ImageCoverA5BigShadow"_qs);
    m_shadowB = scene.image(u"ImageCoverB5BigShadow"_qs);
    // The shadow pictures are drawn once here, at their elements' sizes with a spread of 15;
    // afterwards they are only shown or hidden.
    for (ImageElement *shadow : {m_shadowA, m_shadowB}) {
        shadow->setBackground(Qt::transparent);
        shadow->setPicture(softShadow(shadow->size().toSize(), 15), u"Shadow"_qs);
    }
    m_composer = std::make_unique<CoverComposer>(m_profiles, host.images());
    m_predecoder = std::make_unique<CoverPredecoder>(*m_composer, 2);
    // One thread, so prefetch requests run one at a time in the order they are started.
    m_requests.setMaxThreadCount(1);
    m_requests.setObjectName(u"CarouselPrefetch"_qs);
    // Single-shot with no delay: it fires on the next pass of the event loop, and starting it
    // again before then only restarts it, so only the newest pending request is sent.
    m_requestTimer.setSingleShot(true);
    m_requestTimer.setInterval(0);
    m_requestTimer.callOnTimeout([this] { sendPendingRequest(); });
}

void Carousel::sendPendingRequest()
{
    CoverPredecoder *predecoder = m_predecoder.get();
    // std::exchange hands the pending titles to the job and leaves m_pendingRequest empty. The job
    // holds a raw predecoder pointer, so the pool must be drained before the predecoder goes, as
    // the destructor does.
    m_requests.start([predecoder, ahead = std::exchange(m_pendingRequest, {})] { predecoder->Prefetch(ahead); });
}

Carousel::~Carousel()
{
    // Stopping the timer first keeps a new request from being queued while the pool drains; the
    // predecoder is then destroyed explicitly while the composer still exists.
    m_requestTimer.stop();
    m_requests.waitForDone();
    m_predecoder.reset();
}

CoverComposer &Carousel::composer()
{
    // Loads the profile on first use, so callers always get a composer with its profile in place.
    ensureProfile();
    return *m_composer;
}

const CoverProfiles &Carousel::profiles()
{
    ensureProfile();
    return m_profiles;
}

void Carousel::ensureProfile()
{
    // The blank image and the profile's frames need the embedded images,
    // which the window decodes while it is created.
    if (m_blank.isNull())
        m_blank = host().images().blank();
    const tSettings &settings = host().settings();
    // The local-art setting and cache path go to the composer on every call, not only the first,
    // so a change to them takes effect at the next load or step without reloading the profile.
    m_composer->setLocalArt(settings.LocalArt, host().cachePath());
    if (m_profileLoaded)
        return;
    m_profileLoaded = true;
    // Loading problems are only logged as warnings; the carousel carries on.
    const QStringList problems = m_profiles.Load(settings.CoverProfile, tCoverFolders::Standard(host().appPath()),
                                                 host().images());
    for (const QString &problem : problems)
        qWarning("Cinevue: cover profile: %s", qPrintable(problem));
}

void Carousel::ReloadProfile()
{
    // No new request can reach the workers between the wait and the reload; the cache is cleared
    // last so that covers composed with the old profile are not reused.
    m_requestTimer.stop();
    m_pendingRequest.clear();
    // Worker threads read the profile while they compose.
    m_requests.waitForDone();
    m_predecoder->waitForDone();
    // Clearing the flag is what makes ensureProfile load again.
    m_profileLoaded = false;
    ensureProfile();
    m_composer->clearCache();
}

void Carousel::setCoverOpacity(qreal opacity)
{
    if (m_covers)
        m_covers->setOpacity(opacity);
}

void Carousel::ArtChanged()
{
    // Same order as ReloadProfile, so no composing is in flight while the cache is cleared.
    m_requestTimer.stop();
    m_pendingRequest.clear();
    m_requests.waitForDone();
    m_predecoder->waitForDone();
    m_composer->clearCache();
}

void Carousel::waitForPrefetch()
{
    // A request still waiting for the timer is sent at once, so the wait covers the latest
    // prefetch; the request pool is drained before the predecoder because its job is what hands
    // work to the predecoder.
    if (m_requestTimer.isActive()) {
        m_requestTimer.stop();
        sendPendingRequest();
    }
    m_requests.waitForDone();
    m_predecoder->waitForDone();
}

qint32 Carousel::focusColumnStart() const
{
    // The row A position of the focused column: FocusIndex 7, on row B, gives 6.
    return evenPosition(browser().FocusIndex);
}

void Carousel::place(int column, bool rowB, const QImage &cover, const QString &name)
{
    // The full-size copy and the slot picture are written together, so showEnlarged and moveColumn
    // can rely on them matching.
    full(column, rowB) = cover;
    slot(column, rowB)->setPicture(cover, name);
}

void Carousel::setSlotTo(int column, bool rowB, qint32 position)
{
    const QList<qint32> &viewList = browser().ViewList;
    const tTitles &titles = host().collection().titles();
    // The position must lie in the view list and the title index it holds must lie in the
    // collection; failing either gives the blank image under blankName().
    if (position >= 0 && position < viewList.size()) {
        const qint32 titleIndex = viewList.at(position);
        if (titleIndex >= 0 && titleIndex < titles.Title.size()) {
            const tTitle &title = titles.Title.at(titleIndex);
            place(column, rowB, m_composer->CreateCover(title, false), title.ID);
            return;
        }
    }
    place(column, rowB, m_blank, blankName());
}

void Carousel::moveColumn(int from, int to)
{
    // Copies picture, name and full-size copy of both rows; column `from` keeps them until
    // overwritten, so callers must read each column before it is overwritten.
    for (const bool rowB : {false, true}) {
        ImageElement *source = slot(from, rowB);
        slot(to, rowB)->setPicture(source->picture(), source->pictureName());
        full(to, rowB) = full(from, rowB);
    }
}

void Carousel::showEnlarged(tScreenMode mode)
{
    // The shadow always goes with the enlarged cover, also when the focus
    // reaches row A from the bottom of the previous column.
    m_shadowA->setVisible(mode == smRowA);
    // Only the row matching mode gets its shadow and an enlarged cover; any other mode, the icon
    // bar among them, hides both shadows and blanks both enlarged elements.
    m_shadowB->setVisible(mode == smRowB);
    ImageElement *a5 = m_rowA[kFocusColumn];
    ImageElement *b5 = m_rowB[kFocusColumn];
    // The enlarged picture comes from the full-size copy of the focus column rather than the
    // scaled slot picture, under the slot's name.
    if (mode == smRowA)
        m_bigA->setPicture(m_fullA[kFocusColumn], a5->pictureName());
    else
        m_bigA->setPicture(m_blank, blankName());
    if (mode == smRowB)
        m_bigB->setPicture(m_fullB[kFocusColumn], b5->pictureName());
    else
        m_bigB->setPicture(m_blank, blankName());
}

void Carousel::composeMissing(const QList<qint32> &positions)
{
    // A job points into the collection's title list; the jobs live only while blockingMap below
    // runs, blocking this thread.
    struct Job {
        const tTitle *title;
        QString key;
    };
    QList<Job> jobs;
    const QList<qint32> &viewList = browser().ViewList;
    const tTitles &titles = host().collection().titles();
    for (qint32 p : positions) {
        if (p < 0 || p >= viewList.size())
            continue;
        const qint32 titleIndex = viewList.at(p);
        if (titleIndex < 0 || titleIndex >= titles.Title.size())
            continue;
        const tTitle &title = titles.Title.at(titleIndex);
        // Positions outside the list or the collection are skipped, and so are those whose cover
        // the composer already has under this key.
        QString key = m_composer->cacheKey(title, false);
        if (!m_composer->cachedCover(key))
            jobs.append({&title, std::move(key)});
    }
    if (jobs.size() < 2)
        return; // one cover is composed where it is needed
    // The calling thread takes part, so a jump costs about a half of the
    // covers' composition on two cores.
    CoverComposer &composer = *m_composer;
    // blockingMap returns only when every job has finished; each job composes on a pool thread and
    // stores under its own key, so Compose and storeCover are called from several threads at once.
    QtConcurrent::blockingMap(QThreadPool::globalInstance(), jobs, [&composer](const Job &job) {
        composer.storeCover(job.key, composer.Compose(*job.title, false));
    });
}

void Carousel::prefetch(const QList<qint32> &positions)
{
    // Copies of the titles: the collection may change before the request runs.
    QList<tTitle> ahead;
    // Out-of-range positions are skipped, so the request can be shorter than positions.
    ahead.reserve(positions.size());
    const QList<qint32> &viewList = browser().ViewList;
    const tTitles &titles = host().collection().titles();
    for (qint32 p : positions) {
        if (p >= 0 && p < viewList.size()) {
            const qint32 titleIndex = viewList.at(p);
            if (titleIndex >= 0 && titleIndex < titles.Title.size())
                ahead.append(titles.Title.at(titleIndex));
        }
    }
    // Replaces any request the timer has not sent yet; the older one is dropped, not queued.
    m_pendingRequest = std::move(ahead);
    m_requestTimer.start();
}

// Positions of the `columns` columns beyond the even position `from`, nearest
// first (the predecoder starts them in that order), in direction `step`.
static QList<qint32> columnsBeyond(qint32 from, int step, int columns)
{
    // Each column yields its row A and row B position. From 10, step +1, two columns: 12, 13, 14,
    // 15; with step -1: 8, 9, 6, 7.
    QList<qint32> positions;
    for (int i = 1; i <= columns; ++i)
        positions << from + 2 * i * step << from + 2 * i * step + 1;
    return positions;
}

void Carousel::LoadCoverArt(qint32 coverIndex)
{
    ensureProfile();
    const BrowserState &b = browser();
    const tTitles &titles = host().collection().titles();
    const std::array<int, CoverComposer::kSlotCount> positions =
        CoverComposer::CarouselPositions(coverIndex, int(b.ViewList.size()));
    // Composing the missing covers in parallel first lets the composer's LoadCoverArt find most of
    // them ready.
    composeMissing(QList<qint32>(positions.begin(), positions.end()));

    tCarouselSink sink;
    // The sink's lambdas capture this call's locals by reference, so they rely on being called
    // during the LoadCoverArt call below, before this method returns.
    sink.HideBigShadows = [this] {
        m_shadowA->hide();
        m_shadowB->hide();
    };
    sink.SetSlot = [this, &positions, &b, &titles](int i, const QImage &cover) {
        // A negative position maps to -1 and so to the blank name; slot 7 goes to column 3, row B.
        const qint32 titleIndex = positions[i] < 0 ? -1 : b.ViewList.at(positions[i]);
        if (titleIndex < 0 || titleIndex >= titles.Title.size())
            place(i / 2, i % 2 == 1, cover, blankName());
        else
            place(i / 2, i % 2 == 1, cover, titles.Title.at(titleIndex).ID);
    };
    sink.SetBigCovers = [this](int focusRow, const QImage &, const QImage &) {
        // The names come with the slot pictures, so the copies are taken from there.
        Q_UNUSED(focusRow);
        // showEnlarged takes its pictures from m_fullA and m_fullB, which SetSlot fills.
        showEnlarged();
    };
    m_composer->LoadCoverArt(coverIndex, b.ViewList, titles, b.ScreenMode, sink);

    if (!b.ViewList.isEmpty()) {
        // Half the look-ahead on each side, from beyond the outermost columns a + 10 and a - 10,
        // right side first. For coverIndex 21: a = 20, so 32 to 39 on the right and 8, 9, 6, 7, 4,
        // 5, 2, 3 on the left.
        const qint32 a = evenPosition(coverIndex);
        const int half = kAheadColumns / 2;
        prefetch(columnsBeyond(a + 2 * kFocusColumn, +1, half) + columnsBeyond(a - 2 * kFocusColumn, -1, half));
    }
}

void Carousel::ShiftCoverArt(const QString &direction)
{
    ensureProfile();
    // FocusIndex has already moved, so a is the new focus column's start.
    const qint32 a = focusColumnStart();
    if (direction == u"Right") {
        // Ascending, so each column is copied left before its right neighbour overwrites it;
        // column 10 keeps its old pictures until setSlotTo below replaces them.
        for (int c = 0; c < kColumns - 1; ++c)
            moveColumn(c + 1, c);
        // After the move, because column 5 now holds the new focus.
        showEnlarged();
        // The new right edge: after a step from 10 to 12, a = 12, column 10 gets 22 and 23, and 24
        // to 39 are prefetched.
        const qint32 m = a + 2 * kFocusColumn;
        setSlotTo(kColumns - 1, false, m);
        setSlotTo(kColumns - 1, true, m + 1);
        prefetch(columnsBeyond(m, +1, kAheadColumns));
    } else if (direction == u"Left") {
        for (int c = kColumns - 1; c > 0; --c)
            moveColumn(c - 1, c);
        showEnlarged();
        const qint32 m = a - 2 * kFocusColumn;
        setSlotTo(0, false, m);
        setSlotTo(0, true, m + 1);
        prefetch(columnsBeyond(m, -1, kAheadColumns));
    } else if (direction == u"Up" || direction == u"Down") {
        // A row change keeps the column, so only the enlarged cover and shadow switch rows.
        showEnlarged();
    }
}

void Carousel::RecomposeFocusCover()
{
    RecomposeFocusCover(browser().ScreenMode);
}

void Carousel::RecomposeFocusCover(tScreenMode mode)
{
    ensureProfile();
    // Only the two carousel rows have a focused slot; any other mode does nothing.
    if (mode != smRowA && mode != smRowB)
        return;
    setSlotTo(kFocusColumn, mode == smRowB, browser().FocusIndex);
    showEnlarged(mode);
}

// ---------------------------------------------------------------- keys

void Carousel::jumpTo(qint32 position)
{
    BrowserState &b = browser();
    b.FocusIndex = position;
    // The row follows the parity of the position: 41 lands on row B, 40 on row A.
    b.ScreenMode = position % 2 ? smRowB : smRowA;
    LoadCoverArt(b.FocusIndex);
    emit detailsUpdateRequested();
}

// A marker that cannot be written leaves the title as it was on disk and
// says why; the cover is redrawn either way.
void Carousel::toggleMarker(MarkerResult (Collection::*toggle)(qint32))
{
    const qint32 focusTitle = browser().FocusTitle;
    // Without a focused title in the collection nothing is toggled or redrawn.
    if (focusTitle < 0 || focusTitle >= host().collection().titles().Title.size())
        return;
    // Calls the given Collection member on the focused title through the member pointer.
    const MarkerResult result = (host().collection().*toggle)(focusTitle);
    if (!result.ok)
        messages::ShowError(result.error, host().window());
    RecomposeFocusCover();
}

void Carousel::registerKeys(KeyDispatcher &dispatcher)
{
    ModeKeys k;
    k.DetailsAfterKey = true;
    k.Backspace = [this] { host().dispatcher().suppressDetails(); };
    // Enter opens the focused title: a box set as its grid of titles, any
    // other title in the fan-art view.
    k.Enter = [this] {
        const BrowserState &b = browser();
        const tTitles &titles = host().collection().titles();
        // Without a valid focused title Enter does nothing.
        if (b.FocusTitle < 0 || b.FocusTitle >= titles.Title.size())
            return;
        if (titles.Title.at(b.FocusTitle).SeriesBoxSetParent)
            emit boxSetRequested();
        else
            emit fanArtRequested();
    };
    k.Escape = [this] { toggleMarker(&Collection::toggleWatched); };
    k.Star = [this] { toggleMarker(&Collection::toggleWatchList); };

    // No wrap: at the first or last column Left and Right do nothing.
    k.Left = [this] {
        BrowserState &b = browser();
        // Above 1 means a column exists to the left; subtracting 2 keeps the parity and so the
        // row.
        if (b.FocusIndex > 1) {
            b.FocusIndex -= 2;
            ShiftCoverArt(u"Left"_qs);
            emit detailsUpdateRequested();
        }
    };
    k.Right = [this] {
        BrowserState &b = browser();
        // The target must exist: with 9 positions, 6 can go to 8 but 7 cannot go to 9, so row B
        // stays put when the last column holds only a row A title.
        if (b.FocusIndex + 2 < b.ViewList.size()) {
            b.FocusIndex += 2;
            ShiftCoverArt(u"Right"_qs);
            emit detailsUpdateRequested();
        }
    };
    k.Up = [this] {
        BrowserState &b = browser();
        if (b.ScreenMode == smRowA) {
            // To the icon bar; the focused position stays.
            b.ScreenMode = smIconBar;
            emit iconsUpdateRequested();
        } else {
            // From row B to row A of the same column, one position back.
            b.FocusIndex -= 1;
            b.ScreenMode = smRowA;
            emit detailsUpdateRequested();
        }
        // Called in both branches: in icon-bar mode showEnlarged blanks both enlarged covers and
        // hides their shadows.
        ShiftCoverArt(u"Up"_qs);
    };
    k.Down = [this] {
        BrowserState &b = browser();
        // There must be a next position, on either row.
        if (b.FocusIndex + 1 >= b.ViewList.size())
            return;
        b.FocusIndex += 1;
        if (b.ScreenMode == smRowA) {
            b.ScreenMode = smRowB;
            ShiftCoverArt(u"Down"_qs);
        } else {
            // From the bottom row to the top of the next column.
            b.ScreenMode = smRowA;
            // The new FocusIndex is the next column's even start, so the carousel shifts exactly
            // as for Right.
            ShiftCoverArt(u"Right"_qs);
        }
        emit detailsUpdateRequested();
    };

    k.MediaJump = [this](quint16 key) {
        const BrowserState &b = browser();
        if (b.ViewList.isEmpty())
            return;
        // The target is 64-bit so the steps cannot overflow before qBound clamps it to 0..last;
        // with 50 titles and focus 30, Period gives 90, clamped to 49.
        const qint32 last = qint32(b.ViewList.size()) - 1;
        qint64 target = b.FocusIndex;
        switch (key) {
        case vk::MediaNextTrack: target = last; break;
        case vk::MediaPrevTrack: target = 0; break;
        case vk::Comma: target -= 60; break;
        case vk::Period: target += 60; break;
        case vk::LBracket: target -= 20; break;
        case vk::RBracket: target += 20; break;
        // Any other key leaves the focus alone.
        default: return;
        }
        jumpTo(qint32(qBound(qint64(0), target, qint64(last))));
    };
    k.Play = [this] {
        const BrowserState &b = browser();
        // A fan-art title, when one is set, takes precedence over the focused one.
        emit playRequested(b.FanArtTitle >= 0 ? b.FanArtTitle : b.FocusTitle);
    };
    k.Character = [this](QChar c) {
        // The press and its time go to the shared multi-tap state; the resulting letter is looked
        // up in the browser's letter index, and a position outside the view list is ignored.
        const QChar letter = m_multiTap.press(c, steadyNowMs());
        const BrowserState &b = browser();
        ViewListResult index;
        index.LetterIndex = b.LetterIndex;
        const qint32 position = index.letterPosition(letter);
        if (position >= 0 && position < b.ViewList.size())
            jumpTo(position);
    };
    // Both rows get the same handlers: a copy for row A, then the original moved into row B.
    dispatcher.setMode(smRowA, k);
    dispatcher.setMode(smRowB, std::move(k));
}

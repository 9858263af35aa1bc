/*
 * Shows one title full screen over the browser. The layers are a fan-art background, a panel that
 * slides up and down with a menu bar, seven pages (details, synopsis, cast + crew, audio + subs,
 * extras, similar movies, action) and an enlarged cover. The cursor (page, level, column) is kept
 * in BrowserState rather than in the view. Key handlers compute a new cursor with the pure Move
 * and redraw through ShowFanArt, which does nothing until OpenFromCarousel or OpenFromGrid has set
 * FanArtTitle. ShowFanArt reloads the fan art only when it changed, paints a menu bar image cached
 * per page and focus, shows the chosen page and slides the panel. Cast and crew labels are created
 * per title by buildRows and deleted by FreeHeadshots, which Close calls.
 */
#include "ui/fanartview.h"

#include "app/collection.h"
#include "model/config.h"
#include "art/covercomposer.h"
#include "art/embeddedimages.h"
#include "art/imageresources.h"
#include "platform/paths.h"
#include "ui/elements.h"
#include "ui/glow.h"
#include "ui/keydispatcher.h"
#include "ui/messages.h"
#include "ui/scene.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QImageReader>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

const QString kArial = QString::fromUtf16(fonts::Arial);
const QString kVerdana = QString::fromUtf16(fonts::Verdana);
const QString kCalibri = QString::fromUtf16(fonts::Calibri);
const QColor kWhite(0xFF, 0xFF, 0xFF);
const QColor kGrey(0x80, 0x80, 0x80);

// Pixel size of every menu bar image and of both gradient fills; the fills must match the bar so
// the brush lines up with the text drawn in menuBar.
constexpr int kMenuBarWidth = 1729;
constexpr int kMenuBarHeight = 113;
// Where the names sit in the menu bar: the large name's and the small
// string's left edges, and the common baseline.
constexpr qreal kLargeNameX = -12;
constexpr qreal kRestStringX = -23;
constexpr qreal kMenuBaseline = 88;
constexpr int kRestNameSize = 48;
// The rating badge of the details page: scaled from its picture and centred.
constexpr qreal kRatedScale = 0.66;
constexpr qreal kRatedCentreX = 1150;
// Room kept between the names and the covers of the details page.
constexpr qreal kCoverMargin = 16;
// Where the names are narrowed to clear the covers: the blanks between them
// (the fixed strings have six), and the smallest size that still reads from
// across the room.
constexpr int kFittedGapSpaces = 3;
constexpr int kMinRestNameSize = 34;

// Light-weight Calibri, used for the large page name and the cast + crew headers.
QFont calibriLight(int size)
{
    QFont font = fonts::Make(kCalibri, size);
    font.setWeight(QFont::Light);
    return font;
}

LabelElement *addLabel(Scene &scene, const QString &name, const QRectF &geometry, Element *parent,
                       const QFont &font, const QColor &color)
{
    LabelElement *label = scene.addLabel(name, geometry, parent);
    label->setFont(font);
    label->setColor(color);
    return label;
}

// The label starts with an empty size and grows to its text, so only the top-left point given here
// fixes where it sits.
LabelElement *addAutoLabel(Scene &scene, const QString &name, QPointF at, Element *parent, const QFont &font,
                           const QColor &color)
{
    LabelElement *label = addLabel(scene, name, QRectF(at, QSizeF(0, 0)), parent, font, color);
    label->setAutoSize(true);
    return label;
}

// The menu bar's fills of the small names: fading out to the right, and for
// pages after the first also in from the left, where the string begins with
// the clipped tail of the previous name.
QImage menuFill(bool fadeIn)
{
    // Both fills end at alpha 0.12 on the right. Without fadeIn the fill holds 0.95 from the left
    // edge to 30% of the width. With fadeIn it rises from 0 at the left edge to 0.95 at 16%,
    // hiding the clipped tail of the previous name. The format is premultiplied because the image
    // is used as a painter brush.
    QImage img(kMenuBarWidth, kMenuBarHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QLinearGradient g(0, 0, kMenuBarWidth, 0);
    QColor c = colors::LightSkyBlue;
    c.setAlphaF(fadeIn ? 0.0 : 0.95);
    g.setColorAt(0, c);
    c.setAlphaF(0.95);
    g.setColorAt(fadeIn ? 0.16 : 0.3, c);
    c.setAlphaF(0.12);
    g.setColorAt(1, c);
    p.fillRect(img.rect(), g);
    return img;
}

// The spaces of the fixed strings are counted out in the names' table.
QString spaces(int n)
{
    return QString(n, u' ');
}

// Bounds-checked lookup: an index of -1 (no title open) or one past the end gives null instead of
// reading out of range.
const tTitle *titleAt(const tTitles &titles, qint32 index)
{
    return index >= 0 && index < titles.Title.size() ? &titles.Title.at(index) : nullptr;
}

bool fileExists(const QString &path)
{
    // An empty path is refused before the file system is asked, and a directory does not count.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QFont restNameFont(int size = kRestNameSize, int stretch = QFont::Unstretched)
{
    QFont font = fonts::Make(kCalibri, size);
    // The stretch is set only when asked for, so the nominal font keeps Calibri's default width.
    if (stretch != QFont::Unstretched)
        font.setStretch(stretch);
    return font;
}

// The box is that of the glyph outlines with their baseline at the given point, so it covers the
// ink rather than the advance width; menuLayout compares these edges against the covers.
QRectF textBox(const QString &text, const QFont &font, QPointF at)
{
    QPainterPath path;
    path.addText(at, font, text);
    return path.boundingRect();
}

// The texts of a fixed string between its runs of blanks (single blanks
// belong to names such as "cast + crew"), with the index each starts at.
struct Piece {
    QString text;
    qsizetype start = 0;
};
// Example: for "ab  cd e  f" the pieces are "ab" at 0, "cd e" at 4 and "f" at 10. A single blank
// inside a name is kept, a blank before a second blank or at the end ends the piece, and leading
// blanks of any length are skipped.
QList<Piece> piecesOf(const QString &s)
{
    QList<Piece> pieces;
    qsizetype i = 0;
    while (i < s.size()) {
        while (i < s.size() && s.at(i) == u' ')
            ++i;
        if (i >= s.size())
            break;
        const qsizetype start = i;
        while (i < s.size() && !(s.at(i) == u' ' && (i + 1 >= s.size() || s.at(i + 1) == u' ')))
            ++i;
        pieces.append({s.mid(start, i - start), start});
    }
    return pieces;
}

// The widest rating badge the details page can show.
qreal widestRatingBadge()
{
    int widest = 0;
    for (const tEmbeddedImage &e : kEmbeddedImages) {
        const QStringView name(e.Name);
        if (name.startsWith(u"PngRated") && name.endsWith(u"_White"))
            widest = qMax(widest, e.Width);
    }
    return widest * kRatedScale;
}

} // namespace

// ---------------------------------------------------------------- rules

FanArtView::Cursor FanArtView::Move(Cursor c, Arrow a, int actorRows, int crewRows)
{
    // The row count of the column the cursor is in; Down on the cast + crew page uses it to stop
    // at that column's last row.
    const int rowsOfColumn = c.column == 0 ? actorRows : crewRows;
    // Level -1 is the lowered panel (see slidePanel); only Down brings the panel back up, to the
    // menu bar.
    if (c.level < 0) {
        if (a == Arrow::Down)
            c.level = 0;
        return c;
    }
    // Level 0 is the menu bar. Left and Right change the page and stop at both ends, and Up lowers
    // the panel.
    if (c.level == 0) {
        switch (a) {
        case Arrow::Left:
            if (c.menu > 0)
                --c.menu;
            break;
        case Arrow::Right:
            if (c.menu < kPageCount - 1)
                ++c.menu;
            break;
        case Arrow::Up:
            c.level = -1;
            break;
        // Down enters the page except on audio + subs and similar movies, which have nothing to
        // select. On cast + crew it enters only when the current column has at least one row.
        case Arrow::Down:
            if (c.menu == PageCastCrew) {
                if (rowsOfColumn >= 1)
                    c.level = 1;
            } else if (c.menu != PageAudioSubs && c.menu != PageSimilarMovies) {
                c.level = 1;
            }
            break;
        }
        return c;
    }

    // Inside a page. Left and Right walk the details columns up to the front cover. On cast + crew
    // they switch columns only when the target column has a row at this level. Example: with 3
    // actors and 5 crew, the cursor on crew row 5 cannot move left.
    switch (a) {
    case Arrow::Left:
        if (c.menu == PageDetails && c.column > 0)
            --c.column;
        else if (c.menu == PageCastCrew && c.column == 1 && c.level <= actorRows)
            c.column = 0;
        break;
    case Arrow::Right:
        if (c.menu == PageDetails && c.column < ColumnFrontCover)
            ++c.column;
        else if (c.menu == PageCastCrew && c.column == 0 && c.level <= crewRows)
            c.column = 1;
        break;
    case Arrow::Up:
        // Cast + crew steps up one row and reaches the bar from row 1; every other page returns
        // straight to the bar.
        c.level = c.menu == PageCastCrew ? c.level - 1 : 0;
        break;
    case Arrow::Down:
        // Down scrolls the synopsis up to kMaxSynopsisLevel, walks the cast + crew rows up to the
        // column's count, and walks the extras and action entries up to kMaxEntryLevel. Other
        // pages do not move.
        if (c.menu == PageSynopsis && c.level < kMaxSynopsisLevel)
            ++c.level;
        else if (c.menu == PageCastCrew && c.level < rowsOfColumn)
            ++c.level;
        else if ((c.menu == PageExtras || c.menu == PageAction) && c.level < kMaxEntryLevel)
            ++c.level;
        break;
    }
    // Back on the bar the column is reset, so each page is entered at its first column.
    if (c.level == 0)
        c.column = 0;
    return c;
}

// Produces the two location lines of the details page. The wording depends on the online flag, on
// whether any disc entries exist, and on the container of the first entry. The count includes
// every entry. Example: two entries whose first is a folder give "Located online in 2 DVD Folders"
// with the first entry's Loc as the path.
FanArtView::Location FanArtView::LocationLines(const tTitle &t)
{
    if (!t.Online)
        return {u"Located offline on disc"_qs, {}};
    if (t.DiscInfo.isEmpty())
        return {u"No digital media available"_qs, u"Online file(s) missing"_qs};
    const tDiscInfo &first = t.DiscInfo.first();
    const qsizetype count = t.DiscInfo.size();
    if (first.Container == ctFolder) {
        return {count == 1 ? u"Located online in a DVD Folder"_qs
                           : u"Located online in %1 DVD Folders"_qs.arg(count),
                first.Loc};
    }
    return {count == 1 ? u"Located online on disc"_qs : u"Located online on %1 discs"_qs.arg(count), first.Loc};
}

// Reads ReleaseDate by fixed positions. Example: "20010315" with a runtime of 120 and genres Drama
// and Comedy gives "03/15/2001, 120 min, Drama, Comedy". A shorter string gives empty pieces,
// because mid does not throw.
QString FanArtView::DateRuntimeGenre(const tTitle &t)
{
    const QString &d = t.ReleaseDate;
    return d.mid(4, 2) + u'/' + d.mid(6, 2) + u'/' + d.left(4) + u", "_qs + QString::number(t.Runtime)
           + u" min, "_qs + t.Genres.join(u", "_qs);
}

QString FanArtView::PageName(int page)
{
    static const char16_t *const kNames[kPageCount] = {u"details", u"synopsis",       u"cast + crew", u"audio + subs",
                                                        u"extras",  u"similar movies", u"action"};
    // A page outside the range gives an empty name.
    return page >= 0 && page < kPageCount ? QString::fromUtf16(kNames[page]) : QString();
}

// Returns the fixed text drawn after the large name of each page. The blank counts are fixed per
// page. The action page has no page to its right, so only the tail fragment remains. menuLayout
// drops a leading fragment when it has to refit the names.
QString FanArtView::MenuRestString(int page)
{
    // The run of spaces leaves room for the large name; a leading fragment is
    // the clipped tail of the name to its left.
    const QString gap = spaces(6);
    auto namesFrom = [&gap](int first) {
        QStringList names;
        for (int p = first; p < kPageCount; ++p)
            names << PageName(p);
        return names.join(gap);
    };
    switch (page) {
    case PageDetails: return spaces(37) + namesFrom(PageSynopsis);
    case PageSynopsis: return u"details"_qs + spaces(33) + namesFrom(PageCastCrew);
    case PageCastCrew: return u"nopsis"_qs + spaces(42) + namesFrom(PageAudioSubs);
    case PageAudioSubs: return u"+ crew"_qs + spaces(46) + namesFrom(PageExtras);
    case PageExtras: return u"+ subs"_qs + spaces(25) + namesFrom(PageSimilarMovies);
    case PageSimilarMovies: return u" extras"_qs + spaces(51) + PageName(PageAction);
    case PageAction: return u"ovies"_qs;
    default: return {};
    }
}

// Picks the cover file to enlarge. With local art on and a known ID, the cache folder's copy wins;
// otherwise the copy in the title's directory is used. An empty name or a missing file gives an
// empty path, which showZoom treats as nothing to show.
QString FanArtView::ZoomFile(const tTitle &t, bool back, bool localArt, const QString &cachePath)
{
    const QString &name = back ? t.ImgCoverBack : t.ImgCoverFront;
    if (name.isEmpty())
        return {};
    if (localArt && !t.ID.isEmpty()) {
        const QString cached = JoinNative(JoinNative(cachePath, t.ID), name);
        if (fileExists(cached))
            return cached;
    }
    const QString inFolder = JoinNative(t.Directory, name);
    return fileExists(inFolder) ? inFolder : QString();
}

QList<FanArtView::Row> FanArtView::ActorRows(const tTitle &t)
{
    QList<Row> rows;
    // The actor list is cut to kMaxActorRows; the crew list has no cap.
    const qsizetype n = qMin<qsizetype>(kMaxActorRows, t.Actors.size());
    rows.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        rows.append({t.Actors.at(i).Actor, t.Actors.at(i).Role});
    return rows;
}

QList<FanArtView::Row> FanArtView::CrewRows(const tTitle &t)
{
    // The order of this table is the order of the crew rows: all directors first, then writers,
    // and so on. A person in two lists gets one row per list.
    const std::pair<const QStringList *, const char16_t *> lists[] = {
        {&t.Crew.Director, u"Director"}, {&t.Crew.Writer, u"Writer"},         {&t.Crew.Producer, u"Producer"},
        {&t.Crew.Cinematography, u"Cinematography"}, {&t.Crew.Editor, u"Editor"}, {&t.Crew.Music, u"Music"},
        {&t.Crew.Sound, u"Sound"},       {&t.Crew.Art, u"Art"},
    };
    QList<Row> rows;
    for (const auto &[names, role] : lists)
        for (const QString &name : *names)
            rows.append({name, QString::fromUtf16(role)});
    return rows;
}

// ---------------------------------------------------------------- elements

FanArtView::FanArtView(ScreenHost &host) : ScreenComponent(host)
{
    Scene &scene = host.scene();
    // The browser's own background element, which setBackground reloads when this title's fan art
    // is made the background.
    m_mainBackground = scene.image(u"ImageBackground"_qs);

    // The root of the view. Every other element here is a descendant, so hiding it hides the whole
    // view.
    m_background = scene.addImage(u"ImageFanArtBackground"_qs, {0, 0, 1920, 1080});
    m_background->setBackground(Qt::black);
    m_background->hide();
    // Over the browser screen, under the clock, the processing labels (play
    // progress shows over the view) and the screensaver.
    if (const Element *clock = scene.element(u"LabelClock"_qs))
        m_background->setZValue(clock->zValue() - 0.5);

    // The panel that slidePanel moves. Menu bar and pages are its children, so they slide with it.
    m_frame = scene.addImage(u"FanArt_Image_Details_Frame"_qs, {100, kPanelTop, 1720, 420}, m_background);
    m_backdrop = scene.addImage(u"FanArt_Image_Details_Backdrop"_qs, {0, 0, 1720, 420}, m_frame);
    m_backdrop->setBackground(QColor(0x06, 0x0A, 0x14));
    m_backdrop->setOpacity(0.88);
    m_menuBar = scene.addImage(u"FanArt_Image_MenuBar"_qs, {0, 0, 1720, kMenuBarHeight}, m_frame);
    m_menuBar->setFill(ImageElement::Fill::None);
    // Both gradient elements stay hidden. They only hold the fill pictures that menuBar reads back
    // as brushes.
    m_menuGradient = scene.addImage(u"FanArt_Image_MenuGradient"_qs, {0, 0, kMenuBarWidth, kMenuBarHeight}, m_frame);
    m_menuGradient->setPicture(menuFill(false), u"MenuGradient"_qs);
    m_menuGradient->hide();
    m_menuGradientFull =
        scene.addImage(u"FanArt_Image_MenuGradientFull"_qs, {0, 0, kMenuBarWidth, kMenuBarHeight}, m_frame);
    m_menuGradientFull->setPicture(menuFill(true), u"MenuGradientFull"_qs);
    m_menuGradientFull->hide();

    // Page 0, details.
    m_details = scene.addImage(u"FanArt_Image_Details"_qs, {25, 40, 1680, 380}, m_frame);
    m_play = addAutoLabel(scene, u"FanArt_Details_Label_Play"_qs, {80, 90}, m_details, fonts::Make(kCalibri, 42),
                          colors::LightSkyBlue);
    m_play->setText(u"play"_qs);
    m_trailer = addAutoLabel(scene, u"FanArt_Details_Label_Trailer"_qs, {230, 90}, m_details,
                             fonts::Make(kCalibri, 42), colors::LightSkyBlue);
    m_trailer->setText(u"trailer"_qs);
    m_title = addAutoLabel(scene, u"FanArt_Details_Label_Title"_qs, {80, 165}, m_details, fonts::Make(kArial, 37),
                           colors::GhostWhite);
    m_stars = scene.addImage(u"FanArt_Details_Image_Stars"_qs, {174, 223, 175, 33}, m_details);
    m_year = addAutoLabel(scene, u"FanArt_Details_Label_Year"_qs, {80, 218}, m_details, fonts::Make(kVerdana, 32),
                          colors::GhostWhite);
    m_dateRuntimeGenre = addAutoLabel(scene, u"FanArt_Details_Label_DateRuntimeGenre"_qs, {80, 270}, m_details,
                                      fonts::Make(kVerdana, 24), colors::LightSkyBlue);
    m_discLocation = addAutoLabel(scene, u"FanArt_Details_Label_DiscLocation"_qs, {80, 308}, m_details,
                                  fonts::Make(kVerdana, 24), colors::GhostWhite);
    m_discPath = addAutoLabel(scene, u"FanArt_Details_Label_DiscPath"_qs, {80, 348}, m_details,
                              fonts::Make(kVerdana, 24), colors::LightSkyBlue);
    m_rated = scene.addImage(u"FanArt_Details_Image_Rated"_qs, {1100, 40, 100, 35}, m_details);
    m_backCover = scene.addImage(u"FanArt_Details_Image_BackCover"_qs, {1064, 123, 169, 240}, m_details);
    m_frontCover = scene.addImage(u"FanArt_Details_Image_FrontCover"_qs, {1262, 20, 245, 343}, m_details);

    // Page 1, synopsis: a tall label scrolled inside a clipping parent.
    m_synopsisParent = scene.addImage(u"FanArt_Image_Synopsis_Parent"_qs, {40, 130, 1680, 290}, m_frame);
    m_synopsisParent->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    m_synopsis = scene.addImage(u"FanArt_Image_Synopsis"_qs, {0, 0, 1680, 3000}, m_synopsisParent);
    m_description = addLabel(scene, u"FanArt_Synopsis_Label_Description"_qs, {0, 0, 1640, 3000}, m_synopsis,
                             fonts::Make(kVerdana, 26), colors::LightSkyBlue);
    m_description->setWordWrap(true);

    // Page 2, cast + crew: rows are added per title (buildRows).
    m_castCrewParent = scene.addImage(u"FanArt_Image_CastCrewParent"_qs, {25, 130, 1680, 290}, m_frame);
    m_castCrewParent->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    // Starts with no height; showCastCrew sets the height from the rows built for the title.
    m_castCrew = scene.addImage(u"FanArt_Image_CastCrew"_qs, {0, 0, 1680, 0}, m_castCrewParent);
    m_castCrewHeader = addAutoLabel(scene, u"FanArt_CastCrew_Label_Header"_qs, {160, 22}, m_castCrew,
                                    calibriLight(34), colors::GhostWhite);
    m_castCrewHeader->setText(u"Actors:"_qs);
    m_castCrewHeaderCrew = addAutoLabel(scene, u"FanArt_CastCrew_Label_HeaderCrew"_qs, {900, 22}, m_castCrew,
                                        calibriLight(34), colors::GhostWhite);
    m_castCrewHeaderCrew->setText(u"Crew:"_qs);

    // Page 4, extras.
    m_extras = scene.addImage(u"FanArt_Image_Extras"_qs, {25, 40, 1680, 380}, m_frame);
    m_extrasText = addLabel(scene, u"FanArt_Extras_Label_Extras"_qs, {80, 100, 1580, 280}, m_extras,
                            fonts::Make(kVerdana, 26), colors::LightSkyBlue);
    m_extrasText->setWordWrap(true);

    // Page 5, similar movies: a fixed request for feedback.
    m_similarMovies = scene.addImage(u"FanArt_Image_SimilarMovies"_qs, {0, 130, 1720, 290}, m_frame);
    m_feedback = addLabel(scene, u"FanArt_SimilarMovies_Label_Feedback"_qs, {20, 0, 1680, 290}, m_similarMovies,
                          fonts::Make(kVerdana, 22), colors::LightSkyBlue);
    m_feedback->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_feedback->setText(QStringList{
        u"Soliciting Your Feedback"_qs,
        u"How do you think the \"Similar Movies\" feature should behave?"_qs,
        u"What criteria should be evaluated to determine that a movie is similar?"_qs,
        u"Cast? Crew? Genres? Runtime? Production Year? Ratings? Stars? Studio?"_qs,
        u"How should the various parameters be weighted?"_qs,
    }.join(u"\n\n"_qs));

    // Page 6, action.
    m_actions = scene.addImage(u"FanArt_Image_Actions"_qs, {0, 130, 1720, 290}, m_frame);
    const QFont actionFont = fonts::Make(kVerdana, 32);
    m_setWatched = addLabel(scene, u"FanArt_Actions_Label_SetWatchedFlag"_qs, {20, 24, 1680, 50}, m_actions,
                            actionFont, colors::LightSkyBlue);
    m_setWatchList = addLabel(scene, u"FanArt_Actions_Label_SetWatchList"_qs, {20, 100, 1680, 50}, m_actions,
                              actionFont, colors::LightSkyBlue);
    m_setBackground = addLabel(scene, u"FanArt_Actions_Label_SetBackground"_qs, {20, 176, 1680, 50}, m_actions,
                               actionFont, colors::LightSkyBlue);
    m_setBackground->setText(u"Set this Fan Art image as Cinevue background image"_qs);
    for (LabelElement *l : {m_setWatched, m_setWatchList, m_setBackground})
        l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // The enlarged cover covers the whole height of the screen, over the panel.
    m_coverZoom = scene.addImage(u"FanArt_Details_Image_CoverZoom"_qs, {0, 0, 0, 1080}, m_background);
    m_coverZoom->hide();

    // Every page starts hidden; ShowFanArt shows exactly the one the cursor selects.
    for (Element *page : {static_cast<Element *>(m_details), static_cast<Element *>(m_synopsisParent),
                          static_cast<Element *>(m_castCrewParent), static_cast<Element *>(m_extras),
                          static_cast<Element *>(m_similarMovies), static_cast<Element *>(m_actions)})
        page->hide();
}

FanArtView::~FanArtView() = default;

// ---------------------------------------------------------------- state

FanArtView::Cursor FanArtView::cursor() const
{
    // The cursor is read from and written to BrowserState, so it is kept while the view is hidden
    // behind a grid and restored on return.
    const BrowserState &b = browser();
    return {b.FanArtMenu, b.FanArtLevel, b.FanArtColumn};
}

void FanArtView::setCursor(const Cursor &c)
{
    BrowserState &b = browser();
    b.FanArtMenu = c.menu;
    b.FanArtLevel = c.level;
    b.FanArtColumn = c.column;
}

const tTitle *FanArtView::shownTitle() const
{
    return titleAt(host().collection().titles(), browser().FanArtTitle);
}

CoverComposer *FanArtView::composer() const
{
    // m_composer is a callable that may be unset; showDetails then leaves the cover pictures as
    // they were.
    return m_composer ? m_composer() : nullptr;
}

bool FanArtView::isSliding() const
{
    return m_frame->isSliding();
}

QString FanArtView::SelectedPerson() const
{
    // The name comes from the highlighted cast + crew label; without a selection the result is
    // empty, which openPersonGrid treats as nothing to open.
    return m_selectedRow.Name ? m_selectedRow.Name->text() : QString();
}

void FanArtView::collectionChanged()
{
    // The rows and the fan art are checked against the title shown at the
    // next redraw; a marker toggle changes neither.
}

void FanArtView::dumpState(QJsonObject &state) const
{
    const BrowserState &b = browser();
    state[u"FanArtTitle"_qs] = b.FanArtTitle;
    state[u"FanArtMenu"_qs] = b.FanArtMenu;
    state[u"FanArtLevel"_qs] = b.FanArtLevel;
    state[u"FanArtColumn"_qs] = b.FanArtColumn;
    state[u"FanArtReturnState"_qs] = int(b.FanArtReturnState);
    // The cast + crew rows are not named elements (there may be hundreds).
    state[u"FanArtActorRows"_qs] = int(m_actorRows.size());
    state[u"FanArtCrewRows"_qs] = int(m_crewRows.size());
    state[u"FanArtSelectedPerson"_qs] = SelectedPerson();
}

// ---------------------------------------------------------------- keys

void FanArtView::registerKeys(KeyDispatcher &dispatcher)
{
    // The same handlers serve the plain and the box-set fan-art modes; the two differ only in what
    // backspace, enterZoom and leaveZoom switch to.
    ModeKeys view;
    view.Backspace = [this] { backspace(); };
    view.Enter = [this] { enter(); };
    view.Left = [this] { arrow(Arrow::Left); };
    view.Right = [this] { arrow(Arrow::Right); };
    view.Up = [this] { arrow(Arrow::Up); };
    view.Down = [this] { arrow(Arrow::Down); };
    view.Play = [this] { play(); };
    dispatcher.setMode(smFanArt, view);
    dispatcher.setMode(smBoxSetFanArt, view);

    // With a cover enlarged only Enter (back to the view) and Play act.
    ModeKeys zoom;
    zoom.Enter = [this] { leaveZoom(); };
    zoom.Play = [this] { play(); };
    dispatcher.setMode(smFanArtZoom, zoom);
    dispatcher.setMode(smBoxSetZoom, zoom);
}

void FanArtView::play()
{
    const BrowserState &b = browser();
    // Plays the shown title, or the carousel's focus when no fan-art title is set.
    emit playRequested(b.FanArtTitle >= 0 ? b.FanArtTitle : b.FocusTitle);
}

void FanArtView::arrow(Arrow a)
{
    const Cursor before = cursor();
    const Cursor after = Move(before, a, int(m_actorRows.size()), int(m_crewRows.size()));
    // Move returns the cursor unchanged at a limit; skipping the redraw then avoids repainting and
    // restarting the slide for nothing.
    if (after == before)
        return;
    setCursor(after);
    ShowFanArt();
}

void FanArtView::enter()
{
    const Cursor c = cursor();
    // On the menu bar or with the panel lowered, Enter does nothing; so does the trailer column,
    // and so do pages without a case below.
    if (c.level < 1 || !shownTitle())
        return;
    switch (c.menu) {
    case PageDetails:
        if (c.column == ColumnPlay)
            emit playRequested(browser().FanArtTitle);
        else if (c.column == ColumnBackCover || c.column == ColumnFrontCover)
            enterZoom();
        break;
    case PageCastCrew:
        openPersonGrid();
        break;
    case PageAction:
        // Action levels 1 to 3 match the three labels that showActions highlights.
        if (c.level == 1)
            toggleMarker(false);
        else if (c.level == 2)
            toggleMarker(true);
        else if (c.level == 3)
            setBackground();
        break;
    default:
        break;
    }
}

void FanArtView::enterZoom()
{
    BrowserState &b = browser();
    // The zoom mode keeps the box-set flavour, so leaveZoom can return to the same family.
    b.ScreenMode = b.ScreenMode == smBoxSetFanArt ? smBoxSetZoom : smFanArtZoom;
    if (const tTitle *t = shownTitle())
        showZoom(*t, b.FanArtColumn == ColumnBackCover);
}

void FanArtView::leaveZoom()
{
    BrowserState &b = browser();
    m_coverZoom->hide();
    // The column stays on the cover; the next redraw shows the menu bar again.
    b.ScreenMode = b.ScreenMode == smBoxSetZoom ? smBoxSetFanArt : smFanArt;
}

void FanArtView::backspace()
{
    BrowserState &b = browser();
    // In box-set mode Backspace returns to the box-set grid instead of closing, and the fan art
    // stays loaded under the grid.
    if (b.ScreenMode == smBoxSetFanArt) {
        // Back to the box-set grid, which covers the view. The grid lists
        // FanArtTitle's box set: the box set, still the carousel's focus,
        // becomes FanArtTitle again.
        HidePanel();
        b.ScreenMode = smBoxSetTitles;
        b.FanArtTitle = b.FocusTitle;
        emit boxSetGridRequested();
        glow::UpdateGlowEffect(host());
        emit detailsUpdateRequested();
        return;
    }
    Close();
}

void FanArtView::toggleMarker(bool watchList)
{
    BrowserState &b = browser();
    Collection &collection = host().collection();
    const MarkerResult result =
        watchList ? collection.toggleWatchList(b.FanArtTitle) : collection.toggleWatched(b.FanArtTitle);
    // A failed toggle shows the error but still redraws, so the action labels show the flags as
    // they now are.
    if (!result.ok)
        messages::ShowError(result.error, host().window());
    ShowFanArt();
    // The centre cover of the row the view was opened from shows the marks.
    emit focusCoverChanged(b.FanArtReturnState);
}

void FanArtView::setBackground()
{
    const tTitle *t = shownTitle();
    if (!t)
        return;
    tSettings &settings = host().settings();
    // The choice is saved by title name. The fan art is loaded into the browser's background at
    // once, and the config is then written; a failed save shows an error but does not undo the
    // loaded picture.
    settings.FanArtBackground = t->Title;
    host().LoadFanArt(m_mainBackground, browser().FanArtTitle);
    QString error;
    if (!SaveConfig(settings, host().appPath(), &error))
        messages::ShowError(error, host().window());
}

// ---------------------------------------------------------------- opening and closing

void FanArtView::OpenFromCarousel()
{
    BrowserState &b = browser();
    // A focus index outside the titles opens nothing and leaves the screen mode untouched.
    if (!titleAt(host().collection().titles(), b.FocusTitle))
        return;
    // Only this entry point records the mode to return to. OpenFromGrid leaves FanArtReturnState
    // as it stands, so Close goes back to the mode recorded by the last carousel open.
    b.FanArtReturnState = b.ScreenMode;
    b.ScreenMode = smFanArt;
    // The cursor is reset so every title opens on the details name of the menu bar.
    setCursor({});
    b.GridIndex = -1;
    b.FanArtTitle = b.FocusTitle;
    ShowFanArt();
}

void FanArtView::OpenFromGrid(qint32 titleIndex, bool fromBoxSet)
{
    BrowserState &b = browser();
    if (!titleAt(host().collection().titles(), titleIndex))
        return;
    setCursor({});
    b.FanArtTitle = titleIndex;
    b.ScreenMode = fromBoxSet ? smBoxSetFanArt : smFanArt;
    ShowFanArt();
}

void FanArtView::Close()
{
    BrowserState &b = browser();
    // Cleared first, so shownTitle is null from here on and any further ShowFanArt returns without
    // drawing.
    b.FanArtTitle = -1;
    b.ScreenMode = b.FanArtReturnState;
    m_background->hide();
    m_coverZoom->hide();
    // The next view starts with the panel raised.
    m_frame->slideTo({m_frame->x(), qreal(kPanelTop)}, 0, 0);
    emit gridCoversFreeRequested();
    // The row labels are deleted here rather than kept; the next cast + crew page rebuilds them.
    FreeHeadshots();
    b.GridIndex = -1;
    glow::UpdateGlowEffect(host());
    emit detailsUpdateRequested();
}

void FanArtView::ShowBackdropOf(qint32 titleIndex)
{
    host().LoadFanArt(m_background, titleIndex);
}

// Hides the panel and the enlarged cover but keeps the fan-art background, which stays under the
// grid that covers the view.
void FanArtView::HidePanel()
{
    m_frame->hide();
    m_coverZoom->hide();
}

void FanArtView::FreeHeadshots()
{
    // The name and role labels were made with new in buildRows, and this view deletes them.
    // m_rowsOf is reset so showCastCrew rebuilds, and m_selectedRow is cleared because it pointed
    // at the deleted labels.
    for (const QList<Headshot> *rows : {&m_actorRows, &m_crewRows}) {
        for (const Headshot &h : *rows) {
            delete h.Name;
            delete h.Role;
        }
    }
    m_actorRows.clear();
    m_crewRows.clear();
    m_rowsOf = {};
    m_selectedRow = {};
}

// ---------------------------------------------------------------- drawing

void FanArtView::ShowFanArt()
{
    const tTitle *title = shownTitle();
    if (!title)
        return;
    const Cursor c = cursor();

    // The fan art is loaded before the bar and page are drawn, and the panel is shown after, so
    // the view is fully composed before the slide starts.
    loadFanArt(*title);

    // The bar is drawn focused (solid name) on level 0 and faded otherwise. The picture name
    // carries both page and focus, so each variant is a different picture.
    m_menuBar->setPicture(menuBar(c.menu, c.level == 0), u"MenuBar %1%2"_qs.arg(c.menu).arg(c.level == 0 ? u"" : u" faded"));
    m_menuBar->show();
    // Any zoom from an earlier redraw is hidden. showDetails shows it again when the cursor still
    // rests on a cover.
    m_coverZoom->hide();
    for (Element *page : {static_cast<Element *>(m_details), static_cast<Element *>(m_synopsisParent),
                          static_cast<Element *>(m_castCrewParent), static_cast<Element *>(m_extras),
                          static_cast<Element *>(m_similarMovies), static_cast<Element *>(m_actions)})
        page->hide();

    switch (c.menu) {
    case PageDetails: showDetails(*title); break;
    case PageSynopsis: showSynopsis(*title); break;
    case PageCastCrew: showCastCrew(*title); break;
    case PageAudioSubs: break; // only the menu bar
    case PageExtras: showExtras(*title); break;
    case PageSimilarMovies: m_similarMovies->show(); break;
    case PageAction: showActions(*title); break;
    default: break;
    }

    m_frame->show();
    m_background->show();
    slidePanel();
}

void FanArtView::loadFanArt(const tTitle &title)
{
    // Decoding a full-screen picture at every key would be slow; it is loaded
    // again only for another fan art, or when another screen has put another
    // picture into the background since.
    const QString key = title.ID + u'|' + title.Directory + u'|' + title.ImgFanArt + u'|'
                        + (host().settings().LocalArt ? u'1' : u'0');
    // An empty picture name never counts as loaded, so a failed load is tried again at the next
    // redraw.
    if (key == m_fanArtKey && m_background->pictureName() == m_fanArtPicture && !m_fanArtPicture.isEmpty())
        return;
    host().LoadFanArt(m_background, browser().FanArtTitle);
    m_fanArtKey = key;
    m_fanArtPicture = m_background->pictureName();
    // The glow is refreshed only when a new picture was loaded.
    glow::UpdateGlowEffect(host());
}

void FanArtView::slidePanel()
{
    // The lowered position puts the panel's top edge at the screen's bottom, moving it off screen
    // for level -1.
    const qreal lowered = Scene::kHeight;
    const QPointF at = m_frame->pos();
    const QPointF target(at.x(), browser().FanArtLevel < 0 ? lowered : qreal(kPanelTop));
    // The return avoids restarting a slide when the panel is already at rest where it should be.
    if (at == target && !m_frame->isSliding())
        return;
    // The number of steps grows with the distance, with at least one. For example, a 600-pixel
    // move with a kSlideStep of 40 would take 15 steps of kSlideStepMs each.
    const int steps = qMax(1, qRound(std::abs(target.y() - at.y()) / kSlideStep));
    m_frame->slideTo(target, steps, kSlideStepMs);
}

qreal FanArtView::coverEdge() const
{
    // Works in the menu bar's coordinates: pages and bar are both children of the frame, so the
    // difference of their positions converts details-page x values. Example: the front cover's
    // left edge is 25 + 1262 = 1287 when the bar sits at x 0.
    const QPointF details = m_details->pos() - m_menuBar->pos();
    // The left edge of the widest possible badge centred where showDetails centres the real one;
    // the nearer of this and the front cover is the limit.
    const qreal badge = details.x() + kRatedCentreX - widestRatingBadge() / 2;
    return qMin(badge, details.x() + m_frontCover->pos().x());
}

FanArtView::MenuLayout FanArtView::menuLayout(int page) const
{
    MenuLayout layout;
    layout.large = {PageName(page), calibriLight(90), {kLargeNameX, kMenuBaseline}};
    const QRectF largeBox = textBox(layout.large.text, layout.large.font, layout.large.at);

    // The fixed string as it stands: the names of the pages to the right,
    // after the run of blanks that leaves room for the large name. A string
    // that begins with text begins with the tail of the name to the left.
    const QString rest = MenuRestString(page);
    // The positions of the names are measured in the fixed string with the nominal font. Each box
    // starts at kRestStringX plus the advance of all text before the name.
    QList<Piece> names = piecesOf(rest);
    // A string that does not start with a run of blanks starts with a tail fragment, such as "
    // extras", whose single blank is not a run. That fragment is not a name to fit.
    if (!rest.startsWith(u"  "_qs) && !names.isEmpty())
        names.removeFirst();
    const QFont nominal = restNameFont();
    const QFontMetricsF metrics(nominal);
    QList<QRectF> boxes;
    for (const Piece &name : std::as_const(names))
        boxes << textBox(name.text, nominal, {kRestStringX + metrics.horizontalAdvance(rest.left(name.start)), kMenuBaseline});

    // The details page's rating badge and front cover reach up into the bar.
    // Names that would run under them are narrowed (and if need be made
    // smaller) until all fit between the large name and the covers; every
    // other page keeps its fixed string as it is.
    const qreal limit = page == PageDetails ? coverEdge() - kCoverMargin : qreal(kMenuBarWidth);
    // Only the details page has a limit short of the bar's width, so the other pages always take
    // the first branch.
    const bool fits = std::all_of(boxes.cbegin(), boxes.cend(), [&](const QRectF &b) { return b.right() <= limit; });
    if (fits || names.isEmpty()) {
        // When the names fit, the whole fixed string is drawn unchanged, including the tail
        // fragment and the blanks.
        layout.rest = {{rest, nominal, {kRestStringX, kMenuBaseline}}};
    } else {
        // Width and height give up the same share, so that the names stay
        // names rather than turning into narrow strokes.
        for (int step = 1; step <= 75; ++step) {
            const qreal scale = 1.0 - step / 100.0;
            const int size = qMax(kMinRestNameSize, qRound(kRestNameSize * std::sqrt(scale)));
            const int stretch = qRound(100 * scale * kRestNameSize / size);
            const QFont font = restNameFont(size, stretch);
            const QFontMetricsF m(font);
            const qreal gap = kFittedGapSpaces * m.horizontalAdvance(u' ');
            // In the fitted layout the names are placed afresh after the large name's right edge,
            // three blanks apart; the tail fragment is left out.
            qreal x = largeBox.right() + gap;
            QList<MenuText> texts;
            QList<QRectF> fitted;
            for (const Piece &name : std::as_const(names)) {
                texts.append({name.text, font, {x, kMenuBaseline}});
                fitted << textBox(name.text, font, {x, kMenuBaseline});
                x += m.horizontalAdvance(name.text) + gap;
            }
            layout.rest = texts;
            // boxes now holds the fitted boxes, so nameBoxes reports what is actually drawn.
            boxes = fitted;
            if (fitted.last().right() <= limit)
                break;
        }
    }

    // Boxes are clipped to the bar, and a name wholly outside it is dropped. The large name's box
    // always comes first in the list.
    const QRectF bar(QPointF(0, 0), m_menuBar->boundingRect().size());
    boxes.prepend(largeBox);
    for (const QRectF &box : std::as_const(boxes))
        if (const QRectF shown = box & bar; !shown.isEmpty())
            layout.nameBoxes << shown;
    return layout;
}

// The layout is recomputed on each call and mapped to scene coordinates.
QList<QRectF> FanArtView::MenuNameBoxes(int page) const
{
    QList<QRectF> boxes;
    for (const QRectF &box : menuLayout(page).nameBoxes)
        boxes << m_menuBar->mapRectToScene(box);
    return boxes;
}

QImage FanArtView::menuBar(int page, bool focused)
{
    // Example: page 3 gives key 6 unfocused and 7 focused. Because the layout for a page does not
    // depend on the title, a cached bar serves every title.
    const int key = page * 2 + (focused ? 1 : 0);
    if (const auto it = m_menuBars.constFind(key); it != m_menuBars.constEnd())
        return *it;

    QImage bar(kMenuBarWidth, kMenuBarHeight, QImage::Format_ARGB32_Premultiplied);
    bar.fill(Qt::transparent);
    QPainter p(&bar);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);

    const MenuLayout layout = menuLayout(page);
    QPainterPath rest;
    for (const MenuText &text : layout.rest)
        rest.addText(text.at, text.font, text.text);
    // The details string starts with blanks and needs no fade-in; every other string starts with a
    // tail fragment, which the fade-in fill hides.
    const QImage &fill = page == PageDetails ? m_menuGradient->picture() : m_menuGradientFull->picture();
    p.setBrush(QBrush(fill));
    p.drawPath(rest);

    // The selected name fades towards its foot while the focus is inside the
    // page.
    QPainterPath large;
    large.addText(layout.large.at, layout.large.font, layout.large.text);
    // The top half of the large name is solid white. Unfocused, the lower half fades to
    // transparent toward the bar's bottom edge.
    QLinearGradient g(0, kMenuBarHeight / 2.0, 0, kMenuBarHeight);
    g.setColorAt(0, kWhite);
    g.setColorAt(1, focused ? kWhite : QColor(Qt::transparent));
    p.setBrush(g);
    p.drawPath(large);
    p.end();

    m_menuBars.insert(key, bar);
    return bar;
}

void FanArtView::showDetails(const tTitle &t)
{
    const Cursor c = cursor();
    // Labels draw their text as it is: an "&" needs no escape here.
    m_title->setText(t.Title);
    m_year->setText(QString::number(t.Year));
    m_dateRuntimeGenre->setText(DateRuntimeGenre(t));
    const Location location = LocationLines(t);
    m_discLocation->setText(location.line);
    m_discPath->setText(location.path);

    // The badge is shrunk to 0.66 and centred on kRatedCentreX. Example: a 150 × 50 picture
    // becomes 99 × 33 with its left edge at 1150 − 49.5 = 1100.5.
    const QString ratedName = CoverComposer::RatingImageName(t.Rated, false);
    const QImage badge = host().images().image(ratedName);
    const QSizeF size = QSizeF(badge.size()) * kRatedScale;
    m_rated->setPicture(badge, ratedName);
    m_rated->setGeometry({kRatedCentreX - size.width() / 2, 40, size.width(), size.height()});

    // The strip of the title shown (the panel is dark, so the white one).
    const QString starsName = CoverComposer::StarsImageName(t.Stars, false);
    // An empty stars name clears the strip instead of showing a stale one from another title.
    if (starsName.isEmpty())
        m_stars->clearPicture();
    else
        m_stars->setPicture(host().images().image(starsName), starsName);

    if (CoverComposer *covers = composer()) {
        // Each cover picture is named after the title ID and its side, so front and back have
        // different names.
        m_frontCover->setPicture(covers->CreateCover(t, false), t.ID + u" front"_qs);
        m_backCover->setPicture(covers->CreateCover(t, true), t.ID + u" back"_qs);
    }
    m_frontCover->setOpacity(1);
    m_backCover->setOpacity(1);

    // Play is highlighted in white; the trailer column is greyed when selected.
    m_play->setColor(c.level == 1 && c.column == ColumnPlay ? kWhite : colors::LightSkyBlue);
    m_trailer->setColor(c.level == 1 && c.column == ColumnTrailer ? kGrey : colors::LightSkyBlue);
    // The enlarged cover shows whenever the cursor rests on a cover column, not only after Enter.
    if (c.level == 1 && (c.column == ColumnBackCover || c.column == ColumnFrontCover))
        showZoom(t, c.column == ColumnBackCover);
    m_details->show();
}

bool FanArtView::showZoom(const tTitle &t, bool back)
{
    const QString file = ZoomFile(t, back, host().settings().LocalArt, host().cachePath());
    if (file.isEmpty())
        return false;
    // For a 1000 × 1500 file and a screen height of 1080, the picture is decoded at 720 × 1080 and
    // placed with its left edge at kWidth / 2 − 360.
    QImageReader reader(file);
    const QSize size = reader.size();
    // Decoded at the size it is shown: full screen height, aspect kept.
    if (size.isValid() && size.height() > 0)
        reader.setScaledSize(QSize(qMax(1, size.width() * Scene::kHeight / size.height()), Scene::kHeight));
    const QImage picture = reader.read();
    // If the file cannot be decoded, nothing changes and false is returned.
    if (picture.isNull() || picture.height() <= 0)
        return false;
    // The width is taken from the decoded picture, so the aspect ratio holds even when the reader
    // ignored the scaled size.
    const qreal width = qreal(picture.width()) * Scene::kHeight / picture.height();
    m_coverZoom->setPicture(picture, file);
    m_coverZoom->setGeometry({Scene::kWidth / 2.0 - width / 2, 0, width, qreal(Scene::kHeight)});
    m_coverZoom->show();
    // The bar is hidden so it does not draw over the cover.
    m_menuBar->hide();
    return true;
}

void FanArtView::showSynopsis(const tTitle &t)
{
    const qint32 level = cursor().level;
    m_description->setText(t.Description);
    m_description->setColor(level >= 1 ? kWhite : colors::LightSkyBlue);
    // Levels 0 and 1 show the top. Each further level lifts the text by kSynopsisStep; for
    // example, level 3 puts it at −2 × kSynopsisStep.
    m_synopsis->setPos(0, level <= 1 ? 0 : kSynopsisStep * (1 - level));
    m_synopsisParent->show();
}

void FanArtView::buildRows(const tTitle &t)
{
    // All rows are rebuilt from scratch, which also drops the selection, because FreeHeadshots
    // clears it.
    FreeHeadshots();
    const QFont nameFont = fonts::Make(kVerdana, 32);
    const QFont roleFont = calibriLight(28);
    // Row i has its name at y = kRowHeight × i + 80 and its role 40 below. Actors sit at x 160 and
    // crew at x 900, under their headers.
    auto addRow = [&](const Row &row, qreal x, int i) {
        Headshot h;
        // Not named on the surface: there may be hundreds, and they live
        // only as long as the title is shown.
        h.Name = new LabelElement(u"FanArt_CastCrew_Label_Name"_qs, {x, qreal(kRowHeight * i + 80), 0, 0}, m_castCrew);
        h.Role = new LabelElement(u"FanArt_CastCrew_Label_Role"_qs, {x, qreal(kRowHeight * i + 120), 0, 0}, m_castCrew);
        h.Name->setAutoSize(true);
        h.Role->setAutoSize(true);
        h.Name->setFont(nameFont);
        h.Role->setFont(roleFont);
        h.Name->setColor(colors::LightSkyBlue);
        h.Role->setColor(colors::LightSkyBlue);
        h.Name->setText(row.name);
        h.Role->setText(row.role);
        return h;
    };
    const QList<Row> actors = ActorRows(t);
    m_actorRows.reserve(actors.size());
    for (int i = 0; i < actors.size(); ++i)
        m_actorRows.append(addRow(actors.at(i), 160, i));
    const QList<Row> crew = CrewRows(t);
    m_crewRows.reserve(crew.size());
    for (int i = 0; i < crew.size(); ++i)
        m_crewRows.append(addRow(crew.at(i), 900, i));
    // Records which title and which lists the rows were built from; showCastCrew compares this
    // before reusing them.
    m_rowsOf = {browser().FanArtTitle, t.Actors, t.Crew};
}

void FanArtView::showCastCrew(const tTitle &t)
{
    const Cursor c = cursor();
    // The rows are rebuilt only when the title or its actor or crew lists differ from those they
    // were built from, so moving the cursor reuses them.
    if (!(m_rowsOf == RowsOf{browser().FanArtTitle, t.Actors, t.Crew}))
        buildRows(t);

    // The previous selection is set back to the normal colour before a new row is picked.
    if (m_selectedRow.Name) {
        m_selectedRow.Name->setColor(colors::LightSkyBlue);
        m_selectedRow.Role->setColor(colors::LightSkyBlue);
    }
    m_selectedRow = {};
    const QList<Headshot> &column = c.column == 0 ? m_actorRows : m_crewRows;
    // Level L selects row L − 1 of the cursor's column. Level 0 or a level past the column's end
    // selects nothing.
    if (c.level >= 1 && c.level <= column.size()) {
        m_selectedRow = column.at(c.level - 1);
        m_selectedRow.Name->setColor(kWhite);
        m_selectedRow.Role->setColor(kWhite);
    }
    // The height counts actor rows only.
    m_castCrew->setSize({m_castCrew->size().width(), qreal(kRowHeight * m_actorRows.size())});
    // Level L places the rows at kRowHeight × (1 − L), so levels 0 and 1 show the top. For
    // example, level 4 lifts them by three rows.
    m_castCrew->setPos(0, c.level == 0 ? 0 : kRowHeight - kRowHeight * c.level);
    m_castCrewParent->show();
}

void FanArtView::showExtras(const tTitle &t)
{
    const qint32 level = cursor().level;
    m_extrasText->setText(t.ExtraFeatures);
    m_extrasText->setColor(level >= 1 ? kWhite : colors::LightSkyBlue);
    // The text does not scroll; level 1 shows its top, level 2 its middle and any deeper level its
    // bottom.
    const Qt::Alignment vertical = level <= 1 ? Qt::AlignTop : level == 2 ? Qt::AlignVCenter : Qt::AlignBottom;
    m_extrasText->setAlignment(Qt::AlignLeft | vertical);
    m_extras->show();
}

void FanArtView::showActions(const tTitle &t)
{
    const qint32 level = cursor().level;
    // The label texts follow the title's current flags, so after toggleMarker's redraw they offer
    // the opposite action.
    m_setWatched->setText(t.WatchedCVB ? u"Mark as Not Watched"_qs : u"Mark as Watched"_qs);
    m_setWatchList->setText(t.WatchList ? u"Remove from WatchList"_qs : u"Add to WatchList"_qs);
    m_setWatched->setColor(level == 1 ? kWhite : colors::LightSkyBlue);
    m_setWatchList->setColor(level == 2 ? kWhite : colors::LightSkyBlue);
    m_setBackground->setColor(level == 3 ? kWhite : colors::LightSkyBlue);
    m_actions->show();
}

// ---------------------------------------------------------------- title grids

void FanArtView::openPersonGrid()
{
    // Nothing opens without a selected row.
    if (SelectedPerson().isEmpty())
        return;
    // The grid covers the view; the panel comes back with the next ShowFanArt.
    HidePanel();
    emit personGridRequested(SelectedPerson());
}

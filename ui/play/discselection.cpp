/*
 * Builds and drives the disc selection box for one title. Open() stores the callback and screen
 * mode, then ShowSelectDisc() builds a label per disc on its first call and otherwise only
 * recolours and scrolls. The disc labels sit in a column inside a clipping window inside the box,
 * so moving the column's y scrolls the list. Up and Down change SelectedDisc between 0 and the
 * disc count ("Cancel"). Enter or Backspace calls close(), which puts the saved mode back before
 * running the callback.
 */
#include "ui/play/discselection.h"

#include "app/collection.h"
#include "ui/elements.h"
#include "ui/keydispatcher.h"
#include "ui/scene.h"

#include <QJsonArray>

#include <algorithm>

namespace {
const QColor kBox(0x08, 0x12, 0x24, 235);
// The box's top in the scene; open() keeps it and centres only horizontally.
constexpr qreal kBoxY = 170;
// Top of the clipping window inside the box, below the header.
constexpr qreal kClipY = 70;
constexpr int kFadeMs = 200; // ten steps of a tenth, 20 ms apart
} // namespace

namespace discselection {

// Example: 3 discs whose widest name is 320 give 400 + 50 = 450 by 50 * 3 + 157 = 307; 20 discs
// count as 14 rows, so 857 high.
QSizeF BoxSize(int discs, qreal widest)
{
    const int rows = std::min(discs, kMaxRows);
    return {std::max<qreal>(widest, kMinTextWidth) + 50, qreal(kRowHeight * rows + 157)};
}

qreal ColumnY(int selected, int discs)
{
    // "Cancel" scrolls like the last disc.
    const int s = selected >= discs ? discs - 1 : selected;
    if (s < kMaxRows)
        return 0;
    // Puts row s at 650, the 14th visible row. Example: 20 discs, s = 14 gives -50; "Cancel" (s =
    // 19) gives -300.
    return 650 - kRowHeight * s;
}

} // namespace discselection

DiscSelection::DiscSelection(ScreenHost &host) : ScreenComponent(host)
{
    Scene &scene = host.scene();
    // Placeholder geometry; open() sizes and centres the box for each title.
    m_box = scene.addImage(u"ImageSelectDiscBackground"_qs, {610, kBoxY, 700, 207});
    m_box->setBackground(kBox);
    // The box and the clipping window both clip their children, so rows moved above or below the
    // window stay hidden.
    m_box->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    m_box->hide();

    QFont headerFont = fonts::Make(QString::fromUtf16(fonts::Arial), 40);
    headerFont.setUnderline(true);
    m_header = scene.addLabel(u"SelectDisc_Label_Header"_qs, {0, 10, 700, 60}, m_box);
    m_header->setFont(headerFont);
    m_header->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_header->setColor(colors::LightSkyBlue);
    m_header->setText(u"Select Disc to Play"_qs);

    m_clip = scene.addImage(u"SelectDisc_Image_ClipWindow"_qs, {0, kClipY, 700, 50});
    m_clip->setParentItem(m_box);
    m_clip->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    m_column = scene.addImage(u"SelectDisc_Image_DiscLabels"_qs, {0, 0, 700, 50}, m_clip);

    m_cancel = scene.addLabel(u"SelectDisc_Label_Cancel"_qs, {0, 140, 700, 60}, m_box);
    m_cancel->setFont(fonts::Make(QString::fromUtf16(fonts::Arial), 40, true));
    m_cancel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_cancel->setColor(colors::LightSkyBlue);
    m_cancel->setText(u"Cancel"_qs);
}

DiscSelection::~DiscSelection() = default;

void DiscSelection::registerKeys(KeyDispatcher &dispatcher)
{
    ModeKeys k;
    k.Up = [this] { up(); };
    k.Down = [this] { down(); };
    // Enter on the entry after the last disc is "Cancel" and reports -1.
    k.Enter = [this] { close(SelectedDisc >= m_discLabels.size()); };
    k.Backspace = [this] { close(true); };
    dispatcher.setMode(smSelectDisc, k);
}

void DiscSelection::dumpState(QJsonObject &state) const
{
    state.insert(u"SelectedDisc"_qs, SelectedDisc);
    QJsonArray discs;
    for (const LabelElement *l : m_discLabels)
        discs.append(l->text());
    state.insert(u"SelectDiscNames"_qs, discs);
}

bool DiscSelection::isOpen() const
{
    return m_shown;
}

void DiscSelection::Open(qint32 titleIndex, std::function<void(qint32)> done)
{
    m_done = std::move(done);
    m_savedMode = browser().ScreenMode;
    browser().ScreenMode = smSelectDisc;
    SelectedDisc = 0;
    ShowSelectDisc(titleIndex);
}

void DiscSelection::ShowSelectDisc(qint32 titleIndex)
{
    if (!m_shown)
        open(titleIndex);
    highlight();
}

void DiscSelection::open(qint32 titleIndex)
{
    Scene &scene = host().scene();
    // Labels from an earlier opening go before the new title's are built.
    for (LabelElement *l : std::as_const(m_discLabels))
        scene.removeElement(l);
    m_discLabels.clear();
    m_title = titleIndex;
    m_shown = true;

    const tTitles &titles = host().collection().titles();
    // An index outside the collection gives no discs: a 450 by 157 box holding only the header and
    // "Cancel".
    const QList<tDiscInfo> discs =
        titleIndex >= 0 && titleIndex < titles.Title.size() ? titles.Title.at(titleIndex).DiscInfo : QList<tDiscInfo>();
    const QFont font = fonts::Make(QString::fromUtf16(fonts::Arial), 32);
    qreal widest = 0;
    for (qsizetype i = 0; i < discs.size(); ++i) {
        LabelElement *l = scene.addLabel(u"SelectDisc_Label_Disc%1"_qs.arg(i),
                                         {20, qreal(discselection::kRowHeight * i), 0, 47}, m_column);
        l->setFont(font);
        l->setColor(colors::LightSkyBlue);
        // Auto-sizing makes textWidth() the real width of the name, which sets the box's width.
        l->setAutoSize(true);
        l->setText(discs.at(i).Name);
        widest = std::max(widest, l->textWidth());
        m_discLabels << l;
    }
    const int rows = std::min<int>(int(discs.size()), discselection::kMaxRows);
    const QSizeF size = discselection::BoxSize(int(discs.size()), widest);
    const qreal textWidth = size.width() - 50;
    // Centred on a 1920-wide scene: a 450-wide box starts at x 735.
    m_box->setGeometry({(1920 - size.width()) / 2, kBoxY, size.width(), size.height()});
    m_header->setSize({size.width(), m_header->size().height()});
    m_cancel->setGeometry({0, size.height() - 67, size.width(), m_cancel->size().height()});
    m_clip->setGeometry({0, kClipY, textWidth + 40, qreal(discselection::kRowHeight * rows)});
    m_column->setGeometry({0, 0, textWidth + 40, qreal(discselection::kRowHeight * discs.size())});

    // Starts transparent so the fade runs from 0 to 1 on each opening.
    m_box->setOpacity(0);
    m_box->show();
    m_box->fadeTo(1.0, kFadeMs);
}

void DiscSelection::highlight()
{
    const qsizetype n = m_discLabels.size();
    for (qsizetype i = 0; i < n; ++i)
        m_discLabels.at(i)->setColor(i == SelectedDisc ? QColor(Qt::white) : colors::LightSkyBlue);
    m_cancel->setColor(SelectedDisc == n ? QColor(Qt::white) : colors::LightSkyBlue);
    m_column->setPos(0, discselection::ColumnY(SelectedDisc, int(n)));
}

void DiscSelection::up()
{
    if (SelectedDisc > 0) {
        --SelectedDisc;
        ShowSelectDisc(m_title);
    }
}

void DiscSelection::down()
{
    // Allows one step past the last disc, onto "Cancel".
    if (SelectedDisc < m_discLabels.size()) {
        ++SelectedDisc;
        ShowSelectDisc(m_title);
    }
}

void DiscSelection::close(bool cancelled)
{
    if (cancelled)
        SelectedDisc = -1;
    m_box->hide();
    m_shown = false;
    browser().ScreenMode = m_savedMode;
    // m_done is emptied before the call, so a later close() calls nothing, and a callback that
    // calls Open() again keeps its new callback.
    if (auto done = std::exchange(m_done, {}))
        done(SelectedDisc);
}

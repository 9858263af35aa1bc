/*
 * Builds a hidden search band on the scene with eight captioned entries, six of which carry a
 * QLineEdit inside a proxy widget. In mode smSearch the dispatcher moves the cursor through the
 * four cursor rules, and Choose either opens a box (mode smSearchEdit) or ends the search and
 * emits sortRequested. While a box is open, the window's event filter passes a copy of each key
 * press to the box. On each key release it copies the box's text into the filter's matching search
 * field and emits sortRequested. Enter is caught by the field filter that Choose installs, which
 * calls EndEdit; m_openBox is -1 whenever no box is open.
 */
#include "ui/search.h"

#include "ui/keydispatcher.h"
#include "ui/remotekeys.h"
#include "ui/scene.h"
#include "model/viewlist.h"

#include <QApplication>
#include <QGraphicsProxyWidget>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

const QString kVerdana = QString::fromUtf16(fonts::Verdana);
// Above the main screen's elements, which stack in the order they were added.
constexpr qreal kSearchZ = 100000;

// One entry: its label's name, caption and position, and for the first six the box's name and x.
// The box shares the label's y, placed 2 pixels higher.
struct SearchEntry {
    const char16_t *label;
    const char16_t *caption;
    qreal labelX, y;
    const char16_t *box; // nullptr for the two ending entries
    qreal boxX;
};
// Array order is the cursor numbering: 0 to 2 form the left column, 3 to 5 the middle and 6 to 7
// the right. For the first six, the index is also the box index used by SearchText.
constexpr SearchEntry kEntries[8] = {
    {u"Search_Label_Name", u"Title Name Contains:", 35, 56, u"Search_Edit_Name", 294},
    {u"Search_Label_Desc", u"Synopsis Contains:", 58, 88, u"Search_Edit_Desc", 294},
    {u"Search_Label_Actors", u"Actor Name Contains:", 24, 120, u"Search_Edit_Actors", 294},
    {u"Search_Label_Directors", u"Director Name Contains:", 750, 56, u"Search_Edit_Directors", 1050},
    {u"Search_Label_Writers", u"Writer Name Contains:", 771, 88, u"Search_Edit_Writers", 1050},
    {u"Search_Label_Producers", u"Producer Name Contains:", 739, 120, u"Search_Edit_Producers", 1050},
    // Labels here draw their text as it is: the ampersand is written once.
    {u"Search_Label_Exit", u"Exit Search & Clear Search Values", 1475, 88, nullptr, 0},
    {u"Search_Label_Browse", u"Browse Results", 1475, 120, nullptr, 0},
};

// Labels start at zero size and grow to their text through auto-size. The light sky blue here is
// the same unselected colour that ShowSearch uses.
LabelElement *bandLabel(Scene &scene, const QString &name, const QString &text, qreal x, qreal y, Element *parent)
{
    LabelElement *l = scene.addLabel(name, {x, y, 0, 0}, parent);
    l->setFont(fonts::Make(kVerdana, 24));
    l->setColor(colors::LightSkyBlue);
    l->setAutoSize(true);
    l->setText(text);
    return l;
}

} // namespace

// Up and Down walk the eight entries as one list clamped to 0..7, so Down from 2 goes on to 3, the
// top of the middle column.
int SearchCursorUp(int cursor) { return cursor > 0 ? cursor - 1 : cursor; }
int SearchCursorDown(int cursor) { return cursor < 7 ? cursor + 1 : cursor; }

// Right-column entries map to the middle entries on the same row (6 to 4, 7 to 5, both at y 88 and
// 120). Middle entries go to the left column, and the left column stays.
int SearchCursorLeft(int cursor)
{
    if (cursor == 6 || cursor == 7)
        return cursor - 2;
    if (cursor >= 3 && cursor <= 5)
        return cursor - 3;
    return cursor;
}

// Every middle entry goes to 7 (Browse Results). For example, 4 moves to 7, not 6.
int SearchCursorRight(int cursor)
{
    if (cursor >= 0 && cursor <= 2)
        return cursor + 3;
    if (cursor >= 3 && cursor <= 5)
        return 7;
    return cursor;
}

// Any value other than 0 to 4, including negatives, 6 and 7, yields SearchProducers, so callers
// must pass only 0 to 5.
QString &SearchText(ViewFilter &filter, int box)
{
    switch (box) {
    case 0: return filter.SearchName;
    case 1: return filter.SearchDesc;
    case 2: return filter.SearchActors;
    case 3: return filter.SearchDirectors;
    case 4: return filter.SearchWriters;
    default: return filter.SearchProducers;
    }
}

// Not a child of the window: the window's list of screens owns it.
SearchOverlay::SearchOverlay(ScreenHost &host)
    : ScreenComponent(host), m_window(host.window())
{
    Scene &scene = host.scene();
    // The label and box children are parented to the band, so showing or hiding the band shows or
    // hides them all at once.
    ImageElement *band = scene.addImage(u"ImageSearchBackground"_qs, {0, 0, 1920, 160});
    m_band = band;
    band->setBackground(QColor(0x08, 0x12, 0x24, 235));
    band->setZValue(kSearchZ);
    band->hide();

    LabelElement *header = scene.addLabel(u"Search_Label_Header"_qs, {0, 12, 1920, 32}, band);
    header->setFont(fonts::Make(kVerdana, 24));
    header->setColor(colors::GhostWhite);
    header->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    header->setText(u"Real-Time Search  -  do not use wildcards; separate several terms of one box with commas "
                    "(for example: Tom Hanks, Meg Ryan)"_qs);
    bandLabel(scene, u"Search_Label_Tip"_qs, u"Tip: Enter/OK to escape text box"_qs, 1475, 44, band)
        ->setColor(colors::GhostWhite);

    // All eight entries get a label; holders and boxes exist only for indices 0 to 5, so those
    // arrays line up with the entries.
    for (int i = 0; i < 8; ++i) {
        const SearchEntry &e = kEntries[i];
        m_entries[i] = bandLabel(scene, QString::fromUtf16(e.label), QString::fromUtf16(e.caption), e.labelX, e.y, band);
        if (!e.box)
            continue;
        ImageElement *holder = scene.addImage(QString::fromUtf16(e.box), {e.boxX, e.y - 2, 365, 32}, band);
        holder->hide();
        m_holders[i] = holder;
        auto *edit = new QLineEdit;
        edit->setObjectName(QString::fromUtf16(e.box));
        edit->setFrame(false);
        edit->setFont(fonts::Make(kVerdana, 22));
        edit->setStyleSheet(u"QLineEdit { background: #F8F8FF; color: #000000; border: 2px solid #87CEFA; }"_qs);
        edit->resize(365, 32);
        // The proxy is a child of the holder, so hiding the holder also hides the edit field.
        auto *proxy = new QGraphicsProxyWidget(holder);
        proxy->setWidget(edit);
        proxy->setGeometry({0, 0, 365, 32});
        m_boxes[i] = edit;
    }
    // Key events for the window reach eventFilter first; the destructor removes the filter again.
    m_window->installEventFilter(this);
}

SearchOverlay::~SearchOverlay()
{
    m_window->removeEventFilter(this);
}

void SearchOverlay::registerKeys(KeyDispatcher &dispatcher)
{
    // Moves the cursor and redraws; a refused move changes nothing.
    auto move = [this](int (*rule)(int)) {
        return [this, rule] {
            const int next = rule(SearchCursor);
            if (next == SearchCursor)
                return;
            SearchCursor = next;
            ShowSearch();
        };
    };
    ModeKeys k;
    k.Up = move(SearchCursorUp);
    k.Down = move(SearchCursorDown);
    k.Left = move(SearchCursorLeft);
    k.Right = move(SearchCursorRight);
    k.Enter = [this] { Choose(); };
    dispatcher.setMode(smSearch, std::move(k));
    // Typing: the box takes the keys (see eventFilter), the dispatcher only
    // does its common work.
    dispatcher.setMode(smSearchEdit, ModeKeys{});
}

void SearchOverlay::dumpState(QJsonObject &state) const
{
    state[u"SearchCursor"_qs] = SearchCursor;
    QJsonObject texts;
    // A copy, because SearchText needs a non-const filter and this method is const.
    ViewFilter filter = browser().Filter;
    const char16_t *names[6] = {u"SearchName", u"SearchDesc", u"SearchActors", u"SearchDirectors", u"SearchWriters",
                                u"SearchProducers"};
    for (int i = 0; i < 6; ++i)
        texts[QString::fromUtf16(names[i])] = SearchText(filter, i);
    state[u"Search"_qs] = texts;
}

QLineEdit *SearchOverlay::box(int index) const
{
    // Returns nullptr for -1, which is how openBox reports that no box is open.
    return index >= 0 && index < 6 ? m_boxes[index] : nullptr;
}

QLineEdit *SearchOverlay::openBox() const
{
    return box(m_openBox);
}

void SearchOverlay::Open()
{
    browser().ScreenMode = smSearch;
    SearchCursor = 0;
    ShowSearch();
}

void SearchOverlay::ShowSearch()
{
    ViewFilter &filter = browser().Filter;
    for (int i = 0; i < 8; ++i) {
        LabelElement *l = m_entries[i];
        // The cursor entry turns white. Only the six search entries are rewritten, for example
        // Title Name Contains: "Hanks"; the two ending entries keep their constructor captions.
        l->setColor(i == SearchCursor ? QColor(Qt::white) : colors::LightSkyBlue);
        if (i < 6)
            l->setText(QString::fromUtf16(kEntries[i].caption) + u" \""_qs + SearchText(filter, i) + u"\""_qs);
    }
    m_band->show();
}

void SearchOverlay::Choose()
{
    BrowserState &b = browser();
    if (SearchCursor >= 0 && SearchCursor <= 5) {
        b.ScreenMode = smSearchEdit;
        m_openBox = SearchCursor;
        QLineEdit *edit = m_boxes[m_openBox];
        edit->setText(SearchText(b.Filter, m_openBox));
        // Puts the caret after the existing text without selecting it.
        edit->end(false);
        m_holders[m_openBox]->show();
        edit->setFocus();
        // The box sees Enter before the dispatcher and keeps it.
        host().dispatcher().setFieldFilter([this](quint16 &Key, QChar &) {
            if (browser().ScreenMode == smSearchEdit && Key == vk::Return && !screenSaverShowing()) {
                EndEdit();
                Key = 0;
            }
        });
        return;
    }
    // Entry 6 clears all six texts, while entry 7 keeps them. Both return to the icon bar and
    // rebuild the view list.
    if (SearchCursor == 6) {
        for (int i = 0; i < 6; ++i)
            SearchText(b.Filter, i).clear();
    }
    b.ScreenMode = smIconBar;
    hideOverlay();
    emit sortRequested();
}

void SearchOverlay::EndEdit()
{
    // A second call while no box is open does nothing.
    if (m_openBox < 0)
        return;
    m_holders[m_openBox]->hide();
    m_boxes[m_openBox]->clearFocus();
    m_openBox = -1;
    // Removing the field filter lets Enter reach mode 36's Enter handler again.
    host().dispatcher().setFieldFilter({});
    browser().ScreenMode = smSearch;
    ShowSearch();
}

void SearchOverlay::hideOverlay()
{
    for (ImageElement *holder : m_holders)
        holder->hide();
    m_band->hide();
}

bool SearchOverlay::screenSaverShowing() const
{
    return m_screenSaverShowing && m_screenSaverShowing();
}

bool SearchOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // The filter acts only while a box is open in mode 37, and it returns false in every case, so
    // the window still handles each event itself.
    if (watched != m_window || m_openBox < 0 || browser().ScreenMode != smSearchEdit)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The key that ends the screensaver is used up; Enter belongs to the
        // dispatcher's field filter. Either way the form still sees the key.
        if (screenSaverShowing() || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return false;
        // A new event with the same key, modifiers, native codes, text, repeat flag and count is
        // sent to the box, so the box types the key while the original continues on to the window.
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), key->text(), key->isAutoRepeat(), ushort(key->count()));
        QApplication::sendEvent(m_boxes[m_openBox], &copy);
        return false;
    }
    if (event->type() == QEvent::KeyRelease) {
        // The box's whole text replaces the search field on every release, including releases of
        // arrows and modifiers, and each one triggers a rebuild.
        QString &text = SearchText(browser().Filter, m_openBox);
        text = m_boxes[m_openBox]->text();
        // Mode 37 is kept: the carousel follows while the user types on.
        emit sortRequested();
        return false;
    }
    return false;
}

/*
 * Shows the program's HTML help pages in a panel driven by remote keys. The free functions hold
 * the rules without a window: how a link resolves, where the links and anchors of a laid-out
 * QTextDocument sit, and how scrolling and link stepping are clamped. HelpViewer applies them.
 * Open resets the state and loads the first page. load parses a page and collects its links. The
 * key handlers change m_scroll, m_link and m_history and then call redraw, which paints the
 * visible strip of the document into an image. Following a link to another page or anchor pushes a
 * Visit that Backspace pops. Web links are handed to xdg-open in a separate process, and close
 * runs the callback given to Open.
 */
#include "ui/helpviewer.h"

#include "ui/keydispatcher.h"
#include "ui/messages.h"
#include "ui/remotekeys.h"
#include "ui/scene.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QUrl>
#include <QWidget>

#include <cmath>

#include <unistd.h>

namespace {

const QString kVerdana = QString::fromUtf16(fonts::Verdana);
const QColor kPanelColor(0x0C, 0x1A, 0x30);
const QColor kProblemColor(0xFF, 0xD0, 0x80);
// Above the settings screen and the folder browser, below the screensaver.
constexpr qreal kHelpZ = 97000;
// Panel geometry on the 1920 x 1080 design surface; the page and the labels are children of the
// panel, so their positions are panel coordinates.
constexpr qreal kPanelX = 120;
constexpr qreal kPanelY = 40;
constexpr qreal kPanelWidth = 1680;
constexpr qreal kPanelHeight = 1000;
constexpr qreal kPageX = 48;
constexpr qreal kPageY = 96;
// A highlighted link keeps a line of the text around it in view.
constexpr qreal kLinkMargin = HelpViewer::kLineStep;
// Default font size of the document; it matches the body size in kStyleSheet.
constexpr int kBodyFont = 28;

// The pages carry a style sheet for a desktop browser; in the viewer they
// are drawn with this one, sized to be read across the room on the dark
// panel. The viewer's document never loads the pages' own style sheet.
const QString kStyleSheet = uR"(
body { color: #F8F8FF; font-family: "DejaVu Sans"; font-size: 28px; }
h1 { color: #FFFFFF; font-size: 44px; font-weight: bold; margin-top: 0px; margin-bottom: 14px; }
h2 { color: #87CEFA; font-size: 36px; font-weight: bold; margin-top: 34px; margin-bottom: 12px; }
h3 { color: #FFFFFF; font-size: 30px; font-weight: bold; margin-top: 24px; margin-bottom: 8px; }
p { margin-top: 6px; margin-bottom: 14px; line-height: 125%; }
li { margin-top: 4px; margin-bottom: 4px; line-height: 125%; }
a { color: #87CEFA; text-decoration: underline; }
code, kbd { font-family: "DejaVu Sans Mono"; }
kbd { color: #FFFFFF; background-color: #1E3C63; }
table { margin-top: 8px; margin-bottom: 14px; border-collapse: collapse; }
th { color: #87CEFA; font-weight: normal; text-align: left; padding: 6px 28px 6px 0px; }
td { padding: 6px 28px 6px 0px; vertical-align: top; }
.note { color: #87CEFA; }
.lead { color: #87CEFA; }
)"_qs;

// A help page. Its links to style sheets are for desktop browsers.
class HelpDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    // Returning nothing for style-sheet resources drops the pages' own style-sheet links, so only
    // the default style sheet set in load applies; images and other resources still resolve
    // against the base URL.
    QVariant loadResource(int type, const QUrl &name) override
    {
        if (type == QTextDocument::StyleSheetResource)
            return {};
        return QTextDocument::loadResource(type, name);
    }
};

// The line that holds `position`, in page pixels.
HelpSpan lineAt(QTextDocument &document, int position)
{
    const QTextBlock block = document.findBlock(position);
    const QRectF blockRect = document.documentLayout()->blockBoundingRect(block);
    const QTextLayout *layout = block.layout();
    // line.y() is relative to the block, so it is added to the block's top; with no layout or no
    // valid line, the whole block's span is used.
    const QTextLine line = layout ? layout->lineForTextPosition(position - block.position()) : QTextLine();
    if (!line.isValid())
        return {blockRect.top(), blockRect.bottom()};
    return {blockRect.top() + line.y(), blockRect.top() + line.y() + line.height()};
}

} // namespace

// ---------------------------------------------------------------- rules

HelpLinkTarget ResolveHelpLink(const QString &pagePath, const QString &helpFolder, const QString &href)
{
    // Each early return keeps the kind a HelpLinkTarget starts with and the trimmed link as the
    // address, which the status messages quote.
    HelpLinkTarget target;
    const QString link = href.trimmed();
    target.address = link;
    const QUrl url(link);
    if (link.isEmpty() || !url.isValid())
        return target;
    const QString scheme = url.scheme().toLower();
    // A web address needs a host, so "http:page.html" is not sent to the browser.
    if (scheme == u"http"_qs || scheme == u"https"_qs) {
        if (url.host().isEmpty())
            return target;
        target.kind = HelpLinkTarget::Kind::Outside;
        target.address = url.toString(QUrl::FullyEncoded);
        return target;
    }
    // Schemes other than file, such as mailto, are not opened; relative links have no scheme and
    // go on.
    if (!scheme.isEmpty() && scheme != u"file"_qs)
        return target;

    // Resolved against the page's own file: href "b.html#keys" on /opt/help/guide/a.html gives
    // path /opt/help/guide/b.html and fragment "keys".
    const QUrl resolved = QUrl::fromLocalFile(pagePath).resolved(url);
    const QString path = QDir::cleanPath(resolved.toLocalFile());
    const QString fragment = resolved.fragment(QUrl::FullyDecoded);
    // A link to the page itself ("#keys", or "a.html#keys" from a.html) is an anchor jump without
    // a reload; with no fragment it means the top.
    if (path == QDir::cleanPath(pagePath)) {
        target.kind = HelpLinkTarget::Kind::Anchor;
        target.fragment = fragment;
        target.address.clear();
        return target;
    }
    // Only the pages that ship with the program are shown; a link that
    // climbs out of their folder names some other file.
    target.path = path;
    // The trailing slash keeps /opt/helpother from passing as inside /opt/help. The path is set
    // even on rejection so the message can name it.
    const QString folder = QDir::cleanPath(helpFolder) + u'/';
    if (resolved.toLocalFile().isEmpty() || !path.startsWith(folder))
        return target;
    target.kind = HelpLinkTarget::Kind::Page;
    target.fragment = fragment;
    target.address.clear();
    return target;
}

QList<HelpLink> HelpDocumentLinks(QTextDocument &document)
{
    QList<HelpLink> links;
    // size() forces the layout, so the blocks have the line layouts lineAt needs.
    document.size(); // lays the page out
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            const QString href = format.anchorHref();
            if (!format.isAnchor() || href.isEmpty())
                continue;
            const int start = fragment.position();
            const int end = start + fragment.length();
            // A link whose text changes format (a bold word inside it) comes as several fragments;
            // touching fragments with the same href merge into one link, while two separate links
            // to the same place stay apart because text lies between them.
            if (!links.isEmpty() && links.last().href == href && links.last().end == start) {
                links.last().end = end;
                links.last().text += fragment.text();
            } else {
                links.append({href, fragment.text(), start, end, {}});
            }
        }
    }
    // The text is simplified for the messages; the span runs from the top of the first character's
    // line to the bottom of the last character's line (end is one past it).
    for (HelpLink &link : links) {
        link.text = link.text.simplified();
        link.lines = {lineAt(document, link.start).top, lineAt(document, link.end - 1).bottom};
    }
    return links;
}

// Returns the top of the line holding the first fragment that carries the anchor name, in document
// order; an empty name never matches.
std::optional<qreal> HelpAnchorTop(QTextDocument &document, const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    document.size();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().anchorNames().contains(name))
                return lineAt(document, fragment.position()).top;
        }
    }
    return std::nullopt;
}

// Zero when the page fits: a 1500 px page in a 700 px view scrolls at most 800.
qreal HelpScrollLimit(qreal pageHeight, qreal viewHeight)
{
    return qMax<qreal>(0, pageHeight - viewHeight);
}

qreal HelpScrollBy(qreal scroll, qreal delta, qreal pageHeight, qreal viewHeight)
{
    return qBound<qreal>(0, scroll + delta, HelpScrollLimit(pageHeight, viewHeight));
}

// A span taller than the view with its margins, or above the view, is aligned at its top; one
// below is brought up just enough. With view 700, margin 40, span 1000 to 1040 and scroll 0, the
// result is 1080 - 700 = 380.
qreal HelpScrollToShow(qreal scroll, const HelpSpan &span, qreal margin, qreal pageHeight, qreal viewHeight)
{
    qreal to = scroll;
    if (span.bottom - span.top + 2 * margin > viewHeight || span.top - margin < scroll)
        to = span.top - margin;
    else if (span.bottom + margin > scroll + viewHeight)
        to = span.bottom + margin - viewHeight;
    return qBound<qreal>(0, to, HelpScrollLimit(pageHeight, viewHeight));
}

// Partly visible counts; the comparisons are strict, so a span ending exactly at the view's top is
// out of view.
bool HelpSpanVisible(const HelpSpan &span, qreal scroll, qreal viewHeight)
{
    return span.bottom > scroll && span.top < scroll + viewHeight;
}

// From a visible highlight it steps one link, clamped at both ends, so the last link returns
// itself and moveLink ignores the key. Otherwise it starts from the view: forward takes the first
// link reaching below the view's top, backward the last starting above its bottom. If none
// qualifies, it takes the nearest end; this relies on the links being in document order.
int HelpLinkStep(const QList<HelpSpan> &links, int current, qreal scroll, qreal viewHeight, int step)
{
    const int count = int(links.size());
    if (count == 0)
        return -1;
    if (current >= 0 && current < count && HelpSpanVisible(links.at(current), scroll, viewHeight))
        return qBound(0, current + (step < 0 ? -1 : 1), count - 1);
    if (step >= 0) {
        for (int i = 0; i < count; ++i)
            if (links.at(i).bottom > scroll)
                return i;
        return count - 1;
    }
    for (int i = count - 1; i >= 0; --i)
        if (links.at(i).top < scroll + viewHeight)
            return i;
    return 0;
}

// ---------------------------------------------------------------- the viewer

namespace {

LabelElement *viewerLabel(Scene &scene, const QString &name, const QRectF &geometry, int size, const QColor &color,
                          Element *parent)
{
    LabelElement *l = scene.addLabel(name, geometry, parent);
    l->setFont(fonts::Make(kVerdana, size));
    l->setColor(color);
    return l;
}

} // namespace

HelpViewer::HelpViewer(ScreenHost &host) : ScreenComponent(host)
{
    Scene &scene = host.scene();
    // A light frame around a dark inside, like the folder browser's.
    m_panel = scene.addImage(u"Help_Image_Panel"_qs, {kPanelX, kPanelY, kPanelWidth, kPanelHeight});
    m_panel->setBackground(colors::LightSkyBlue);
    m_panel->setZValue(kHelpZ);
    // Clipping keeps the scrolled page image and the long labels inside the panel.
    m_panel->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
    m_panel->hide();
    // Inset by 2 px on each side, so the light panel background shows as a 2 px frame.
    scene.addImage(u"Help_Image_Inside"_qs, {2, 2, kPanelWidth - 4, kPanelHeight - 4}, m_panel)
        ->setBackground(kPanelColor);

    m_title = viewerLabel(scene, u"Help_Label_Title"_qs, {kPageX, 24, 1240, 52}, 36, Qt::white, m_panel);
    m_position = viewerLabel(scene, u"Help_Label_Position"_qs, {1290, 34, 340, 36}, 24, colors::LightSkyBlue, m_panel);
    m_position->setAlignment(Qt::AlignRight | Qt::AlignTop);
    m_page = scene.addImage(u"Help_Image_Page"_qs, {kPageX, kPageY, kPageWidth, kPageHeight}, m_panel);
    // The track stands right of the page; the thumb is its child, so redraw places the thumb in
    // track coordinates.
    m_scrollTrack = scene.addImage(u"Help_Image_ScrollTrack"_qs, {kPageX + kPageWidth + 16, kPageY, 6, kPageHeight},
                                   m_panel);
    m_scrollTrack->setBackground(QColor(0x87, 0xCE, 0xFA, 0x50));
    m_scrollThumb = scene.addImage(u"Help_Image_ScrollThumb"_qs, {0, 0, 6, kPageHeight}, m_scrollTrack);
    m_scrollThumb->setBackground(Qt::white);
    // Link line, status line (wrapped to two lines) and key hints sit under the page.
    m_linkLine = viewerLabel(scene, u"Help_Label_Link"_qs, {kPageX, 842, 1580, 34}, 24, colors::GhostWhite, m_panel);
    m_statusLine = viewerLabel(scene, u"Help_Label_Status"_qs, {kPageX, 882, 1580, 62}, 24, kProblemColor, m_panel);
    m_statusLine->setWordWrap(true);
    m_keys = viewerLabel(scene, u"Help_Label_Keys"_qs, {kPageX, 952, 1580, 32}, 22, colors::LightSkyBlue, m_panel);
}

HelpViewer::~HelpViewer()
{
    // An opener still running is stopped with the program; a browser it
    // started already runs on its own.
    const QList<QProcess *> openers = findChildren<QProcess *>();
    for (QProcess *process : openers) {
        // Disconnected first so that the finished and error handlers, which touch this viewer, do
        // not run during the kill; each wait is bounded by a second.
        process->disconnect(this);
        process->kill();
        process->waitForFinished(1000);
    }
}

void HelpViewer::registerKeys(KeyDispatcher &dispatcher)
{
    ModeKeys k;
    k.Up = [this] { scrollTo(m_scroll - kLineStep); };
    k.Down = [this] { scrollTo(m_scroll + kLineStep); };
    k.Left = [this] { moveLink(-1); };
    k.Right = [this] { moveLink(+1); };
    k.Enter = [this] { follow(); };
    k.Backspace = [this] { back(); };
    k.Play = [this] { openInBrowser(); };
    // The remote's skip keys go to the ends, its channel and rewind/forward
    // keys a page back or ahead, as in the folder browser.
    k.MediaJump = [this](quint16 key) {
        switch (key) {
        case vk::MediaPrevTrack: scrollTo(0); break;
        case vk::MediaNextTrack: scrollTo(scrollLimit()); break;
        case vk::LBracket:
        case vk::Comma: scrollTo(m_scroll - kPageStep); break;
        default: scrollTo(m_scroll + kPageStep); break;
        }
    };
    // Every page key other than Home, End and PageUp scrolls a page ahead; scrollTo clamps, so
    // going past an end does nothing.
    k.PageKeys = [this](quint16 key) {
        switch (key) {
        case vk::Home: scrollTo(0); break;
        case vk::End: scrollTo(scrollLimit()); break;
        case vk::PageUp: scrollTo(m_scroll - kPageStep); break;
        default: scrollTo(m_scroll + kPageStep); break;
        }
    };
    dispatcher.setMode(smHelpViewer, std::move(k));
}

void HelpViewer::dumpState(QJsonObject &state) const
{
    state[u"HelpOpen"_qs] = isOpen();
    state[u"HelpPage"_qs] = m_path.isEmpty() ? QString() : pageName(m_path);
    state[u"HelpTitle"_qs] = m_title->text();
    state[u"HelpScroll"_qs] = qRound(m_scroll);
    state[u"HelpScrollLimit"_qs] = qRound(scrollLimit());
    state[u"HelpLinks"_qs] = int(m_links.size());
    state[u"HelpLink"_qs] = m_link;
    // m_link is either -1 or a valid index into m_links; each place that replaces m_links resets
    // it.
    state[u"HelpLinkTarget"_qs] = m_link >= 0 ? m_links.at(m_link).href : QString();
    state[u"HelpHistory"_qs] = historySize();
    state[u"HelpStatus"_qs] = m_status;
}

// Every field left from an earlier session is reset, history included, so each Open starts fresh
// with its own close callback. Links may only lead to pages inside the folder of the first page.
void HelpViewer::Open(const QString &page, std::function<void()> closed)
{
    m_closed = std::move(closed);
    m_history.clear();
    m_document.reset();
    m_links.clear();
    m_link = -1;
    m_path.clear();
    m_scroll = 0;
    m_status.clear();
    m_title->setText(u"Cinevue Help"_qs);
    m_helpFolder = page.isEmpty() ? QString() : QFileInfo(page).absolutePath();
    // Routes the keys to the handlers of registerKeys.
    browser().ScreenMode = smHelpViewer;
    m_panel->show();
    // With no page, the panel still opens and explains the problem; a failed load leaves its own
    // message and the default title.
    if (page.isEmpty())
        setStatus(u"The help pages were not found. Cinevue looks for help/index.html beside the program, in "
                  "../share/cinevue/help/ and in ../help/; installing Cinevue again puts them back."_qs,
                  true);
    else if (load(QFileInfo(page).absoluteFilePath()))
        highlightFirstInView();
    redraw();
}

bool HelpViewer::isOpen() const
{
    return m_panel->isShown();
}

qreal HelpViewer::scrollLimit() const
{
    return m_document ? HelpScrollLimit(m_document->size().height(), kPageHeight) : 0;
}

// On failure the current document, links and scroll are kept and only the status changes; follow
// and back rely on this.
bool HelpViewer::load(const QString &path)
{
    QFile file(path);
    if (!file.exists()) {
        setStatus(u"The help page \u201C%1\u201D was not found."_qs.arg(path), true);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        setStatus(u"The help page \u201C%1\u201D could not be read: %2."_qs.arg(path, file.errorString()), true);
        return false;
    }
    auto document = std::make_unique<HelpDocument>();
    document->setDefaultFont(fonts::Make(kVerdana, kBodyFont));
    // The style sheet and the base URL are set before setHtml so they apply while parsing; the
    // width is set after, so the text wraps to the page before the links are measured.
    document->setDefaultStyleSheet(kStyleSheet);
    document->setDocumentMargin(0);
    document->setBaseUrl(QUrl::fromLocalFile(path));
    // The bytes are always read as UTF-8.
    document->setHtml(QString::fromUtf8(file.readAll()));
    document->setTextWidth(kPageWidth);

    m_document = std::move(document);
    m_path = path;
    m_links = HelpDocumentLinks(*m_document);
    m_link = -1;
    m_scroll = 0;
    m_status.clear();
    // The page's <title>, or its file name when it has none.
    const QString title = m_document->metaInformation(QTextDocument::DocumentTitle).trimmed();
    m_title->setText(title.isEmpty() ? QFileInfo(path).fileName() : title);
    return true;
}

// Puts the anchor's line at the top, clamped so the last screen stays full; an anchor that is
// missing leaves the page at the top with a message.
void HelpViewer::showPlace(const QString &fragment)
{
    m_scroll = 0;
    if (!fragment.isEmpty() && m_document) {
        if (const std::optional<qreal> top = HelpAnchorTop(*m_document, fragment))
            m_scroll = HelpScrollBy(*top, 0, m_document->size().height(), kPageHeight);
        else
            setStatus(u"The place \u201C#%1\u201D is not on this page; it is shown from the top."_qs.arg(fragment),
                      true);
    }
    highlightFirstInView();
}

// Only a link wholly inside the view is highlighted; if none is, nothing is.
void HelpViewer::highlightFirstInView()
{
    m_link = -1;
    for (int i = 0; i < m_links.size(); ++i) {
        const HelpSpan &span = m_links.at(i).lines;
        if (span.top >= m_scroll && span.bottom <= m_scroll + kPageHeight) {
            m_link = i;
            return;
        }
    }
}

void HelpViewer::scrollTo(qreal scroll)
{
    if (!m_document)
        return;
    const qreal to = HelpScrollBy(scroll, 0, m_document->size().height(), kPageHeight);
    // Skips the redraw when clamping leaves the scroll as it was, as with Up at the top.
    if (to == m_scroll)
        return;
    m_scroll = to;
    // A highlight scrolled out of sight is dropped: Enter never follows a
    // link the reader cannot see.
    if (m_link >= 0 && !HelpSpanVisible(m_links.at(m_link).lines, m_scroll, kPageHeight))
        m_link = -1;
    redraw();
}

void HelpViewer::moveLink(int step)
{
    if (!m_document)
        return;
    QList<HelpSpan> spans;
    spans.reserve(m_links.size());
    for (const HelpLink &link : std::as_const(m_links))
        spans.append(link.lines);
    // The new highlight is scrolled into view only as far as needed, with a line of margin.
    const int next = HelpLinkStep(spans, m_link, m_scroll, kPageHeight, step);
    if (next < 0 || next == m_link)
        return;
    m_link = next;
    m_scroll = HelpScrollToShow(m_scroll, spans.at(next), kLinkMargin, m_document->size().height(), kPageHeight);
    redraw();
}

void HelpViewer::follow()
{
    if (m_link < 0 || m_link >= m_links.size())
        return;
    // A copy, because load replaces m_links.
    const HelpLink link = m_links.at(m_link);
    const HelpLinkTarget target = ResolveHelpLink(m_path, m_helpFolder, link.href);
    // Taken before anything changes, so Backspace returns to this exact place and highlight.
    const Visit from{m_path, m_scroll, m_link};
    switch (target.kind) {
    case HelpLinkTarget::Kind::Anchor:
        // A jump to a missing place is refused before anything is pushed, so a failing link adds
        // no history step.
        if (!target.fragment.isEmpty() && !HelpAnchorTop(*m_document, target.fragment)) {
            setStatus(u"The link \u201C%1\u201D points to a place that is not on this page."_qs.arg(link.text), true);
            break;
        }
        m_history.append(from);
        m_status.clear();
        showPlace(target.fragment);
        break;
    case HelpLinkTarget::Kind::Page:
        // History is pushed only after the file exists and loads; load itself clears the status.
        if (!QFileInfo(target.path).isFile()) {
            setStatus(u"The link \u201C%1\u201D leads to the help page \u201C%2\u201D, which is not there."_qs.arg(
                          link.text, pageName(target.path)),
                      true);
            break;
        }
        if (!load(target.path))
            break;
        m_history.append(from);
        showPlace(target.fragment);
        break;
    case HelpLinkTarget::Kind::Outside:
        // A web link changes nothing in the viewer, so no history step is pushed.
        startBrowser(target.address);
        break;
    case HelpLinkTarget::Kind::Unsupported:
        if (!target.path.isEmpty())
            setStatus(u"The link \u201C%1\u201D leads outside the help pages (%2) and is not opened."_qs.arg(
                          link.text, target.path),
                      true);
        else
            setStatus(u"The link \u201C%1\u201D (%2) cannot be opened here: only help pages and web addresses "
                      "(http, https) can."_qs.arg(link.text, target.address),
                      true);
        break;
    }
    redraw();
}

void HelpViewer::back()
{
    // Backspace with no history closes the viewer.
    if (m_history.isEmpty()) {
        close();
        return;
    }
    const Visit visit = m_history.takeLast();
    m_status.clear();
    // The visit is already popped; if its page no longer loads, the current page stays with load's
    // message.
    if (visit.path != m_path && !load(visit.path)) {
        redraw();
        return;
    }
    // Clamped again, since the page may lay out differently now; the link is kept only if the page
    // still has that many.
    m_scroll = HelpScrollBy(visit.scroll, 0, m_document ? m_document->size().height() : 0, kPageHeight);
    m_link = visit.link < m_links.size() ? visit.link : -1;
    redraw();
}

void HelpViewer::close()
{
    m_panel->hide();
    m_history.clear();
    m_document.reset();
    m_links.clear();
    m_link = -1;
    m_path.clear();
    m_scroll = 0;
    // The callback is taken out and cleared before it runs, so a callback that opens the viewer
    // again keeps its new callback.
    const auto closed = std::move(m_closed);
    m_closed = {};
    if (closed)
        closed();
}

void HelpViewer::openInBrowser()
{
    // A highlighted web link wins; any other highlight opens the current page file instead.
    if (m_link >= 0) {
        const HelpLinkTarget target = ResolveHelpLink(m_path, m_helpFolder, m_links.at(m_link).href);
        if (target.kind == HelpLinkTarget::Kind::Outside) {
            startBrowser(target.address);
            redraw();
            return;
        }
    }
    if (m_path.isEmpty())
        setStatus(u"There is no help page to open in the web browser."_qs, true);
    else
        startBrowser(m_path);
    redraw();
}

void HelpViewer::startBrowser(const QString &address)
{
    // Looked up on PATH; a missing tool is reported without starting anything.
    const QString program = QStandardPaths::findExecutable(u"xdg-open"_qs);
    if (program.isEmpty()) {
        browserFailed(address, u"xdg-open was not found (it comes with the package xdg-utils)"_qs);
        return;
    }
    // The finished handler replaces this text only while it still starts with "Opening ", so a
    // newer message is never overwritten.
    setStatus(u"Opening %1 in the web browser\u2026"_qs.arg(address), false);
    auto *process = new QProcess(this);
    process->setProgram(program);
    process->setArguments({address});
    process->setStandardOutputFile(QProcess::nullDevice());
    // Its own session, as the players get: the browser neither shares our
    // terminal's signals nor ends with us.
    process->setChildProcessModifier([] { ::setsid(); });
    ++m_openers;
    // m_openers is decremented once per process: here for a failed start, which emits no
    // finished(), otherwise in the finished handler.
    connect(process, &QProcess::errorOccurred, this, [this, process, address](QProcess::ProcessError error) {
        // A crash also ends in finished(); only a failed start ends here.
        if (error != QProcess::FailedToStart)
            return;
        --m_openers;
        browserFailed(address, u"xdg-open could not be started (%1)"_qs.arg(process->errorString()));
        process->deleteLater();
    });
    connect(process, &QProcess::finished, this, [this, process, address](int code, QProcess::ExitStatus status) {
        --m_openers;
        process->deleteLater();
        if (status == QProcess::NormalExit && code == 0) {
            if (isOpen() && m_status.startsWith(u"Opening "_qs)) {
                setStatus(u"%1 was handed to the web browser."_qs.arg(address), false);
                redraw();
            }
            return;
        }
        QString reason = status == QProcess::CrashExit ? u"xdg-open stopped unexpectedly"_qs
                                                       : u"xdg-open ended with exit code %1"_qs.arg(code);
        // Only the first line of the tool's error output, cut to 200 characters, goes into the
        // message.
        const QString said = QString::fromLocal8Bit(process->readAllStandardError()).trimmed().section(u'\n', 0, 0);
        if (!said.isEmpty())
            reason += u": "_qs + said.left(200);
        browserFailed(address, reason);
    });
    process->start();
}

void HelpViewer::browserFailed(const QString &address, const QString &reason)
{
    const QString text = u"The web browser could not be opened for %1: %2."_qs.arg(address, reason);
    // Once the viewer is closed its message line is not seen; a box is.
    if (!isOpen()) {
        messages::ShowError(text, host().window());
        return;
    }
    setStatus(text, true);
    redraw();
}

// The colour tells problems from plain information; redraw shows the text from m_status again.
void HelpViewer::setStatus(const QString &text, bool problem)
{
    m_status = text;
    m_statusLine->setColor(problem ? kProblemColor : colors::LightSkyBlue);
    m_statusLine->setText(text);
}

// The path relative to the help folder (/opt/help/guide/keys.html gives guide/keys.html); outside
// it, just the file name.
QString HelpViewer::pageName(const QString &path) const
{
    if (!m_helpFolder.isEmpty() && path.startsWith(m_helpFolder + u'/'))
        return path.mid(m_helpFolder.size() + 1);
    return QFileInfo(path).fileName();
}

void HelpViewer::redraw()
{
    redrawPage();

    const qreal limit = scrollLimit();
    if (!m_document || limit <= 0) {
        m_position->setText(QString());
        m_scrollTrack->hide();
    } else {
        m_position->setText(m_scroll <= 0       ? u"Top"_qs
                            : m_scroll >= limit ? u"End"_qs
                                                : u"%1 %"_qs.arg(qRound(100 * m_scroll / limit)));
        const qreal height = m_document->size().height();
        // The thumb is as large a share of the track as the view is of the page, at least 40 px: a
        // 700 px view of a 2800 px page gives 175. At the scroll limit its bottom meets the
        // track's bottom.
        const qreal thumb = qMax<qreal>(40, kPageHeight * kPageHeight / height);
        m_scrollThumb->setGeometry({0, (kPageHeight - thumb) * m_scroll / limit, 6, thumb});
        m_scrollTrack->show();
    }

    QString linkText;
    bool outside = false;
    if (m_link >= 0) {
        const HelpLink &link = m_links.at(m_link);
        const HelpLinkTarget target = ResolveHelpLink(m_path, m_helpFolder, link.href);
        switch (target.kind) {
        case HelpLinkTarget::Kind::Anchor:
            linkText = u"\u2192 further down or up on this page"_qs;
            break;
        case HelpLinkTarget::Kind::Page:
            linkText = u"\u2192 the help page %1"_qs.arg(
                pageName(target.path) + (target.fragment.isEmpty() ? QString() : u'#' + target.fragment));
            break;
        case HelpLinkTarget::Kind::Outside:
            outside = true;
            linkText = u"\u2192 %1  (a web address: OK opens it in the web browser)"_qs.arg(target.address);
            break;
        case HelpLinkTarget::Kind::Unsupported:
            linkText = u"\u2192 %1  (cannot be opened here)"_qs.arg(link.href);
            break;
        }
    } else if (!m_links.isEmpty()) {
        linkText = u"\u2190 \u2192 highlight a link"_qs;
    }
    m_linkLine->setText(linkText);
    m_statusLine->setText(m_status);

    // The key hints list only the keys that do something in the current state.
    QStringList keys{u"\u2191 \u2193 scroll"_qs};
    if (!m_links.isEmpty())
        keys << u"\u2190 \u2192 links"_qs << u"OK follow the link"_qs;
    keys << (m_history.isEmpty() ? u"BACK close"_qs : u"BACK previous page"_qs);
    if (outside)
        keys << u"PLAY: open the link in the web browser"_qs;
    else if (!m_path.isEmpty())
        keys << u"PLAY: open this page in the web browser"_qs;
    m_keys->setText(keys.join(u"   \u2022   "_qs));
}

void HelpViewer::redrawPage()
{
    // Drawn at the pixels the page covers on the screen, so that the text
    // stays sharp on a screen larger than the design surface.
    QWidget *window = host().window();
    // The render scale is the window's physical height over the design height, kept from 1 to 3: a
    // 2160 px tall window paints at 2.
    const qreal scale = qBound<qreal>(1, window ? window->height() * window->devicePixelRatioF() / Scene::kHeight : 1, 3);
    QImage picture(QSize(int(std::ceil(kPageWidth * scale)), int(std::ceil(kPageHeight * scale))),
                   QImage::Format_ARGB32_Premultiplied);
    picture.fill(kPanelColor);
    if (m_document) {
        QPainter painter(&picture);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        // The painter is scaled so that document coordinates stay in design pixels. The translate
        // and the clip paint only the visible strip.
        painter.scale(scale, scale);
        painter.translate(0, -m_scroll);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, m_scroll, kPageWidth, kPageHeight);
        context.palette.setColor(QPalette::Text, colors::GhostWhite);
        // The highlight is drawn as a selection over the link's characters, so the layout does not
        // change.
        if (m_link >= 0) {
            // The highlight: the link's text dark on white.
            const HelpLink &link = m_links.at(m_link);
            QAbstractTextDocumentLayout::Selection selection;
            selection.cursor = QTextCursor(m_document.get());
            selection.cursor.setPosition(link.start);
            selection.cursor.setPosition(link.end, QTextCursor::KeepAnchor);
            selection.format.setBackground(Qt::white);
            selection.format.setForeground(kPanelColor);
            context.selections.append(selection);
        }
        m_document->documentLayout()->draw(&painter, context);
    }
    // With no document, a blank page in the panel colour is shown.
    m_page->setPicture(picture, m_path.isEmpty() ? QString() : pageName(m_path));
}

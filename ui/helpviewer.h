#pragma once
// The help pages inside Cinevue. "Online Help" used to hand the page that
// ships with the program to the desktop's web browser, and a TV PC usually
// has none: nothing happened and nobody said why. The viewer shows the
// bundled pages itself, drawn for the sofa, and is driven like every other
// screen: the arrows scroll and move between the links, Enter follows a link
// to another page (or a place on the same one), Backspace goes back and, on
// the first page, closes the viewer.
//
// A link to a web address is never followed inside: Enter on it, or Play on
// any page, hands it to xdg-open, started without a shell and watched without
// blocking the screen; when xdg-open is missing, cannot start or fails, the
// viewer says so and names the address.

#include "ui/screen.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ImageElement;
class LabelElement;
class QTextDocument;

// ---------------------------------------------------------------- rules

// Where a link of a help page leads.
struct HelpLinkTarget {
    enum class Kind {
        Anchor,      // a place on the page shown (`fragment`)
        Page,        // another help page (`path`, optionally a place on it)
        Outside,     // a web address (`address`), for the web browser
        Unsupported, // anything else: mail, other schemes, files outside the help
    };
    Kind kind = Kind::Unsupported;
    QString path;
    QString fragment;
    QString address;
    bool operator==(const HelpLinkTarget &) const = default;
};

// The target of `href` on the page `pagePath`. Relative links and file
// links count as help pages only inside `helpFolder`; http and https links
// are outside addresses. Whether a page exists is not asked here.
HelpLinkTarget ResolveHelpLink(const QString &pagePath, const QString &helpFolder, const QString &href);

// A stretch of a page from `top` to `bottom`, in page pixels.
struct HelpSpan {
    qreal top = 0;
    qreal bottom = 0;
    bool operator==(const HelpSpan &) const = default;
};

// One link of a laid-out page: its target as written, its text, its place
// in the text (for the highlight) and the lines it covers.
struct HelpLink {
    QString href;
    QString text;
    int start = 0;
    int end = 0;
    HelpSpan lines;
};

// The links of `document` in reading order; neighbouring pieces of one link
// (a word in bold inside it) count once.
QList<HelpLink> HelpDocumentLinks(QTextDocument &document);
// Where the place `name` (an `id` or `<a name>`) starts; std::nullopt when
// the page has no such place.
std::optional<qreal> HelpAnchorTop(QTextDocument &document, const QString &name);

// The largest scroll position: the page's end at the bottom of the view
// (0 for a page that fits).
qreal HelpScrollLimit(qreal pageHeight, qreal viewHeight);
// `scroll` moved by `delta`, kept between the top and the limit.
qreal HelpScrollBy(qreal scroll, qreal delta, qreal pageHeight, qreal viewHeight);
// The scroll position nearest to `scroll` that shows `span` with `margin`
// around it (its top first when it is taller than the view).
qreal HelpScrollToShow(qreal scroll, const HelpSpan &span, qreal margin, qreal pageHeight, qreal viewHeight);
// Whether any part of `span` is in the view.
bool HelpSpanVisible(const HelpSpan &span, qreal scroll, qreal viewHeight);
// The link that Right (`step` +1) or Left (-1) highlights after `current`
// (-1: none). From a highlighted link in view it is the next or previous one
// in reading order, and the ends stay where they are; otherwise the first
// link from the top of the view on (Right) or the last one up to its bottom
// (Left), so the highlight starts where the reader is. -1 for a page
// without links.
int HelpLinkStep(const QList<HelpSpan> &links, int current, qreal scroll, qreal viewHeight, int step);

// ---------------------------------------------------------------- the viewer

class HelpViewer : public ScreenComponent
{
    Q_OBJECT
public:
    explicit HelpViewer(ScreenHost &host);
    ~HelpViewer() override;

    // Mode 50.
    void registerKeys(KeyDispatcher &dispatcher) override;
    // HelpOpen, HelpPage, HelpScroll, HelpLink and what goes with them.
    void dumpState(QJsonObject &state) const override;

    // Shows `page` and sets ScreenMode 50; an empty path means the help was
    // not found, which the viewer says. `closed` runs when Backspace on the
    // first page closes it; the caller sets the mode again.
    void Open(const QString &page, std::function<void()> closed);
    bool isOpen() const;

    // The page shown (empty when none could be shown), the scroll position
    // and its limit, the links and the highlighted one (-1: none), the
    // message line and the pages Backspace goes back to.
    QString pagePath() const { return m_path; }
    qreal scroll() const { return m_scroll; }
    qreal scrollLimit() const;
    const QList<HelpLink> &links() const { return m_links; }
    int linkIndex() const { return m_link; }
    QString status() const { return m_status; }
    int historySize() const { return int(m_history.size()); }
    // xdg-open processes still running.
    int runningOpeners() const { return m_openers; }

    // The page area on the design surface, and the scroll steps.
    static constexpr qreal kPageWidth = 1560;
    static constexpr qreal kPageHeight = 730;
    static constexpr qreal kLineStep = 40;
    static constexpr qreal kPageStep = kPageHeight - kLineStep;

private:
    struct Visit {
        QString path;
        qreal scroll = 0;
        int link = -1;
    };

    // Reads and lays out `path`; false with the reason on the message line,
    // the page shown before staying.
    bool load(const QString &path);
    void showPlace(const QString &fragment);
    void scrollTo(qreal scroll);
    void moveLink(int step);
    void follow();
    void back();
    void close();
    // Play: the highlighted web address, else the page shown.
    void openInBrowser();
    void startBrowser(const QString &address);
    void browserFailed(const QString &address, const QString &reason);
    void setStatus(const QString &text, bool problem);
    void highlightFirstInView();
    void redraw();
    void redrawPage();
    QString pageName(const QString &path) const;

    ImageElement *m_panel;
    LabelElement *m_title;
    LabelElement *m_position;
    ImageElement *m_page;
    ImageElement *m_scrollTrack;
    ImageElement *m_scrollThumb;
    LabelElement *m_linkLine;
    LabelElement *m_statusLine;
    LabelElement *m_keys;

    std::unique_ptr<QTextDocument> m_document;
    std::function<void()> m_closed;
    QString m_helpFolder;
    QString m_path;
    qreal m_scroll = 0;
    QList<HelpLink> m_links;
    int m_link = -1;
    QList<Visit> m_history;
    QString m_status;
    int m_openers = 0;
};

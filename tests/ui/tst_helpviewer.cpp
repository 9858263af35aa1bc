// The help viewer: its rules as tables (where a link leads, the link the
// arrows highlight next, the scroll limits), the links and places of a laid
// out page, every link of the help that ships with the program, and the
// viewer itself opened from the settings screen with real key events:
// scrolling, following links and coming back, closing, missing pages and
// links, and the web browser key with stand-in openers.

#include "ui/app/statedump.h"
#include "ui/app/tform1.h"
#include "ui/settings/settingsscreen.h"
#include "tests/ui/windowfixture.h"
#include "ui/elements.h"
#include "ui/helpviewer.h"
#include "ui/messages.h"
#include "ui/scene.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <memory>

namespace {

// Used only as strings for ResolveHelpLink. No file needs to exist here for the expected results.
const QString kFolder = u"/srv/cinevue/help"_qs;
const QString kIndex = u"/srv/cinevue/help/index.html"_qs;

// Fields are given in the order kind, path, fragment, address; left out fields stay empty.
HelpLinkTarget target(HelpLinkTarget::Kind kind, const QString &path = {}, const QString &fragment = {},
                      const QString &address = {})
{
    return {kind, path, fragment, address};
}

// Creates the parent folders first. Returns true only when the file opened and every byte was
// written.
bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// Gives an empty string when the file cannot be opened.
QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// filler(2) gives two paragraphs numbered 0 and 1. The fixture uses it to make pages much longer
// than the view.
QByteArray filler(int paragraphs)
{
    QByteArray text;
    for (int i = 0; i < paragraphs; ++i)
        text += "<p>Filler line " + QByteArray::number(i) + " of the page.</p>\n";
    return text;
}

// A stand-in for xdg-open: writes its arguments one a line into `record`,
// says `said` on its error output and ends with `exitCode`. An empty
// `interpreter` line makes a script that cannot be started.
void writeOpener(const QString &folder, const QString &record, int exitCode, const QByteArray &said = {},
                 const QByteArray &interpreter = "#!/bin/sh")
{
    // Named xdg-open, so it is the program found once PATH holds only this folder.
    const QString path = QDir(folder).filePath(u"xdg-open"_qs);
    // ': >' empties the record first, then each argument is appended on its own line. After one
    // run the record holds that run's arguments only, for example one address and a newline.
    QByteArray script = interpreter + "\n: > '" + QFile::encodeName(record) + "'\n"
                        + "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + QFile::encodeName(record) + "'; done\n";
    // said goes to standard error, where the viewer's failure message is expected to pick it up.
    if (!said.isEmpty())
        script += "echo '" + said + "' >&2\n";
    script += "exit " + QByteArray::number(exitCode) + "\n";
    QVERIFY(writeFile(path, script));
    // Owner execute permission lets the script run as a program.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

} // namespace

// Window tests build a new TForm1 through openViewer. The rule tests call the free functions
// directly, with no window.
class TestHelpViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Rules without a window.
    void resolveLink_data();
    void resolveLink();
    void linkStep_data();
    void linkStep();
    void scrollRules_data();
    void scrollRules();
    void documentLinksAndPlaces();
    void everyShippedLinkLeadsSomewhere();

    // The viewer with real keys.
    void opensFromOnlineHelpAndClosesBackToIt();
    void scrolling_data();
    void scrolling();
    void scrolledOutHighlightIsDropped();
    void followingLinksAndComingBack();
    void placeOnTheSamePage();
    void brokenLinksGiveAMessage_data();
    void brokenLinksGiveAMessage();
    void missingHelpGivesAMessage_data();
    void missingHelpGivesAMessage();
    void webBrowser_data();
    void webBrowser();
    void browserFailureAfterClosingIsShownInABox();
    void stateDump();

private:
    void writeFixture();
    // Writes a config file, builds a new TForm1, opens settings, moves to Online Help and opens
    // the viewer on page. An empty page leads to the help found beside the program.
    void openViewer(const QString &page);
    void key(int k, int times = 1);
    // Right until the link to `href` is highlighted.
    void highlight(const QString &href);
    // Valid only while m_form exists, that is, after openViewer.
    HelpViewer &viewer() const { return *m_form->screen<HelpViewer>(); }
    SettingsScreen &settingsScreen() const { return *m_form->screen<SettingsScreen>(); }
    QString helpFile(const QString &name) const { return QDir(m_help.path()).filePath(name); }

    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<TForm1> m_form;
    // Lives for the whole class; writeFixture rewrites its pages before every test.
    QTemporaryDir m_help;
    // Holds the xdg-open script; cleanup empties it after every test.
    QTemporaryDir m_bin;
    // Saved once, so cleanup can restore PATH after a test narrows it.
    QByteArray m_originalPath;
};

void TestHelpViewer::initTestCase()
{
    messages::SetHeadless(true);
    // Read before any test changes PATH.
    m_originalPath = qgetenv("PATH");
    QVERIFY(m_help.isValid());
    QVERIFY(m_bin.isValid());
}

void TestHelpViewer::init()
{
    makeWindowHome(m_home);
    // Takes any messages left from before, so the list later checked holds only this test's
    // messages.
    messages::TakeShown();
    writeFixture();
}

void TestHelpViewer::cleanup()
{
    // The window goes first, then PATH is restored.
    m_form.reset();
    qputenv("PATH", m_originalPath);
    // Removing and making the folder again drops the script, so the next row sees no xdg-open
    // unless it writes one.
    QDir(m_bin.path()).removeRecursively();
    QDir().mkpath(m_bin.path());
}

// Two pages: the first with one link of every kind and a place far down,
// the second with a link back and a place at its end.
void TestHelpViewer::writeFixture()
{
    // The links in order are: second page, missing page, #far, web, mail, #nowhere,
    // ../outside.html. The #far heading and its link to second.html#end come after 60 filler
    // paragraphs.
    QVERIFY(writeFile(helpFile(u"index.html"_qs),
                      "<html><head><title>Fixture Help</title></head><body>\n"
                      "<h1>Fixture Help</h1>\n"
                      "<p><a href=\"second.html\">Second page</a></p>\n"
                      "<p><a href=\"missing.html\">Missing page</a></p>\n"
                      "<p><a href=\"#far\">Far down</a></p>\n"
                      "<p><a href=\"https://example.org/help?topic=remote\">Web page</a></p>\n"
                      "<p><a href=\"mailto:someone@example.org\">Mail</a></p>\n"
                      "<p><a href=\"#nowhere\">Nowhere</a></p>\n"
                      "<p><a href=\"../outside.html\">Outside</a></p>\n"
                      + filler(60)
                      + "<h2 id=\"far\">Far</h2>\n"
                        "<p><a href=\"second.html#end\">The end of the second page</a></p>\n"
                      + filler(30) + "</body></html>\n"));
    // The second page has a link back near its top and its #end paragraph last, after 80 filler
    // paragraphs.
    QVERIFY(writeFile(helpFile(u"second.html"_qs),
                      "<html><head><title>Second</title></head><body>\n"
                      "<h1>Second</h1>\n<p><a href=\"index.html\">Contents</a></p>\n"
                      + filler(80) + "<p id=\"end\">The end.</p>\n</body></html>\n"));
    // Written one level above the help folder, so the link target exists but lies outside the
    // help.
    QVERIFY(writeFile(QDir(m_help.path()).filePath(u"../outside.html"_qs), "<p>Not help</p>"));
}

void TestHelpViewer::openViewer(const QString &page)
{
    QFile config(QDir(m_home->path()).filePath(u"Cinevue.cfg"_qs));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Cinevue Configuration Settings v.1]\r\nScreensaverEnabled=False\r\n");
    config.close();
    // Built after the config is written, so the window reads this config.
    m_form = std::make_unique<TForm1>();
    showAndWait(*m_form);
    // Every remote call the settings screen makes gets a default RemoteRowState.
    settingsScreen().setRemoteCall([](const tSettings &, bool, QStringList *) { return RemoteRowState{}; });
    settingsScreen().setHelpPage(page);
    key(Qt::Key_Return); // the gear icon
    QCOMPARE(int(m_form->ScreenMode), 5);
    // One Up from where the settings screen opens lands on row 4, Online Help.
    key(Qt::Key_Up);
    QCOMPARE(settingsScreen().SettingsRow, 4);
    key(Qt::Key_Return); // Online Help
    QCOMPARE(m_form->ScreenMode, smHelpViewer);
    QVERIFY(viewer().isOpen());
}

void TestHelpViewer::key(int k, int times)
{
    // Return and Backspace also carry "\r" and "\b" as text; the other keys carry none.
    for (int i = 0; i < times; ++i)
        press(m_form.get(), k, k == Qt::Key_Return ? u"\r"_qs : k == Qt::Key_Backspace ? u"\b"_qs : QString());
}

void TestHelpViewer::highlight(const QString &href)
{
    const QList<HelpLink> &links = viewer().links();
    // The first link with that href; the loop stops as soon as one is found.
    int wanted = -1;
    for (int i = 0; i < links.size() && wanted < 0; ++i)
        if (links.at(i).href == href)
            wanted = i;
    QVERIFY2(wanted >= 0, qPrintable(u"no link to "_qs + href));
    // Presses Left while past the wanted link and Right otherwise, including when nothing is
    // highlighted (-1). At most links.size()+1 presses are made, so a link that cannot be reached
    // ends the loop and fails the compare.
    for (int i = 0; i <= links.size() && viewer().linkIndex() != wanted; ++i)
        key(viewer().linkIndex() >= 0 && viewer().linkIndex() > wanted ? Qt::Key_Left : Qt::Key_Right);
    QCOMPARE(viewer().linkIndex(), wanted);
}

// ---------------------------------------------------------------- rules

void TestHelpViewer::resolveLink_data()
{
    using K = HelpLinkTarget::Kind;
    QTest::addColumn<QString>("href");
    QTest::addColumn<HelpLinkTarget>("expected");
    // A place on the current page: Anchor with only a fragment.
    QTest::newRow("place on the page") << u"#keys"_qs << target(K::Anchor, {}, u"keys"_qs);
    // A link naming the current page (same file as kIndex) is also an Anchor, so following it does
    // not load a page.
    QTest::newRow("the page itself with a place") << u"index.html#viewer"_qs << target(K::Anchor, {}, u"viewer"_qs);
    // The current page with no place gives an Anchor with an empty fragment.
    QTest::newRow("the page itself") << u"index.html"_qs << target(K::Anchor);
    QTest::newRow("another page") << u"keys.html"_qs << target(K::Page, kFolder + u"/keys.html"_qs);
    QTest::newRow("another page, a place on it")
        << u"keys.html#player"_qs << target(K::Page, kFolder + u"/keys.html"_qs, u"player"_qs);
    QTest::newRow("a page in a folder below") << u"more/extra.html"_qs << target(K::Page, kFolder + u"/more/extra.html"_qs);
    // Going up and back into the help folder resolves to the plain path inside it.
    QTest::newRow("up and down again") << u"../help/keys.html"_qs << target(K::Page, kFolder + u"/keys.html"_qs);
    // %20 is decoded into a blank in the path.
    QTest::newRow("escaped blank") << u"set%20up.html"_qs << target(K::Page, kFolder + u"/set up.html"_qs);
    QTest::newRow("file address inside")
        << u"file:///srv/cinevue/help/keys.html"_qs << target(K::Page, kFolder + u"/keys.html"_qs);
    // Leaves the help folder: Unsupported, with the resolved path kept and the href as written in
    // address.
    QTest::newRow("climbs out of the help")
        << u"../secret.html"_qs << target(K::Unsupported, u"/srv/cinevue/secret.html"_qs, {}, u"../secret.html"_qs);
    // The containment test goes by folder, not by text: /srv/cinevue/helpers starts with the help
    // folder's path yet lies outside it.
    QTest::newRow("a folder whose name starts like the help's")
        << u"../helpers/x.html"_qs
        << target(K::Unsupported, u"/srv/cinevue/helpers/x.html"_qs, {}, u"../helpers/x.html"_qs);
    QTest::newRow("file address elsewhere")
        << u"file:///etc/passwd"_qs << target(K::Unsupported, u"/etc/passwd"_qs, {}, u"file:///etc/passwd"_qs);
    QTest::newRow("web address") << u"https://mpv.io/manual/"_qs << target(K::Outside, {}, {}, u"https://mpv.io/manual/"_qs);
    // Blanks around the href are trimmed, the scheme is lowercased, and the inner blank is
    // percent-encoded.
    QTest::newRow("plain http, capital scheme, blanks around")
        << u"  HTTP://example.org/a b  "_qs << target(K::Outside, {}, {}, u"http://example.org/a%20b"_qs);
    // A web scheme without a host gives Unsupported rather than Outside.
    QTest::newRow("web address without a host") << u"https:/nowhere"_qs
                                                 << target(K::Unsupported, {}, {}, u"https:/nowhere"_qs);
    QTest::newRow("mail") << u"mailto:a@example.org"_qs << target(K::Unsupported, {}, {}, u"mailto:a@example.org"_qs);
    QTest::newRow("script") << u"javascript:alert(1)"_qs << target(K::Unsupported, {}, {}, u"javascript:alert(1)"_qs);
    QTest::newRow("ftp") << u"ftp://example.org/f"_qs << target(K::Unsupported, {}, {}, u"ftp://example.org/f"_qs);
    // An empty href gives Unsupported with every other field empty.
    QTest::newRow("empty") << QString() << target(K::Unsupported);
}

void TestHelpViewer::resolveLink()
{
    QFETCH(QString, href);
    QFETCH(HelpLinkTarget, expected);
    const HelpLinkTarget got = ResolveHelpLink(kIndex, kFolder, href);
    // Each field is compared on its own, so a failure names the field that differs.
    QCOMPARE(int(got.kind), int(expected.kind));
    QCOMPARE(got.path, expected.path);
    QCOMPARE(got.fragment, expected.fragment);
    QCOMPARE(got.address, expected.address);
}

void TestHelpViewer::linkStep_data()
{
    QTest::addColumn<QList<HelpSpan>>("links");
    QTest::addColumn<int>("current");
    QTest::addColumn<qreal>("scroll");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("expected");
    // Views of 100 pixels; links at 10, 50, 150, 250 and 420.
    const QList<HelpSpan> links{{10, 40}, {50, 80}, {150, 180}, {250, 280}, {420, 450}};
    QTest::newRow("no links") << QList<HelpSpan>{} << -1 << 0.0 << 1 << -1;
    // View 0–100 holds the links at 10 and 50. Right with nothing highlighted takes the first of
    // them, 0.
    QTest::newRow("none yet, right: the first in view") << links << -1 << 0.0 << 1 << 0;
    // Left with nothing highlighted takes the last link in view, 1 (50–80).
    QTest::newRow("none yet, left: the last in view") << links << -1 << 0.0 << -1 << 1;
    QTest::newRow("right to the next") << links << 0 << 0.0 << 1 << 1;
    // From 1, Right goes to 2 (150) even though that link lies below the view.
    QTest::newRow("right to the next, out of view") << links << 1 << 0.0 << 1 << 2;
    QTest::newRow("left to the previous") << links << 1 << 0.0 << -1 << 0;
    // At the last link Right stays at 4.
    QTest::newRow("right on the last stays") << links << 4 << 400.0 << 1 << 4;
    QTest::newRow("left on the first stays") << links << 0 << 0.0 << -1 << 0;
    // Scroll 190 gives view 190–290, where only link 3 (250) is, so Right takes it.
    QTest::newRow("none, scrolled between links: right takes the next below") << links << -1 << 190.0 << 1 << 3;
    // Scroll 300 gives view 300–400 with no link in it. Left takes the nearest link above, 3
    // (250–280).
    QTest::newRow("none, scrolled between links: left takes the one above") << links << -1 << 300.0 << -1 << 3;
    // Link 0 lies above view 240–340, so Right starts over from the view and takes link 3.
    QTest::newRow("out of view, right starts in the view") << links << 0 << 240.0 << 1 << 3;
    // Link 4 lies below view 140–240, so Left takes the last link in view, 2 (150–180).
    QTest::newRow("out of view, left starts in the view") << links << 4 << 140.0 << -1 << 2;
    // View 30–130 shows the lower part of link 0 (10–40), which is enough to count as in view.
    QTest::newRow("a link cut at the top counts as in view") << links << -1 << 30.0 << 1 << 0;
    // Scroll 600: every link is above the view, so Right takes the last, 4.
    QTest::newRow("all links above the view") << links << -1 << 600.0 << 1 << 4;
    // Every link is below the view, so Left takes the first, 0.
    QTest::newRow("all links below the view") << QList<HelpSpan>{{500, 530}, {600, 630}} << -1 << 0.0 << -1 << 0;
}

void TestHelpViewer::linkStep()
{
    QFETCH(QList<HelpSpan>, links);
    QFETCH(int, current);
    QFETCH(qreal, scroll);
    QFETCH(int, step);
    QFETCH(int, expected);
    QCOMPARE(HelpLinkStep(links, current, scroll, 100, step), expected);
}

void TestHelpViewer::scrollRules_data()
{
    // A view of 100 pixels, a margin of 10.
    QTest::addColumn<QString>("rule");
    QTest::addColumn<qreal>("scroll");
    QTest::addColumn<qreal>("argument"); // the delta, or the span's top
    QTest::addColumn<qreal>("spanBottom");
    QTest::addColumn<qreal>("pageHeight");
    QTest::addColumn<qreal>("expected");
    // The limit is page height minus view height, never below 0: a page of 80 gives 0, and 350
    // gives 250.
    QTest::newRow("limit: a page that fits") << u"limit"_qs << 0.0 << 0.0 << 0.0 << 80.0 << 0.0;
    // 350 − 100 = 250.
    QTest::newRow("limit: a long page") << u"limit"_qs << 0.0 << 0.0 << 0.0 << 350.0 << 250.0;
    QTest::newRow("by: down") << u"by"_qs << 0.0 << 40.0 << 0.0 << 350.0 << 40.0;
    // 20 − 40 would be −20, so the result is held at 0.
    QTest::newRow("by: not above the top") << u"by"_qs << 20.0 << -40.0 << 0.0 << 350.0 << 0.0;
    // 230 + 40 = 270 is cut back to the limit, 250.
    QTest::newRow("by: not past the end") << u"by"_qs << 230.0 << 40.0 << 0.0 << 350.0 << 250.0;
    QTest::newRow("by: a page that fits never moves") << u"by"_qs << 0.0 << 40.0 << 0.0 << 80.0 << 0.0;
    // A span at 30–60 is already inside view 0–100 with its margin, so the scroll stays.
    QTest::newRow("show: already in view") << u"show"_qs << 0.0 << 30.0 << 60.0 << 350.0 << 0.0;
    // 150–180 lies below, so its bottom plus the margin is brought to the view's bottom: 180 + 10
    // − 100 = 90.
    QTest::newRow("show: below, to the bottom") << u"show"_qs << 0.0 << 150.0 << 180.0 << 350.0 << 90.0;
    // 100–130 lies above scroll 150, so its top minus the margin becomes the scroll: 100 − 10 =
    // 90.
    QTest::newRow("show: above, to the top") << u"show"_qs << 150.0 << 100.0 << 130.0 << 350.0 << 90.0;
    // 80–95 is in view, but 95 + 10 passes 100, so the scroll becomes 5.
    QTest::newRow("show: in view but inside the margin") << u"show"_qs << 0.0 << 80.0 << 95.0 << 350.0 << 5.0;
    // 150–300 is taller than the view, so its top wins: 150 − 10 = 140.
    QTest::newRow("show: taller than the view, its top") << u"show"_qs << 0.0 << 150.0 << 300.0 << 350.0 << 140.0;
    // 345 + 10 − 100 = 255 is cut back to the limit, 250.
    QTest::newRow("show: near the end, the limit") << u"show"_qs << 0.0 << 320.0 << 345.0 << 350.0 << 250.0;
    // 0 − 10 = −10 is held at 0.
    QTest::newRow("show: at the top, not above 0") << u"show"_qs << 50.0 << 0.0 << 20.0 << 350.0 << 0.0;
}

void TestHelpViewer::scrollRules()
{
    QFETCH(QString, rule);
    QFETCH(qreal, scroll);
    QFETCH(qreal, argument);
    QFETCH(qreal, spanBottom);
    QFETCH(qreal, pageHeight);
    QFETCH(qreal, expected);
    // argument is the delta for "by" and the span's top for "show". The view is 100 and the margin
    // is 10.
    if (rule == u"limit"_qs)
        QCOMPARE(HelpScrollLimit(pageHeight, 100), expected);
    else if (rule == u"by"_qs)
        QCOMPARE(HelpScrollBy(scroll, argument, pageHeight, 100), expected);
    else
        QCOMPARE(HelpScrollToShow(scroll, {argument, spanBottom}, 10, pageHeight, 100), expected);
}

void TestHelpViewer::documentLinksAndPlaces()
{
    QTextDocument document;
    document.setHtml(u"<h1 id=\"top\">Title</h1>"
                     "<p>See <a href=\"a.html\">the <b>first</b> page</a> and <a href=\"a.html\">again</a>.</p>"
                     "<table><tr><td><a href=\"#cell\">In a cell</a></td></tr></table>"
                     "<p>text</p><p>text</p><p><a name=\"old\"></a>Old style place</p>"
                     "<h2 id=\"cell\">Cell</h2><p><a href=\"https://example.org/\">Web</a></p>"_qs);
    // A text width gives the document a layout, so link lines and place tops have positions.
    document.setTextWidth(600);
    const QList<HelpLink> links = HelpDocumentLinks(document);
    QStringList hrefs;
    QStringList texts;
    for (const HelpLink &l : links) {
        hrefs << l.href;
        texts << l.text;
    }
    // A bold word inside a link does not split it; two links to one page stay two.
    QCOMPARE(hrefs, (QStringList{u"a.html"_qs, u"a.html"_qs, u"#cell"_qs, u"https://example.org/"_qs}));
    QCOMPARE(texts, (QStringList{u"the first page"_qs, u"again"_qs, u"In a cell"_qs, u"Web"_qs}));
    // Reading order is top to bottom, and each link covers a line.
    for (int i = 0; i < links.size(); ++i) {
        QVERIFY(links.at(i).lines.bottom > links.at(i).lines.top);
        if (i > 0)
            QVERIFY(links.at(i).lines.top >= links.at(i - 1).lines.top);
    }
    QCOMPARE(links.at(0).lines, links.at(1).lines); // one line
    QVERIFY(links.at(2).lines.top > links.at(1).lines.bottom); // the table's cell lies below

    // Both an id attribute and an old-style <a name> count as places.
    const std::optional<qreal> top = HelpAnchorTop(document, u"top"_qs);
    const std::optional<qreal> old = HelpAnchorTop(document, u"old"_qs);
    const std::optional<qreal> cell = HelpAnchorTop(document, u"cell"_qs);
    QVERIFY(top && old && cell);
    QVERIFY(*top < links.at(0).lines.top);
    QVERIFY(*old > links.at(2).lines.bottom);
    QVERIFY(*cell > *old);
    QVERIFY(*cell < links.at(3).lines.top);
    // An unknown name and an empty name both give no position.
    QVERIFY(!HelpAnchorTop(document, u"nowhere"_qs));
    QVERIFY(!HelpAnchorTop(document, QString()));
}

void TestHelpViewer::everyShippedLinkLeadsSomewhere()
{
    // The help is looked for from the test program's own folder.
    const QString index = FindHelpPage(QCoreApplication::applicationDirPath());
    QVERIFY2(!index.isEmpty(), "the build copies the help pages beside the programs");
    const QString folder = QFileInfo(index).absolutePath();
    QStringList pages;
    // Only .html files directly in the help folder; subfolders are not searched.
    for (QDirIterator it(folder, {u"*.html"_qs}, QDir::Files); it.hasNext();)
        pages << it.next();
    // A lower bound, so a help folder that is missing most pages fails here.
    QVERIFY(pages.size() >= 6);

    // The first page counts as reached without any link to it.
    QSet<QString> reached{QFileInfo(index).absoluteFilePath()};
    for (const QString &page : std::as_const(pages)) {
        QTextDocument document;
        document.setHtml(fileText(page));
        // Laid out at HelpViewer::kPageWidth before link positions are read.
        document.setTextWidth(HelpViewer::kPageWidth);
        // Every page needs a title.
        QVERIFY2(!document.metaInformation(QTextDocument::DocumentTitle).isEmpty(), qPrintable(page));
        const QList<HelpLink> links = HelpDocumentLinks(document);
        QVERIFY2(!links.isEmpty(), qPrintable(page));
        for (const HelpLink &link : links) {
            const QString where = page + u": "_qs + link.href;
            const HelpLinkTarget t = ResolveHelpLink(page, folder, link.href);
            switch (t.kind) {
            case HelpLinkTarget::Kind::Anchor:
                // A place on the same page must exist. An empty fragment, the page itself, always
                // passes.
                QVERIFY2(t.fragment.isEmpty() || HelpAnchorTop(document, t.fragment), qPrintable(where));
                break;
            case HelpLinkTarget::Kind::Page: {
                // The target page must exist and is marked as reached.
                QVERIFY2(QFileInfo(t.path).isFile(), qPrintable(where));
                reached.insert(t.path);
                if (!t.fragment.isEmpty()) {
                    QTextDocument other;
                    other.setHtml(fileText(t.path));
                    // A place on another page is looked up in that page's own document.
                    QVERIFY2(HelpAnchorTop(other, t.fragment), qPrintable(where));
                }
                break;
            }
            case HelpLinkTarget::Kind::Outside:
                // Links that leave the help must use https.
                QVERIFY2(t.address.startsWith(u"https://"_qs), qPrintable(where));
                break;
            case HelpLinkTarget::Kind::Unsupported:
                // Any link that resolves to Unsupported fails the test.
                QFAIL(qPrintable(where + u" leads nowhere"_qs));
            }
        }
    }
    // Every page can be reached from the first one, and the quick start
    // guide's pointer to the help is still there.
    for (const QString &page : std::as_const(pages))
        QVERIFY2(reached.contains(QFileInfo(page).absoluteFilePath()), qPrintable(page + u" is never linked"_qs));
    QVERIFY(TForm1::QuickStartGuideText().contains(u"Settings (Gear icon) > Online Help"_qs));
}

// ---------------------------------------------------------------- the viewer

void TestHelpViewer::opensFromOnlineHelpAndClosesBackToIt()
{
    // The help that ships with the program, as a user opens it.
    openViewer({});
    HelpViewer &help = viewer();
    // An empty page given to the settings screen leads to the help FindHelpPage finds beside the
    // program.
    QCOMPARE(help.pagePath(), FindHelpPage(QCoreApplication::applicationDirPath()));
    QCOMPARE(m_form->label(u"Help_Label_Title"_qs)->text(), u"Cinevue Help"_qs);
    QVERIFY(help.status().isEmpty());
    QVERIFY(!help.links().isEmpty());
    QCOMPARE(help.linkIndex(), 0); // the first link is ready for Enter
    // The page is drawn into an image, not shown as text.
    QVERIFY(!m_form->image(u"Help_Image_Page"_qs)->picture().isNull());
    // Drawn over the settings screen: the viewer's frame and inside are seen.
    const QImage surface = m_form->scene().renderSurface();
    QCOMPARE(surface.pixelColor(121, 500), colors::LightSkyBlue);
    QCOMPARE(surface.pixelColor(126, 1034), QColor(0x0C, 0x1A, 0x30));
    // Opening the viewer shows no message box.
    QVERIFY(messages::TakeShown().isEmpty());

    key(Qt::Key_Backspace);
    QVERIFY(!help.isOpen());
    // Closing sets the mode back from the settings row, here 4, the same way the close callback in
    // missingHelpGivesAMessage does.
    QCOMPARE(int(m_form->ScreenMode), 4);
    QVERIFY(settingsScreen().isOpen());
    QCOMPARE(settingsScreen().SettingsRow, 4);
    // The Online Help row is the current row again, shown in white.
    QCOMPARE(m_form->label(u"Settings_Label_WebHelp"_qs)->color(), QColor(Qt::white));
    // Up from "Online Help" with nothing changed still leaves the screen.
    key(Qt::Key_Up);
    QCOMPARE(m_form->ScreenMode, smIconBar);
    QVERIFY(!settingsScreen().isOpen());
}

void TestHelpViewer::scrolling_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<qreal>("expected"); // -1: the end of the page
    // Expected values are built from the viewer's own step sizes, so the rows follow any change to
    // them.
    const qreal line = HelpViewer::kLineStep;
    const qreal page = HelpViewer::kPageStep;
    QTest::newRow("down a line") << QList<int>{Qt::Key_Down} << line;
    QTest::newRow("down and up") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << line;
    QTest::newRow("up at the top stays") << QList<int>{Qt::Key_Up} << 0.0;
    QTest::newRow("page down key") << QList<int>{Qt::Key_PageDown} << page;
    QTest::newRow("page down and up keys") << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown, Qt::Key_PageUp} << page;
    QTest::newRow("channel up: a page ahead") << QList<int>{Qt::Key_ChannelUp} << page;
    QTest::newRow("channel down: a page back") << QList<int>{Qt::Key_ChannelUp, Qt::Key_ChannelDown} << 0.0;
    // AudioForward moves a page ahead, then Down adds a line, giving page + line.
    QTest::newRow("fast forward: a page ahead") << QList<int>{Qt::Key_AudioForward, Qt::Key_Down} << page + line;
    QTest::newRow("skip: the end") << QList<int>{Qt::Key_MediaNext} << -1.0;
    QTest::newRow("replay: the top") << QList<int>{Qt::Key_MediaNext, Qt::Key_MediaPrevious} << 0.0;
    QTest::newRow("end key") << QList<int>{Qt::Key_End} << -1.0;
    QTest::newRow("home key") << QList<int>{Qt::Key_End, Qt::Key_Up, Qt::Key_Home} << 0.0;
    QTest::newRow("down at the end stays") << QList<int>{Qt::Key_End, Qt::Key_Down, Qt::Key_PageDown} << -1.0;
    // −2 stands for the limit minus one line step.
    QTest::newRow("up from the end") << QList<int>{Qt::Key_End, Qt::Key_Up} << -2.0;
}

void TestHelpViewer::scrolling()
{
    QFETCH(QList<int>, keys);
    QFETCH(qreal, expected);
    openViewer(helpFile(u"index.html"_qs));
    HelpViewer &help = viewer();
    const qreal limit = help.scrollLimit();
    // The fixture page must be more than two views long.
    QVERIFY(limit > 2 * HelpViewer::kPageHeight);
    QCOMPARE(help.scroll(), 0.0);
    for (int k : std::as_const(keys))
        key(k);
    // Turns the markers into real values: −1 is the limit and −2 is one line above it.
    const qreal want = expected == -1 ? limit : expected == -2 ? limit - HelpViewer::kLineStep : expected;
    QCOMPARE(help.scroll(), want);
    QCOMPARE(m_form->ScreenMode, smHelpViewer);
    // The label reads "Top" at 0 and "End" at the limit. Anything between is a rounded percentage,
    // so a scroll of 40 with a limit of 400 shows "10 %".
    QCOMPARE(m_form->label(u"Help_Label_Position"_qs)->text(),
             want == 0 ? u"Top"_qs : want == limit ? u"End"_qs : u"%1 %"_qs.arg(qRound(100 * want / limit)));
}

void TestHelpViewer::scrolledOutHighlightIsDropped()
{
    openViewer(helpFile(u"index.html"_qs));
    HelpViewer &help = viewer();
    QCOMPARE(help.linkIndex(), 0);
    // One page down moves the first links out of sight.
    key(Qt::Key_PageDown);
    // The first links are out of sight: Enter does nothing.
    QCOMPARE(help.linkIndex(), -1);
    key(Qt::Key_Return);
    // Enter with nothing highlighted follows nothing, so the history stays empty.
    QCOMPARE(help.historySize(), 0);
    QCOMPARE(help.pagePath(), helpFile(u"index.html"_qs));
    // Left starts again from the links in view, scrolling back to them.
    key(Qt::Key_Left);
    // ../outside.html is the last of the seven links before the filler. Left takes it, and the
    // view scrolls until it is visible again.
    QCOMPARE(help.links().at(help.linkIndex()).href, u"../outside.html"_qs);
    QVERIFY(HelpSpanVisible(help.links().at(help.linkIndex()).lines, help.scroll(), HelpViewer::kPageHeight));
}

void TestHelpViewer::followingLinksAndComingBack()
{
    openViewer(helpFile(u"index.html"_qs));
    HelpViewer &help = viewer();
    // Right moves from the first link (0) to the second (1).
    key(Qt::Key_Right);
    QCOMPARE(help.linkIndex(), 1);
    key(Qt::Key_Left);
    // Left goes back to the first link, second.html.
    QCOMPARE(help.links().at(help.linkIndex()).href, u"second.html"_qs);
    key(Qt::Key_Return);
    QCOMPARE(help.pagePath(), helpFile(u"second.html"_qs));
    QCOMPARE(m_form->label(u"Help_Label_Title"_qs)->text(), u"Second"_qs);
    // A newly opened page starts at the top.
    QCOMPARE(help.scroll(), 0.0);
    // Following a link to another page adds one history entry.
    QCOMPARE(help.historySize(), 1);
    QVERIFY(help.status().isEmpty());

    // Far down the first page, then to a place at the end of the second.
    key(Qt::Key_Backspace);
    QCOMPARE(help.pagePath(), helpFile(u"index.html"_qs));
    QCOMPARE(help.historySize(), 0);
    highlight(u"#far"_qs);
    key(Qt::Key_Return);
    // The jump to #far scrolled down the first page.
    const qreal far = help.scroll();
    QVERIFY(far > 0);
    highlight(u"second.html#end"_qs);
    const qreal before = help.scroll();
    const int link = help.linkIndex();
    key(Qt::Key_Return);
    QCOMPARE(help.pagePath(), helpFile(u"second.html"_qs));
    // #end is the last paragraph of second.html, so showing it brings the scroll to the limit.
    QCOMPARE(help.scroll(), help.scrollLimit()); // the end is the last line
    // Two entries: the jump to #far and the move to second.html.
    QCOMPARE(help.historySize(), 2);

    // Back: the page, the scroll position and the highlight as they were.
    key(Qt::Key_Backspace);
    QCOMPARE(help.pagePath(), helpFile(u"index.html"_qs));
    // Back restores the scroll and highlight from before the jump, not the page's top.
    QCOMPARE(help.scroll(), before);
    QCOMPARE(help.linkIndex(), link);
    key(Qt::Key_Backspace);
    // The second Back undoes the #far jump: the top again, with #far highlighted.
    QCOMPARE(help.scroll(), 0.0);
    QCOMPARE(help.links().at(help.linkIndex()).href, u"#far"_qs);
    QVERIFY(help.isOpen());
    key(Qt::Key_Backspace);
    // Back with an empty history closes the viewer.
    QVERIFY(!help.isOpen());
    QCOMPARE(int(m_form->ScreenMode), 4);
}

void TestHelpViewer::placeOnTheSamePage()
{
    openViewer(helpFile(u"index.html"_qs));
    HelpViewer &help = viewer();
    highlight(u"#far"_qs);
    key(Qt::Key_Return);
    QCOMPARE(help.pagePath(), helpFile(u"index.html"_qs));
    // A jump within the page adds to the history just like a new page.
    QCOMPARE(help.historySize(), 1);
    // The heading is the first line shown, and the link under it is highlighted.
    QVERIFY(help.scroll() > HelpViewer::kPageHeight);
    // The highlight moves to the link just under the heading.
    QCOMPARE(help.links().at(help.linkIndex()).href, u"second.html#end"_qs);
    key(Qt::Key_Backspace);
    QCOMPARE(help.scroll(), 0.0);
    QCOMPARE(help.links().at(help.linkIndex()).href, u"#far"_qs);
}

void TestHelpViewer::brokenLinksGiveAMessage_data()
{
    QTest::addColumn<QString>("href");
    // Each part must appear in the status: the link's text or href, and the reason.
    QTest::addColumn<QStringList>("said");
    QTest::newRow("a page that is not there") << u"missing.html"_qs
                                              << QStringList{u"Missing page"_qs, u"missing.html"_qs, u"not there"_qs};
    QTest::newRow("a place that is not there") << u"#nowhere"_qs << QStringList{u"Nowhere"_qs, u"not on this page"_qs};
    // The target exists on disk but lies outside the help folder, so it is refused.
    QTest::newRow("a file outside the help") << u"../outside.html"_qs
                                             << QStringList{u"Outside"_qs, u"outside the help pages"_qs};
    QTest::newRow("mail") << u"mailto:someone@example.org"_qs
                          << QStringList{u"mailto:someone@example.org"_qs, u"cannot be opened here"_qs};
}

void TestHelpViewer::brokenLinksGiveAMessage()
{
    QFETCH(QString, href);
    QFETCH(QStringList, said);
    openViewer(helpFile(u"index.html"_qs));
    HelpViewer &help = viewer();
    highlight(href);
    // A refused link must leave the scroll where it was.
    const qreal scroll = help.scroll();
    key(Qt::Key_Return);
    for (const QString &part : std::as_const(said))
        QVERIFY2(help.status().contains(part), qPrintable(help.status()));
    QCOMPARE(m_form->label(u"Help_Label_Status"_qs)->text(), help.status());
    QCOMPARE(help.pagePath(), helpFile(u"index.html"_qs));
    QCOMPARE(help.scroll(), scroll);
    QCOMPARE(help.historySize(), 0);
    // No opener is started for a refused link.
    QCOMPARE(help.runningOpeners(), 0);
    // Still usable: it scrolls, follows a good link and closes.
    key(Qt::Key_Home);
    highlight(u"second.html"_qs);
    key(Qt::Key_Return);
    QCOMPARE(help.pagePath(), helpFile(u"second.html"_qs));
    QVERIFY(help.status().isEmpty());
    // The first Back returns to index.html and the second one closes.
    key(Qt::Key_Backspace, 2);
    QVERIFY(!help.isOpen());
    QVERIFY(messages::TakeShown().isEmpty());
}

void TestHelpViewer::missingHelpGivesAMessage_data()
{
    QTest::addColumn<bool>("noneFound");
    QTest::newRow("the page given is not there") << false;
    QTest::newRow("no help found anywhere") << true;
}

void TestHelpViewer::missingHelpGivesAMessage()
{
    QFETCH(bool, noneFound);
    // A page under the help folder that was never written.
    const QString gone = helpFile(u"gone/index.html"_qs);
    openViewer(gone);
    HelpViewer &help = viewer();
    if (noneFound) {
        // Closes the viewer first, then reopens it by hand with an empty path.
        key(Qt::Key_Backspace);
        // What the settings screen hands over when FindHelpPage finds nothing.
        help.Open({}, [this] { m_form->ScreenMode = tScreenMode(settingsScreen().SettingsRow); });
        // The status names the help/index.html file it was looking for.
        QVERIFY(help.status().contains(u"help/index.html"_qs));
        QVERIFY(help.status().contains(u"not found"_qs));
    } else {
        QVERIFY(help.status().contains(gone));
        QVERIFY(help.status().contains(u"not found"_qs));
    }
    QVERIFY(help.isOpen());
    // No page is loaded in either case.
    QVERIFY(help.pagePath().isEmpty());
    QCOMPARE(m_form->label(u"Help_Label_Status"_qs)->text(), help.status());
    // Every key is harmless; Back closes.
    for (int k : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_End, Qt::Key_Right, Qt::Key_Left, Qt::Key_Return})
        key(k);
    // With no page there is nothing to scroll, so the scroll stays at 0.
    QCOMPARE(help.scroll(), 0.0);
    QVERIFY(help.isOpen());
    // Play has no page to hand over, so it starts no opener and says so.
    key(Qt::Key_MediaPlay);
    QVERIFY(help.status().contains(u"no help page"_qs));
    QCOMPARE(help.runningOpeners(), 0);
    key(Qt::Key_Backspace);
    QVERIFY(!help.isOpen());
    QCOMPARE(int(m_form->ScreenMode), 4);
}

void TestHelpViewer::webBrowser_data()
{
    QTest::addColumn<QString>("opener"); // none, good, failing, broken
    QTest::addColumn<int>("pressed");
    QTest::addColumn<QString>("link");   // highlighted when pressed
    QTest::addColumn<QString>("address"); // what the browser is asked for; "page": the page shown
    QTest::addColumn<QStringList>("said");
    // The web link in the fixture's index page.
    const QString web = u"https://example.org/help?topic=remote"_qs;
    QTest::newRow("enter on a web address") << u"good"_qs << int(Qt::Key_Return) << web << web
                                            << QStringList{web, u"handed to the web browser"_qs};
    QTest::newRow("play on a web address") << u"good"_qs << int(Qt::Key_MediaPlay) << web << web
                                           << QStringList{web, u"handed to the web browser"_qs};
    // Play on a help link hands over the page shown, index.html, not the highlighted link.
    QTest::newRow("play on a help link: the page shown")
        << u"good"_qs << int(Qt::Key_MediaPlay) << u"second.html"_qs << u"page"_qs
        << QStringList{u"handed to the web browser"_qs};
    // The status carries the exit code and the text the opener wrote to standard error.
    QTest::newRow("opener fails") << u"failing"_qs << int(Qt::Key_MediaPlay) << web << web
                                  << QStringList{u"could not be opened"_qs, web, u"exit code 3"_qs,
                                                 u"no method available"_qs};
    // Nothing is written to the bin folder, so no xdg-open can be found and no record is made.
    QTest::newRow("no opener") << u"none"_qs << int(Qt::Key_Return) << web << QString()
                               << QStringList{u"could not be opened"_qs, web, u"xdg-open was not found"_qs};
    // The interpreter line points nowhere, so the script fails to start and never writes the
    // record.
    QTest::newRow("opener cannot start") << u"broken"_qs << int(Qt::Key_MediaPlay) << web << QString()
                                         << QStringList{u"could not be opened"_qs, web, u"could not be started"_qs};
}

void TestHelpViewer::webBrowser()
{
    QFETCH(QString, opener);
    QFETCH(int, pressed);
    QFETCH(QString, link);
    QFETCH(QString, address);
    QFETCH(QStringList, said);
    const QString record = QDir(m_bin.path()).filePath(u"arguments"_qs);
    // Writes the script for the row's opener; the "none" row writes nothing.
    if (opener == u"good"_qs)
        writeOpener(m_bin.path(), record, 0);
    else if (opener == u"failing"_qs)
        writeOpener(m_bin.path(), record, 3, "xdg-open: no method available for opening it");
    else if (opener == u"broken"_qs)
        writeOpener(m_bin.path(), record, 0, {}, "#!/nonexistent/interpreter");
    // Only the stand-in (or nothing) can be found.
    qputenv("PATH", QFile::encodeName(m_bin.path()));

    openViewer(helpFile(u"index.html"_qs));
    HelpViewer &help = viewer();
    // Highlighting and scrolling never start the browser.
    highlight(link);
    key(Qt::Key_Down);
    highlight(link);
    // No record file means the opener has not run yet.
    QVERIFY(!QFile::exists(record));
    QCOMPARE(help.runningOpeners(), 0);

    key(pressed);
    // The screen keeps working while the opener runs.
    QCOMPARE(m_form->ScreenMode, smHelpViewer);
    // The opener runs apart from the key handling; this polls until it has ended.
    QTRY_COMPARE(help.runningOpeners(), 0);
    for (const QString &part : std::as_const(said))
        QVERIFY2(help.status().contains(part), qPrintable(help.status()));
    QCOMPARE(m_form->label(u"Help_Label_Status"_qs)->text(), help.status());
    // A run that happened leaves exactly one argument line, the address unchanged.
    if (!address.isEmpty()) {
        const QString expected = address == u"page"_qs ? helpFile(u"index.html"_qs) : address;
        QCOMPARE(fileText(record), expected + u'\n'); // one argument, as it is
    } else {
        // When the opener could not be found or started, no record was ever written.
        QVERIFY(!QFile::exists(record));
    }
    // The viewer stays on its page.
    QCOMPARE(help.pagePath(), helpFile(u"index.html"_qs));
    QCOMPARE(help.historySize(), 0);
    // While the viewer is open, failures go to the status and never to a message box.
    QVERIFY(messages::TakeShown().isEmpty());
}

void TestHelpViewer::browserFailureAfterClosingIsShownInABox()
{
    const QString record = QDir(m_bin.path()).filePath(u"arguments"_qs);
    // The opener here ends with exit code 4.
    writeOpener(m_bin.path(), record, 4);
    qputenv("PATH", QFile::encodeName(m_bin.path()));
    openViewer(helpFile(u"index.html"_qs));
    key(Qt::Key_MediaPlay);
    key(Qt::Key_Backspace); // closed before the opener has ended
    QVERIFY(!viewer().isOpen());
    // The opener's end is awaited after the viewer has already closed.
    QTRY_COMPARE(viewer().runningOpeners(), 0);
    const QStringList shown = messages::TakeShown();
    // With the viewer closed, the failure is shown in exactly one message box that names the page
    // and the exit code.
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown.first().contains(u"could not be opened"_qs));
    QVERIFY(shown.first().contains(helpFile(u"index.html"_qs)));
    QVERIFY(shown.first().contains(u"exit code 4"_qs));
}

void TestHelpViewer::stateDump()
{
    openViewer(helpFile(u"index.html"_qs));
    // Down scrolls one line; Right moves the highlight from 0 to 1, missing.html.
    key(Qt::Key_Down);
    key(Qt::Key_Right);
    QJsonObject state = WindowState(*m_form);
    QCOMPARE(state[u"ScreenMode"_qs].toInt(), int(smHelpViewer));
    QCOMPARE(state[u"HelpOpen"_qs].toBool(), true);
    // The page is reported by file name only, not by full path.
    QCOMPARE(state[u"HelpPage"_qs].toString(), u"index.html"_qs);
    QCOMPARE(state[u"HelpTitle"_qs].toString(), u"Fixture Help"_qs);
    // The scroll is reported as an integer equal to one line step.
    QCOMPARE(state[u"HelpScroll"_qs].toInt(), int(HelpViewer::kLineStep));
    QCOMPARE(state[u"HelpLink"_qs].toInt(), 1);
    QCOMPARE(state[u"HelpLinkTarget"_qs].toString(), u"missing.html"_qs);
    QCOMPARE(state[u"HelpHistory"_qs].toInt(), 0);
    QVERIFY(state[u"Elements"_qs].toObject().contains(u"Help_Image_Page"_qs));

    // Left returns to second.html, and Enter follows it.
    key(Qt::Key_Left);
    key(Qt::Key_Return);
    state = WindowState(*m_form);
    QCOMPARE(state[u"HelpPage"_qs].toString(), u"second.html"_qs);
    QCOMPARE(state[u"HelpHistory"_qs].toInt(), 1);
    // Two Backs return to index.html and then close the viewer, which empties HelpPage.
    key(Qt::Key_Backspace, 2);
    state = WindowState(*m_form);
    QCOMPARE(state[u"HelpOpen"_qs].toBool(), false);
    QCOMPARE(state[u"HelpPage"_qs].toString(), QString());
}

// Generates main() to run every private slot of TestHelpViewer in order.
QTEST_MAIN(TestHelpViewer)
#include "tst_helpviewer.moc"

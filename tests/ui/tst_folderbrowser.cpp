// The on-screen folder browser: the mounts table and the places list, the
// listing of a folder, and the browser itself through the settings screen
// with real key events: entering, leaving, choosing, a folder that vanishes,
// an unreadable folder, a share that does not answer, and the program chooser.
// The icon bar, the settings screen and the browser stand on a stand-in host,
// connected as the window connects them.

#include "model/config.h"
#include "tests/ui/standinhost.h"
#include "ui/iconbar.h"
#include "ui/settings/folderbrowser.h"
#include "ui/settings/settingsscreen.h"
#include "tests/ui/windowfixture.h"
#include "ui/messages.h"
#include "ui/scene.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstdlib>

// Each test builds its own host through openSettings. A test that needs its own lister sets it
// after openSettings and before openBrowser, because openBrowser's Enter asks the lister for the
// places (an empty path) at once.
class TestFolderBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void parseMounts_data();
    void parseMounts();
    void folderPlaces_data();
    void folderPlaces();
    void parentFolder_data();
    void parentFolder();
    void naturalOrder_data();
    void naturalOrder();
    void listFolder();
    void listingErrors_data();
    void listingErrors();

    void enteringAndLeaving();
    void choosingAFolder();
    void aFolderThatVanishes();
    void theShownFolderVanishesBeforeSelect();
    void anUnreadableFolder();
    void aShareThatDoesNotAnswer();
    void backWhileWaitingStopsWaiting();
    void programChooser();
    void walkingFromTheRoot();

private:
    // Writes the config with extraConfig appended and builds a new host with an icon bar, a
    // settings screen and a browser, wired by signals. It then presses Enter so the settings
    // screen opens.
    void openSettings(const QStringList &extraConfig = {});
    // Enter on the settings screen's add-folder entry.
    void openBrowser();
    // Each press is a separate keyClick on the host widget, so key(Qt::Key_Down, 2) moves the
    // cursor twice, exactly like two real presses.
    void key(Qt::Key k, int times = 1);
    // m_browser is set only in openSettings, so this must not be called in a test before
    // openSettings has run.
    FolderBrowser &browser() const { return *m_browser; }
    QStringList rowNames() const;
    // With no argument this gives the scratch root. With an argument it joins the argument under
    // the root with '/', so tree("Movies") is the root path followed by "/Movies".
    QString tree(const QString &relative = {}) const
    {
        return relative.isEmpty() ? m_tree.path() : QDir(m_tree.path()).filePath(relative);
    }

    // Filled anew by makeWindowHome in init; openSettings writes the config file into this folder.
    std::unique_ptr<QTemporaryDir> m_home;
    // Rebuilt by each openSettings and reset in cleanup, after the gate has been released.
    std::unique_ptr<StandInHost> m_host;
    SettingsScreen *m_settings = nullptr;
    // Both pointers are set by openSettings and never cleared, so they only mean something after
    // openSettings has run in the current test.
    FolderBrowser *m_browser = nullptr;
    // One temporary folder for the whole class. init empties and refills it, so folders a test
    // removes or files it adds do not carry over to the next test.
    QTemporaryDir m_tree;
    // Released at the end of every test, so that no listing stays blocked.
    std::shared_ptr<QSemaphore> m_gate;
};

void TestFolderBrowser::initTestCase()
{
    // Set in initTestCase rather than init, so it holds for every test of the class.
    messages::SetHeadless(true);
}

void TestFolderBrowser::init()
{
    // Each test gets a new home folder, so a config written by one test cannot be read by another.
    makeWindowHome(m_home);
    // A small collection tree: two folders with folders inside, a hidden one.
    QDir root(m_tree.path());
    // Removes the previous test's tree together with the root folder itself. The mkpath calls
    // below create the root again.
    root.removeRecursively();
    // Making Movies/Action also makes Movies, so the root ends up holding Kids, Movies and
    // .config. Tests expect the visible rows to be Kids then Movies.
    QVERIFY(root.mkpath(u"Movies/Action"_qs));
    QVERIFY(root.mkpath(u"Movies/Drama"_qs));
    QVERIFY(root.mkpath(u"Kids"_qs));
    // A name that starts with a dot. Listings are expected to leave it out, so the root shows only
    // Kids and Movies.
    QVERIFY(root.mkpath(u".config"_qs));
    // Starts with no permits. Any lister that acquires it blocks until a test or cleanup releases
    // the gate.
    m_gate = std::make_shared<QSemaphore>(0);
}

void TestFolderBrowser::cleanup()
{
    // The permits wake every lister still blocked in acquire, including one whose listing the
    // browser already gave up on. This happens before the host is destroyed.
    m_gate->release(1000);
    // Reset only after the gate is released, so no listing is still waiting when the host goes.
    m_host.reset();
}

void TestFolderBrowser::key(Qt::Key k, int times)
{
    // No wait between presses; tests that need a finished listing poll isWaiting afterwards.
    for (int i = 0; i < times; ++i)
        QTest::keyClick(m_host.get(), k);
}

QStringList TestFolderBrowser::rowNames() const
{
    QStringList names;
    // Rows are returned in the order shown, so index i here equals cursor position i.
    for (const FolderBrowserEntry &e : browser().rows())
        names << e.name;
    return names;
}

void TestFolderBrowser::openSettings(const QStringList &extraConfig)
{
    QFile f(QDir(m_home->path()).filePath(u"Cinevue.cfg"_qs));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Lines are joined with CRLF. extraConfig lines land in the same section after
    // ScreensaverEnabled=False, for example ScanFolder=/srv/old/.
    f.write((QStringList{u"[Cinevue]"_qs, u"ScreensaverEnabled=False"_qs} + extraConfig).join(u"\r\n"_qs).toUtf8());
    f.close();
    // The host is given the home folder with a trailing slash, and the settings are then loaded
    // through its appPath().
    m_host = std::make_unique<StandInHost>(m_home->path() + u'/');
    m_host->settings() = LoadConfig(m_host->appPath());
    // The three screens are added to the same host, in the order icon bar, settings screen,
    // browser.
    IconBar &bar = m_host->add<IconBar>();
    m_settings = &m_host->add<SettingsScreen>();
    m_browser = &m_host->add<FolderBrowser>();
    // These connections let a key press travel from the bar to the settings screen and on to the
    // browser, as in the window: settings request, icon update, browser request.
    QObject::connect(&bar, &IconBar::settingsRequested, m_settings, &SettingsScreen::Open);
    QObject::connect(m_settings, &SettingsScreen::iconsUpdateRequested, &bar, &IconBar::UpdateIcons);
    QObject::connect(m_settings, &SettingsScreen::folderBrowserRequested, m_browser, &FolderBrowser::Open);
    // Every remote call the settings screen makes gets a default RemoteRowState back.
    m_settings->setRemoteCall([](const tSettings &, bool, QStringList *) { return RemoteRowState{}; });
    // The places are the scratch tree only; folders are listed for real.
    const QString root = m_tree.path();
    // An empty path asks for the places. Here the only place is the scratch root, named
    // Collection, so the real mounts never appear. Every other path is listed from disk by
    // ListFolder.
    browser().setLister([root](const QString &path, const QStringList &patterns) {
        if (path.isEmpty())
            return FolderListing{{{u"Collection"_qs, root, false}}, {}};
        return ListFolder(path, patterns);
    });
    // The first Enter reaches the icon bar, whose settingsRequested opens the settings screen.
    // Mode 5 is the value other tests expect again after the browser closes.
    key(Qt::Key_Return);
    QCOMPARE(int(m_host->browser().ScreenMode), 5);
}

void TestFolderBrowser::openBrowser()
{
    key(Qt::Key_Return);
    QCOMPARE(m_host->browser().ScreenMode, smFolderBrowser);
    QVERIFY(browser().isOpen());
    // The first listing arrives later, so QTRY_VERIFY polls until isWaiting clears.
    QTRY_VERIFY(!browser().isWaiting());
}

// ---------------------------------------------------------------- listings

void TestFolderBrowser::parseMounts_data()
{
    // Each row pairs raw mount table bytes with the expected entries. Each entry keeps only the
    // first three fields: source, mount point, and type.
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<QList<MountEntry>>("expected");
    QTest::newRow("local and network")
        << QByteArray("/dev/sda1 / ext4 rw,relatime 0 0\n"
                      "nas:/export/movies /mnt/movies nfs4 rw 0 0\n"
                      "//nas/tv /media/tv cifs rw 0 0\n")
        << QList<MountEntry>{{u"/dev/sda1"_qs, u"/"_qs, u"ext4"_qs},
                             {u"nas:/export/movies"_qs, u"/mnt/movies"_qs, u"nfs4"_qs},
                             {u"//nas/tv"_qs, u"/media/tv"_qs, u"cifs"_qs}};
    // \040 is the octal escape for a blank in mount tables. It turns into a space in both the
    // source and the mount point.
    QTest::newRow("escaped blanks in names")
        << QByteArray("//nas/My\\040Movies /mnt/My\\040Movies cifs rw 0 0\n")
        << QList<MountEntry>{{u"//nas/My Movies"_qs, u"/mnt/My Movies"_qs, u"cifs"_qs}};
    // \b is not a three-digit octal escape, so the backslash is kept as written.
    QTest::newRow("a backslash that is no escape stays")
        << QByteArray("x /mnt/a\\b fuse.sshfs rw 0 0\n") << QList<MountEntry>{{u"x"_qs, u"/mnt/a\\b"_qs, u"fuse.sshfs"_qs}};
    // An empty line and a line with only two fields give no entries at all.
    QTest::newRow("short and empty lines are skipped") << QByteArray("\nonly two\n\n") << QList<MountEntry>{};
}

void TestFolderBrowser::parseMounts()
{
    QFETCH(QByteArray, table);
    QFETCH(QList<MountEntry>, expected);
    // Compares whole lists, so both the order of the entries and their count must match.
    QCOMPARE(ParseMounts(table), expected);
}

void TestFolderBrowser::folderPlaces_data()
{
    // existing holds the paths the existence check answers true for. paths holds the place paths
    // expected, in order.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QList<MountEntry>>("mounts");
    QTest::addColumn<QStringList>("paths");
    // Shared by every row but the empty one: a local root, nfs and sshfs shares, an smb3 mount on
    // /srv, and tmpfs on /run.
    const QList<MountEntry> mounts{{u"/dev/sda1"_qs, u"/"_qs, u"ext4"_qs},
                                   {u"nas:/movies"_qs, u"/mnt/movies"_qs, u"nfs"_qs},
                                   {u"me@box:/tv"_qs, u"/home/me/tv"_qs, u"fuse.sshfs"_qs},
                                   {u"//nas/x"_qs, u"/srv"_qs, u"smb3"_qs},
                                   {u"tmpfs"_qs, u"/run"_qs, u"tmpfs"_qs}};
    // First come the standard places (home, /media, /mnt, /srv), then the shares in mount-table
    // order. /srv is listed once even though it is also the smb3 mount point. tmpfs and the ext4
    // root are not shares and do not appear.
    QTest::newRow("all standard places and the shares")
        << QStringList{u"/home/me"_qs, u"/media"_qs, u"/mnt"_qs, u"/srv"_qs} << mounts
        << QStringList{u"/home/me"_qs, u"/media"_qs, u"/mnt"_qs, u"/srv"_qs, u"/mnt/movies"_qs, u"/home/me/tv"_qs};
    // Only /mnt passes the check. Every share is still listed, and /srv now comes only as a share,
    // after the other two.
    QTest::newRow("missing places are left out; shares are never touched")
        << QStringList{u"/mnt"_qs} << mounts
        << QStringList{u"/mnt"_qs, u"/mnt/movies"_qs, u"/home/me/tv"_qs, u"/srv"_qs};
    QTest::newRow("nothing at all") << QStringList{} << QList<MountEntry>{} << QStringList{};
    // The root exists here, so it is added after all the shares. /mnt is missing, and /srv appears
    // only through its mount.
    QTest::newRow("the root comes last, after the shares")
        << QStringList{u"/home/me"_qs, u"/media"_qs, u"/"_qs} << mounts
        << QStringList{u"/home/me"_qs, u"/media"_qs, u"/mnt/movies"_qs, u"/home/me/tv"_qs, u"/srv"_qs, u"/"_qs};
    // With no mounts, an existing root is the only place.
    QTest::newRow("the root alone") << QStringList{u"/"_qs} << QList<MountEntry>{} << QStringList{u"/"_qs};
    // A share mounted on the root is listed once, as the share.
    QTest::newRow("a share on the root")
        << QStringList{u"/"_qs} << QList<MountEntry>{{u"server:/"_qs, u"/"_qs, u"nfs4"_qs}} << QStringList{u"/"_qs};
}

void TestFolderBrowser::parentFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("parent");
    QTest::newRow("first level") << u"/data"_qs << u"/"_qs;
    // A trailing slash is ignored, so "/data/" has the same parent as "/data".
    QTest::newRow("first level, trailing slash") << u"/data/"_qs << u"/"_qs;
    QTest::newRow("deeper") << u"/srv/movies/Kids"_qs << u"/srv/movies"_qs;
    // Both the root and an empty path give an empty QString, not "/".
    QTest::newRow("the root has none") << u"/"_qs << QString();
    QTest::newRow("nothing") << QString() << QString();
}

void TestFolderBrowser::parentFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, parent);
    QCOMPARE(ParentFolder(path), parent);
}

void TestFolderBrowser::folderPlaces()
{
    QFETCH(QStringList, existing);
    QFETCH(QList<MountEntry>, mounts);
    QFETCH(QStringList, paths);
    // Records every path the existence check is called with, for the test of shares at the end.
    QStringList asked;
    // Home is given with a trailing slash, yet every row expects the home place as "/home/me"
    // without it.
    const QList<FolderBrowserEntry> places = FolderPlaces(u"/home/me/"_qs, mounts, [&](const QString &p) {
        asked << p;
        return existing.contains(p);
    });
    QStringList got;
    for (const FolderBrowserEntry &e : places) {
        got << e.path;
        // Every place is a folder, and its name shows its path, for example "Home folder  "
        // followed by the path in walkingFromTheRoot.
        QVERIFY(!e.isFile);
        QVERIFY(e.name.contains(e.path));
    }
    QCOMPARE(got, paths);
    // No network mount point may be passed to the existence check, so building the places never
    // waits on a share. /srv is left out because it is also a standard place and is checked as
    // one.
    for (const MountEntry &m : mounts)
        if (IsNetworkFileSystem(m.type) && !QStringList{u"/srv"_qs}.contains(m.mountPoint))
            QVERIFY2(!asked.contains(m.mountPoint), qPrintable(m.mountPoint));
}

void TestFolderBrowser::naturalOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("order");
    // Digit runs compare by value: 9 < 10, although "1" sorts before "9" as text.
    QTest::newRow("numbers by value") << u"Disc 9"_qs << u"Disc 10"_qs << -1;
    // Leading zeros are dropped, so 007 and 7 compare equal.
    QTest::newRow("leading zeros do not count") << u"Disc 007"_qs << u"Disc 7"_qs << 0;
    // Case is ignored, so "alien" and "aliens" differ only by the extra s, and the shorter one
    // comes first.
    QTest::newRow("letter case ignored") << u"alien"_qs << u"Aliens"_qs << -1;
    QTest::newRow("same text") << u"Kids"_qs << u"kids"_qs << 0;
    // A digit sorts before a letter, so "2001" comes before "Alien".
    QTest::newRow("digits against letters") << u"2001"_qs << u"Alien"_qs << -1;
    // When one name is the start of the other, the longer one comes after.
    QTest::newRow("longer after equal start") << u"Movies 2"_qs << u"Movies"_qs << 1;
}

void TestFolderBrowser::naturalOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, order);
    QCOMPARE(NaturalCompare(a, b), order);
    // Swapping the arguments must negate the result, so NaturalCompare has to return exactly -1, 0
    // or 1.
    QCOMPARE(NaturalCompare(b, a), -order);
}

void TestFolderBrowser::listFolder()
{
    QDir root(m_tree.path());
    // "Disc 10" and "disc 9" test the natural, case-blind order among folders.
    QVERIFY(root.mkpath(u"Movies/Disc 10"_qs));
    QVERIFY(root.mkpath(u"Movies/disc 9"_qs));
    // Empty files in Movies: two case variants of one program, a program without an extension, a
    // player and a text file.
    for (const QString &name : {u"VCDMount.exe"_qs, u"vcdmount.EXE"_qs, u"cinevue-mount"_qs, u"PDVD18.exe"_qs, u"notes.txt"_qs}) {
        QFile f(root.filePath(u"Movies/"_qs + name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    auto names = [](const FolderListing &l) {
        QStringList n;
        for (const FolderBrowserEntry &e : l.entries)
            n << e.name + (e.isFile ? u" (file)"_qs : QString());
        return n;
    };
    // With no patterns only folders are listed, in natural order. "disc 9" sorts before "Disc 10",
    // and both fall between Action and Drama.
    const FolderListing folders = ListFolder(tree(u"Movies"_qs), {});
    QVERIFY(folders.ok());
    QCOMPARE(names(folders), (QStringList{u"Action"_qs, u"disc 9"_qs, u"Disc 10"_qs, u"Drama"_qs}));
    QCOMPARE(folders.entries.first().path, tree(u"Movies/Action"_qs));

    // The path is given with a trailing slash. Matching files follow all the folders in natural
    // order. "vcdmount.EXE" matches "VCDMount.exe", so the match ignores case.
    const FolderListing mount = ListFolder(tree(u"Movies"_qs) + u'/', {u"VCDMount.exe"_qs, u"cinevue-mount"_qs});
    QCOMPARE(names(mount), (QStringList{u"Action"_qs, u"disc 9"_qs, u"Disc 10"_qs, u"Drama"_qs, u"cinevue-mount (file)"_qs,
                                        u"VCDMount.exe (file)"_qs, u"vcdmount.EXE (file)"_qs}));
    // Index 4 is the first file, after the four folders. Its path has a single slash even though
    // the folder was given with a trailing one.
    QCOMPARE(mount.entries.at(4).path, tree(u"Movies/cinevue-mount"_qs));
    // Patterns may hold wildcards; the single match comes after the folders, so it is last.
    const FolderListing player = ListFolder(tree(u"Movies"_qs), {u"PDVD*.exe"_qs});
    QCOMPARE(names(player).last(), u"PDVD18.exe (file)"_qs);

    // Hidden folders are left out.
    QCOMPARE(names(ListFolder(tree(), {})), (QStringList{u"Kids"_qs, u"Movies"_qs}));
    // A path that does not exist gives no entries, ok() false and an error text.
    const FolderListing missing = ListFolder(tree(u"Gone"_qs), {});
    QVERIFY(!missing.ok());
    QVERIFY(missing.error.contains(u"no longer there"_qs));
    // A file given as the folder gives the "not a folder" text rather than a listing.
    const FolderListing file = ListFolder(tree(u"Movies/notes.txt"_qs), {});
    QVERIFY(file.error.contains(u"not a folder"_qs));
}

void TestFolderBrowser::listingErrors_data()
{
    // error is an errno value. contains is a fragment the text must hold.
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("contains");
    QTest::newRow("gone") << ENOENT << u"is no longer there"_qs;
    QTest::newRow("no read permission") << EACCES << u"permission denied"_qs;
    // EPERM and EACCES give the same wording.
    QTest::newRow("not permitted") << EPERM << u"permission denied"_qs;
    QTest::newRow("not a folder") << ENOTDIR << u"is not a folder"_qs;
    // Any other code gets a generic prefix followed by the reason; only the prefix is checked.
    QTest::newRow("anything else names the reason") << EIO << u"cannot be read: "_qs;
}

void TestFolderBrowser::listingErrors()
{
    QFETCH(int, error);
    QFETCH(QString, contains);
    const QString text = ListingErrorText(u"/mnt/x"_qs, error);
    QVERIFY2(text.contains(contains), qPrintable(text));
    // Every error text also names the path it is about.
    QVERIFY(text.contains(u"/mnt/x"_qs));
}

// ---------------------------------------------------------------- the browser

void TestFolderBrowser::enteringAndLeaving()
{
    openSettings();
    openBrowser();
    // The title seen when the browser opens from the settings screen's add-folder entry.
    QCOMPARE(m_host->label(u"FolderBrowser_Label_Title"_qs)->text(), u"Select a directory"_qs);
    // An empty path means the places are shown, not a folder.
    QCOMPARE(browser().path(), QString());
    QCOMPARE(rowNames(), QStringList{u"Collection"_qs});
    // The cursor starts on row 0, and that row's label is white.
    QVERIFY(m_host->label(u"FolderBrowser_Label_Entry0"_qs)->color() == QColor(Qt::white));

    // Enter on the Collection place lists the scratch root.
    key(Qt::Key_Return);
    QTRY_VERIFY(!browser().isWaiting());
    QCOMPARE(browser().path(), tree());
    // A folder listing opened for adding starts with a "Select" row, then the visible subfolders.
    QCOMPARE(rowNames(), (QStringList{u"Select"_qs, u"Kids"_qs, u"Movies"_qs}));
    QCOMPARE(m_host->label(u"FolderBrowser_Label_Path"_qs)->text(), tree());
    // Two Downs move the cursor from Select (0) past Kids (1) to Movies (2).
    key(Qt::Key_Down, 2);
    key(Qt::Key_Right); // Right opens the folder like Enter
    QTRY_VERIFY(!browser().isWaiting());
    QCOMPARE(browser().path(), tree(u"Movies"_qs));
    QCOMPARE(rowNames(), (QStringList{u"Select"_qs, u"Action"_qs, u"Drama"_qs}));

    // Back goes up, the cursor on the folder it came from.
    key(Qt::Key_Backspace);
    QTRY_VERIFY(!browser().isWaiting());
    QCOMPARE(browser().path(), tree());
    // Cursor 2 is the Movies row of the root listing, the folder just left.
    QCOMPARE(browser().cursor(), 2);
    // From a place, back leads to the places.
    key(Qt::Key_Left);
    QTRY_VERIFY(!browser().isWaiting());
    QCOMPARE(browser().path(), QString());
    // Cursor 0 is the Collection place, which the root came from.
    QCOMPARE(browser().cursor(), 0);
    // Left on the places does nothing; Back closes without a choice.
    key(Qt::Key_Left);
    // Left on the places does not close the browser; only Back does.
    QVERIFY(browser().isOpen());
    key(Qt::Key_Backspace);
    QVERIFY(!browser().isOpen());
    // Mode 5 again, and neither Folders nor Changed is touched, because leaving without a choice
    // is not an edit.
    QCOMPARE(int(m_host->browser().ScreenMode), 5);
    QVERIFY(m_host->settings().Folders.isEmpty());
    QVERIFY(!m_host->settings().Changed);
    QVERIFY(m_settings->isOpen());
}

void TestFolderBrowser::choosingAFolder()
{
    // One folder is already configured, so the choice below must be added as the second.
    openSettings({u"ScanFolder=/srv/old/"_qs});
    openBrowser();
    key(Qt::Key_Return);
    QTRY_VERIFY(!browser().isWaiting());
    key(Qt::Key_Down, 2);
    key(Qt::Key_Return);
    QTRY_VERIFY(!browser().isWaiting());
    QCOMPARE(browser().path(), tree(u"Movies"_qs));
    // A freshly listed folder puts the cursor on "Select" (row 0).
    QCOMPARE(browser().cursor(), 0);
    key(Qt::Key_Return); // "Select"
    QTRY_VERIFY(!browser().isOpen());
    QCOMPARE(m_host->settings().Folders.size(), 2);
    // Stored with a trailing slash: the scratch root, then "/Movies/".
    QCOMPARE(m_host->settings().Folders.last().Folder, tree(u"Movies"_qs) + u'/');
    QVERIFY(m_host->settings().Changed);
    QCOMPARE(int(m_host->browser().ScreenMode), 5);
    // Back on the settings screen, in column 0.
    QCOMPARE(m_settings->SettingsColumn, 0);
    // The folder label joins all folders with CRLF, the old one first.
    QCOMPARE(m_host->label(u"Settings_Label_Folders"_qs)->text(), u"/srv/old/\r\n"_qs + tree(u"Movies/"_qs));
    QVERIFY(m_host->image(u"Settings_Image_X2"_qs)->isShown());
}

void TestFolderBrowser::aFolderThatVanishes()
{
    openSettings();
    openBrowser();
    key(Qt::Key_Return);
    QTRY_VERIFY(!browser().isWaiting());
    key(Qt::Key_Down, 2);
    // Movies is removed from disk after the root was listed, so its row is still there when Enter
    // is pressed.
    QVERIFY(QDir(tree(u"Movies"_qs)).removeRecursively());
    key(Qt::Key_Return);
    QTRY_VERIFY(!browser().isWaiting());
    // The status holds ListingErrorText's wording for a missing folder, and the status label shows
    // the same text.
    QVERIFY2(browser().status().contains(u"no longer there"_qs), qPrintable(browser().status()));
    QCOMPARE(m_host->label(u"FolderBrowser_Label_Status"_qs)->text(), browser().status());
    // The folder shown is listed again, without the one that went.
    QCOMPARE(browser().path(), tree());
    // The root is listed again, and Movies is gone from it.
    QCOMPARE(rowNames(), (QStringList{u"Select"_qs, u"Kids"_qs}));
    QVERIFY(browser().isOpen());
    key(Qt::Key_Down);
    // The browser still takes keys after the failure, and one Down lands on Kids.
    QCOMPARE(browser().cursor(), 1);
}

void TestFolderBrowser::theShownFolderVanishesBeforeSelect()
{
    openSettings();
    openBrowser();
    key(Qt::Key_Return);
    QTRY_VERIFY(!browser().isWaiting());
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    QTRY_VERIFY(!browser().isWaiting());
    QCOMPARE(browser().path(), tree(u"Kids"_qs));
    // Kids is removed while it is the folder shown, before "Select" is pressed.
    QVERIFY(QDir(tree(u"Kids"_qs)).removeRecursively());
    // Select checks the folder again instead of trusting the listing already on screen.
    key(Qt::Key_Return); // "Select"
    QTRY_VERIFY(!browser().isWaiting());
    QVERIFY(browser().isOpen());
    // Nothing is added. The browser stays open and says why.
    QVERIFY(m_host->settings().Folders.isEmpty());
    QVERIFY(browser().status().contains(u"no longer there"_qs));
    QCOMPARE(browser().path(), tree());
    // It falls back to the parent, listed again without Kids.
    QCOMPARE(rowNames(), (QStringList{u"Select"_qs, u"Movies"_qs}));
}

void TestFolderBrowser::anUnreadableFolder()
{
    openSettings();
    // Running as root reads every folder, so the refusal is the lister's.
    const QString kids = tree(u"Kids"_qs);
    // The test sets this flag later, while the lister copied into the browser reads it; the flag
    // is atomic because the listing may read it while the test writes it.
    auto refuseRoot = std::make_shared<std::atomic_bool>(false);
    // Kids is always refused, and the root is refused only once refuseRoot is set. Every other
    // path is listed from disk.
    browser().setLister([root = tree(), kids, refuseRoot](const QString &path, const QStringList &patterns) {
        if (path.isEmpty())
            return FolderListing{{{u"Collection"_qs, root, false}}, {}};
        if (path == kids || (path == root && *refuseRoot))
            return FolderListing{{}, ListingErrorText(path, EACCES)};
        return ListFolder(path, patterns);
    });
    openBrowser();
    key(Qt::Key_Return);
    QTRY_VERIFY(!browser().isWaiting());
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    QTRY_VERIFY(!browser().isWaiting());
    QVERIFY(browser().status().contains(u"permission denied"_qs));
    QCOMPARE(browser().path(), tree());
    // The cursor stays on Kids (1) and the rows are unchanged, so a refused folder leaves the
    // shown listing alone.
    QCOMPARE(browser().cursor(), 1);
    QCOMPARE(rowNames(), (QStringList{u"Select"_qs, u"Kids"_qs, u"Movies"_qs}));
    // Somewhere else works as before, and the message goes.
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    QTRY_VERIFY(!browser().isWaiting());
    QCOMPARE(browser().path(), tree(u"Movies"_qs));
    // A successful listing clears the status.
    QVERIFY(browser().status().isEmpty());
    // A parent that cannot be read does not trap the browser below it.
    *refuseRoot = true;
    // Back from Movies asks for the root, which is now refused. The browser falls back to the
    // places instead of staying in Movies.
    key(Qt::Key_Backspace);
    QTRY_VERIFY(!browser().isWaiting());
    QCOMPARE(browser().path(), QString());
    QCOMPARE(rowNames(), QStringList{u"Collection"_qs});
    // The refusal stays in the status after the fall back.
    QVERIFY(browser().status().contains(u"permission denied"_qs));
}

void TestFolderBrowser::aShareThatDoesNotAnswer()
{
    openSettings();
    // Dead is made after openSettings but before the root is listed, so it appears in the listing.
    QVERIFY(QDir(tree()).mkpath(u"Dead"_qs));
    const QString dead = tree(u"Dead"_qs);
    // The lambda keeps its own copy of the shared semaphore, so it stays alive as long as the
    // lister does.
    std::shared_ptr<QSemaphore> gate = m_gate;
    browser().setLister([root = tree(), dead, gate](const QString &path, const QStringList &patterns) {
        if (path.isEmpty())
            return FolderListing{{{u"Collection"_qs, root, false}}, {}};
        if (path == dead) {
            gate->acquire(); // a hard mount that never answers
            return FolderListing{{{u"Late"_qs, dead + u"/Late"_qs, false}}, {}};
        }
        return ListFolder(path, patterns);
    });
    // A 300 ms limit keeps the test short; the QTRY below allows up to 5000 ms.
    browser().setTimeoutMs(300);
    openBrowser();
    key(Qt::Key_Return);
    QTRY_VERIFY(!browser().isWaiting());
    // Dead sorts before Kids, so one Down puts the cursor on it.
    QCOMPARE(rowNames(), (QStringList{u"Select"_qs, u"Dead"_qs, u"Kids"_qs, u"Movies"_qs}));
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    // The screen answers at once and shows that it waits.
    QVERIFY(browser().isWaiting());
    // While waiting, row 0 shows an ellipsis, and the path label already shows the folder being
    // opened.
    QCOMPARE(m_host->label(u"FolderBrowser_Label_Entry0"_qs)->text(), u"\u2026"_qs);
    QCOMPARE(m_host->label(u"FolderBrowser_Label_Path"_qs)->text(), dead);
    key(Qt::Key_Down); // ignored while waiting
    // The browser gives up by itself after the timeout; the gate is still closed at this point.
    QTRY_VERIFY_WITH_TIMEOUT(!browser().isWaiting(), 5000);
    QVERIFY2(browser().status().contains(u"did not answer"_qs), qPrintable(browser().status()));
    // Back at the root with the cursor still on Dead (1), so the Down pressed while waiting had no
    // effect.
    QCOMPARE(browser().path(), tree());
    QCOMPARE(browser().cursor(), 1);
    QCOMPARE(m_host->label(u"FolderBrowser_Label_Entry1"_qs)->text(), u"Dead"_qs);
    // Still usable.
    key(Qt::Key_Down);
    QCOMPARE(browser().cursor(), 2);
    // The share answers after all: too late, nothing changes.
    gate->release();
    // Gives the late listing time to come back; its result must not replace what is shown.
    QTest::qWait(200);
    QCOMPARE(browser().path(), tree());
    // The rows are still the root's, with no "Late" row from the late answer.
    QCOMPARE(rowNames(), (QStringList{u"Select"_qs, u"Dead"_qs, u"Kids"_qs, u"Movies"_qs}));
    key(Qt::Key_Return);
    QTRY_VERIFY(!browser().isWaiting());
    // Enter on Kids (cursor 2) works normally after the timeout.
    QCOMPARE(browser().path(), tree(u"Kids"_qs));
}

void TestFolderBrowser::backWhileWaitingStopsWaiting()
{
    openSettings();
    std::shared_ptr<QSemaphore> gate = m_gate;
    // Every folder blocks on the gate; only the places answer.
    browser().setLister([root = tree(), gate](const QString &path, const QStringList &) {
        if (path.isEmpty())
            return FolderListing{{{u"Collection"_qs, root, false}}, {}};
        gate->acquire();
        // An empty listing, returned only if the gate is ever released.
        return FolderListing{};
    });
    openBrowser();
    key(Qt::Key_Return);
    // Checked at once: the root listing is now blocked.
    QVERIFY(browser().isWaiting());
    key(Qt::Key_Backspace);
    // Back cancels the wait immediately, with no polling needed, and shows the places again.
    QVERIFY(!browser().isWaiting());
    QCOMPARE(browser().path(), QString());
    QCOMPARE(rowNames(), QStringList{u"Collection"_qs});
    QVERIFY(browser().isOpen());
    // A second Back on the places closes the browser as usual.
    key(Qt::Key_Backspace);
    QVERIFY(!browser().isOpen());
    QCOMPARE(int(m_host->browser().ScreenMode), 5);
}

void TestFolderBrowser::programChooser()
{
    QDir root(tree());
    QVERIFY(root.mkpath(u"bin/sub"_qs));
    for (const QString &name : {u"VCDMount.exe"_qs, u"cinevue-mount"_qs, u"cinevue-play"_qs, u"readme.txt"_qs}) {
        QFile f(root.filePath(u"bin/"_qs + name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // The configured program path lies in bin but is never created. The chooser still opens in its
    // folder.
    const QString old = root.filePath(u"bin/old-mount"_qs);
    openSettings({u"VCDFilePath="_qs + old});
    // Six Downs from where the settings screen starts reach a row whose mode is 11. Enter there
    // opens the browser as a program chooser.
    key(Qt::Key_Down, 6);
    QCOMPARE(int(m_host->browser().ScreenMode), 11);
    key(Qt::Key_Return);
    QCOMPARE(m_host->browser().ScreenMode, smFolderBrowser);
    QTRY_VERIFY(!browser().isWaiting());
    // The title names the file pattern the chooser accepts.
    QVERIFY(m_host->label(u"FolderBrowser_Label_Title"_qs)->text().contains(u"VCDMount.exe"_qs));
    // It starts in the folder of the current path, without a "Select" row.
    QCOMPARE(browser().path(), root.filePath(u"bin"_qs));
    // Only "sub" and the two matching files are shown. cinevue-play and readme.txt do not match.
    QCOMPARE(rowNames(), (QStringList{u"sub"_qs, u"cinevue-mount"_qs, u"VCDMount.exe"_qs}));
    key(Qt::Key_Down);
    // Down puts the cursor on cinevue-mount (row 1). Right on a file starts no listing.
    key(Qt::Key_Right); // a file does not open
    QVERIFY(!browser().isWaiting());
    // Enter on a file chooses it at once; no polling is needed.
    key(Qt::Key_Return);
    QVERIFY(!browser().isOpen());
    // The program path is stored without a trailing slash, unlike a chosen folder, and the label
    // shows the same path.
    QCOMPARE(m_host->settings().VCDFilePath, root.filePath(u"bin/cinevue-mount"_qs));
    QCOMPARE(m_host->label(u"Settings_Label_VCDPath"_qs)->text(), root.filePath(u"bin/cinevue-mount"_qs));
    QVERIFY(m_host->settings().Changed);
    QCOMPARE(int(m_host->browser().ScreenMode), 11);

    // The player's chooser, left without a choice, changes nothing.
    key(Qt::Key_Down, 3);
    QCOMPARE(int(m_host->browser().ScreenMode), 14);
    key(Qt::Key_Return);
    QTRY_VERIFY(!browser().isWaiting());
    // This chooser's title names a wildcard pattern.
    QVERIFY(m_host->label(u"FolderBrowser_Label_Title"_qs)->text().contains(u"PDVD*.exe"_qs));
    QCOMPARE(browser().path(), QString()); // no current path: the places
    // Back on the places closes this chooser with nothing chosen, and the mode stays 14.
    key(Qt::Key_Backspace);
    QCOMPARE(int(m_host->browser().ScreenMode), 14);
    QVERIFY(m_host->settings().PDVD.Filepath.isEmpty());
}

// Every folder can be reached with the arrows, Enter and Back alone: from the
// root, one folder at a time, down to one in the scratch tree. The scratch
// tree is also the home place here; reached from the root, Back retraces the
// walk instead of jumping to the places.
void TestFolderBrowser::walkingFromTheRoot()
{
    openSettings();
    // The places come from FolderPlaces with the scratch tree as home and no mounts. Existence is
    // checked on the real disk, so "/" exists and is the last row.
    browser().setLister([home = tree()](const QString &path, const QStringList &patterns) {
        if (path.isEmpty())
            return FolderListing{FolderPlaces(home, {}, [](const QString &p) { return QFileInfo(p).isDir(); }), {}};
        return ListFolder(path, patterns);
    });
    openBrowser();
    // Polls after each Enter or Back until the new listing has arrived.
    const auto waitForListing = [this] { QTRY_VERIFY(!browser().isWaiting()); };
    // Finds the row by name and presses Down or Up the needed number of times, for example three
    // Downs to go from cursor 0 to row 3. It then checks the cursor, presses Enter and waits.
    const auto openRowNamed = [&](const QString &name) {
        const int row = int(rowNames().indexOf(name));
        QVERIFY2(row >= 0, qPrintable(name + u" in "_qs + browser().path()));
        // The direction follows the sign of the difference, and the count is its absolute value.
        key(row > browser().cursor() ? Qt::Key_Down : Qt::Key_Up, std::abs(row - browser().cursor()));
        QCOMPARE(browser().cursor(), row);
        key(Qt::Key_Return);
        waitForListing();
    };

    // The home place comes first and shows its path after two blanks.
    QCOMPARE(rowNames().first(), u"Home folder  "_qs + tree());
    // The root is the last place and opens like any other.
    QCOMPARE(rowNames().last(), u"/  (whole file system)"_qs);
    openRowNamed(rowNames().last());
    QCOMPARE(browser().path(), u"/"_qs);
    QCOMPARE(m_host->label(u"FolderBrowser_Label_Path"_qs)->text(), u"/"_qs);
    QCOMPARE(rowNames().first(), u"Select"_qs);
    // Every entry after "Select" has the path "/" plus its name, with no double slash.
    for (const FolderBrowserEntry &e : browser().rows().mid(1))
        QCOMPARE(e.path, u'/' + e.name);
    // Back from the root: the places, on the root's row.
    key(Qt::Key_Backspace);
    waitForListing();
    QCOMPARE(browser().path(), QString());
    // Back from the root returns to the places with the cursor on their last row, the root.
    QCOMPARE(browser().cursor(), int(browser().rows().size()) - 1);
    key(Qt::Key_Return);
    waitForListing();
    QCOMPARE(browser().path(), u"/"_qs);

    // The scratch path split into its folder names, so a path /a/b gives a then b.
    const QStringList steps = tree().split(u'/', Qt::SkipEmptyParts);
    // At least two names, so the walk passes a first-level folder before reaching the tree.
    QVERIFY(steps.size() >= 2);
    for (qsizetype i = 0; i < steps.size(); ++i) {
        openRowNamed(steps.at(i));
        QCOMPARE(browser().path(), u'/' + steps.mid(0, i + 1).join(u'/'));
        // Tried only once: Back from a first-level folder, then Enter to go back down.
        if (i == 0) {
            // Back from a first-level folder: the root, on that folder.
            key(Qt::Key_Backspace);
            waitForListing();
            QCOMPARE(browser().path(), u"/"_qs);
            // The cursor sits on the folder just left.
            QCOMPARE(browser().rows().at(browser().cursor()).name, steps.at(0));
            key(Qt::Key_Return);
            waitForListing();
            QCOMPARE(browser().path(), u'/' + steps.at(0));
        }
    }
    QCOMPARE(browser().path(), tree());
    // The home place, reached from the root: Back leads to its parent.
    key(Qt::Key_Backspace);
    waitForListing();
    // Because the home folder was reached from the root, Back goes to its parent instead of to the
    // places.
    QCOMPARE(browser().path(), QFileInfo(tree()).path());
    key(Qt::Key_Return); // the cursor is on the folder it came from
    waitForListing();
    openRowNamed(u"Movies"_qs);
    QCOMPARE(browser().path(), tree(u"Movies"_qs));
    // The cursor is on "Select" after entering Movies.
    QCOMPARE(browser().cursor(), 0);
    key(Qt::Key_Return); // "Select"
    QTRY_VERIFY(!browser().isOpen());
    // The config had no folders, so the choice is the only one.
    QCOMPARE(m_host->settings().Folders.size(), 1);
    QCOMPARE(m_host->settings().Folders.last().Folder, tree(u"Movies"_qs) + u'/');
}

QTEST_MAIN(TestFolderBrowser)
#include "tst_folderbrowser.moc"

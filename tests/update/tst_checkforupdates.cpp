// The whole update check against a loopback HTTP server: what each answer
// leads to, a successful update from the request to the restart, every way
// a package can fail (the program folder then stays byte for byte as it
// was), a program folder that cannot take an update, and cancelling.

#include "update/checkforupdates.h"

#include "update/crc64.h"
#include "update/updatesignature.h"
#include "updatefixture.h"

#include <QMutex>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <atomic>

using namespace updatetest;

namespace {

// The version every site claims unless a test passes another; kAnswerPath embeds it, so the two
// must change together.
const QString kRunning = u"1.7.2017.0006"_qs;
const QString kNew = u"1.8.2018.0001"_qs;
const QByteArray kAnswerPath = "/cinevue/downloads/CinevueInfo_1.7.2017.0006.xml";
const QByteArray kPackagePath = "/downloads/Cinevue_1.8.zip";
// The package path with ".sig" appended; signedPackage serves the signature file here.
const QByteArray kSignaturePath = "/downloads/Cinevue_1.8.zip.sig";
const QString kChanges = u"A clock for the fan-art view."_qs;

// Takes the place of the window's boxes. Each box is appended to one list with a prefix naming its
// kind, questions get the answer given at construction, and the caption and the restart are only
// stored. The mutex is needed because the check calls these on a worker thread while the test
// reads them on its own thread.
class RecordingDialogs : public UpdateDialogs
{
public:
    explicit RecordingDialogs(bool yes = false) : m_yes(yes) {}

    bool askYesNo(const QString &text) override { record(u"ask: "_qs + text); return m_yes; }
    void showMessage(const QString &text) override { record(u"message: "_qs + text); }
    void showError(const QString &text) override { record(u"error: "_qs + text); }
    // Only the last caption is kept, since the tests compare the final one.
    void setCaption(const QString &text) override { QMutexLocker l(&m_mutex); m_caption = text; }
    void restart(const QString &programFile) override { QMutexLocker l(&m_mutex); m_restarted = programFile; }

    // Each getter returns a copy taken under the lock, never a reference into the guarded members.
    QStringList shown() const { QMutexLocker l(&m_mutex); return m_shown; }
    QString caption() const { QMutexLocker l(&m_mutex); return m_caption; }
    QString restarted() const { QMutexLocker l(&m_mutex); return m_restarted; }

private:
    void record(const QString &line) { QMutexLocker l(&m_mutex); m_shown.append(line); }

    bool m_yes;
    mutable QMutex m_mutex;
    QStringList m_shown;
    QString m_caption;
    QString m_restarted;
};

// One answer to serve. url, crc and size start null, so serve fills in the real package address,
// CRC and size, and a row sets only what it changes.
struct Answer {
    QString version = kRunning;
    QString type = u"Mandatory"_qs;
    QString newVersion = kNew;
    QString url;
    QString crc;
    QString size;
    QString signature; // the Signature element; null: none
    QString omit; // an element left out
};

// Writes the elements in a fixed order, each value HTML-escaped. The element named by omit is left
// out, and Signature is left out while its value is null; for example, omit "CRC64" gives an
// answer with every element but CRC64.
QByteArray answerXml(const Answer &a)
{
    const QList<std::pair<QString, QString>> fields = {
        {u"Version"_qs, a.version}, {u"UpgradeType"_qs, a.type}, {u"NewVersion"_qs, a.newVersion},
        {u"Changes"_qs, kChanges}, {u"URL"_qs, a.url}, {u"CRC64"_qs, a.crc}, {u"Size"_qs, a.size},
        {u"Signature"_qs, a.signature}};
    QString xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CinevueInfo>\n"_qs;
    for (const auto &[name, value] : fields) {
        if (name != a.omit && !(name == u"Signature"_qs && value.isNull()))
            xml += u"  <%1>%2</%1>\n"_qs.arg(name, value.toHtmlEscaped());
    }
    return (xml + u"</CinevueInfo>\n"_qs).toUtf8();
}

// Holds only the fields the box texts are made from, so expected texts come from the same
// OptionalUpdateText and MandatoryUpdateText calls, applied to this answer.
tUpdate answerFields(const Answer &a)
{
    tUpdate u;
    u.Version = a.version;
    u.UpgradeType = a.type;
    u.NewVersion = a.newVersion;
    u.Changes = kChanges;
    return u;
}

// The new program: an executable program file (mode 0100755), an explicit folder entry, a library,
// a library two folders deep and a plain file.
QList<ZipItem> newProgram()
{
    return {file("cinevue", "new program", 0100755), folder("lib/"), file("lib/libcore.so", "new library"),
            file("lib/plugins/extra.so", "new plugin"), file("README", "read me")};
}

// The program folder after a successful update, as snapshot lists it, with folders shown as
// "<folder>". It holds the package's files, the old program as cinevue.old, the settings, the
// database and the log, which are kept, and lib/plugins, which the package creates.
QMap<QString, QByteArray> installedTree()
{
    QMap<QString, QByteArray> tree;
    tree[u"cinevue"_qs] = "new program";
    tree[u"cinevue.old"_qs] = "old program";
    tree[u"Cinevue.cfg"_qs] = "settings";
    tree[u"CinevueDB.xml"_qs] = "<Titles/>";
    tree[u"lib"_qs] = "<folder>";
    tree[u"lib/libcore.so"_qs] = "new library";
    tree[u"lib/plugins"_qs] = "<folder>";
    tree[u"lib/plugins/extra.so"_qs] = "new plugin";
    tree[u"README"_qs] = "read me";
    tree[u"Logs"_qs] = "<folder>";
    tree[u"Logs/Cinevue Sync Error Log.txt"_qs] = "this run's log";
    return tree;
}

} // namespace

class TestCheckForUpdates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void successfulUpdate();
    void answers_data();
    void answers();
    void failedPackage_data();
    void failedPackage();
    void programFolderCannotTakeUpdate_data();
    void programFolderCannotTakeUpdate();
    void noServer();
    void cancelWhileWaitingForServer();
    void slowServerIsGivenUp_data();
    void slowServerIsGivenUp();
    void packageStopsAtItsAnnouncedSize();
    void overlongAnswerIsIgnored();
    void signedPackage_data();
    void signedPackage();

private:
    // An old program folder: the program, a library, settings and database.
    void writeOldProgram();
    QString writePackage(const QList<ZipItem> &items);
    // Serves the zip file as the package and an answer describing it (its
    // real CRC and size where `answer` leaves them null).
    void serve(const QString &zip, Answer answer, LoopbackServer::Delivery delivery = LoopbackServer::Delivery::Whole);
    void servePackage(const QList<ZipItem> &items, const Answer &answer) { serve(writePackage(items), answer); }
    UpdateSite site(const QString &version = kRunning) const;
    void runCheck(const UpdateSite &site, UpdateDialogs &dialogs, UpdateCheckResult &result,
                  const std::atomic_bool *cancel = nullptr);
    // The package request carries the running version as a ?Ver= query, so the expected request
    // lists must include it.
    QByteArray packageRequest() const { return kPackagePath + "?Ver=" + kRunning.toUtf8(); }

    // A fresh folder for each test. The program folder lives in it as "app", so snapshots of the
    // whole root also catch files written beside the program folder.
    std::unique_ptr<QTemporaryDir> m_root;
    QString m_app;
    std::unique_ptr<LoopbackServer> m_server;
    QTemporaryDir m_packages;
    SigningKey m_key;      // the update key of the signed rows
    SigningKey m_otherKey; // someone else's
};

void TestCheckForUpdates::initTestCase()
{
    // The key pairs are made once for all tests; signedPackage picks one of them per row.
    m_key = NewSigningKey();
    m_otherKey = NewSigningKey();
    QCOMPARE(m_key.publicKey.size(), kPublicKeyBytes);
}

void TestCheckForUpdates::init()
{
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    m_app = m_root->filePath(u"app"_qs);
    QVERIFY(QDir().mkpath(m_app));
    m_server = std::make_unique<LoopbackServer>();
    QVERIFY(m_server->listen());
}

void TestCheckForUpdates::cleanup()
{
    m_server.reset();
    m_root.reset();
}

void TestCheckForUpdates::writeOldProgram()
{
    // Files the update must replace (the program and a library) and files it must leave alone (the
    // settings and the database).
    QVERIFY(writeAll(m_app + u"/cinevue"_qs, "old program"));
    QVERIFY(writeAll(m_app + u"/lib/libcore.so"_qs, "old library"));
    QVERIFY(writeAll(m_app + u"/Cinevue.cfg"_qs, "settings"));
    QVERIFY(writeAll(m_app + u"/CinevueDB.xml"_qs, "<Titles/>"));
}

// Every package goes to the same path, so a second call replaces the first. A libzip failure only
// warns; it is serve's check for a non-empty file that fails the test.
QString TestCheckForUpdates::writePackage(const QList<ZipItem> &items)
{
    const QString zip = m_packages.filePath(u"package.zip"_qs);
    if (!writeZip(zip, items))
        qWarning("libzip could not write the test package");
    return zip;
}

void TestCheckForUpdates::serve(const QString &zip, Answer answer, LoopbackServer::Delivery delivery)
{
    const QByteArray bytes = readAll(zip);
    QVERIFY(!bytes.isEmpty());
    // An empty url means the loopback address, while crc and size are filled in only when null, so
    // a row can serve an empty but non-null CRC or size text.
    if (answer.url.isEmpty())
        answer.url = m_server->url() + QString::fromUtf8(kPackagePath);
    if (answer.crc.isNull())
        answer.crc = FileCrc64Text(zip);
    if (answer.size.isNull())
        answer.size = QString::number(bytes.size());
    // Only the package gets the requested delivery; the answer is always sent whole.
    m_server->set(kPackagePath, bytes, delivery);
    m_server->set(kAnswerPath, answerXml(answer));
}

UpdateSite TestCheckForUpdates::site(const QString &version) const
{
    UpdateSite s;
    s.appPath = m_app + u"/"_qs;
    s.progVersion = version;
    s.serverUrl = m_server->url();
    // A 1000 ms stall timeout keeps the rows whose server stops sending short.
    s.stallTimeoutMs = 1000;
    return s;
}

void TestCheckForUpdates::runCheck(const UpdateSite &site, UpdateDialogs &dialogs, UpdateCheckResult &result,
                                   const std::atomic_bool *cancel)
{
    // On a worker thread, as in the window; the server answers on this one.
    QFuture<UpdateCheckResult> check = QtConcurrent::run([site, &dialogs, cancel] {
        return CheckForUpdates(site, tUpdate(), dialogs, cancel).Execute();
    });
    QTRY_VERIFY_WITH_TIMEOUT(check.isFinished(), 30000);
    // result() is read only after the future has finished, so it does not block.
    result = check.result();
}

void TestCheckForUpdates::successfulUpdate()
{
    writeOldProgram();
    // A backup from an earlier update, which this update must replace with the running program.
    QVERIFY(writeAll(m_app + u"/cinevue.old"_qs, "backup of an earlier update"));
    // Every name the check counts as a left-over is planted, so the final snapshot can show that
    // all of them were removed.
    for (const QString &name : CheckForUpdates::LeftOverFiles())
        QVERIFY(writeAll(m_app + u"/"_qs + name, "left over"));
    QVERIFY(writeAll(m_app + u"/Logs/Cinevue Sync Error Log.txt"_qs, "this run's log")); // not a left-over
    servePackage(newProgram(), Answer());

    RecordingDialogs dialogs;
    UpdateCheckResult result;
    runCheck(site(), dialogs, result);
    // A failed wait leaves result unset, so the test stops before comparing it.
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(result.outcome, UpdateOutcome::Installed);
    // Answer() is Mandatory, so the only box is the message and there is no question.
    QCOMPARE(dialogs.shown(), QStringList{u"message: "_qs + MandatoryUpdateText(answerFields(Answer()))});
    QCOMPARE(dialogs.caption(), u"Cinevue - Closing"_qs);
    QCOMPARE(dialogs.restarted(), m_app + u"/cinevue"_qs);
    // Exactly two requests: the answer, then the package with its ?Ver= query.
    QCOMPARE(m_server->requests(), (QList<QByteArray>{kAnswerPath, packageRequest()}));
    // The stale backup and the left-overs are gone, the package removed, no
    // work folder left; the old program is the new backup.
    QCOMPARE(snapshot(m_app), installedTree());
    // The package's 0100755 mode survives installation as the owner's execute permission.
    QVERIFY(QFile::permissions(m_app + u"/cinevue"_qs).testFlag(QFileDevice::ExeOwner));
    QCOMPARE(result.update.NewVersion, kNew);

    // The new program's first check removes the backup.
    RecordingDialogs next;
    // The answer served is for kRunning, not kNew. The check therefore finds nothing to install,
    // yet it still deletes the backup.
    runCheck(site(kNew), next, result);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(result.outcome, UpdateOutcome::NoUpdate);
    QCOMPARE(next.shown(), QStringList());
    QMap<QString, QByteArray> afterNextCheck = installedTree();
    afterNextCheck.remove(u"cinevue.old"_qs);
    QCOMPARE(snapshot(m_app), afterNextCheck);
}

void TestCheckForUpdates::answers_data()
{
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<UpdateOutcome>("outcome");
    QTest::addColumn<QStringList>("shown"); // "ask", "message", "crc", "size": the dialogs in order
    QTest::addColumn<bool>("downloaded");

    Answer optional;
    optional.type = u"Optional"_qs;
    // Yes installs and No declines; either way the only box is the question.
    QTest::newRow("optional answered Yes") << optional << true << UpdateOutcome::Installed << QStringList{u"ask"_qs} << true;
    QTest::newRow("optional answered No") << optional << false << UpdateOutcome::Declined << QStringList{u"ask"_qs} << false;
    Answer none;
    none.type = u"None"_qs;
    QTest::newRow("None") << none << true << UpdateOutcome::NoUpdate << QStringList() << false;
    Answer lowerNone;
    lowerNone.type = u"none"_qs;
    // Only the exact "None" means no update. The lower-case form is treated as mandatory: it is
    // shown as a message and installed.
    QTest::newRow("none in lower case is mandatory") << lowerNone << false << UpdateOutcome::Installed << QStringList{u"message"_qs} << true;
    Answer other;
    other.version = u"1.6.2016.0001"_qs;
    // A Version element other than the running version makes the answer count as no update.
    QTest::newRow("answer for another version") << other << true << UpdateOutcome::NoUpdate << QStringList() << false;
    Answer same;
    same.newVersion = kRunning;
    QTest::newRow("same NewVersion") << same << true << UpdateOutcome::NoUpdate << QStringList() << false;
    Answer noVersion;
    noVersion.omit = u"Version"_qs;
    QTest::newRow("missing Version element") << noVersion << true << UpdateOutcome::NoUpdate << QStringList() << false;
    // Fields after a missing element keep their old (empty) values.
    Answer noCrc;
    noCrc.omit = u"CRC64"_qs;
    // The package is still downloaded, and only then refused with the CRC box.
    QTest::newRow("missing CRC64 element") << noCrc << true << UpdateOutcome::CrcMismatch << QStringList{u"message"_qs, u"crc"_qs} << true;
    Answer badSize;
    // A Size text that is not a number comes to light only after the download, through the size
    // box.
    badSize.size = u"1 MB"_qs;
    QTest::newRow("bad Size") << badSize << true << UpdateOutcome::SizeMismatch << QStringList{u"message"_qs, u"size"_qs} << true;
}

void TestCheckForUpdates::answers()
{
    QFETCH(Answer, answer);
    QFETCH(bool, yes);
    QFETCH(UpdateOutcome, outcome);
    QFETCH(QStringList, shown);
    QFETCH(bool, downloaded);
    writeOldProgram();
    servePackage(newProgram(), answer);

    RecordingDialogs dialogs(yes);
    UpdateCheckResult result;
    runCheck(site(), dialogs, result);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(result.outcome, outcome);
    QStringList expected;
    // Turns each kind code into its full expected line; any code other than ask, message and crc
    // stands for the size box.
    for (const QString &kind : shown) {
        if (kind == u"ask"_qs)
            expected << u"ask: "_qs + OptionalUpdateText(answerFields(answer));
        else if (kind == u"message"_qs)
            expected << u"message: "_qs + MandatoryUpdateText(answerFields(answer));
        else if (kind == u"crc"_qs)
            expected << u"error: "_qs + CheckForUpdates::CrcErrorText();
        else
            expected << u"error: "_qs + CheckForUpdates::SizeErrorText();
    }
    QCOMPARE(dialogs.shown(), expected);
    // A download shows as a request for the package path with its ?Ver= query.
    QCOMPARE(m_server->requests().contains(packageRequest()), downloaded);
    const bool installed = outcome == UpdateOutcome::Installed;
    QCOMPARE(readAll(m_app + u"/cinevue"_qs), installed ? QByteArray("new program") : QByteArray("old program"));
    // Only an installed update asks for a restart. A caption is set exactly when the package was
    // downloaded, whether or not it was installed.
    QCOMPARE(dialogs.restarted().isEmpty(), !installed);
    QCOMPARE(dialogs.caption().isEmpty(), !downloaded);
}

void TestCheckForUpdates::failedPackage_data()
{
    QTest::addColumn<QList<ZipItem>>("items");
    QTest::addColumn<QString>("crc");  // null: the package's own
    QTest::addColumn<QString>("size"); // null: the package's own
    QTest::addColumn<int>("delivery");
    QTest::addColumn<UpdateOutcome>("outcome");
    QTest::addColumn<QString>("error"); // the error box, "...": the text begins so; empty: none
    QTest::addColumn<bool>("packageKept");

    // The delivery goes in as an int column; failedPackage turns it back into a Delivery.
    const int whole = int(LoopbackServer::Delivery::Whole);
    const QString extract = CheckForUpdates::ExtractErrorText();
    // "upper" is a marker: failedPackage serves the package's real CRC text in upper case, and the
    // row expects it to be refused, so the CRC comparison is case-sensitive.
    QTest::newRow("CRC in upper case") << newProgram() << u"upper"_qs << QString() << whole
                                       << UpdateOutcome::CrcMismatch << CheckForUpdates::CrcErrorText() << true;
    QTest::newRow("CRC of another file") << newProgram() << u"0af0a4f1e359ec62"_qs << QString() << whole
                                         << UpdateOutcome::CrcMismatch << CheckForUpdates::CrcErrorText() << true;
    // A size of 0 is refused after the download, and the package is kept, as with a CRC mismatch.
    QTest::newRow("Size 0") << newProgram() << QString() << u"0"_qs << whole << UpdateOutcome::SizeMismatch
                            << CheckForUpdates::SizeErrorText() << true;
    // The server sends one byte more than announced: the download stops there
    // and keeps nothing of it.
    QTest::newRow("Size one byte short") << newProgram() << QString() << u"short"_qs << whole
                                         << UpdateOutcome::SizeMismatch << CheckForUpdates::SizeErrorText() << false;
    // A failed download shows no error box and keeps no part of the package.
    QTest::newRow("download cut off half-way") << newProgram() << QString() << QString()
                                               << int(LoopbackServer::Delivery::CutOffHalfWay)
                                               << UpdateOutcome::DownloadFailed << QString() << false;
    // The server stops sending, and the site's 1000 ms stall timeout ends the download.
    QTest::newRow("server stops sending") << newProgram() << QString() << QString()
                                          << int(LoopbackServer::Delivery::Stall) << UpdateOutcome::DownloadFailed
                                          << QString() << false;

    // Entries that would leave the program folder, or that are neither a plain file nor a folder.
    // @ROOT@ is replaced by the temporary root at run time, so a file escaping through an absolute
    // path lands where the root snapshot sees it. Mode 0120777 is a symbolic link and 0020620 a
    // character device.
    const struct {
        const char *tag;
        ZipItem item;
    } hostile[] = {
        {"entry with an absolute path", file("@ROOT@/escaped-absolute", "evil")},
        {"entry with a drive letter", file("C:/escaped-drive", "evil")},
        {"entry leading out with ..", file("../escaped-parent", "evil")},
        {"entry leading out with ..\\", file("lib\\..\\..\\escaped-backslash", "evil")},
        {"symbolic link entry", file("lib/link.so", "/etc/passwd", 0120777)},
        {"device entry", file("console", "", 0020620)},
    };
    // Each row expects the extract error followed by a sentence naming the entry; the trailing
    // "..." makes failedPackage compare only that beginning.
    for (const auto &h : hostile) {
        // The hostile entry comes after the program file and the library.
        QTest::newRow(h.tag) << (newProgram() << h.item) << QString() << QString() << whole
                             << UpdateOutcome::ExtractFailed << extract + u"\n\nThe package entry \"..."_qs << true;
    }
    // The program file appears only inside bin/, not at the top of the package.
    QTest::newRow("package without the program file")
        << QList<ZipItem>{file("lib/libcore.so", "new library"), file("bin/cinevue", "misplaced")} << QString()
        << QString() << whole << UpdateOutcome::ExtractFailed << extract << true;
    // The entry needs CinevueDB.xml to be a folder, while the program folder holds it as a file.
    QTest::newRow("file where the program folder has a folder")
        << (newProgram() << file("CinevueDB.xml/x", "x")) << QString() << QString() << whole
        << UpdateOutcome::ExtractFailed << extract + u"\n\n..."_qs << true;
}

void TestCheckForUpdates::failedPackage()
{
    QFETCH(QList<ZipItem>, items);
    QFETCH(QString, crc);
    QFETCH(QString, size);
    QFETCH(int, delivery);
    QFETCH(UpdateOutcome, outcome);
    QFETCH(QString, error);
    QFETCH(bool, packageKept);
    writeOldProgram();
    // A file the new package does not contain, so the snapshot shows whether anything under lib/
    // was changed.
    QVERIFY(writeAll(m_app + u"/lib/plugins/old.so"_qs, "old plugin"));
    // The @ROOT@ marker becomes the encoded path of this test's root.
    for (ZipItem &item : items)
        item.name.replace("@ROOT@", QFile::encodeName(m_root->path()));

    const QString zip = writePackage(items);
    Answer answer;
    answer.crc = crc;
    answer.size = size;
    // Upper-casing changes nothing when the CRC text is all digits, and the row would then test
    // nothing.
    if (crc == u"upper"_qs) {
        answer.crc = FileCrc64Text(zip).toUpper();
        if (answer.crc == FileCrc64Text(zip))
            QSKIP("this package's CRC text has no letters");
    }
    // One byte below the real size, while the server still sends every byte.
    if (size == u"short"_qs)
        answer.size = QString::number(QFileInfo(zip).size() - 1);
    serve(zip, answer, LoopbackServer::Delivery(delivery));
    // Taken before the check, so the downloaded package is the only addition the comparison below
    // allows.
    const QMap<QString, QByteArray> before = snapshot(m_root->path());

    RecordingDialogs dialogs;
    UpdateCheckResult result;
    runCheck(site(), dialogs, result);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(result.outcome, outcome);
    const QStringList shown = dialogs.shown();
    // The mandatory message is always the first box; value(0) gives an empty string, rather than
    // failing, when no box was shown.
    QCOMPARE(shown.value(0), u"message: "_qs + MandatoryUpdateText(answerFields(answer)));
    if (error.isEmpty()) {
        QCOMPARE(shown.size(), 1);
    } else {
        QCOMPARE(shown.size(), 2);
        // An expected error that ends in "..." is a prefix: chopped(3) drops the dots, and the
        // actual line must begin with what is left.
        if (error.endsWith(u"..."_qs))
            QVERIFY2(shown.at(1).startsWith(u"error: "_qs + error.chopped(3)), qPrintable(shown.at(1)));
        else
            QCOMPARE(shown.at(1), u"error: "_qs + error);
    }
    QVERIFY(dialogs.restarted().isEmpty());
    // The download is kept in the program folder as Cinevue_<NewVersion>.zip; packageKept states
    // whether it remains.
    const QString package = m_app + u"/Cinevue_"_qs + kNew + u".zip"_qs;
    QCOMPARE(QFileInfo::exists(package), packageKept);
    QMap<QString, QByteArray> after = snapshot(m_root->path());
    // With the kept package removed, the whole root must match the earlier snapshot byte for byte.
    after.remove(u"app/Cinevue_"_qs + kNew + u".zip"_qs);
    QCOMPARE(after, before);
}

void TestCheckForUpdates::programFolderCannotTakeUpdate_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("read-only program folder") << true;
    QTest::newRow("program folder without the program") << false;
}

// An installed package: the user hears of the new version once, and nothing
// is downloaded.
void TestCheckForUpdates::programFolderCannotTakeUpdate()
{
    QFETCH(bool, readOnly);
    writeOldProgram();
    // The second row removes the program file, so the folder has no program to replace.
    if (!readOnly)
        QVERIFY(QFile::remove(m_app + u"/cinevue"_qs));
    servePackage(newProgram(), Answer());
    const QMap<QString, QByteArray> before = snapshot(m_root->path());

    std::unique_ptr<ReadOnlyFolder> locked;
    if (readOnly) {
        // The folder stays read-only for as long as locked lives.
        locked = std::make_unique<ReadOnlyFolder>(m_app);
        if (locked->writable())
            QSKIP("the folder cannot be made read-only here");
    }
    // Questions would be answered Yes, yet the check only tells the user and downloads nothing.
    RecordingDialogs dialogs(true);
    UpdateCheckResult result;
    UpdateSite s = site();
    runCheck(s, dialogs, result);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(result.outcome, UpdateOutcome::PackageManagerNotice);
    QCOMPARE(dialogs.shown(), QStringList{u"message: "_qs + PackageManagerUpdateText(answerFields(Answer()))});
    // The version the user was told about is returned, so the caller can pass it back.
    QCOMPARE(result.noticedVersion, kNew);

    RecordingDialogs again(true);
    // Passing that version back makes the next check, for the same version, show nothing.
    s.noticedVersion = result.noticedVersion;
    runCheck(s, again, result);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(again.shown(), QStringList());
    // The folder is made writable again before the snapshot and before cleanup removes the root.
    locked.reset();

    // Both checks asked only for the answer, never for the package.
    QCOMPARE(m_server->requests(), (QList<QByteArray>{kAnswerPath, kAnswerPath}));
    QVERIFY(dialogs.caption().isEmpty());
    QCOMPARE(snapshot(m_root->path()), before);
}

void TestCheckForUpdates::noServer()
{
    writeOldProgram();
    QVERIFY(writeAll(m_app + u"/cinevue.old"_qs, "backup"));
    UpdateSite s = site();
    // With no server address, no request is made and nothing is shown.
    s.serverUrl.clear();
    RecordingDialogs dialogs(true);
    UpdateCheckResult result;
    runCheck(s, dialogs, result);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(result.outcome, UpdateOutcome::NoUpdate);
    QCOMPARE(dialogs.shown(), QStringList());
    QVERIFY(!QFileInfo::exists(m_app + u"/cinevue.old"_qs)); // the clean-up still runs
    QVERIFY(m_server->requests().isEmpty());
}

void TestCheckForUpdates::cancelWhileWaitingForServer()
{
    writeOldProgram();
    // The server takes the answer request but never sends anything, so only cancelling can end the
    // wait.
    m_server->set(kAnswerPath, answerXml(Answer()), LoopbackServer::Delivery::Stall);
    UpdateSite s = site();
    // A ten-minute stall timeout, far beyond the 5000 ms allowed below, so the Cancelled outcome
    // cannot come from the timeout.
    s.stallTimeoutMs = 600000;
    RecordingDialogs dialogs(true);
    std::atomic_bool cancel{false};
    QFuture<UpdateCheckResult> check = QtConcurrent::run([s, &dialogs, &cancel] {
        return CheckForUpdates(s, tUpdate(), dialogs, &cancel).Execute();
    });
    // Cancelling only after the request has arrived means the check is waiting on the server when
    // cancel is set.
    QTRY_COMPARE_WITH_TIMEOUT(m_server->requests().size(), 1, 10000);
    cancel = true;
    QTRY_VERIFY_WITH_TIMEOUT(check.isFinished(), 5000);
    QCOMPARE(check.result().outcome, UpdateOutcome::Cancelled);
    // A cancelled check shows nothing.
    QCOMPARE(dialogs.shown(), QStringList());
}

// A server that sends a byte now and then is never idle long enough for the
// stall timeout; the check's deadline ends it, and the next check can run.
void TestCheckForUpdates::slowServerIsGivenUp_data()
{
    QTest::addColumn<bool>("package"); // dripping: the package, else the answer
    QTest::newRow("dripping answer") << false;
    QTest::newRow("dripping package") << true;
}

void TestCheckForUpdates::slowServerIsGivenUp()
{
    QFETCH(bool, package);
    writeOldProgram();
    const QString zip = writePackage(newProgram());
    // Both are first served normally; then one of them is replaced by a dripping copy.
    serve(zip, Answer());
    if (package)
        m_server->set(kPackagePath, readAll(zip), LoopbackServer::Delivery::Drip);
    else
        m_server->set(kAnswerPath, answerXml(Answer()), LoopbackServer::Delivery::Drip);
    UpdateSite s = site();
    // Deadlines of 1500 ms for the whole answer and the whole package, well under runCheck's
    // 30-second wait.
    s.answerDeadlineMs = 1500;
    s.packageDeadlineMs = 1500;
    RecordingDialogs dialogs;
    UpdateCheckResult result;
    QElapsedTimer clock;
    clock.start();
    runCheck(s, dialogs, result);
    if (QTest::currentTestFailed())
        return;
    // A dripping answer ends as no update with no box; a dripping package ends as a failed
    // download whose detail mentions the deadline ("within").
    QCOMPARE(result.outcome, package ? UpdateOutcome::DownloadFailed : UpdateOutcome::NoUpdate);
    QVERIFY2(!package || result.detail.contains(u"within"_qs), qPrintable(result.detail));
    // Nothing of the partial package remains.
    QVERIFY(!QFileInfo::exists(m_app + u"/Cinevue_"_qs + kNew + u".zip"_qs));
    QVERIFY(dialogs.restarted().isEmpty());
}

// A server that sends more than the package it announced (here without end)
// is stopped at that size: the check neither fills the disk nor memory.
void TestCheckForUpdates::packageStopsAtItsAnnouncedSize()
{
    writeOldProgram();
    const QString zip = writePackage(newProgram());
    serve(zip, Answer());
    // Endless sends the package's bytes and then keeps on sending.
    m_server->set(kPackagePath, readAll(zip), LoopbackServer::Delivery::Endless);
    RecordingDialogs dialogs;
    UpdateCheckResult result;
    runCheck(site(), dialogs, result);
    if (QTest::currentTestFailed())
        return;
    // The overflow is reported as a size mismatch, in the second box after the message.
    QCOMPARE(result.outcome, UpdateOutcome::SizeMismatch);
    QCOMPARE(dialogs.shown().value(1), u"error: "_qs + CheckForUpdates::SizeErrorText());
    QVERIFY(!QFileInfo::exists(m_app + u"/Cinevue_"_qs + kNew + u".zip"_qs));
    // The server counts what it sent; a count below 64 MiB (64 << 20 = 67108864 bytes) shows that
    // the download was stopped long before that.
    QVERIFY2(m_server->endlessBytes() < (qint64(64) << 20), qPrintable(QString::number(m_server->endlessBytes())));
}

void TestCheckForUpdates::overlongAnswerIsIgnored()
{
    writeOldProgram();
    const QString zip = writePackage(newProgram());
    serve(zip, Answer());
    // A complete answer with the real address, CRC and size, so its content alone would lead to an
    // update.
    Answer whole;
    whole.url = m_server->url() + QString::fromUtf8(kPackagePath);
    whole.crc = FileCrc64Text(zip);
    whole.size = QString::number(QFileInfo(zip).size());
    // A complete answer, padded past 64 KB with a comment a parser would skip.
    QByteArray padded = answerXml(whole);
    // 70 * 1024 = 71680 bytes of comment, past 65536, inserted right after the opening root
    // element.
    padded.replace("<CinevueInfo>", "<CinevueInfo><!--" + QByteArray(70 * 1024, 'x') + "-->");
    // The parser itself accepts the padded text, so the no-update outcome below comes from the
    // answer's length, not its content; the tUpdate it fills is thrown away.
    QVERIFY(ParseUpdateAnswer(padded, *std::make_unique<tUpdate>()));
    m_server->set(kAnswerPath, padded);
    RecordingDialogs dialogs;
    UpdateCheckResult result;
    runCheck(site(), dialogs, result);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(result.outcome, UpdateOutcome::NoUpdate);
    QCOMPARE(dialogs.shown(), QStringList());
}

namespace {

// What the signature file holds.
enum class SignatureSource {
    UpdateKey,  // the package's signature made with the update key
    OtherKey,   // made with another key
    NotBase64,  // a text that is no signature
    Oversized,  // the right signature, padded with white space past 64 KB
    NotServed,  // 404
    Dripping,   // the right signature, one byte every 300 ms
};

} // namespace

void TestCheckForUpdates::signedPackage_data()
{
    QTest::addColumn<bool>("key");        // the site has the update key
    QTest::addColumn<bool>("plainHttp");  // and takes http addresses (the loopback server's)
    QTest::addColumn<SignatureSource>("source");
    QTest::addColumn<bool>("changed");    // the package served is not the one signed
    QTest::addColumn<QString>("signature"); // the Signature element: "http", "https", null: none
    QTest::addColumn<QString>("package");   // the URL's scheme: "http", "https"
    QTest::addColumn<QString>("crc");       // null: the package's own
    QTest::addColumn<UpdateOutcome>("outcome");
    QTest::addColumn<QString>("error");   // the error box; empty: none
    QTest::addColumn<QString>("detail");  // a part of the result's detail; empty: not looked at
    QTest::addColumn<QString>("requests"); // what was asked for, in order: a(nswer), s(ignature), p(ackage)

    const QString sig = CheckForUpdates::SignatureErrorText();
    const QString none;
    const QString http = u"http"_qs;
    const QString https = u"https"_qs;
    const QString otherCrc = u"0af0a4f1e359ec62"_qs;
    using S = SignatureSource;
    using O = UpdateOutcome;
    // Requests are listed as letters, so "asp" means answer, signature, package. The signature
    // file is fetched before the package, but a signature that does not verify is found only once
    // the package is in.
    QTest::newRow("signed with the update key")
        << true << true << S::UpdateKey << false << http << http << none << O::Installed << none << none << u"asp"_qs;
    QTest::newRow("signed with another key")
        << true << true << S::OtherKey << false << http << http << none << O::SignatureInvalid << sig
        << u"does not verify"_qs << u"asp"_qs;
    QTest::newRow("package changed after signing")
        << true << true << S::UpdateKey << true << http << http << none << O::SignatureInvalid << sig
        << u"does not verify"_qs << u"asp"_qs;
    // Without a Signature element the check refuses right after the answer, and no package is
    // requested.
    QTest::newRow("no Signature element")
        << true << true << S::UpdateKey << false << none << http << none << O::SignatureInvalid << sig
        << u"no signature"_qs << u"a"_qs;
    // A signature file that is missing or unreadable ends the check before the package is
    // requested ("as").
    QTest::newRow("signature file not found")
        << true << true << S::NotServed << false << http << http << none << O::SignatureInvalid << sig << none << u"as"_qs;
    QTest::newRow("signature file that is no signature")
        << true << true << S::NotBase64 << false << http << http << none << O::SignatureInvalid << sig
        << u"not base64"_qs << u"as"_qs;
    QTest::newRow("signature file past 64 KB")
        << true << true << S::Oversized << false << http << http << none << O::SignatureInvalid << sig
        << u"larger than 65536 bytes"_qs << u"as"_qs;
    // The dripping signature is cut off by the 1500 ms answer deadline that signedPackage sets.
    QTest::newRow("signature file dripping past the answer's deadline")
        << true << true << S::Dripping << false << http << http << none << O::SignatureInvalid << sig
        << u"within"_qs << u"as"_qs;
    // With plain http not allowed, an http package address is refused as a download failure with
    // no error box, and the https signature address is never requested.
    QTest::newRow("package at an http address")
        << true << false << S::UpdateKey << false << https << http << none << O::DownloadFailed << none
        << u"not offered over https"_qs << u"a"_qs;
    // An http signature address is refused as a signature failure, again before any further
    // request.
    QTest::newRow("signature at an http address")
        << true << false << S::UpdateKey << false << http << https << none << O::SignatureInvalid << sig
        << u"not offered over https"_qs << u"a"_qs;
    // The signature is checked before the CRC, and the CRC still after it.
    QTest::newRow("another key's signature and another CRC")
        << true << true << S::OtherKey << false << http << http << otherCrc << O::SignatureInvalid << sig
        << none << u"asp"_qs;
    // A valid signature does not spare the package its CRC check.
    QTest::newRow("signed with the update key, but another CRC")
        << true << true << S::UpdateKey << false << http << http << otherCrc << O::CrcMismatch
        << CheckForUpdates::CrcErrorText() << none << u"asp"_qs;
    // Without a key nothing about signatures changes the update.
    QTest::newRow("no key, no Signature element")
        << false << false << S::UpdateKey << false << none << http << none << O::Installed << none << none << u"ap"_qs;
    // The NotBase64 text would fail if it were read, yet the row installs, with only the answer
    // and the package requested.
    QTest::newRow("no key: the signature is not even fetched")
        << false << false << S::NotBase64 << false << http << http << none << O::Installed << none << none << u"ap"_qs;
}

void TestCheckForUpdates::signedPackage()
{
    QFETCH(bool, key);
    QFETCH(bool, plainHttp);
    QFETCH(SignatureSource, source);
    QFETCH(bool, changed);
    QFETCH(QString, signature);
    QFETCH(QString, package);
    QFETCH(QString, crc);
    QFETCH(UpdateOutcome, outcome);
    QFETCH(QString, error);
    QFETCH(QString, detail);
    QFETCH(QString, requests);
    writeOldProgram();

    QString zip = writePackage(newProgram());
    // The first package is signed with the row's key; made holds the signature bytes.
    const Result<QByteArray> made
        = SignPackage(zip, source == SignatureSource::OtherKey ? m_otherKey.secretKey : m_key.secretKey);
    QVERIFY2(made.ok(), qPrintable(made.error()));
    // writePackage writes to the same path, so the served zip replaces the one that was signed.
    if (changed) {
        QList<ZipItem> items = newProgram();
        items.append(file("lib/added.so", "added after signing"));
        zip = writePackage(items);
    }
    // The same loopback address with an https scheme; no row expects a request to it.
    const QString https = m_server->url().replace(u"http:"_qs, u"https:"_qs);
    Answer answer;
    answer.crc = crc;
    answer.url = (package == u"https"_qs ? https : m_server->url()) + QString::fromUtf8(kPackagePath);
    if (!signature.isNull())
        answer.signature = (signature == u"https"_qs ? https : m_server->url()) + QString::fromUtf8(kSignaturePath);
    // crc stays null unless the row names one, so serve gives the CRC of the package actually
    // served, which may be the changed one.
    serve(zip, answer);
    switch (source) {
    case SignatureSource::UpdateKey:
    case SignatureSource::OtherKey:
        m_server->set(kSignaturePath, SignatureText(made.value()));
        break;
    case SignatureSource::NotBase64:
        m_server->set(kSignaturePath, "signed by the release team\n");
        break;
    case SignatureSource::Oversized:
        m_server->set(kSignaturePath, SignatureText(made.value()) + QByteArray(70 * 1024, '\n'));
        break;
    // Nothing is served at the signature path.
    case SignatureSource::NotServed:
        break;
    case SignatureSource::Dripping:
        m_server->set(kSignaturePath, SignatureText(made.value()), LoopbackServer::Delivery::Drip);
        break;
    }
    const QMap<QString, QByteArray> before = snapshot(m_root->path());

    UpdateSite s = site();
    if (key)
        s.publicKey = m_key.publicKey;
    s.plainHttpAllowed = plainHttp;
    // The answer deadline also bounds the signature download, which the dripping row relies on.
    s.answerDeadlineMs = 1500;
    RecordingDialogs dialogs;
    UpdateCheckResult result;
    runCheck(s, dialogs, result);
    if (QTest::currentTestFailed())
        return;

    QCOMPARE(result.outcome, outcome);
    // The mandatory message always comes first; the only other box is the error, when the row
    // names one.
    QStringList shown{u"message: "_qs + MandatoryUpdateText(answerFields(answer))};
    if (!error.isEmpty())
        shown << u"error: "_qs + error;
    QCOMPARE(dialogs.shown(), shown);
    // An empty detail is contained in any string, so rows with an empty detail check nothing here.
    QVERIFY2(result.detail.contains(detail), qPrintable(result.detail));
    QList<QByteArray> expected;
    // Any letter other than a and s stands for the package request.
    for (const QChar c : requests)
        expected << (c == u'a' ? kAnswerPath : c == u's' ? kSignaturePath : packageRequest());
    QCOMPARE(m_server->requests(), expected);

    const QString downloaded = u"app/Cinevue_"_qs + kNew + u".zip"_qs;
    if (outcome == UpdateOutcome::Installed) {
        QCOMPARE(readAll(m_app + u"/cinevue"_qs), QByteArray("new program"));
        QCOMPARE(dialogs.restarted(), m_app + u"/cinevue"_qs);
        // An installed package is no longer in the program folder.
        QVERIFY(!QFileInfo::exists(m_root->filePath(downloaded)));
        return;
    }
    // Refused: the program folder is as it was; a package refused for its
    // signature is not kept either (one refused for its CRC is, as ever).
    QVERIFY(dialogs.restarted().isEmpty());
    QMap<QString, QByteArray> after = snapshot(m_root->path());
    // A CRC refusal keeps exactly one extra file, the downloaded package; remove returns 1 only if
    // that file was there.
    if (outcome == UpdateOutcome::CrcMismatch)
        QVERIFY(after.remove(downloaded) == 1);
    QCOMPARE(after, before);
}

// Runs without a GUI application, since the recording dialogs show nothing.
QTEST_GUILESS_MAIN(TestCheckForUpdates)
#include "tst_checkforupdates.moc"

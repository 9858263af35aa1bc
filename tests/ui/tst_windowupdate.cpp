// The update check in the window: the timer starts it, its boxes and the
// caption appear on the main thread and in the script driver's state, the
// script driver waits for it, and a window closed while the check waits for
// an answer neither hangs nor shows the box.

#include "model/config.h"
#include "ui/app/scriptdriver.h"
#include "ui/app/statedump.h"
#include "ui/app/tform1.h"
#include "ui/app/updatecheck.h"
#include "tests/ui/windowfixture.h"
#include "tests/update/updatefixture.h"
#include "ui/messages.h"
#include "update/checkforupdates.h"
#include "update/crc64.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

using namespace updatetest;

namespace {

// Builds the answer the server gives for the running program's version (ProgVersion fills %1),
// with the row's upgrade type, package URL, CRC text and size; NewVersion and Changes are fixed,
// so the expected box texts in the data rows must quote them.
QByteArray answerXml(const QString &type, const QString &url, const QString &crc, qint64 size)
{
    return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><CinevueInfo><Version>%1</Version>"
            "<UpgradeType>%2</UpgradeType><NewVersion>9.0.2030.0001</NewVersion><Changes>New look.</Changes>"
            "<URL>%3</URL><CRC64>%4</CRC64><Size>%5</Size></CinevueInfo>"_qs)
        .arg(ProgVersion(), type, url, crc)
        .arg(size)
        .toUtf8();
}

// Reads the boxes that the window's state dump lists under "Messages", in the order it lists them,
// so that rows can compare them with the exact expected texts.
QStringList shownMessages(const TForm1 &form)
{
    QStringList shown;
    for (const QJsonValue &v : WindowState(form).value(u"Messages"_qs).toArray())
        shown.append(v.toString());
    return shown;
}

} // namespace

class TestWindowUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void timerRunsCheckOnMainThreadDialogs_data();
    void timerRunsCheckOnMainThreadDialogs();
    void windowClosedWhileCheckWaits();

private:
    void serve(const QString &type, const QString &crc);

    // Recreated for each test by makeWindowHome, which also points CINEVUE_HOME at it.
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<LoopbackServer> m_server;
    QTemporaryDir m_packages;
    // The path the window's check asks for, built from the running version.
    QByteArray m_answerPath;
};

void TestWindowUpdate::initTestCase()
{
    messages::SetHeadless(true, false); // questions are answered No
}

void TestWindowUpdate::init()
{
    makeWindowHome(m_home);
    // The program file the check would replace; the last comparison of each row shows it still
    // holds these bytes.
    QVERIFY(writeAll(m_home->filePath(u"cinevue"_qs), "old program"));
    messages::TakeShown();
    m_server = std::make_unique<LoopbackServer>();
    QVERIFY(m_server->listen());
    // Set before any window is made, so that each window's check goes to this test's server.
    qputenv("CINEVUE_UPDATE_URL", m_server->url().toUtf8());
    m_answerPath = "/cinevue/downloads/CinevueInfo_" + ProgVersion().toUtf8() + ".xml";
}

void TestWindowUpdate::cleanup()
{
    // Unset so that no later window is sent to this test's server after the server is gone.
    qunsetenv("CINEVUE_UPDATE_URL");
    m_server.reset();
}

// Serves a package holding only an executable "cinevue", and an answer pointing at it; an empty
// crc stands for the package's own CRC text, so only a row that names a CRC makes the check refuse
// the package.
void TestWindowUpdate::serve(const QString &type, const QString &crc)
{
    const QString zip = m_packages.filePath(u"package.zip"_qs);
    // Mode 0100755 is a regular file with execute bits for owner, group and others, as an
    // installed program has.
    QVERIFY(writeZip(zip, {file("cinevue", "new program", 0100755)}));
    m_server->set("/Cinevue_9.zip", readAll(zip));
    m_server->set(m_answerPath, answerXml(type, m_server->url() + u"/Cinevue_9.zip"_qs,
                                          crc.isEmpty() ? FileCrc64Text(zip) : crc, QFileInfo(zip).size()));
}

void TestWindowUpdate::timerRunsCheckOnMainThreadDialogs_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("crc");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("outcome");
    const QString changes = u"\n\nNew look.\n\n"_qs;
    // The question is answered No, so the check ends as Declined and the caption stays plain.
    QTest::newRow("optional update answered No")
        << u"Optional"_qs << QString()
        << QStringList{u"An new Cinevue update to v.9.0.2030.0001 is available."_qs + changes + u"Update now?"_qs}
        << u"Cinevue"_qs << u"Declined"_qs;
    // The row's CRC text replaces the package's own, so the downloaded package fails its CRC check
    // and the error box follows the mandatory message.
    QTest::newRow("mandatory update with a bad CRC")
        << u"Mandatory"_qs << u"0000000000000000"_qs
        << QStringList{u"A mandatory Cinevue Update to v.9.0.2030.0001 is required."_qs + changes
                           + u"Program will now update."_qs,
                       CheckForUpdates::CrcErrorText()}
        << u"Cinevue - Closing"_qs << u"CrcMismatch"_qs;
}

void TestWindowUpdate::timerRunsCheckOnMainThreadDialogs()
{
    QFETCH(QString, type);
    QFETCH(QString, crc);
    QFETCH(QStringList, shown);
    QFETCH(QString, caption);
    QFETCH(QString, outcome);
    serve(type, crc);

    TForm1 form;
    showAndWait(form);
    // After start-up the timer waits 10000 ms before the first check; calling its slot directly
    // starts the check at once.
    QCOMPARE(form.TimerCheckForUpdates.interval(), 10000);
    form.TimerCheckForUpdatesTimer();
    QVERIFY(form.updateCheck().isRunning());
    // Once a check has started, the timer keeps running with 86400000 ms, one day, between later
    // checks.
    QCOMPARE(form.TimerCheckForUpdates.interval(), 86400000);
    QVERIFY(form.TimerCheckForUpdates.isActive());
    // start refuses a second check while the first one runs.
    QVERIFY2(!form.updateCheck().start(), "a second check while one runs");

    // Waits up to 30000 ms for the check, and for the boxes it raises on the main thread, to
    // finish.
    WaitUntilIdle(form, 30000);
    QVERIFY(!form.updateCheck().isRunning());
    QCOMPARE(shownMessages(form), shown);
    QCOMPARE(form.windowTitle(), caption);
    const QJsonObject update = WindowState(form).value(u"Update"_qs).toObject();
    QCOMPARE(update.value(u"LastOutcome"_qs).toString(), outcome);
    QCOMPARE(update.value(u"NewVersion"_qs).toString(), u"9.0.2030.0001"_qs);
    QCOMPARE(form.updateCheck().Update().UpgradeType, type);
    // Neither row installs anything: no restart is pending and the program file is unchanged.
    QVERIFY(form.updateCheck().pendingRestart().isEmpty());
    QCOMPARE(readAll(m_home->filePath(u"cinevue"_qs)), QByteArray("old program"));
}

void TestWindowUpdate::windowClosedWhileCheckWaits()
{
    serve(u"Optional"_qs, QString());
    auto form = std::make_unique<TForm1>();
    showAndWait(*form);
    // The start-up boxes are taken first, so the final comparison sees only what the check showed.
    messages::TakeShown();
    form->TimerCheckForUpdatesTimer();
    // Serve the answer, then run no more events: the check reaches its
    // question while this thread cannot show it.
    QDeadlineTimer deadline(10000);
    // Events run here until the server has taken the answer request; running events is what lets
    // the server on this thread reply.
    while (m_server->requests().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents();
    // Only one request is made, because the optional answer makes the check ask its question
    // before it requests any package.
    QCOMPARE(m_server->requests().size(), 1);
    // The thread sleeps without running events, which gives the worker time to reach its question
    // while the main thread cannot show it.
    QThread::msleep(300);
    // Destroying the window while the check waits must return, and it must leave no box shown.
    form.reset();
    QCOMPARE(messages::Shown(), QStringList());
}

QTEST_MAIN(TestWindowUpdate)
#include "tst_windowupdate.moc"

// The single-instance socket's lines: activation (also from clients that
// write no line break), the player's "watched" and "error" reports with paths
// that hold line breaks and percent signs, lines split over several writes,
// and lines it does not know; where the socket lives and whose it must be;
// limits on connections and lines.

#include "app/singleinstance.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// Sets XDG_RUNTIME_DIR for the life of the object.
class RuntimeDir
{
public:
    explicit RuntimeDir(const QByteArray &value) : m_old(qgetenv("XDG_RUNTIME_DIR")), m_had(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
    {
        qputenv("XDG_RUNTIME_DIR", value);
    }
    ~RuntimeDir()
    {
        if (m_had)
            qputenv("XDG_RUNTIME_DIR", m_old);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

private:
    QByteArray m_old;
    bool m_had;
};

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void sendReachesTheInstance();
    void nobodyListening();
    void socketFolder_data();
    void socketFolder();
    void leftOverFileIsTakenOver();
    void anotherUsersSocketIsNeitherTrustedNorRemoved();
    void connectionsAreLimited();
    void overlongLineClosesTheConnection();
};

void TestSingleInstance::lines_data()
{
    QTest::addColumn<QList<QByteArray>>("writes"); // written one after another on one connection
    QTest::addColumn<int>("activations");
    QTest::addColumn<QStringList>("watched");
    QTest::addColumn<QStringList>("errors");

    const QString hostile = u"/m/Line\nbreak 100% & \"Co\".mkv"_qs;
    QTest::newRow("activate") << QList<QByteArray>{"activate\n"} << 1 << QStringList() << QStringList();
    QTest::newRow("activate, no line break") << QList<QByteArray>{"activate"} << 1 << QStringList() << QStringList();
    QTest::newRow("activate, CR LF") << QList<QByteArray>{"activate\r\n"} << 1 << QStringList() << QStringList();
    QTest::newRow("watched") << QList<QByteArray>{SingleInstance::WatchedLine(hostile)} << 0 << QStringList{hostile}
                             << QStringList();
    QTest::newRow("watched, written in pieces")
        << QList<QByteArray>{"wat", "ched /m/A%20", "B.iso\nacti", "vate\n"} << 1 << QStringList{u"/m/A B.iso"_qs}
        << QStringList();
    QTest::newRow("error, then activate")
        << QList<QByteArray>{SingleInstance::ErrorLine(u"Cannot play \"x\": 50% done"_qs) + SingleInstance::ActivateLine()}
        << 1 << QStringList() << QStringList{u"Cannot play \"x\": 50% done"_qs};
    QTest::newRow("unknown lines") << QList<QByteArray>{"hello\nactivated\nwatched\n"} << 0 << QStringList()
                                   << QStringList();
}

void TestSingleInstance::lines()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(int, activations);
    QFETCH(QStringList, watched);
    QFETCH(QStringList, errors);

    QTemporaryDir home;
    SingleInstance instance(home.path());
    QVERIFY(instance.listen());
    QSignalSpy activated(&instance, &SingleInstance::activationRequested);
    QSignalSpy watchedSpy(&instance, &SingleInstance::watchedReported);
    QSignalSpy errorSpy(&instance, &SingleInstance::playerErrorReported);

    QLocalSocket client;
    client.connectToServer(SingleInstance::ServerName(home.path()));
    QVERIFY(client.waitForConnected(2000));
    for (const QByteArray &piece : writes) {
        client.write(piece);
        client.flush();
        QTest::qWait(30);
    }
    client.disconnectFromServer();

    QTRY_COMPARE(activated.count() + watchedSpy.count() + errorSpy.count(),
                 activations + int(watched.size()) + int(errors.size()));
    QTest::qWait(200); // nothing more
    QCOMPARE(activated.count(), activations);
    QStringList got;
    for (const QList<QVariant> &args : watchedSpy)
        got << args.at(0).toString();
    QCOMPARE(got, watched);
    got.clear();
    for (const QList<QVariant> &args : errorSpy)
        got << args.at(0).toString();
    QCOMPARE(got, errors);
}

void TestSingleInstance::sendReachesTheInstance()
{
    QTemporaryDir home;
    SingleInstance instance(home.path());
    QVERIFY(instance.listen());
    QSignalSpy watched(&instance, &SingleInstance::watchedReported);
    QSignalSpy activated(&instance, &SingleInstance::activationRequested);

    // The player's side: another object for the same folder, spelled differently.
    SingleInstance player(home.path() + u"/"_qs);
    QVERIFY(player.send({SingleInstance::WatchedLine(u"/m/Alien.iso"_qs), SingleInstance::ActivateLine()}));
    QTRY_COMPARE(activated.count(), 1);
    QCOMPARE(watched.count(), 1);
    QCOMPARE(watched.at(0).at(0).toString(), u"/m/Alien.iso"_qs);
}

void TestSingleInstance::nobodyListening()
{
    QTemporaryDir home;
    SingleInstance player(home.path());
    QVERIFY(!player.send({SingleInstance::WatchedLine(u"/m/Alien.iso"_qs)}, 200));
    QVERIFY(!player.activateRunning(200));
}

// The socket goes into XDG_RUNTIME_DIR only when that folder is the user's
// alone; otherwise into a folder of the user's own below the temporary folder.
void TestSingleInstance::socketFolder_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("used");
    QTest::newRow("private runtime folder") << 0700 << true;
    QTest::newRow("runtime folder others may enter") << 0755 << false;
    QTest::newRow("runtime folder anyone may write") << 0777 << false;
}

void TestSingleInstance::socketFolder()
{
    QFETCH(int, mode);
    QFETCH(bool, used);
    QTemporaryDir runtime;
    QVERIFY(::chmod(QFile::encodeName(runtime.path()).constData(), mode_t(mode)) == 0);
    RuntimeDir env(QFile::encodeName(runtime.path()));
    QTemporaryDir home;
    const QString name = SingleInstance::ServerName(home.path());
    QCOMPARE(name.startsWith(runtime.path() + u'/'), used);
    const Result<QString> folder = SingleInstance::RuntimeFolder();
    QVERIFY(folder);
    struct stat st = {};
    QVERIFY(::lstat(QFile::encodeName(folder.value()).constData(), &st) == 0);
    QCOMPARE(int(st.st_uid), int(::geteuid()));
    QCOMPARE(int(st.st_mode & 077), 0);
    SingleInstance instance(home.path());
    QVERIFY(instance.listen());
    QVERIFY(SingleInstance(home.path()).activateRunning());
}

// A file of the user's where the socket goes (left by a crash, or put there)
// is replaced, so later starts still reach this window.
void TestSingleInstance::leftOverFileIsTakenOver()
{
    QTemporaryDir home;
    const QString name = SingleInstance::ServerName(home.path());
    QFile leftOver(name);
    QVERIFY(leftOver.open(QIODevice::WriteOnly));
    leftOver.close();
    SingleInstance instance(home.path());
    QSignalSpy activated(&instance, &SingleInstance::activationRequested);
    QVERIFY(!SingleInstance(home.path()).activateRunning(200)); // a plain file answers nobody
    QVERIFY(instance.listen());
    QVERIFY(SingleInstance(home.path()).activateRunning());
    QTRY_COMPARE(activated.count(), 1);
}

// A socket of another user's at that place: no start hands over to it, and
// it is not removed; the window is told why it runs without hand-over.
void TestSingleInstance::anotherUsersSocketIsNeitherTrustedNorRemoved()
{
    if (::geteuid() != 0)
        QSKIP("needs root to give a socket to another user");
    QTemporaryDir home;
    const QString name = SingleInstance::ServerName(home.path());
    QLocalServer stranger;
    QVERIFY(stranger.listen(name));
    QVERIFY(::chown(QFile::encodeName(name).constData(), 65534, 65534) == 0); // nobody
    int connections = 0;
    connect(&stranger, &QLocalServer::newConnection, this, [&] { ++connections; });

    QVERIFY(!SingleInstance(home.path()).activateRunning(500));
    QVERIFY(!SingleInstance(home.path()).send({SingleInstance::WatchedLine(u"/m/x.mkv"_qs)}, 500));
    QTest::qWait(100);
    QCOMPARE(connections, 0);

    SingleInstance instance(home.path());
    const Result<> listening = instance.listen();
    QVERIFY(!listening);
    QVERIFY2(listening.error().contains(u"another user"_qs), qPrintable(listening.error()));
    QVERIFY(QFileInfo::exists(name));
}

// Connections that never write are closed once too many are open and when
// they have been idle; the socket answers again afterwards.
void TestSingleInstance::connectionsAreLimited()
{
    QTemporaryDir home;
    SingleInstance instance(home.path());
    instance.setIdleTimeoutMs(500);
    QVERIFY(instance.listen());
    QSignalSpy activated(&instance, &SingleInstance::activationRequested);
    std::vector<std::unique_ptr<QLocalSocket>> idle;
    for (int i = 0; i < SingleInstance::kMaxConnections + 20; ++i) {
        idle.push_back(std::make_unique<QLocalSocket>());
        idle.back()->connectToServer(SingleInstance::ServerName(home.path()));
        QVERIFY(idle.back()->waitForConnected(2000));
        QCoreApplication::processEvents(); // the server, on this thread, takes it
    }
    QTest::qWait(100);
    QVERIFY(instance.openConnections() <= SingleInstance::kMaxConnections);
    QTRY_COMPARE_WITH_TIMEOUT(instance.openConnections(), 0, 5000);
    QVERIFY(SingleInstance(home.path()).activateRunning());
    QTRY_COMPARE(activated.count(), 1);
    QVERIFY(instance.isListening());
}

void TestSingleInstance::overlongLineClosesTheConnection()
{
    QTemporaryDir home;
    SingleInstance instance(home.path());
    QVERIFY(instance.listen());
    QSignalSpy watched(&instance, &SingleInstance::watchedReported);
    QLocalSocket client;
    client.connectToServer(SingleInstance::ServerName(home.path()));
    QVERIFY(client.waitForConnected(2000));
    const QByteArray line = "watched " + QByteArray(SingleInstance::kMaxLineBytes + 1024, 'x');
    client.write(line);
    client.flush();
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, 5000);
    QCOMPARE(watched.count(), 0);
    QVERIFY(SingleInstance(home.path()).send({SingleInstance::WatchedLine(u"/m/a.mkv"_qs)}));
    QTRY_COMPARE(watched.count(), 1);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"

#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray kActivate = QByteArrayLiteral("activate");
const QByteArray kWatched = QByteArrayLiteral("watched ");
const QByteArray kError = QByteArrayLiteral("error ");
const QByteArray kSync = QByteArrayLiteral("sync");
const QByteArray kExit = QByteArrayLiteral("exit ");
const char *const kWaitingProperty = "cinevueWaitsForSync";
// Characters that stay readable in a path; everything else is encoded.
const QByteArray kKeep = QByteArrayLiteral("/\\:.,_-()[]'!+=~");

// A folder of this user's that nobody else may enter or change.
bool isPrivateFolder(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & 077) == 0;
}

// What lies at `path`: nothing, a file of this user's (`socket` telling
// whether it is one), or something of another user's.
enum class Occupant { Nothing, Ours, Foreign };
Occupant occupantOf(const QString &path, bool *socket = nullptr)
{
    struct stat st = {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Occupant::Nothing;
    if (socket)
        *socket = S_ISSOCK(st.st_mode);
    return st.st_uid == ::geteuid() ? Occupant::Ours : Occupant::Foreign;
}

// The peer of a connection is this user (or root, who may be anyone).
bool peerIsUs(const QLocalSocket *socket)
{
    struct ucred peer = {};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return false;
    return peer.uid == ::geteuid() || peer.uid == 0;
}
} // namespace

SingleInstance::SingleInstance(const QString &appPath, QObject *parent)
    : QObject(parent), m_name(ServerName(appPath))
{
}

SingleInstance::~SingleInstance() = default;

Result<QString> SingleInstance::RuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    // Made here with mode 0700; one that someone else made first is not used.
    const QString own = QDir::cleanPath(QDir::tempPath() + u"/cinevue-"_qs + QString::number(::geteuid()));
    const QByteArray native = QFile::encodeName(own);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return ResultError(u"Cannot make the folder %1: %2"_qs.arg(own, QString::fromLocal8Bit(strerror(errno))));
    if (!isPrivateFolder(own))
        return ResultError(u"The folder %1 is not this user's own (owner or permissions); later starts cannot be "
                           "handed to this window"_qs.arg(own));
    return own;
}

QString SingleInstance::ServerName(const QString &appPath)
{
    const Result<QString> folder = RuntimeFolder();
    if (!folder)
        return {};
    // Folders spelled differently (trailing separator, "..") are the same folder.
    const QString programFolder = QDir::cleanPath(QDir(appPath).absolutePath());
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(programFolder), QCryptographicHash::Sha1).toHex().left(16);
    return folder.value() + u"/cinevue-"_qs + QString::fromLatin1(hash);
}

bool SingleInstance::activateRunning(int timeoutMs)
{
    return send({ActivateLine()}, timeoutMs);
}

bool SingleInstance::send(const QList<QByteArray> &lines, int timeoutMs)
{
    // Only a socket of this user's is an instance of this user's.
    bool isSocket = false;
    if (m_name.isEmpty() || occupantOf(m_name, &isSocket) != Occupant::Ours || !isSocket)
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    for (const QByteArray &line : lines)
        socket.write(line);
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

QByteArray SingleInstance::ActivateLine() { return kActivate + '\n'; }

QByteArray SingleInstance::SyncLine() { return kSync + '\n'; }

SingleInstance::HandOver SingleInstance::handOverSync(
    const std::function<void(const QString &kind, const QString &text)> &line, int silenceMs)
{
    HandOver result;
    bool isSocket = false;
    if (m_name.isEmpty() || occupantOf(m_name, &isSocket) != Occupant::Ours || !isSocket)
        return result;
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(2000))
        return result;
    result.state = HandOver::Lost;
    socket.write(SyncLine());
    if (!socket.waitForBytesWritten(2000))
        return result;
    // This side only waits: blocking reads, no event loop.
    QByteArray pending;
    for (;;) {
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray text = pending.left(end);
            pending.remove(0, end + 1);
            if (text.startsWith(kExit)) {
                bool ok = false;
                const int code = text.mid(kExit.size()).trimmed().toInt(&ok);
                if (ok) {
                    result.state = HandOver::Finished;
                    result.exitCode = code;
                }
                return result;
            }
            const qsizetype blank = text.indexOf(' ');
            if (line && blank > 0)
                line(QString::fromLatin1(text.left(blank)),
                     QString::fromUtf8(QByteArray::fromPercentEncoding(text.mid(blank + 1))));
        }
        if (pending.size() > kMaxLineBytes)
            return result;
        if (socket.bytesAvailable() <= 0 && !socket.waitForReadyRead(silenceMs))
            return result;
        pending += socket.readAll();
    }
}

void SingleInstance::answerSync(quint64 ticket, const QString &kind, const QString &text)
{
    QLocalSocket *socket = m_syncClients.value(ticket);
    if (!socket)
        return;
    socket->write(kind.toLatin1() + ' ' + text.toUtf8().toPercentEncoding(kKeep) + '\n');
}

void SingleInstance::finishSync(quint64 ticket, int exitCode)
{
    QLocalSocket *socket = m_syncClients.take(ticket);
    if (!socket)
        return;
    socket->write(kExit + QByteArray::number(exitCode) + '\n');
    // Hangs up once the answer is out.
    socket->disconnectFromServer();
}

bool SingleInstance::isWaiting(quint64 ticket) const
{
    return !m_syncClients.value(ticket).isNull();
}

QByteArray SingleInstance::WatchedLine(const QString &loc)
{
    return kWatched + loc.toUtf8().toPercentEncoding(kKeep) + '\n';
}

QByteArray SingleInstance::ErrorLine(const QString &message)
{
    return kError + message.toUtf8().toPercentEncoding(kKeep) + '\n';
}

Result<> SingleInstance::listen()
{
    if (m_server && m_server->isListening())
        return ResultOk;
    if (m_name.isEmpty())
        return ResultError(RuntimeFolder().error());
    // Nobody answered activateRunning(), so what is still there was left by
    // an instance that ended without removing it, or is in the way; it is
    // removed only when it is this user's.
    switch (occupantOf(m_name)) {
    case Occupant::Foreign:
        return ResultError(u"%1 belongs to another user; later starts cannot be handed to this window"_qs.arg(m_name));
    case Occupant::Ours:
        if (!QFile::remove(m_name))
            return ResultError(u"Cannot remove %1, which is in the way of the socket for later starts"_qs.arg(m_name));
        break;
    case Occupant::Nothing:
        break;
    }
    if (!m_server)
        m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name))
        return ResultError(u"Cannot listen for later starts on %1: %2"_qs.arg(m_name, m_server->errorString()));
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections, Qt::UniqueConnection);
    return ResultOk;
}

bool SingleInstance::isListening() const
{
    return m_server && m_server->isListening();
}

void SingleInstance::acceptConnections()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Too many at once (a client that opens and never writes), or another
        // user's: closed at once, and the socket stays for everyone else.
        if (m_connections >= kMaxConnections || !peerIsUs(socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void SingleInstance::serve(QLocalSocket *socket)
{
    ++m_connections;
    connect(socket, &QObject::destroyed, this, [this] { --m_connections; });
    auto *idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(m_idleTimeoutMs);
    connect(idle, &QTimer::timeout, socket, &QLocalSocket::abort);
    idle->start();
    // Requests may arrive in pieces; a line is handled once it is complete,
    // and a last line without its line break when the client hangs up. A
    // line longer than any request closes the connection unread.
    auto pending = std::make_shared<QByteArray>();
    auto overlong = std::make_shared<bool>(false);
    const auto readLines = [this, socket, pending, overlong, idle] {
        if (*overlong)
            return;
        // A client that waits for its sync may stay silent for as long as
        // the sync runs.
        if (!socket->property(kWaitingProperty).toBool())
            idle->start();
        pending->append(socket->readAll());
        qsizetype start = 0, end;
        while ((end = pending->indexOf('\n', start)) >= 0) {
            handleLine(socket, pending->mid(start, end - start));
            start = end + 1;
        }
        pending->remove(0, start);
        if (pending->size() > kMaxLineBytes) {
            *overlong = true;
            pending->clear();
            socket->abort();
        }
    };
    const auto finish = [this, socket, pending, overlong, readLines] {
        readLines();
        if (!pending->isEmpty() && !*overlong)
            handleLine(socket, *pending);
        pending->clear();
        socket->deleteLater();
    };
    connect(socket, &QLocalSocket::readyRead, this, readLines);
    connect(socket, &QLocalSocket::disconnected, this, finish);
    // The request, and even the hang-up, may have come with the connection.
    if (socket->state() == QLocalSocket::UnconnectedState)
        finish();
    else if (socket->bytesAvailable() > 0)
        readLines();
}

void SingleInstance::handleLine(QLocalSocket *socket, const QByteArray &line)
{
    const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
    if (text.startsWith(kWatched))
        emit watchedReported(QString::fromUtf8(QByteArray::fromPercentEncoding(text.mid(kWatched.size()))));
    else if (text.startsWith(kError))
        emit playerErrorReported(QString::fromUtf8(QByteArray::fromPercentEncoding(text.mid(kError.size()))));
    else if (text.trimmed() == kActivate)
        emit activationRequested();
    else if (text.trimmed() == kSync && socket->state() == QLocalSocket::ConnectedState
             && !socket->property(kWaitingProperty).toBool()) {
        socket->setProperty(kWaitingProperty, true);
        for (QTimer *idle : socket->findChildren<QTimer *>())
            idle->stop();
        const quint64 ticket = ++m_lastTicket;
        m_syncClients.insert(ticket, socket);
        emit syncRequested(ticket);
    }
}

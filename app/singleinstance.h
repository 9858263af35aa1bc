#pragma once
// One running Cinevue per program folder. The running instance listens on a
// local socket named after its program folder; a second start connects,
// asks it to come to the front and then ends.
//
// The socket lives in a folder of the user's own that nobody else can enter
// ($XDG_RUNTIME_DIR, else <temp>/cinevue-<uid> made with mode 0700), and a
// socket there is trusted only when it belongs to the user: another user can
// neither answer in Cinevue's place nor make it give up its socket. The
// server accepts connections of the same user only, a limited number at a
// time, closes one that stays idle, and takes request lines of at most 64 KB.
//
// What a client writes is a few lines of UTF-8 text, one request per line:
//   activate           come to the front (a second start; the player at its end)
//   watched <loc>      the player played the disc at <loc> to its end
//   error <message>    the player could not play
//   sync               cinevue-sync hands its run to the window; the
//                      connection stays open and the window answers with
//                      lines "progress <text>" (at least every few seconds
//                      while the sync runs), "out <text>", "err <text>"
//                      and a last "exit <code>"
// <loc> and <message> are percent-encoded (blanks, '%' and line breaks
// included), so that every path stays on its one line.

#include "base/result.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &appPath, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket's path for a program folder; empty when the user has no
    // private folder to put it in.
    static QString ServerName(const QString &appPath);
    // That private folder, or why there is none.
    static Result<QString> RuntimeFolder();

    static constexpr qsizetype kMaxLineBytes = 64 * 1024;
    static constexpr int kMaxConnections = 32;

    // Asks a running instance to activate itself. True when one answered the
    // connection (this start should then end).
    bool activateRunning(int timeoutMs = 1000);

    // Sends request lines (made by the functions below) to the instance of
    // this program folder. False when no instance answered.
    bool send(const QList<QByteArray> &lines, int timeoutMs = 1000);
    static QByteArray ActivateLine();
    static QByteArray WatchedLine(const QString &loc);
    static QByteArray ErrorLine(const QString &message);

    // Hands a sync to the window of this program folder and waits for its
    // end. `line` gets each answer line but the last (kind "progress",
    // "out" or "err", and its text). NoWindow: nobody answered (nothing was
    // sent); Lost: the window hung up, or stayed silent for `silenceMs`,
    // before it said how the sync ended.
    struct HandOver {
        enum State { NoWindow, Finished, Lost } state = NoWindow;
        int exitCode = 1;
    };
    HandOver handOverSync(const std::function<void(const QString &kind, const QString &text)> &line,
                          int silenceMs = 10 * 60 * 1000);
    static QByteArray SyncLine();

    // The window's side of a handed-over sync: the lines for request
    // `ticket` (see syncRequested), and the last one that ends it.
    void answerSync(quint64 ticket, const QString &kind, const QString &text);
    void finishSync(quint64 ticket, int exitCode);
    bool isWaiting(quint64 ticket) const;

    // Starts answering later starts. A socket (or any other file of the
    // user's) left behind by an instance that ended without removing it is
    // taken over; one that belongs to another user is left alone. The error
    // says why later starts cannot be answered.
    Result<> listen();
    bool isListening() const;
    // How long a connection may stay silent before it is closed (10 s).
    void setIdleTimeoutMs(int ms) { m_idleTimeoutMs = ms; }
    int openConnections() const { return m_connections; }

signals:
    // A later start asked this instance to come to the front.
    void activationRequested();
    // The player played the disc at `loc` (a disc's Loc, as on its command
    // line, or the image it found in the virtual drive) to its end.
    void watchedReported(const QString &loc);
    // The player could not play; `message` is one line for the user.
    void playerErrorReported(const QString &message);
    // cinevue-sync asks for a sync; answer with answerSync()/finishSync().
    void syncRequested(quint64 ticket);

private:
    void acceptConnections();
    void serve(QLocalSocket *socket);
    void handleLine(QLocalSocket *socket, const QByteArray &line);

    QString m_name;
    QLocalServer *m_server = nullptr;
    int m_idleTimeoutMs = 10000;
    int m_connections = 0;
    quint64 m_lastTicket = 0;
    QHash<quint64, QPointer<QLocalSocket>> m_syncClients;
};

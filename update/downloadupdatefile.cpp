/*
 * Runs one bounded HTTP(S) GET for a caller that runs no event loop. DownloadUpdateFile checks the
 * address and moves a Fetch onto a QThread. The thread's started signal runs Fetch::start, the
 * reply's readyRead and finished signals run read and ended, and finish fulfils a promise the
 * caller waits on, then quits the thread. A byte limit, a deadline, a stall timeout, a cancel poll
 * and, in File mode, a QSaveFile decide the outcome.
 */
#include "update/downloadupdatefile.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <future>
#include <limits>
#include <memory>

namespace {

// A cancel takes effect within about this many milliseconds of the flag being set.
constexpr int kCancelPollMs = 100;
// What the network layer may hold before this code has taken it.
constexpr qint64 kReadBufferBytes = 1 << 20;
// Room left on the disk beside a package.
constexpr qint64 kSpareDiskBytes = 16 << 20;

struct Transfer {
    bool ok = false;
    QString failure;
    qint64 bytes = 0;
    bool overAnnounced = false;
    QByteArray body; // Mem and Bytes mode
};

// One GET on the network thread, driven by that thread's own event loop.
class Fetch : public QObject
{
public:
    Fetch(QUrl url, QString localName, DownloadMode mode, const std::atomic_bool *cancel, DownloadLimits limits)
        : m_url(std::move(url)), m_localName(std::move(localName)), m_mode(mode), m_cancel(cancel),
          m_limits(limits), m_cancelPoll(this), m_deadline(this)
    {
    }

    std::future<Transfer> outcome() { return m_done.get_future(); }

    void start()
    {
        // File mode's limit is the announced size capped at kMaxPackageBytes: with 5000000
        // announced bytes, the 5000001st byte aborts.
        if (m_mode == DownloadMode::File) {
            m_limit = m_limits.expectedBytes > 0 ? qMin(m_limits.expectedBytes, kMaxPackageBytes) : kMaxPackageBytes;
            const QStorageInfo disk(QFileInfo(m_localName).absolutePath());
            // The volume must have the announced size plus kSpareDiskBytes free. The check is
            // skipped without an announced size or a volume that can be queried. Failing here ends
            // the Fetch before any request exists.
            if (m_limits.expectedBytes > 0 && disk.isValid()
                && disk.bytesAvailable() < m_limits.expectedBytes + kSpareDiskBytes)
                return finish(u"Not enough room for the %1 bytes of the package in %2 (%3 bytes free)"_qs
                                  .arg(m_limits.expectedBytes)
                                  .arg(disk.rootPath())
                                  .arg(disk.bytesAvailable()));
            // QSaveFile replaces localName only on commit, so an earlier file survives any
            // failure.
            m_file = std::make_unique<QSaveFile>(m_localName);
            if (!m_file->open(QIODevice::WriteOnly))
                return finish(u"Cannot write %1: %2"_qs.arg(m_localName, m_file->errorString()));
        } else {
            m_limit = kMaxAnswerBytes;
        }
        // An explicit deadline wins; otherwise it is ten minutes for File and one minute for Mem
        // and Bytes.
        const int deadline = m_limits.deadlineMs > 0 ? m_limits.deadlineMs
                             : m_mode == DownloadMode::File ? kPackageDeadlineMs
                                                            : kAnswerDeadlineMs;
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &QTimer::timeout, this, [this, deadline] {
            abortWith(u"The server did not send it within %1 seconds"_qs.arg(deadline / 1000));
        });
        m_deadline.start(deadline);
        // It is created inside start, so the manager and its replies belong to the network thread.
        m_manager = std::make_unique<QNetworkAccessManager>();
        QNetworkRequest request(m_url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Cinevue"));
        request.setTransferTimeout(m_limits.stallTimeoutMs);
        // Bytes as the server stores them: no transparent decompression, so
        // the announced length is the length received.
        request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
        // The reply is declared after m_manager, so it is destroyed before its manager.
        m_reply.reset(m_manager->get(request));
        // A bounded buffer makes the network layer pause reading the socket until read() takes the
        // data, which keeps memory near this size.
        m_reply->setReadBufferSize(kReadBufferBytes);
        connect(m_reply.get(), &QNetworkReply::readyRead, this, &Fetch::read);
        connect(m_reply.get(), &QNetworkReply::finished, this, &Fetch::ended);
        if (m_cancel) {
            connect(&m_cancelPoll, &QTimer::timeout, this, [this] {
                if (m_cancel->load())
                    abortWith(u"Cancelled"_qs);
            });
            m_cancelPoll.start(kCancelPollMs);
        }
    }

private:
    // Only the first reason is kept, so a later cancel or deadline does not hide a size or write
    // failure. The abort closes the reply, and its finished signal leads to ended().
    void abortWith(const QString &why)
    {
        if (m_failure.isEmpty())
            m_failure = why;
        m_reply->abort();
    }

    void read()
    {
        // An aborted reply is closed; what it held is not wanted.
        if (!m_reply->isOpen())
            return;
        const QByteArray chunk = m_reply->readAll();
        // The running total is checked before the chunk is stored, so bytes past the limit never
        // reach the file or the body.
        m_transfer.bytes += chunk.size();
        if (m_transfer.bytes > m_limit) {
            // Going over the limit counts as overAnnounced only in File mode with an announced
            // size.
            m_transfer.overAnnounced = m_limits.expectedBytes > 0 && m_mode == DownloadMode::File;
            return abortWith(m_transfer.overAnnounced
                                 ? u"The server sent more than the announced %1 bytes"_qs.arg(m_limit)
                                 : u"The response is larger than %1 bytes"_qs.arg(m_limit));
        }
        if (m_file) {
            if (m_file->write(chunk) != chunk.size())
                abortWith(u"Cannot write %1: %2"_qs.arg(m_localName, m_file->errorString()));
        } else {
            m_transfer.body += chunk;
        }
    }

    // Both timers are stopped first so neither aborts a finished reply, and read() then drains the
    // rest. The first failure wins, in this order: an abort reason, the network error, a length
    // other than Content-Length, a failed commit.
    void ended()
    {
        m_cancelPoll.stop();
        m_deadline.stop();
        read();
        if (m_failure.isEmpty() && m_reply->error() != QNetworkReply::NoError)
            m_failure = m_reply->errorString();
        // A body shorter than its announced length is a cut-off transfer,
        // also where the connection's end was not reported as an error.
        const QVariant announced = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (m_failure.isEmpty() && announced.isValid() && announced.toLongLong() != m_transfer.bytes)
            m_failure = u"The transfer ended after %1 of %2 bytes"_qs.arg(m_transfer.bytes).arg(announced.toLongLong());
        if (m_failure.isEmpty() && m_file && !m_file->commit())
            m_failure = u"Cannot write %1: %2"_qs.arg(m_localName, m_file->errorString());
        finish(m_failure);
    }

    // This is reached once per Fetch, either from start on an early failure or from ended; a
    // second set_value would throw. A failure discards the temporary file. set_value releases the
    // waiting caller, and quitting the loop lets QThread::finished delete this object.
    void finish(const QString &failure)
    {
        if (!failure.isEmpty() && m_file)
            m_file->cancelWriting();
        m_file.reset();
        m_transfer.failure = failure;
        m_transfer.ok = failure.isEmpty();
        m_done.set_value(std::move(m_transfer));
        thread()->quit();
    }

    QUrl m_url;
    QString m_localName;
    DownloadMode m_mode;
    const std::atomic_bool *m_cancel;
    DownloadLimits m_limits;
    qint64 m_limit = 0;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::unique_ptr<QNetworkReply> m_reply;
    // Children, so that they move to the network thread too.
    QTimer m_cancelPoll;
    QTimer m_deadline;
    QString m_failure;
    Transfer m_transfer;
    std::promise<Transfer> m_done;
};

} // namespace

DownloadResult DownloadUpdateFile(const QString &address, const QString &localName, DownloadMode mode,
                                  tUpdate &update, const std::atomic_bool *cancel, const DownloadLimits &limits)
{
    DownloadResult result;
    // StrictMode refuses malformed addresses instead of repairing them. An address with no host or
    // with another scheme is refused before any thread starts.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != u"http"_qs && url.scheme() != u"https"_qs)) {
        result.error = u"Not an http or https address: "_qs + address;
        return result;
    }

    // The transfer runs on a thread of its own with its own event loop; the
    // calling thread (the check's) waits for its outcome without running one.
    QThread network;
    network.setObjectName(u"CheckForUpdates network"_qs);
    // The Fetch has no parent so it can move threads. The future is taken before the move, while
    // only this thread uses the object.
    auto *fetch = new Fetch(url, localName, mode, cancel, limits);
    std::future<Transfer> outcome = fetch->outcome();
    fetch->moveToThread(&network);
    QObject::connect(&network, &QThread::started, fetch, &Fetch::start);
    QObject::connect(&network, &QThread::finished, fetch, &QObject::deleteLater);
    network.start();
    // This blocks until finish sets the promise; wait() then ensures the thread has stopped before
    // the QThread is destroyed.
    Transfer transfer = outcome.get();
    network.wait();

    result.bytes = transfer.bytes;
    result.overAnnounced = transfer.overAnnounced;
    if (!transfer.ok) {
        result.error = transfer.failure;
        return result;
    }
    if (mode == DownloadMode::File) {
        result.ok = true;
        return result;
    }
    if (mode == DownloadMode::Bytes) {
        result.ok = true;
        result.body = std::move(transfer.body);
        return result;
    }
    // Only Mem mode parses the body, and a false return may still have changed some fields of
    // update.
    result.ok = ParseUpdateAnswer(transfer.body, update);
    if (!result.ok)
        result.error = u"The answer is not a complete CinevueInfo document"_qs;
    return result;
}

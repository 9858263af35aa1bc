#include "update/downloadupdatefile.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <future>
#include <limits>
#include <memory>

namespace {

// An answer is a few hundred bytes; a package's size is a 32-bit number.
constexpr qint64 kMaxAnswerBytes = 1 << 20;
constexpr qint64 kMaxPackageBytes = std::numeric_limits<qint32>::max();
constexpr int kCancelPollMs = 100;

struct Transfer {
    bool ok = false;
    QString failure;
    qint64 bytes = 0;
    QByteArray body; // Mem mode
};

// One GET on the network thread, driven by that thread's own event loop.
class Fetch : public QObject
{
public:
    Fetch(QUrl url, QString localName, DownloadMode mode, const std::atomic_bool *cancel, int stallTimeoutMs)
        : m_url(std::move(url)), m_localName(std::move(localName)), m_mode(mode), m_cancel(cancel),
          m_stallTimeoutMs(stallTimeoutMs), m_cancelPoll(this)
    {
    }

    std::future<Transfer> outcome() { return m_done.get_future(); }

    void start()
    {
        if (m_mode == DownloadMode::File) {
            m_file = std::make_unique<QSaveFile>(m_localName);
            if (!m_file->open(QIODevice::WriteOnly))
                return finish(u"Cannot write %1: %2"_qs.arg(m_localName, m_file->errorString()));
        }
        m_limit = m_mode == DownloadMode::File ? kMaxPackageBytes : kMaxAnswerBytes;
        m_manager = std::make_unique<QNetworkAccessManager>();
        QNetworkRequest request(m_url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Cinevue"));
        request.setTransferTimeout(m_stallTimeoutMs);
        // Bytes as the server stores them: no transparent decompression, so
        // the announced length is the length received.
        request.setRawHeader(QByteArrayLiteral("Accept-Encoding"), QByteArrayLiteral("identity"));
        m_reply.reset(m_manager->get(request));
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
    void abortWith(const QString &why)
    {
        if (m_failure.isEmpty())
            m_failure = why;
        m_reply->abort();
    }

    void read()
    {
        const QByteArray chunk = m_reply->readAll();
        m_transfer.bytes += chunk.size();
        if (m_transfer.bytes > m_limit)
            return abortWith(u"The response is larger than %1 bytes"_qs.arg(m_limit));
        if (m_file) {
            if (m_file->write(chunk) != chunk.size())
                abortWith(u"Cannot write %1: %2"_qs.arg(m_localName, m_file->errorString()));
        } else {
            m_transfer.body += chunk;
        }
    }

    void ended()
    {
        m_cancelPoll.stop();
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
    int m_stallTimeoutMs;
    qint64 m_limit = 0;
    std::unique_ptr<QSaveFile> m_file;
    std::unique_ptr<QNetworkAccessManager> m_manager;
    std::unique_ptr<QNetworkReply> m_reply;
    QTimer m_cancelPoll; // a child, so that it moves to the network thread too
    QString m_failure;
    Transfer m_transfer;
    std::promise<Transfer> m_done;
};

} // namespace

DownloadResult DownloadUpdateFile(const QString &address, const QString &localName, DownloadMode mode,
                                  tUpdate &update, const std::atomic_bool *cancel, int stallTimeoutMs)
{
    DownloadResult result;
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
    auto *fetch = new Fetch(url, localName, mode, cancel, stallTimeoutMs);
    std::future<Transfer> outcome = fetch->outcome();
    fetch->moveToThread(&network);
    QObject::connect(&network, &QThread::started, fetch, &Fetch::start);
    QObject::connect(&network, &QThread::finished, fetch, &QObject::deleteLater);
    network.start();
    Transfer transfer = outcome.get();
    network.wait();

    result.bytes = transfer.bytes;
    if (!transfer.ok) {
        result.error = transfer.failure;
        return result;
    }
    if (mode == DownloadMode::File) {
        result.ok = true;
        return result;
    }
    result.ok = ParseUpdateAnswer(transfer.body, update);
    if (!result.ok)
        result.error = u"The answer is not a complete CinevueInfo document"_qs;
    return result;
}

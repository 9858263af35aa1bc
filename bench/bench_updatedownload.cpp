// The update download's bounds, as the window's check meets them: the memory
// a correct 1 GB package costs while it streams to disk, and how long the
// check takes to give up on a server that drips its answer one byte every
// two seconds. The server is a child process of plain sockets, so that its
// buffers do not count.
//
//   BENCH update_download_1gb_peak_growth: <MB> (maximum resident set, before -> after)
//   BENCH update_download_1gb_time: <s>
//   BENCH update_drip_answer_given_up_after: <s> (deadline 60 s)

#include "update/downloadupdatefile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr qint64 kPackageBytes = qint64(1) << 30;

bool sendAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Serves every connection in turn: "/package" is 1 GB of zeros sent as fast
// as it is read, anything else an answer that drips one byte every 2 s.
[[noreturn]] void serve(int listener)
{
    for (;;) {
        const int fd = ::accept(listener, nullptr, nullptr);
        if (fd < 0)
            continue;
        char request[4096] = {};
        const ssize_t got = ::recv(fd, request, sizeof request - 1, 0);
        if (got > 0 && std::strstr(request, "GET /package")) {
            const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kPackageBytes)
                                    + "\r\nConnection: close\r\n\r\n";
            static char zeros[256 * 1024] = {};
            bool ok = sendAll(fd, head.constData(), size_t(head.size()));
            for (qint64 sent = 0; ok && sent < kPackageBytes; sent += qint64(sizeof zeros))
                ok = sendAll(fd, zeros, sizeof zeros);
        } else if (got > 0) {
            const char *head = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n";
            bool ok = sendAll(fd, head, std::strlen(head));
            for (int i = 0; ok && i < 1000; ++i) {
                ok = sendAll(fd, "<", 1);
                ::sleep(2);
            }
        }
        ::close(fd);
    }
}

long maxResidentKb()
{
    struct rusage usage = {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 4) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        std::perror("bench_updatedownload: loopback server");
        return 1;
    }
    const pid_t server = ::fork();
    if (server == 0)
        serve(listener);
    ::close(listener);

    QCoreApplication app(argc, argv);
    const QString base = u"http://127.0.0.1:%1"_qs.arg(ntohs(address.sin_port));
    QTemporaryDir folder;
    const QString package = folder.filePath(u"Cinevue_9.9.zip"_qs);
    tUpdate update;

    const long before = maxResidentKb();
    QElapsedTimer clock;
    clock.start();
    DownloadLimits limits;
    limits.expectedBytes = kPackageBytes;
    const DownloadResult fetched = DownloadUpdateFile(base + u"/package"_qs, package, DownloadMode::File, update,
                                                      nullptr, limits);
    const double seconds = double(clock.elapsed()) / 1000.0;
    const long after = maxResidentKb();
    if (!fetched.ok || QFileInfo(package).size() != kPackageBytes)
        std::printf("bench_updatedownload: the package did not arrive: %s\n", qPrintable(fetched.error));
    std::printf("BENCH update_download_1gb_peak_growth: %.1f MB (maximum resident set %.1f -> %.1f MB)\n",
                double(after - before) / 1024.0, double(before) / 1024.0, double(after) / 1024.0);
    std::printf("BENCH update_download_1gb_time: %.1f s\n", seconds);
    QFile::remove(package);
    std::fflush(stdout);

    clock.restart();
    const DownloadResult dripped = DownloadUpdateFile(base + u"/answer"_qs, QString(), DownloadMode::Mem, update);
    std::printf("BENCH update_drip_answer_given_up_after: %.1f s (deadline %d s; %s)\n",
                double(clock.elapsed()) / 1000.0, kAnswerDeadlineMs / 1000,
                dripped.ok ? "it was taken" : qPrintable(dripped.error));
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    return 0;
}

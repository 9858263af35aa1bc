/*
 * Reports through ended() when the processes handed to watch() exit. Each pid gets a pidfd watched
 * by a QSocketNotifier when the kernel provides one; otherwise it is stored with a null notifier,
 * and a shared 500 ms timer checks it. m_watched, which maps each pid to its notifier or null, is
 * the state both ways share; finish() removes the entry, closes its descriptor, stops the timer
 * once no null entries remain and emits ended once per watch.
 */
#include "platform/processwatch.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kPollMs = 500;

// A descriptor (close-on-exec) that becomes readable when the process ends;
// -1 with errno.
int openProcess(qint64 pid)
{
#ifdef SYS_pidfd_open
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// Gone, or ended and waiting for a parent that does not collect it.
bool hasEnded(qint64 pid)
{
    // Signal 0 only tests for existence; EPERM means the process exists but is not ours, so the
    // check falls through to /proc.
    if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
        return true;
    QFile stat(u"/proc/%1/stat"_qs.arg(pid));
    // An unreadable stat file counts as still running.
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // "pid (name) S ...": the state follows the last ')'.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    // The name may itself contain ')', hence the last one: in "42 (a) b) Z 1" the state 'Z' sits
    // two characters after it.
    return close >= 0 && close + 2 < line.size() && (line.at(close + 2) == 'Z' || line.at(close + 2) == 'X');
}

} // namespace

ProcessWatch::ProcessWatch(QObject *parent)
    : QObject(parent), m_poll(new QTimer(this))
{
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &ProcessWatch::poll);
}

ProcessWatch::~ProcessWatch()
{
    // The notifiers are deleted as children; only their descriptors need closing here.
    for (QSocketNotifier *notifier : std::as_const(m_watched)) {
        if (notifier)
            ::close(int(notifier->socket()));
    }
}

void ProcessWatch::watch(qint64 pid)
{
    // Repeated and non-positive pids are ignored, so each pid is reported at most once per watch.
    if (pid <= 0 || m_watched.contains(pid))
        return;
    const int fd = openProcess(pid);
    // The process is already gone: the entry is inserted so that finish() finds it, and ended is
    // queued so it arrives after watch() returns.
    if (fd < 0 && errno == ESRCH) {
        m_watched.insert(pid, nullptr);
        QMetaObject::invokeMethod(this, [this, pid] { finish(pid); }, Qt::QueuedConnection);
        return;
    }
    if (fd < 0) {
        // An older kernel, or one that does not let us: ask every half second.
        m_watched.insert(pid, nullptr);
        m_poll->start();
        return;
    }
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    // The pidfd becomes readable when the process ends.
    connect(notifier, &QSocketNotifier::activated, this, [this, pid] { finish(pid); });
    m_watched.insert(pid, notifier);
}

void ProcessWatch::poll()
{
    QList<qint64> gone;
    for (auto it = m_watched.cbegin(); it != m_watched.cend(); ++it)
        if (!it.value() && hasEnded(it.key()))
            gone.append(it.key());
    for (const qint64 pid : std::as_const(gone))
        finish(pid);
}

void ProcessWatch::finish(qint64 pid)
{
    const auto it = m_watched.find(pid);
    if (it == m_watched.end())
        return;
    if (QSocketNotifier *notifier = it.value()) {
        // The notifier is disabled before its descriptor is closed, and deleted later because this
        // may be running inside its own activated signal.
        notifier->setEnabled(false);
        ::close(int(notifier->socket()));
        notifier->deleteLater();
    }
    m_watched.erase(it);
    bool polling = false;
    // Any remaining null entry still needs the timer.
    for (const QSocketNotifier *n : std::as_const(m_watched))
        polling = polling || !n;
    if (!polling)
        m_poll->stop();
    // Emitted after removal, so a slot may watch the same pid again.
    emit ended(pid);
}

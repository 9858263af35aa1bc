#pragma once
// Tells when programs that Cinevue started without waiting for them end: a
// player runs beside Cinevue, and when it is gone the window takes the screen
// and the keyboard back, whichever player it was.

#include <QHash>
#include <QObject>

class QSocketNotifier;
class QTimer;

class ProcessWatch : public QObject
{
    Q_OBJECT
public:
    explicit ProcessWatch(QObject *parent = nullptr);
    ~ProcessWatch() override;

    // Watches the process `pid`; `ended` follows once it has ended (at once,
    // from the event loop, when it is gone already). The process need not be
    // a child of this one.
    void watch(qint64 pid);
    // How many watched processes are still running.
    int running() const { return int(m_watched.size()); }

signals:
    void ended(qint64 pid);

private:
    void poll();
    void finish(qint64 pid);

    // A process descriptor for each process (readable once it has ended), or
    // none where the kernel cannot give one: those are polled.
    QHash<qint64, QSocketNotifier *> m_watched;
    QTimer *m_poll;
};

// One-off jobs: the job runs off the receiver's thread, its continuation on
// it, and never once the receiver is gone.

#include "base/async.h"
#include "base/result.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

// Each slot is a test run by QTEST_GUILESS_MAIN below, whose QCoreApplication event loop is what
// delivers the continuations.
class TestAsync : public QObject
{
    Q_OBJECT

private slots:
    void continuationRunsOnTheReceiversThread()
    {
        QObject receiver;
        QThread *jobThread = nullptr;
        QThread *doneThread = nullptr;
        int got = 0;
        AsyncRun(
            &receiver,
            [&jobThread] {
                jobThread = QThread::currentThread();
                return 42;
            },
            [&](int value) {
                doneThread = QThread::currentThread();
                got = value;
            });
        // QTRY_COMPARE spins the event loop until the value arrives or its timeout passes; the
        // continuation is delivered by that loop, so a plain QCOMPARE here would still see 0.
        QTRY_COMPARE(got, 42);
        QVERIFY(jobThread != QThread::currentThread());
        QCOMPARE(doneThread, QThread::currentThread());
    }

    void goneReceiverDropsTheContinuation()
    {
        auto receiver = std::make_unique<QObject>();
        QSemaphore release;
        std::atomic<bool> jobEnded = false;
        bool called = false;
        QFuture<void> future = AsyncRun(
            receiver.get(),
            [&] {
                // The job blocks here until release() below, so the receiver is certainly
                // destroyed before the job ends.
                release.acquire();
                jobEnded = true;
            },
            [&called] { called = true; });
        receiver.reset(); // the screen that asked is closed while the job runs
        release.release();
        future.waitForFinished();
        // Without this wait the check below would pass even if the continuation were merely still
        // queued.
        QTest::qWait(50); // the finished report would be delivered now
        QVERIFY(jobEnded);
        QVERIFY(!called);
    }

    void resultCarriesValueOrError()
    {
        const Result<int> good = 7;
        const Result<int> bad = ResultError(u"Cannot read /x: gone"_qs);
        // A good Result has an empty error; Result<> built from ResultOk is the form that carries
        // no value.
        QVERIFY(good && good.value() == 7 && good.error().isEmpty());
        QVERIFY(!bad);
        QCOMPARE(bad.error(), u"Cannot read /x: gone"_qs);
        const Result<> done = ResultOk;
        const Result<> failed = ResultError(u"no"_qs);
        QVERIFY(done && !failed && failed.error() == u"no"_qs);
    }
};

QTEST_GUILESS_MAIN(TestAsync)
#include "tst_async.moc"

#pragma once
// One way to run a one-off job off the main thread, and one guarded way back.
//
//     AsyncRun(this, [copy] { return work(copy); },
//              [this](const Outcome &outcome) { show(outcome); });
//
// The job runs on `pool` (the shared pool when none is given) with what it
// was given by value; it never touches objects of the main thread. The
// continuation runs on the thread of `receiver` (the main thread for the
// window and the collection) once the job has ended, and is dropped when
// `receiver` is destroyed first, so a finished job never calls into a screen
// or an owner that is gone.

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

template<class Job, class Continuation>
auto AsyncRun(QObject *receiver, Job &&job, Continuation &&continuation, QThreadPool *pool = nullptr)
{
    using R = std::invoke_result_t<Job>;
    QFuture<R> future = QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(), std::forward<Job>(job));
    auto *watcher = new QFutureWatcher<R>(receiver);
    QObject::connect(watcher, &QFutureWatcherBase::finished, receiver,
                     [watcher, done = std::forward<Continuation>(continuation)]() mutable {
                         if constexpr (std::is_void_v<R>)
                             done();
                         else
                             done(watcher->future().result());
                         watcher->deleteLater();
                     });
    watcher->setFuture(future);
    return future;
}

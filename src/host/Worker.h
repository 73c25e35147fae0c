#pragma once
// The one way the host hands work to a worker thread and its result back: the work runs on the
// host's own pool, anything it throws becomes an error text, and the result is delivered on the
// main thread, or dropped when the object it was asked for is gone by then.
#include "platform/core/HttpLoader.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QString>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <optional>
#include <pthread.h>
#include <type_traits>
#include <variant>

namespace velk::host {

template <class T>
struct WorkResult {
    std::optional<T> value; // set when the work returned
    QString error;          // what it threw otherwise
};

// What `fn` gives back, as a value (work that returns nothing gives std::monostate).
template <class Fn>
using WorkValue =
    std::conditional_t<std::is_void_v<std::invoke_result_t<Fn>>, std::monostate, std::invoke_result_t<Fn>>;

// Calls `fn` and catches whatever it throws.
template <class Fn>
WorkResult<WorkValue<Fn>> guardedCall(Fn& fn)
{
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Fn>>) {
            fn();
            return {std::monostate{}, {}};
        } else {
            return {fn(), {}};
        }
    } catch (const std::exception& e) {
        return {std::nullopt, QString::fromUtf8(e.what())};
    } catch (...) {
        return {std::nullopt, QStringLiteral("an unknown exception")};
    }
}

// The host's worker thread: made when first needed and kept for the life of the pool, so an
// idle host neither makes nor ends threads. A task that blocks for long on a local read may
// have a stand-in run the others' work until it is done (two at most); a stand-in ends once it
// is not needed. A task waiting for the network (HttpLoader::get) gives its thread up for the
// wait whatever the count: a web widget stuck on a server that never answers must not keep
// the local widgets, or the other web widgets, waiting behind it.
//
// Beyond its one thread (a stand-in's, or one made while a task waits) the pool's threads end
// soon after they fall idle. A thread that falls idle waits for work as long as the pool's
// expiry says at that moment, and one that waits for ever cannot be ended later: the start's
// wave of web requests, each a short wait for a name look-up, used to leave one to three such
// threads for the host's whole life. So every thread, as it finishes a task, sets the expiry
// for what the pool holds then: for ever while it is the only one and nothing is lent, else
// short. Each thread counts itself while it lives.
class WorkerPool : public QThreadPool {
public:
    explicit WorkerPool(int threads = kThreads, QObject* parent = nullptr) : QThreadPool(parent)
    {
        setMaxThreadCount(threads);
        setExpiryTimeout(-1);
    }
    // Results that arrive from now on are dropped; the base class then waits for running work.
    ~WorkerPool() override
    {
        QMutexLocker lock(&mailbox_->mutex);
        mailbox_->receiver = nullptr;
    }

    // Providers read files and ask web services, each in a few milliseconds as a rule: one
    // thread serves them all; a stand-in takes over from one that blocks, another thread from
    // one that waits for the network.
    static constexpr int kThreads = 1;

    static constexpr int kStandIns = 2;

    // How long a thread beyond the pool's count idles before it ends.
    static constexpr int kLentExpiryMs = 1000;

    // Lets one more thread run while a task blocks; false when kStandIns run already.
    bool standIn()
    {
        int n = standIns_.load();
        while (n < kStandIns)
            if (standIns_.compare_exchange_weak(n, n + 1)) {
                lend();
                return true;
            }
        return false;
    }
    // The blocked task is done (any thread may say so).
    void standDown()
    {
        takeBack();
        --standIns_;
    }

    // Runs `work` on a worker; `done(WorkResult)` is then called on the pool's thread (the main
    // thread), unless `context` (an object of that thread) was destroyed first.
    template <class Work, class Done>
    void run(QObject* context, Work work, Done done)
    {
        using Result = WorkResult<WorkValue<Work>>;
        // For what the pool holds now, before a thread that is made for this falls idle.
        keepOrEndIdleThreads();
        start(new Task(this, [mailbox = mailbox_, work = std::move(work), guard = QPointer<QObject>(context),
                              done = std::move(done)]() mutable {
            Result result = guardedCall(work);
            // Posted to the pool, which the lock keeps alive until the event is queued: an
            // event for an object deleted later is dropped with it.
            QMutexLocker lock(&mailbox->mutex);
            if (!mailbox->receiver) return;
            QMetaObject::invokeMethod(
                mailbox->receiver,
                [guard = std::move(guard), done = std::move(done), result = std::move(result)]() mutable {
                    if (guard) done(std::move(result));
                },
                Qt::QueuedConnection);
        }));
    }

private:
    // A thread given up for a wait or a stand-in (QThreadPool's functions may be called from
    // any thread).
    void lend()
    {
        ++lent_;
        keepOrEndIdleThreads();
        releaseThread();
    }
    void takeBack()
    {
        reserveThread();
        --lent_;
    }
    // Sets how long a thread that falls idle from now on waits for work before it ends.
    void keepOrEndIdleThreads()
    {
        const bool beyondOne = lent_.load() > 0 || threads_->load() > maxThreadCount();
        setExpiryTimeout(beyondOne ? kLentExpiryMs : -1);
    }

    // Counts a pool thread from its first task to its end (when its thread-local storage goes,
    // which may be after the pool itself: the count outlives both).
    struct Counted {
        explicit Counted(std::shared_ptr<std::atomic<int>> count) : count(std::move(count)) { ++*this->count; }
        ~Counted() { --*count; }
        Counted(const Counted&) = delete;
        Counted& operator=(const Counted&) = delete;
        std::shared_ptr<std::atomic<int>> count;
    };

    // Once per thread, at its first task: counted, and named so that a list of the program's
    // threads tells this pool's from Qt's (all "Thread (pooled)").
    void countThisThread()
    {
        thread_local std::optional<Counted> counted;
        if (counted) return;
        counted.emplace(threads_);
        pthread_setname_np(pthread_self(), "velk worker");
    }

    std::atomic<int> standIns_ = 0;
    std::atomic<int> lent_ = 0;
    std::shared_ptr<std::atomic<int>> threads_ = std::make_shared<std::atomic<int>>(0);
    // Holds its function as it is (a std::function would have to copy it).
    template <class Fn>
    struct Task : QRunnable {
        Task(WorkerPool* pool, Fn fn) : pool(pool), fn(std::move(fn)) {}
        void run() override
        {
            pool->countThisThread();
            HttpLoader::setWaitHook([pool = pool](bool waiting) {
                if (waiting)
                    pool->lend();
                else
                    pool->takeBack();
            });
            fn();
            HttpLoader::setWaitHook({});
            // Before this thread may fall idle.
            pool->keepOrEndIdleThreads();
        }
        WorkerPool* pool;
        Fn fn;
    };

    struct Mailbox {
        QMutex mutex;
        QObject* receiver = nullptr;
    };
    std::shared_ptr<Mailbox> mailbox_ = [this] {
        auto box = std::make_shared<Mailbox>();
        box->receiver = this;
        return box;
    }();
};

// Runs `work` on `pool`; `done(WorkResult)` is then called on the main thread, unless `context`
// (an object of the main thread) was destroyed first.
template <class Work, class Done>
void runOnWorker(WorkerPool* pool, QObject* context, Work work, Done done)
{
    pool->run(context, std::move(work), std::move(done));
}

} // namespace velk::host

#pragma once
// What the collectors share: running work later on the thread that owns an object (a timer tick
// or a notification queues the work instead of doing it inside the callback). They reload widget
// kinds with reloadKinds(kinds, ReloadNotice::none) of shared/data/activity/ExtrasStore.h.
#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <utility>

namespace velk::services {

template <class F>
void queue(QObject* context, F&& work)
{
    QMetaObject::invokeMethod(context, std::forward<F>(work), Qt::QueuedConnection);
}

// A started repeating timer owned by owner; each tick queues work on owner's thread.
template <class F>
QTimer* repeatQueued(QObject* owner, int intervalMs, F work)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, owner, [owner, work] { queue(owner, work); });
    timer->start();
    return timer;
}

// The threads the collectors' slow reads run on (a helper program, a name look-up, the reminder
// files). Not Qt's global pool: the app keeps that to one thread for the raster engine's fills,
// which a read of many seconds would hold up, and the window with them. Lives as long as the
// application object, which waits for what still runs.
inline QThreadPool* backgroundThreads()
{
    static QPointer<QThreadPool> pool;
    if (!pool) pool = new QThreadPool(QCoreApplication::instance());
    return pool;
}

} // namespace velk::services

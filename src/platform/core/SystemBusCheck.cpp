#include "platform/core/SystemBusCheck.h"

#include "platform/core/SessionBusCheck.h"
#include "platform/core/SocketProbe.h"
#include "platform/core/StartedPrograms.h"

#include <QFutureWatcher>
#include <QPromise>
#include <memory>
#include <mutex>
#include <thread>

namespace velk {

namespace {

// Put in place of a bus that did not answer: the bus library fails on it at once (the path
// cannot exist). Only this process's own: a program started from here gets the session's address.
constexpr char kSilentBus[] = "unix:path=/dev/null/velk-system-bus-did-not-answer";
// The bus library's own address when the environment names none.
constexpr char kDefaultBus[] = "unix:path=/var/run/dbus/system_bus_socket";

bool silent(QByteArray address)
{
    if (address == kSilentBus) return true;
    if (address.isEmpty()) address = kDefaultBus;
    QString silentAt;
    return askBusAddress(address, QDeadlineTimer(kSessionBusAnswerMs), &silentAt) == SocketAnswer::silent;
}

// Started by the first who asks. The thread only reads the socket: the environment, which other
// threads read as they please, is changed by the asker's thread (see settle).
QFuture<bool> look()
{
    static const QFuture<bool> answer = [] {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        QFuture<bool> future = promise->future();
        std::thread([promise, address = qgetenv("DBUS_SYSTEM_BUS_ADDRESS")] {
            promise->addResult(silent(address));
            promise->finish();
        }).detach();
        return future;
    }();
    return answer;
}

// Before anyone hears of a silent bus, it is put out of everyone's reach.
QString settle(bool isSilent)
{
    if (!isSilent) return {};
    static std::once_flag once;
    std::call_once(once, [] { replaceInThisProcess("DBUS_SYSTEM_BUS_ADDRESS", kSilentBus); });
    return QString::fromLatin1(kSystemBusSilent);
}

} // namespace

void whenSystemBusChecked(QObject* context, std::function<void(const QString& problem)> then)
{
    auto* watcher = new QFutureWatcher<bool>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, then = std::move(then)] {
        watcher->deleteLater();
        then(settle(watcher->result()));
    });
    watcher->setFuture(look());
}

QString systemBusProblem()
{
    return settle(look().result());
}

} // namespace velk

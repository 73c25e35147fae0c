#include "host/QuitCommand.h"

#include "host/PlacementStore.h"
#include "host/WidgetCommands.h"
#include "platform/core/SessionBusCheck.h"
#include "platform/timeline/WidgetCenter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace velk::host {

namespace {

constexpr int kBusTimeoutMs = 3000;

int fail(QTextStream& err, const QString& message)
{
    err << "velk-widgets: " << message << '\n';
    err.flush();
    return kExitFailed;
}

QDBusMessage busCall(const QString& method, const QVariantList& arguments)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    return call;
}

// How long a host that does not answer has to end once it is sent SIGTERM: its own grace for
// the signal (see DesktopHost.cpp) and a little more.
constexpr int kTermWaitMs = 6000;

// A process, held by a descriptor of its own: a number used again by another process later is
// never signalled in its place.
class Process {
public:
    // Called by number: the C library's own declarations of these cannot be linked from C++.
    explicit Process(qint64 pid) : fd_(pid > 0 ? int(::syscall(SYS_pidfd_open, pid_t(pid), 0u)) : -1) {}
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    bool terminate() const { return fd_ >= 0 && ::syscall(SYS_pidfd_send_signal, fd_, SIGTERM, nullptr, 0u) == 0; }
    // Whether it ended within `waitMs`.
    bool waitForEnd(int waitMs) const
    {
        if (fd_ < 0) return true;
        pollfd ended{fd_, POLLIN, 0};
        return ::poll(&ended, 1, waitMs) == 1;
    }

private:
    int fd_;
};

// A host of this session that has no name on its bus yet: one that waits for its display (an X
// server or a compositor that took the connection and does not answer) before Qt starts. It holds
// the placements already, and is known by the process it names there: the widget host program,
// started with this session's bus. Null when there is none.
std::unique_ptr<Process> waitingHost()
{
    const qint64 pid = PlacementStore().holder();
    if (pid <= 0) return nullptr;
    auto process = std::make_unique<Process>(pid);
    // Asked once the process is held: it is the one the hold names, and it still holds it.
    if (!process->ok() || PlacementStore().holder() != pid) return nullptr;
    QFile name(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!name.open(QIODevice::ReadOnly) || name.readAll().trimmed() != "velk-widgets") return nullptr;
    QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!environment.open(QIODevice::ReadOnly)) return nullptr;
    // Its bus as it was started (the address, or none where the bus library finds it itself).
    const QByteArray variable = "DBUS_SESSION_BUS_ADDRESS=";
    QByteArray theirs;
    for (const QByteArray& set : environment.readAll().split('\0'))
        if (set.startsWith(variable)) theirs = set.mid(variable.size());
    return theirs == qgetenv("DBUS_SESSION_BUS_ADDRESS") ? std::move(process) : nullptr;
}

} // namespace

int runQuitCommand(QTextStream& err, int waitMs)
{
    if (const QString why = connectSessionBus(); !why.isEmpty())
        return fail(err, QStringLiteral("no session bus (%1), so no widget host to reach").arg(why));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return fail(err,
                    QStringLiteral("no session bus (%1), so no widget host to reach").arg(bus.lastError().message()));
    // The host's own connection: the name may be taken by a new host the moment the old one
    // lets it go, and it is the old one whose end is awaited.
    const QDBusMessage owner = bus.call(busCall(QStringLiteral("GetNameOwner"), {timeline::WidgetCenter::kService}),
                                        QDBus::Block, kBusTimeoutMs);
    if (owner.type() != QDBusMessage::ReplyMessage || owner.arguments().isEmpty()) {
        if (owner.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            const std::unique_ptr<Process> waiting = waitingHost();
            if (!waiting) return fail(err, QStringLiteral("no widget host is running in this session"));
            // Nothing of it runs yet but the wait, which SIGTERM ends at once.
            if (waiting->terminate() && waiting->waitForEnd(waitMs)) return kExitOk;
            return fail(
                err,
                QStringLiteral("the widget host was asked to quit but is still running after %1 s").arg(waitMs / 1000));
        }
        return fail(err, QStringLiteral("the session bus did not answer: %1").arg(owner.errorMessage()));
    }
    const QString host = owner.arguments().first().toString();
    // Held before it is asked: one that cannot answer (its display stopped) is ended by SIGTERM.
    const QDBusMessage pid =
        bus.call(busCall(QStringLiteral("GetConnectionUnixProcessID"), {host}), QDBus::Block, kBusTimeoutMs);
    std::unique_ptr<Process> process;
    if (pid.type() == QDBusMessage::ReplyMessage && !pid.arguments().isEmpty())
        process = std::make_unique<Process>(pid.arguments().first().toUInt());

    bool gone = false;
    QEventLoop* waiting = nullptr;
    // Watched before it is asked, so its end cannot come unseen.
    QDBusServiceWatcher watcher(host, bus, QDBusServiceWatcher::WatchForUnregistration);
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, [&] {
        gone = true;
        if (waiting) waiting->quit();
    });
    auto waitForEnd = [&](int ms) {
        if (gone) return;
        QEventLoop loop;
        waiting = &loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        waiting = nullptr;
    };
    // Its connection still there, the process held is the host.
    auto stillThere = [&] {
        const QDBusMessage still =
            bus.call(busCall(QStringLiteral("NameHasOwner"), {host}), QDBus::Block, kBusTimeoutMs);
        return !(still.type() == QDBusMessage::ReplyMessage && !still.arguments().isEmpty() &&
                 !still.arguments().first().toBool());
    };
    // A host that cannot come to the question (its main thread waits on a stopped X server) would
    // take it up whenever it can, long after this command said it did not quit: it is ended now.
    auto terminate = [&] {
        if (gone || !process || !process->ok() || !stillThere() || !process->terminate()) return;
        waitForEnd(kTermWaitMs);
    };
    QDBusMessage quit = QDBusMessage::createMethodCall(host, timeline::WidgetCenter::kPath,
                                                       timeline::WidgetCenter::kInterface, QStringLiteral("Quit"));
    const QDBusMessage reply = bus.call(quit, QDBus::Block, kBusTimeoutMs);
    // A host that ended before its answer went out, or was gone when the call came (its name
    // let go), has done what was asked; one that has taken its service down (asked to quit by
    // another `quit` a moment before) is on its way out, and its end is awaited as after an
    // answer.
    const QString refusal = reply.errorName();
    const bool ending = refusal == QLatin1String("org.freedesktop.DBus.Error.UnknownObject") ||
                        refusal == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod");
    const bool noAnswer = refusal == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
                          refusal == QLatin1String("org.freedesktop.DBus.Error.Timeout");
    if (reply.type() != QDBusMessage::ReplyMessage && !ending && !noAnswer &&
        refusal != QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") &&
        refusal != QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return fail(err, QStringLiteral("the widget host did not quit: %1").arg(reply.errorMessage()));
    if (!stillThere()) return kExitOk;
    if (noAnswer)
        terminate();
    else
        waitForEnd(waitMs);
    // Asked, and still there after its own wait for what it ran: ended as one that does not answer.
    if (!gone && !noAnswer) terminate();
    if (!gone && ending) return fail(err, QStringLiteral("the widget host did not quit: %1").arg(reply.errorMessage()));
    if (!gone)
        return fail(
            err,
            QStringLiteral("the widget host was asked to quit but is still running after %1 s").arg(waitMs / 1000));
    return kExitOk;
}

} // namespace velk::host

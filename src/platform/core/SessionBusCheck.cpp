#include "platform/core/SessionBusCheck.h"

#include "platform/core/SocketProbe.h"
#include "platform/core/StartedPrograms.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <mutex>

namespace velk {

namespace {

// Put in place of a bus that did not answer: the bus library fails on it at once (the path
// cannot exist). Only this process's own: a program started from here gets the session's address.
constexpr char kSilentBus[] = "unix:path=/dev/null/velk-session-bus-did-not-answer";

QString ask(int answerMs)
{
    QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address == kSilentBus)
        return QStringLiteral("the session bus did not answer the program that started this one");
    if (address.isEmpty()) {
        // The bus library's own default, where the session has one there.
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty() || !QFileInfo::exists(QString::fromLocal8Bit(runtime + "/bus"))) return {};
        address = "unix:path=" + runtime + "/bus";
    }
    QString silentAt;
    switch (askBusAddress(address, QDeadlineTimer(answerMs), &silentAt)) {
    case SocketAnswer::answered:
        return {};
    case SocketAnswer::absent:
        return QStringLiteral("nothing answers at its address (%1)").arg(QString::fromLocal8Bit(address));
    case SocketAnswer::silent:
        break;
    }
    replaceInThisProcess("DBUS_SESSION_BUS_ADDRESS", kSilentBus);
    return QStringLiteral("the session bus at %1 did not answer within %2 s").arg(silentAt).arg(answerMs / 1000.0);
}

struct Answer {
    std::mutex mutex;
    bool asked = false;
    QString problem;
};

Answer& answer()
{
    static Answer kept;
    return kept;
}

} // namespace

QString sessionBusProblem(int answerMs)
{
    Answer& a = answer();
    const std::lock_guard lock(a.mutex);
    if (!a.asked) {
        a.problem = ask(answerMs);
        a.asked = true;
    }
    return a.problem;
}

QString connectSessionBus(int answerMs)
{
    static std::once_flag once;
    std::call_once(once, [answerMs] {
        if (!sessionBusProblem(answerMs).isEmpty()) return;
        // Looked at again, and connected to at once: what stops the bus now stops it in the
        // look, which has a deadline, or after Qt's connection is made, where every call has one.
        const QString problem = ask(answerMs);
        if (problem.isEmpty()) {
            QDBusConnection::sessionBus();
            return;
        }
        Answer& a = answer();
        const std::lock_guard lock(a.mutex);
        a.problem = problem;
    });
    return sessionBusProblem(answerMs);
}

} // namespace velk

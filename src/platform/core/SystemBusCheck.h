#pragma once
// Whether this process's system bus answers, found out once, with the session bus's deadline,
// before anything connects to it. QDBusConnection::systemBus() connects with no deadline: a
// daemon that is wedged (its socket still takes connections, it may even say its first line)
// would hold the caller for good, and Qt's position plug-in makes that call as it is made. The
// look goes as far as a client's start does, to the bus's answer to its Hello, and runs on a
// thread of its own, so nobody waits on it but who needs the bus. Where the bus does not answer
// in time, this process's system bus address is replaced by one that fails at once, for what
// connects to it here afterwards; the programs it starts get the session's own address (see
// StartedPrograms.h). The bus library reads the address once, at the first connection to either
// bus: a process already on its session bus by then is kept off the system bus by its callers,
// who connect only when this says the bus answers.
#include <QString>
#include <functional>

class QObject;

namespace velk {

// What a program going without the system bus says of it.
inline constexpr char kSystemBusSilent[] = "the system bus is not answering";

// Calls `then` on `context`'s thread once the bus has been looked at (from the event loop, also
// when that was done before): with "" when the system bus may be connected to, else with
// kSystemBusSilent. Never called when `context` is gone by then. Call it on `context`'s thread.
void whenSystemBusChecked(QObject* context, std::function<void(const QString& problem)> then);

// The same, waited for; for a program with nothing else to do meanwhile.
QString systemBusProblem();

} // namespace velk
